// A block of result data the host sent, as the fetch walks it: the first
// input byte chooses fixed or variable rows, the rowset size and whether
// SQLGetData reads the row too; the rest is the body of the result-data
// parameter (0x380E) of a reply to a three-column SELECT (INTEGER,
// VARCHAR(10), INTEGER). Hostile row counts, indicator sizes and value
// lengths must end in 30187 or in rows converted inside the block; nothing
// is written past the bound arrays. The cursor has seen its end, so no
// request is ever sent.
#include <cstring>
#include <vector>

#include "fuzz_select3.hpp"
#include "odbcstmt.hpp"

namespace {

constexpr std::size_t kMaxRowset = 8;
constexpr unsigned char kGuard = 0xA7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const std::uint8_t options = data[0];
  const bool variable = (options & 0x01) != 0;
  const bool getData = (options & 0x02) != 0;
  const std::uint32_t rowset = 1 + ((options >> 2) & 0x07);
  STATEMENT_INFO& s = fuzzds::select3Statement();
  s.errList.yesclear();
  s.fetch.reset();
  s.statementKind = 85;
  s.state = STATEMENT_INFO::kFetched;
  s.req.subKind = 1;
  s.req.scrollable = false;
  s.req.cursorPosition = 0;
  s.req.pendingCode = 0;
  s.req.hostCursorClosed = false;

  // The reply: header and template (byte 21: variable rows), then 0x380E.
  ParameterPointers& pp = s.currentReply();
  pp.freeServerDataStream();
  const std::size_t body = size - 1;
  const std::size_t total = 40 + 6 + body;
  pp.reply.reset(new unsigned char[total]());
  pp.replyLength = static_cast<std::uint32_t>(total);
  pp.reply[21] = variable ? 0x01 : 0x00;
  fuzzds::put32(pp.reply.get() + 40, static_cast<std::uint32_t>(6 + body));
  pp.reply[44] = 0x38;
  pp.reply[45] = 0x0E;
  if (body != 0) std::memcpy(pp.reply.get() + 46, data + 1, body);
  pp.resultData = pp.reply.get() + 40;
  if (6 + body < 7) {
    pp.resultData = nullptr;
  }
  if (s.cursorOpened() != 0) return 0;
  s.fetch.cursorClosed = true;  // the end was seen: no further block is asked for

  SQLINTEGER a[kMaxRowset + 1];
  char b[kMaxRowset + 1][8];
  SQLINTEGER c[kMaxRowset + 1];
  SQLLEN ia[kMaxRowset + 1], ib[kMaxRowset + 1];
  SQLUSMALLINT status[kMaxRowset + 1];
  std::memset(a, kGuard, sizeof a);
  std::memset(b, kGuard, sizeof b);
  std::memset(c, kGuard, sizeof c);
  std::memset(ia, kGuard, sizeof ia);
  std::memset(ib, kGuard, sizeof ib);
  std::memset(status, kGuard, sizeof status);
  DESCRIPTOR_INFO& ard = s.appRowDesc;
  ard.bindType = 0;
  ard.bindOffsetPtr = nullptr;
  ard.arraySize = rowset;
  ard.bindCol(1, SQL_C_SLONG, a, 0, reinterpret_cast<long*>(ia), 3, s.errList);
  ard.bindCol(2, SQL_C_CHAR, b, 8, reinterpret_cast<long*>(ib), 3, s.errList);
  ard.bindCol(3, SQL_C_SLONG, c, 0, nullptr, 3, s.errList);
  s.rowStatusPtr = status;
  SQLULEN fetched = 0;
  s.rowsFetchedPtr = &fetched;
  for (int i = 0; i < 64; ++i) {
    s.errList.yesclear();
    const unsigned int rc = s.fetchScroll(1, 0);
    if (rc != 0 || (s.errList.flags & ERROR_LIST_INFO::kNoData)) break;
    if (fetched > rowset) std::abort();
    if (getData) {
      char text[6];
      long length = 0;
      for (unsigned long column = 1; column <= 3; ++column) {
        s.errList.yesclear();
        s.odbcGetData(column, SQL_C_CHAR, text, sizeof text, &length);
        s.odbcGetData(column, SQL_C_CHAR, text, sizeof text, &length);
      }
    }
  }
  // Nothing written past the rowset.
  const auto untouched = [](const void* p, std::size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      if (bytes[i] != kGuard) return false;
    }
    return true;
  };
  if (!untouched(&a[rowset], sizeof a[0]) || !untouched(b[rowset], sizeof b[0]) || !untouched(&c[rowset], sizeof c[0]) ||
      !untouched(&ia[rowset], sizeof ia[0]) || !untouched(&ib[rowset], sizeof ib[0]) ||
      !untouched(&status[rowset], sizeof status[0])) {
    std::abort();
  }
  s.rowStatusPtr = nullptr;
  s.rowsFetchedPtr = nullptr;
  ard.setCount(0, s.errList);
  return 0;
}
