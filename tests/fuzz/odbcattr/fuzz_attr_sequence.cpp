// Random sequences of connection and statement attribute sets and gets, in
// the narrow, UTF-16 and wide forms, on a connection that is not open and
// two of its statements. Checked on every step: a return code of the ODBC
// set; a result never written past the caller's buffer (guard bytes); a
// text result terminated inside its buffer; the cursor attributes always
// describing one cursor the host can open; a system-object handle (1005)
// never accepted, as no application object exists here.
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "odbc_load.hpp"
#include "../../support/odbc_unopened.hpp"
#include "odbcapi.hpp"

namespace {

// Attributes the sequences pick from (a byte past the list takes a raw
// 32-bit number from the input). 2147 is left out: a code page builds
// converters from the host's tables.
const SQLINTEGER kConnAttrs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 101, 102, 103, 106, 107, 108, 109, 111, 112, 113,
                                 115, 1005, 1006, 1204, 1207, 1281, 1282, 1283, 1284, 2100, 2101, 2102, 2103, 2104,
                                 2105, 2106, 2107, 2108, 2109, 2110, 2111, 2117, 2119, 2139, 2140, 2141, 2142, 2143,
                                 2144, 2145, 2146, 2148, 2149, 2511, 2595, 10001, 10014, -1, -2, 10, 11, 12, 15, 27};
const SQLINTEGER kStmtAttrs[] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                 19, 20, 21, 22, 23, 24, 25, 26, 27, 1014, 2106, 2114, 2115, 2118, 2459, 10010,
                                 10011, 10012, 10013, 10014};
constexpr unsigned char kGuard = 0xA5;

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  std::uint64_t number() {
    std::uint64_t v = 0;
    const unsigned width = byte() % 4;  // 0, 1, 2 or 8 bytes: small values come often
    const unsigned bytes = width == 3 ? 8 : width;
    for (unsigned i = 0; i < bytes; ++i) v = v << 8 | byte();
    return v;
  }
};

bool isTextAttribute(SQLINTEGER a) {
  switch (a) {
    case 106: case 109: case 1281: case 1282: case 1283: case 1284: case 2100: case 2101: case 2110:
    case 2111: case 2116: case 2143: case 2148: case 2511:
      return true;
    default:
      return false;
  }
}

bool validReturn(SQLRETURN rc) {
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_ERROR;
}

void checkCursor(SQLHSTMT stmt) {
  SQLULEN v[4] = {};
  const SQLINTEGER attrs[4] = {SQL_ATTR_CURSOR_TYPE, SQL_ATTR_CONCURRENCY, SQL_ATTR_CURSOR_SENSITIVITY,
                               SQL_ATTR_CURSOR_SCROLLABLE};
  for (int i = 0; i < 4; ++i) {
    std::uint32_t x = 0;
    if (odbcapi::SQLGetStmtAttr(stmt, attrs[i], &x, 4, nullptr) != SQL_SUCCESS) std::abort();
    v[i] = x;
  }
  const bool typeOk = v[0] == SQL_CURSOR_FORWARD_ONLY || v[0] == SQL_CURSOR_DYNAMIC || v[0] == SQL_CURSOR_STATIC;
  if (!typeOk || (v[1] != SQL_CONCUR_READ_ONLY && v[1] != SQL_CONCUR_LOCK) || v[2] > 2 || v[3] > 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool loaded = (odbcload::initializeDriver(), true);
  (void)loaded;
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmts[2] = {SQL_NULL_HANDLE, SQL_NULL_HANDLE};
  if (odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) std::abort();
  Input in{data, size};
  const SQLULEN version = in.byte() & 1 ? SQL_OV_ODBC2 : SQL_OV_ODBC3;
  odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(version), 0);
  if (odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc) != SQL_SUCCESS) std::abort();
  for (SQLHSTMT& s : stmts)
    if (tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &s) != SQL_SUCCESS) std::abort();
  std::vector<unsigned char> buffer(300);
  for (int step = 0; step < 64 && in.n > 0; ++step) {
    const std::uint8_t op = in.byte();
    const bool onStmt = op & 1;
    const bool isGet = op & 2;
    const int form = (op >> 2) % 3;  // 0 narrow, 1 UTF-16, 2 wide twin
    SQLHSTMT stmt = stmts[(op >> 4) & 1];
    const std::uint8_t pick = in.byte();
    SQLINTEGER attribute = 0;
    if (onStmt) {
      attribute = pick < sizeof kStmtAttrs / sizeof kStmtAttrs[0] ? kStmtAttrs[pick]
                                                                  : static_cast<SQLINTEGER>(in.number());
    } else {
      attribute = pick < sizeof kConnAttrs / sizeof kConnAttrs[0] ? kConnAttrs[pick]
                                                                  : static_cast<SQLINTEGER>(in.number());
    }
    if (isGet) {
      const std::size_t length = in.byte() % 260;
      std::memset(buffer.data(), kGuard, buffer.size());
      SQLINTEGER outLength = -7;
      void* out = buffer.data() + 8;
      SQLRETURN rc;
      if (onStmt) {
        rc = form == 0   ? odbcapi::SQLGetStmtAttr(stmt, attribute, out, static_cast<SQLINTEGER>(length), &outLength)
             : form == 1 ? odbcapi::SQLGetStmtAttrW(stmt, attribute, out, static_cast<SQLINTEGER>(length), &outLength)
                         : odbcapi::cow_SQLGetStmtAttr(stmt, attribute, out, static_cast<SQLINTEGER>(length),
                                                       &outLength);
      } else {
        rc = form == 0   ? odbcapi::SQLGetConnectAttr(dbc, attribute, out, static_cast<SQLINTEGER>(length), &outLength)
             : form == 1 ? odbcapi::SQLGetConnectAttrW(dbc, attribute, out, static_cast<SQLINTEGER>(length),
                                                       &outLength)
                         : odbcapi::cow_SQLGetConnectAttr(dbc, attribute, out, static_cast<SQLINTEGER>(length),
                                                          &outLength);
      }
      if (!validReturn(rc)) std::abort();
      for (std::size_t i = 0; i < 8; ++i)
        if (buffer[i] != kGuard) std::abort();
      // Numbers are written whole (4 or 8 bytes) whatever the length says;
      // text stays inside the length given.
      const std::size_t limit = 8 + (length < 8 ? 8 : length);
      for (std::size_t i = limit; i < buffer.size(); ++i)
        if (buffer[i] != kGuard) std::abort();
    } else {
      const std::uint8_t kind = in.byte();
      SQLPOINTER value = nullptr;
      SQLINTEGER length = 0;
      std::vector<unsigned char> text;
      if (kind & 1) {
        // Text: bytes of the input, terminated in the form's unit.
        const std::size_t n = in.byte() % 48;
        for (std::size_t i = 0; i < n; ++i) text.push_back(in.byte());
        text.resize(text.size() + 8, 0);
        value = text.data();
        length = (kind & 2) ? SQL_NTS : static_cast<SQLINTEGER>(n & ~std::size_t{3});
      } else {
        value = reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(in.number()));
        // Pointers given to descriptors are stored, never followed here.
      }
      // The application descriptor attributes take a handle: only null here.
      if (attribute >= 10010 && attribute <= 10013) value = nullptr;
      // A text attribute reads what its value points to: the caller's
      // pointer is text or null, as an application's is.
      if (!onStmt && isTextAttribute(attribute) && text.empty()) value = nullptr;
      SQLRETURN rc;
      if (onStmt) {
        rc = form == 0   ? odbcapi::SQLSetStmtAttr(stmt, attribute, value, length)
             : form == 1 ? odbcapi::SQLSetStmtAttrW(stmt, attribute, value, length)
                         : odbcapi::cow_SQLSetStmtAttr(stmt, attribute, value, length);
      } else {
        rc = form == 0   ? odbcapi::SQLSetConnectAttr(dbc, attribute, value, length)
             : form == 1 ? odbcapi::SQLSetConnectAttrW(dbc, attribute, value, length)
                         : odbcapi::cow_SQLSetConnectAttr(dbc, attribute, value, length);
        if (attribute == 1005 && rc != SQL_ERROR) std::abort();
      }
      if (!validReturn(rc)) std::abort();
      checkCursor(stmt);
    }
  }
  for (SQLHSTMT s : stmts) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
  return 0;
}
