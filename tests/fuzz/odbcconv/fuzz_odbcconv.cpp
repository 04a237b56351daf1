// Feeds arbitrary values to the driver's conversions on one statement of an
// unconnected connection. Input: host row selector, C column selector, CCSID
// selector, scale, bytes-returned selector, target length, option bits
// (TRIMCHAR, DEBUG bits, MAPDECIMALFLOATDESCRIBE, trim flag, TSFT with the
// comma bit of DEBUG, DEC), format code, then the value's bytes. Every buffer has exactly its size, so
// a read or write past one is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "odbc_load.hpp"
#include "../../support/odbc_unopened.hpp"
#include "odbcapi.hpp"
#include "odbcconv.hpp"
#include "odbcconv_datetime.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_packed.hpp"
#include "odbcconv_xmldecl.hpp"
#include "odbcdefines.hpp"
#include "odbchandle.hpp"
#include "shared/startup.hpp"

namespace {

// Every entry is even, which leaves room for the harness to add one and reach the odd, nullable
// form of a type.
const int kHostTypes[] = {0,   452, 448, 456, 468, 464, 472, 500, 496, 492, 484, 488, 480, 404, 960, 408,
                          964, 412, 968, 384, 388, 392, 396, 904, 912, 908, 100, 996, 988, 2452, 2436};
const int kCTypes[] = {1, -8, -7, 2, -26, -28, -6, -15, -17, 5, -16, -18, 4, -25, -27, 7, 8, -2, 91, 92, 93, 99};
const std::uint16_t kCcsids[] = {37, 1208, 819, 1234, 1200, 13488, 65535, 300};
const std::uint32_t kCounters[] = {0, 1, 2, 3, 7, 9999, 0x7FFFFFFF, 0xFFFFFFFF};

// The lambda runs once, so all inputs share this statement. Library and driver are initialized
// before the first handle is allocated, and the ODBC version is set before the connection handle,
// as ODBC requires. The handle table stays locked while the handle is resolved to its object.
STATEMENT_INFO& statement() {
  static STATEMENT_INFO* s = [] {
    tqz::platform::initializeLibrary();
    odbcload::initializeDriver();
    SQLHANDLE env = SQL_NULL_HANDLE, dbc = SQL_NULL_HANDLE, stmt = SQL_NULL_HANDLE;
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt);
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    odbcObject* o = htoobj::resolve(handleValue(stmt), kKindNone, rc);
    if (o == nullptr) std::abort();
    return static_cast<STATEMENT_INFO*>(o);
  }();
  return *s;
}

// N comes from the array and is never zero, so any selector byte gives a valid entry: among the
// eight CCSIDs, selector 10 gives index 2, which is 819.
template <std::size_t N, class T>
const T& pick(const T (&table)[N], std::uint8_t selector) {
  return table[selector % N];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The eight control bytes are read unconditionally below; a size of exactly eight is accepted
  // and runs the conversions on an empty value.
  if (size < 8) return 0;
  STATEMENT_INFO& st = statement();
  CONNECT_INFO::Options& opt = st.connection->opt;
  opt.TRIMCHAR = data[6] & 1;
  opt.DEBUG = (data[6] & 2 ? 0x80u : 0u) | (data[6] & 4 ? 0x10000u : 0u) | (data[6] & 0x40 ? 0x20000u : 0u);
  opt.TSFT = (data[6] >> 6) & 1;
  opt.DEC = data[6] >> 7;
  opt.MAPDECIMALFLOATDESCRIBE = static_cast<std::uint16_t>((data[6] >> 3) & 3);
  // One byte drives three settings, so they do not vary independently: 0x47 (71) gives DFT 8, DSP
  // 4 and TFT 5.
  opt.DFT = static_cast<std::uint16_t>(data[7] % 9);
  opt.DSP = static_cast<std::uint16_t>((data[7] >> 4) % 5);
  opt.TFT = static_cast<std::uint16_t>(data[7] % 6);
  st.dateFormat = opt.DFT;
  st.timeFormat = opt.TFT;
  st.clientCCSID = 819;

  COLUMN_INFO host, app;
  host.ccsid = pick(kCcsids, data[2]);
  // Scale and precision come from the same byte, so a scale above the precision is possible: 35
  // gives scale 35 and precision 3.
  host.scale = static_cast<std::int16_t>(data[3] % 40);
  host.precision = static_cast<std::int16_t>(data[3] % 32);
  host.trimFlags = (data[6] >> 5) & 1;
  host.bytesReturned = pick(kCounters, data[4]);
  host.length = static_cast<std::uint32_t>(size - 8);
  // The selector's top bit adds one to the type: 129 % 31 is 5, which picks 464, and the result is
  // 465.
  const std::int16_t hostType = static_cast<std::int16_t>(pick(kHostTypes, data[0]) + (data[0] >> 7));
  const std::int16_t cType = static_cast<std::int16_t>(pick(kCTypes, data[1]));
  const std::size_t targetLength = data[5];

  const std::vector<unsigned char> value(data + 8, data + size);
  std::vector<unsigned char> target(targetLength + 4);  // C to host: room behind a 4-byte prefix
  SQLLEN out = 0;
  odbcConvSQLtoC(st, hostType, cType, value.data(), target.data(), static_cast<SQLLEN>(value.size()),
                 static_cast<SQLLEN>(targetLength), host, app, out);
  // Drops the counter picked for the first conversion, so the opposite direction starts from zero
  // on the same host column.
  host.bytesReturned = 0;
  odbcConvCtoSQL(st, cType, hostType, value.data(), target.data(), static_cast<SQLLEN>(value.size()),
                 static_cast<SQLLEN>(targetLength), app, host, out);

  // The host-text readers over exactly the value's bytes.
  const char* text = reinterpret_cast<const char*>(value.data());
  SQL_DATE_STRUCT date;
  SQL_TIME_STRUCT time;
  SQL_TIMESTAMP_STRUCT timestamp;
  odbcconv::charToDate(text, value.size(), data[7] % 9, date);
  odbcconv::charToTime(text, value.size(), data[7] % 6, time);
  odbcconv::charToTimeStamp(text, value.size(), timestamp);
  std::vector<char> escape(targetLength);
  odbcconv::convCharToTimestamp(text, escape.data(), value.size(), escape.size());
  // A packed byte holds at most two digits and a zoned byte one, so text sized for twice the byte
  // count serves both calls, up to 128 digits.
  if (!value.empty() && value.size() <= 64) {
    std::vector<char> decimalText(odbcconv::decimalTextSize(2 * value.size(), host.scale));
    odbcconv::packedToChar(value.data(), decimalText.data(), decimalText.size(), value.size(), host.scale);
    odbcconv::zonedToChar(value.data(), decimalText.data(), decimalText.size(), value.size(), host.scale);
  }

  // Numeric text (NUL-terminated copy) into the numeric structure and fields.
  std::vector<char> numeric(value.begin(), value.end());
  // The three calls below are given no text length, so this NUL is what ends their reading.
  numeric.push_back('\0');
  SQL_NUMERIC_STRUCT number;
  odbcconv::charToNumeric(numeric.data(), number, data[3] % 45, static_cast<int>(data[4] % 40) - 5, st);
  const int precision = data[3] % 40;
  // Zoned takes one byte per digit and packed precision / 2 + 1, so one extra byte covers both,
  // even at precision 0.
  std::vector<unsigned char> field(static_cast<std::size_t>(precision) + 1);
  odbcconv::charToPacked(numeric.data(), field.data(), precision, data[4] % 8, st);
  odbcconv::charToZoned(numeric.data(), field.data(), precision, data[4] % 8, st);

  // The XML declaration rewrite over exactly the value's bytes, in place.
  {
    std::vector<unsigned char> xml(value);
    unsigned char* p = xml.empty() ? nullptr : xml.data();
    XmlDataBuf rewrite(data[5] & 1 ? 5121 : 0);
    rewrite.updateXmlDeclaration(p, xml.size(), host.ccsid);
  }
  // The statement outlives this call; without the clearing, diagnostics would carry over into the
  // next input.
  st.errList.yesclear();
  return 0;
}
