// The catalog rebuilds over any reply: byte 0 chooses the rebuild (columns,
// statistics, special columns) and options (delimited names, ODBC 2,
// remarks), the rest is the reply as the queue delivers it. A rebuild that
// accepts the reply must leave every cell of the result readable inside the
// reply or the side buffers; one that refuses it leaves no rows.
#include <cstdint>

#include "fuzz_catalog_cells.hpp"
#include "odbccat.hpp"
#include "odbccat_stmt.hpp"
#include "odbcstmt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  STATEMENT_INFO& s = fuzzds::catalogStatement();
  CONNECT_INFO& c = fuzzds::connection();
  const std::uint8_t choice = data[0];
  c.opt.DELIMITNAMES = (choice & 0x04) ? 1 : 0;
  c.opt.REMARKS = (choice & 0x08) ? 1 : 0;
  c.opt.MAPDECIMALFLOATDESCRIBE = (choice & 0x10) ? 3 : 1;
  c.opt.DATETIMETOCHAR = (choice >> 5) & 0x07;
  s.errList.odbcVersion3 = (choice & 0x80) ? 0 : 1;
  ParameterPointers& pp = s.currentReply();
  fuzzds::load(pp, data + 1, size - 1);
  if (odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  s.errList.yesclear();
  s.state = STATEMENT_INFO::kAllocated;
  s.rowCount = 0;
  unsigned int rc = 0;
  switch (choice & 0x03) {
    case 0: rc = odbccat::odbcColumnsExtended(s); break;
    case 1: rc = odbccat::odbcStatsExt(s); break;
    default: rc = odbccat::odbcSpecColumnsExt(s); break;
  }
  if (rc == 0) fuzzds::readCatalogCells(s, false);
  pp.freeServerDataStream();
  return 0;
}
