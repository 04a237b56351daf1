// The replies of SQLTables' catalog requests over any bytes: byte 0 chooses
// the reader (library list rebuild, tables rebuild, the user-library-list
// cache), the options (delimited names, remarks) and the type mask; the
// rest is the reply as the queue delivers it. An accepted reply must leave
// every cell of the result readable inside the reply or the side buffers.
#include <cstdint>

#include "fuzz_catalog_cells.hpp"
#include "odbccat.hpp"
#include "odbccat_stmt.hpp"
#include "odbcconn.hpp"
#include "odbcstmt.hpp"

namespace {

constexpr unsigned int kMasks[8] = {64, 1, 3, 9, 4, 17, 32, 10};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  STATEMENT_INFO& s = fuzzds::catalogStatement();
  CONNECT_INFO& c = fuzzds::connection();
  const std::uint8_t choice = data[0];
  c.opt.DELIMITNAMES = (choice & 0x04) ? 1 : 0;
  c.opt.REMARKS = (choice & 0x08) ? 1 : 0;
  ParameterPointers& pp = s.currentReply();
  fuzzds::load(pp, data + 1, size - 1);
  if (odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  s.errList.yesclear();
  s.state = STATEMENT_INFO::kAllocated;
  s.rowCount = 0;
  unsigned int rc = 0;
  switch (choice & 0x03) {
    case 0: rc = odbccat::addExtraSchemaColumns(s); break;
    case 1: rc = odbccat::addExtraSQLTablesColumns(s, kMasks[(choice >> 4) & 0x07]); break;
    default:
      c.userLibraryList.store({}, false);
      rc = odbccat::cacheUserLibraryList(s);
      for (const std::wstring& name : c.userLibraryList.names())
        for (wchar_t ch : name) fuzzds::catalogSink += static_cast<unsigned>(ch);
      rc = 1;
      break;
  }
  if (rc == 0) fuzzds::readCatalogCells(s, false);
  pp.freeServerDataStream();
  return 0;
}
