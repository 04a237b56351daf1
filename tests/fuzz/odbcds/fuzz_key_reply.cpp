// The primary- and foreign-key rebuilds and the procedure-column block
// rewrite over any reply: byte 0 chooses the rebuild (0x01 foreign keys,
// 0x02 procedure columns, whose raw fields then lie as the simulated host
// describes them) and the options (0x04 delimited names, 0x08 ODBC 2, 0x10
// TRANSLATE, 0x20 to 0x80 DATETIMETOCHAR); the rest is the reply as the
// queue delivers it. A rebuild that accepts the reply must
// leave every cell of the result readable inside the reply or the side
// buffers; one that refuses it leaves no rows.
#include <cstdint>

#include "fuzz_catalog_cells.hpp"
#include "odbccat.hpp"
#include "odbccat_stmt.hpp"
#include "odbckeys.hpp"
#include "odbcproc.hpp"
#include "odbcstmt.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  STATEMENT_INFO& s = fuzzds::catalogStatement();
  CONNECT_INFO& c = fuzzds::connection();
  const std::uint8_t choice = data[0];
  c.opt.DELIMITNAMES = (choice & 0x04) ? 1 : 0;
  s.errList.odbcVersion3 = (choice & 0x08) ? 0 : 1;
  c.opt.TRANSLATE = (choice & 0x10) ? 1 : 0;
  c.opt.DATETIMETOCHAR = (choice >> 5) & 0x07;
  ParameterPointers& pp = s.currentReply();
  fuzzds::load(pp, data + 1, size - 1);
  if (odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  s.errList.yesclear();
  s.state = STATEMENT_INFO::kAllocated;
  s.rowCount = 0;
  unsigned int rc = 0;
  if (choice & 0x02) {
    // The raw SELECT's 15 fields: VARCHAR(18), three VARCHAR(128), VARCHAR(5),
    // INTEGER, VARCHAR(128), four INTEGERs, VARCHAR(3), VARCHAR(254), two INTEGERs.
    static const std::int16_t types[15] = {448, 448, 448, 448, 448, 496, 448, 496, 496, 496, 496, 448, 448, 496, 496};
    static const std::uint32_t lengths[15] = {18, 128, 128, 128, 5, 4, 128, 4, 4, 4, 4, 3, 254, 4, 4};
    s.procColRaw.clear();
    std::uint32_t offset = 0;
    for (int k = 0; k < 15; ++k) {
      s.procColRaw.push_back({offset, lengths[k], types[k], static_cast<std::uint16_t>(types[k] == 448 ? 37 : 0)});
      offset += lengths[k] + (types[k] == 448 ? 2 : 0);
    }
    s.procColRawRowLength = offset;
    if (s.ird().setCount(19, s.errList) != 0) return 0;
    s.req.subKind = odbccat::kKindProcedureColumns;
    rc = odbccat::odbcProcColUpdateData(s);
    if (rc == 0) s.rowCount = s.fetch.block.rows;
  } else {
    rc = (choice & 0x01) ? odbccat::buildForeignKeys(s) : odbccat::buildPrimaryKeys(s);
  }
  if (rc == 0) fuzzds::readCatalogCells(s, true);
  pp.freeServerDataStream();
  return 0;
}
