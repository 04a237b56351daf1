// The outputs of a CALL (prmOutput) over hostile replies: the first bytes
// pick the statement (a return-value marker or not, up to four markers with
// their directions, host types, row offsets and lengths, and the C types
// and buffer sizes they are bound with); the rest is the reply, its result
// data and SQLCA as they come. Every read must stay inside the reply
// (AddressSanitizer watches each parameter's bytes), and nothing may be
// written around an application buffer: each sits between guard bytes that
// must come out unchanged.
#include <sqlext.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "fuzz_common.hpp"
#include "odbcconv_types.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"
#include "odbcstmt.hpp"

namespace {

constexpr std::size_t kGuard = 16;
constexpr std::size_t kRoom = 64;
constexpr unsigned char kGuardByte = 0xA5;

STATEMENT_INFO& statement() {
  static STATEMENT_INFO* s = new STATEMENT_INFO(&fuzzds::connection());
  return *s;
}

const std::int16_t kHostTypes[] = {496, 500, 492, 480, 484, 488, 452, 448, 456, 464, 468, 404, 408, 412,
                                   384, 388, 392, 908, 912, 960, 2436, 996};
const SQLSMALLINT kCTypes[] = {SQL_C_CHAR,   SQL_C_WCHAR,     SQL_C_SLONG,          SQL_C_SSHORT,
                               SQL_C_DOUBLE, SQL_C_NUMERIC,   SQL_C_TYPE_TIMESTAMP, SQL_C_BINARY,
                               SQL_C_SBIGINT, SQL_C_TYPE_DATE, SQL_C_BIT,           SQL_C_FLOAT};
const SQLSMALLINT kSqlTypes[] = {SQL_INTEGER, SQL_VARCHAR, SQL_DECIMAL, SQL_VARBINARY, SQL_TIMESTAMP, SQL_DOUBLE};

struct Buffer {
  unsigned char bytes[kGuard + kRoom + kGuard];
  SQLLEN indicator[3];  // guard, value, guard
  unsigned char* data() { return bytes + kGuard; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = 1 + 4 * 5;
  if (size < kHead || size > 65536) return 0;
  STATEMENT_INFO& s = statement();
  s.errList.yesclear();
  const std::uint8_t pick = data[0];
  const std::uint32_t markers = 1 + (pick & 0x03);
  s.statementKind = static_cast<std::int32_t>(sqlkind::kCall);
  s.returnValueMarker = (pick & 0x04) != 0;
  s.req.markerCount = markers;
  std::array<Buffer, 4> buffers;
  std::array<std::size_t, 4> limit{};
  for (Buffer& b : buffers) {
    std::memset(b.bytes, kGuardByte, sizeof b.bytes);
    b.indicator[0] = b.indicator[2] = 0x5A5A5A5A;
    b.indicator[1] = 0;
  }
  for (std::uint32_t n = 1; n <= markers; ++n) {
    const std::uint8_t* m = data + 1 + 5 * (n - 1);
    const SQLSMALLINT cType = kCTypes[m[0] % (sizeof kCTypes / sizeof kCTypes[0])];
    const SQLSMALLINT sqlType = kSqlTypes[m[1] % (sizeof kSqlTypes / sizeof kSqlTypes[0])];
    const int io = (m[1] >> 4) % 3 == 0 ? SQL_PARAM_INPUT : (m[1] >> 4) % 3 == 1 ? SQL_PARAM_OUTPUT
                                                                                   : SQL_PARAM_INPUT_OUTPUT;
    Buffer& b = buffers[n - 1];
    const long room = m[2] % (kRoom + 1);
    if (s.bindParam(n, io, cType, sqlType, 10, 0, b.data(), room, reinterpret_cast<long*>(&b.indicator[1])) != 0) {
      return 0;
    }
    COLUMN_INFO& p = s.ipd().records[n];
    p.parameterType = static_cast<std::uint16_t>(io);
    p.sqlType = p.sendType = kHostTypes[m[3] % (sizeof kHostTypes / sizeof kHostTypes[0])];
    p.hostLength = p.length = m[4] % 48;
    p.rowOffset = m[3] >> 2;
    p.ccsid = (m[3] & 1) ? 37 : 1208;
    p.scale = static_cast<std::int16_t>(m[4] >> 6);
    p.precision = static_cast<std::int16_t>(p.hostLength * 2 > 31 ? 31 : p.hostLength * 2);
    // What the driver may write: a fixed C type's own length, else the room.
    limit[n - 1] = odbcconv::isCTypeFixedLength(cType) ? odbcconv::getCTypeLength(cType)
                                                        : static_cast<std::size_t>(room);
  }
  ParameterPointers& pp = s.currentReply();
  fuzzds::load(pp, data + kHead, size - kHead);
  if (size - kHead < 40 || odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  fuzzds::checkInside(pp);
  const unsigned int rc = s.prmOutput();
  if (rc == odbcmsg::kMalformedReply) {
    // A refused reply writes nothing at all.
    for (Buffer& b : buffers) {
      for (std::size_t i = 0; i < sizeof b.bytes; ++i) {
        if (b.bytes[i] != kGuardByte) std::abort();
      }
    }
  }
  for (std::size_t k = 0; k < buffers.size(); ++k) {
    Buffer& b = buffers[k];
    for (std::size_t i = 0; i < sizeof b.bytes; ++i) {
      if ((i < kGuard || i >= kGuard + limit[k]) && b.bytes[i] != kGuardByte) std::abort();
    }
    if (b.indicator[0] != 0x5A5A5A5A || b.indicator[2] != 0x5A5A5A5A) std::abort();
  }
  pp.freeServerDataStream();
  return 0;
}
