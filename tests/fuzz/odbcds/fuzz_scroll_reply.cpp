// The reply of a fetch on a scrollable cursor, as the fetch reads it: the
// first input byte picks the orientation (NEXT, FIRST, LAST, PRIOR,
// ABSOLUTE, RELATIVE), the rowset size (1-8) and where the cursor stood
// (before the first row, on a row, after the last); the second the offset;
// the rest is the whole reply (header, template, parameters) to a
// three-column SELECT (INTEGER, VARCHAR(10), INTEGER). Its class and return
// code move the cursor's state; its result data becomes the block the
// rowset is filled from. Hostile row counts, indicators and lengths must end
// in 30187 or in rows converted inside the block, the cursor in one of its
// three states, nothing written past the bound arrays. No request is sent.
#include <cstring>
#include <vector>

#include "fuzz_select3.hpp"
#include "odbcfetch.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"

namespace {

constexpr std::uint16_t kOrientations[] = {SQL_FETCH_NEXT,     SQL_FETCH_FIRST,    SQL_FETCH_LAST,
                                           SQL_FETCH_PRIOR,    SQL_FETCH_ABSOLUTE, SQL_FETCH_RELATIVE,
                                           SQL_FETCH_ABSOLUTE, SQL_FETCH_NEXT};
constexpr std::size_t kMaxRowset = 8;
constexpr unsigned char kGuard = 0xA7;

bool untouched(const void* p, std::size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] != kGuard) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const std::uint8_t options = data[0];
  const std::uint16_t orientation = kOrientations[options & 0x07];
  const std::uint32_t rowset = 1 + ((options >> 3) & 0x07);
  const std::uint8_t position = static_cast<std::uint8_t>((options >> 6) % 3);
  const auto offset = static_cast<std::int8_t>(data[1]);

  STATEMENT_INFO& s = fuzzds::select3Statement();
  s.errList.yesclear();
  s.fetch.reset();
  s.statementKind = 85;
  s.state = STATEMENT_INFO::kFetched;
  s.cursorType = SQL_CURSOR_STATIC;
  s.req.subKind = 1;
  s.req.scrollable = true;
  s.req.cursorPosition = position;
  s.req.pendingCode = 0;
  s.req.hostCursorClosed = false;
  s.req.rowsPerBlock = rowset;
  s.fetch.orientation = orientation;
  s.fetch.offset = offset;
  s.fetch.rowsetSize = rowset;
  s.fetch.rowStatus.assign(rowset, 0);

  ParameterPointers& pp = s.currentReply();
  fuzzds::load(pp, data + 2, size - 2);
  if (size - 2 < 40 || odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) {
    pp.freeServerDataStream();
    return 0;
  }
  fuzzds::checkInside(pp);
  pp.errorClass = static_cast<std::uint32_t>(pp.reply[34]) << 8 | pp.reply[35];
  pp.returnCode = static_cast<std::int32_t>(static_cast<std::uint32_t>(pp.reply[36]) << 24 |
                                            static_cast<std::uint32_t>(pp.reply[37]) << 16 |
                                            static_cast<std::uint32_t>(pp.reply[38]) << 8 | pp.reply[39]);
  const unsigned int rc = s.takeFetchReply(rowset);
  if (s.req.cursorPosition > 2) std::abort();
  if (rc != 0 && rc != odbcmsg::kHostError && rc != odbcmsg::kMalformedReply) std::abort();
  if (rc == odbcmsg::kMalformedReply || pp.resultData == nullptr || s.fetch.block.rows == 0) {
    s.replies[0].freeServerDataStream();
    return 0;
  }

  SQLINTEGER a[kMaxRowset + 1];
  char b[kMaxRowset + 1][8];
  SQLINTEGER c[kMaxRowset + 1];
  SQLLEN ia[kMaxRowset + 1], ib[kMaxRowset + 1];
  std::memset(a, kGuard, sizeof a);
  std::memset(b, kGuard, sizeof b);
  std::memset(c, kGuard, sizeof c);
  std::memset(ia, kGuard, sizeof ia);
  std::memset(ib, kGuard, sizeof ib);
  DESCRIPTOR_INFO& ard = s.appRowDesc;
  ard.bindType = 0;
  ard.bindOffsetPtr = nullptr;
  ard.arraySize = rowset;
  ard.bindCol(1, SQL_C_SLONG, a, 0, reinterpret_cast<long*>(ia), 3, s.errList);
  ard.bindCol(2, SQL_C_CHAR, b, 8, reinterpret_cast<long*>(ib), 3, s.errList);
  ard.bindCol(3, SQL_C_SLONG, c, 0, nullptr, 3, s.errList);
  // The end was seen: filling the rowset asks for no further block.
  s.fetch.cursorClosed = true;
  s.req.hostCursorClosed = true;
  s.errList.yesclear();
  s.goOverBoundCols(0);
  if (s.fetch.position > s.fetch.block.rows) std::abort();
  if (!untouched(&a[rowset], sizeof a[0]) || !untouched(b[rowset], sizeof b[0]) ||
      !untouched(&c[rowset], sizeof c[0]) || !untouched(&ia[rowset], sizeof ia[0]) ||
      !untouched(&ib[rowset], sizeof ib[0])) {
    std::abort();
  }
  // SQLGetData of the rowset's first row.
  s.fetch.rowsOnRecord = true;
  s.fetch.getDataRow = 0;
  char text[6];
  long length = 0;
  for (unsigned long column = 1; column <= 3; ++column) {
    s.errList.yesclear();
    s.odbcGetData(column, SQL_C_CHAR, text, sizeof text, &length);
  }
  ard.setCount(0, s.errList);
  s.replies[0].freeServerDataStream();
  return 0;
}
