#pragma once
// Values read and written through the driver's entry points on two
// connections to the simulated host: one whose narrow text is ASCII (a
// program that never set its locale) and one that names UTF-8 with the
// connection's CCSID keyword. Every expected value is computed here from the
// text given as UTF-8, by glibc's iconv: the host's bytes (CCSID 37 or
// UTF-8), the client's narrow text, UTF-16 and hexadecimal digits; what a
// statement stored is read from the host's own tables, not through the
// driver.
#include <iconv.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "odbcapi_fetch.hpp"
#include "params_fixture.hpp"
#include "support/test_support.hpp"

namespace roundtrip {

using connecttest::Diag;
using connecttest::diagnostics;
using connecttest::firstState;

// Text of CCSID 37, UTF-8 (1208) or mixed CCSID 1399 (single-byte and
// double-byte runs between shift bytes), or binary.
enum class Family { Text37, Text1208, Binary, Text1399 };
enum class Client { Ascii, Utf8 };

inline const char* name(Client c) { return c == Client::Ascii ? "ASCII client" : "UTF-8 client"; }

inline const char* cTypeName(SQLSMALLINT cType) {
  switch (cType) {
    case SQL_C_CHAR: return "SQL_C_CHAR";
    case SQL_C_WCHAR: return "SQL_C_WCHAR";
    case SQL_C_BINARY: return "SQL_C_BINARY";
  }
  return "?";
}

// A column of a table of its own: every table has column names of its own.
struct Column {
  const char* label;
  const char* table;
  const char* key;
  const char* name;
  const char* declared;
  Family family;
  bool lob;
  bool locator;       // read through a locator; written through one when LOB markers are described so
  std::size_t fixed;  // CHAR(n): the bytes the host pads the value to; 0 for a varying column
  SQLSMALLINT sqlType;
  SQLULEN size;
};

// CLOBs and BLOBs declared up to 32 KiB come with the rows, larger ones
// behind locators.
inline const std::vector<Column>& columns() {
  static const std::vector<Column> all = {
      {"CHAR(300)", "RT_C37", "K_C37", "V_C37", "CHAR(300)", Family::Text37, false, false, 300, SQL_CHAR, 300},
      {"CHAR(10001)", "RT_D37", "K_D37", "V_D37", "CHAR(10001)", Family::Text37, false, false, 10001, SQL_CHAR,
       10001},
      {"VARCHAR(32000)", "RT_V37", "K_V37", "V_V37", "VARCHAR(32000)", Family::Text37, false, false, 0, SQL_VARCHAR,
       32000},
      {"CLOB(30000) inline", "RT_L37", "K_L37", "V_L37", "CLOB(30000)", Family::Text37, true, false, 0,
       SQL_LONGVARCHAR, 30000},
      {"CLOB(1M) by locator", "RT_M37", "K_M37", "V_M37", "CLOB(1M)", Family::Text37, true, true, 0, SQL_LONGVARCHAR,
       1048576},
      {"CHAR(300) CCSID 1208", "RT_C8", "K_C8", "V_C8", "CHAR(300) CCSID 1208", Family::Text1208, false, false, 300,
       SQL_CHAR, 300},
      {"CHAR(10001) CCSID 1208", "RT_D8", "K_D8", "V_D8", "CHAR(10001) CCSID 1208", Family::Text1208, false, false,
       10001, SQL_CHAR, 10001},
      {"VARCHAR(32000) CCSID 1208", "RT_V8", "K_V8", "V_V8", "VARCHAR(32000) CCSID 1208", Family::Text1208, false,
       false, 0, SQL_VARCHAR, 32000},
      {"CLOB(30000) CCSID 1208 inline", "RT_L8", "K_L8", "V_L8", "CLOB(30000) CCSID 1208", Family::Text1208, true,
       false, 0, SQL_LONGVARCHAR, 30000},
      {"CLOB(1M) CCSID 1208 by locator", "RT_M8", "K_M8", "V_M8", "CLOB(1M) CCSID 1208", Family::Text1208, true, true,
       0, SQL_LONGVARCHAR, 1048576},
      {"VARBINARY(32000)", "RT_VB", "K_VB", "V_VB", "VARBINARY(32000)", Family::Binary, false, false, 0,
       SQL_VARBINARY, 32000},
      {"BLOB(30000) inline", "RT_LB", "K_LB", "V_LB", "BLOB(30000)", Family::Binary, true, false, 0,
       SQL_LONGVARBINARY, 30000},
      {"BLOB(1M) by locator", "RT_MB", "K_MB", "V_MB", "BLOB(1M)", Family::Binary, true, true, 0, SQL_LONGVARBINARY,
       1048576},
  };
  return all;
}

// ---- the oracle ----

// glibc's iconv from one code set to another, whole; nullopt when it has no
// such conversion or refuses any of the text.
inline std::optional<std::string> tryIconvert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 16, '\0');
  char* source = const_cast<char*>(in.data());
  std::size_t sourceLeft = in.size();
  char* target = out.data();
  std::size_t targetLeft = out.size();
  std::size_t rc = ::iconv(cd, &source, &sourceLeft, &target, &targetLeft);
  // Back to the initial state: mixed text ending in a double-byte run gets
  // its shift-in (and a character held for a mark that may follow).
  if (rc != static_cast<std::size_t>(-1)) rc = ::iconv(cd, nullptr, nullptr, &target, &targetLeft);
  ::iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1) || sourceLeft != 0) return std::nullopt;
  out.resize(out.size() - targetLeft);
  return out;
}

// The same for values chosen to convert: one it cannot convert fails the
// test.
inline std::string iconvert(const char* to, const char* from, const std::string& in) {
  std::optional<std::string> out = tryIconvert(to, from, in);
  if (!out) {
    ADD_FAILURE() << "iconv " << from << " to " << to;
    return {};
  }
  return *out;
}

inline std::string utf16(const std::string& utf8) { return iconvert("UTF-16LE", "UTF-8", utf8); }

inline std::string hexOf(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline bool isAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Text of `count` characters (each given as UTF-8) taken in turn from
// `alphabet`.
inline std::string cycle(const std::vector<std::string>& alphabet, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += alphabet[i % alphabet.size()];
  return out;
}

// ASCII text whose every part differs from its neighbours (62 characters,
// a length no part size here divides).
inline std::string ascii(std::size_t count) {
  static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += letters[i % letters.size()];
  return out;
}

// Bytes with NULs, 0xFF and everything between.
inline std::string binary(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out += static_cast<char>(i % 7 == 0 ? 0x00 : i % 7 == 3 ? 0xFF : (i * 31 + i / 256) & 0xFF);
  }
  return out;
}

// The characters used beside ASCII: 'é' (two bytes in UTF-8, one in CCSID
// 37), '中' (three bytes), '😀' (four bytes, a surrogate pair in UTF-16).
const std::string kE = "\xC3\xA9";
const std::string kZhong = "\xE4\xB8\xAD";
const std::string kGrin = "\xF0\x9F\x98\x80";

struct Value {
  std::string label;
  std::string data;  // UTF-8 text, or the bytes of a binary value
};

// The code set of an EBCDIC family's text as iconv names it; null for
// UTF-8 text and binary.
inline const char* ebcdicCodeSet(Family family) {
  return family == Family::Text37 ? "CP037" : family == Family::Text1399 ? "CP1399" : nullptr;
}

// The bytes the host holds for a value: CCSID 37, 1399 or UTF-8 text, a
// CHAR padded with the blank of its CCSID.
inline std::string hostBytes(const Column& column, const std::string& data) {
  const char* ebcdic = ebcdicCodeSet(column.family);
  std::string out = ebcdic != nullptr ? iconvert(ebcdic, "UTF-8", data) : data;
  if (column.fixed > out.size()) out.append(column.fixed - out.size(), ebcdic != nullptr ? '\x40' : ' ');
  return out;
}

// The value as it is in the column, as UTF-8 (a CHAR with its pad).
inline std::string columnText(const Column& column, const std::string& data) {
  const std::string host = hostBytes(column, data);
  const char* ebcdic = ebcdicCodeSet(column.family);
  return ebcdic != nullptr ? iconvert("UTF-8", ebcdic, host) : host;
}

// What the application hands the driver for a value: narrow text of its
// client, UTF-16, the host's own bytes, or hexadecimal digits for a binary
// column.
inline std::optional<std::string> applicationBytes(const Column& column, const std::string& data, Client client,
                                                   SQLSMALLINT cType) {
  if (column.family == Family::Binary) {
    if (cType == SQL_C_BINARY) return data;
    return cType == SQL_C_WCHAR ? utf16(hexOf(data)) : hexOf(data);
  }
  if (cType == SQL_C_BINARY) {
    const char* ebcdic = ebcdicCodeSet(column.family);
    return ebcdic != nullptr ? iconvert(ebcdic, "UTF-8", data) : data;
  }
  if (cType == SQL_C_WCHAR) return utf16(data);
  if (client == Client::Ascii && !isAscii(data)) return std::nullopt;
  return data;
}

using tqztest::jsonText;

// The SQL literal of a value, as the host's own set-up statements take it.
inline std::string literal(const Column& column, const std::string& data) {
  return column.family == Family::Binary ? "X'" + hexOf(data) + "'" : "'" + jsonText(data) + "'";
}

class RoundTripTest : public paramstest::ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    if (HasFatalFailure()) return;
    // Both connections choose their code set at connect, in a process that
    // never set its locale: ASCII, and UTF-8 by the CCSID keyword.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    std::string tables;
    for (const Column& c : columns()) {
      tables += std::string(tables.empty() ? "" : ", ") + "\"CREATE TABLE " + c.table + " (" + c.key + " INTEGER, " +
                c.name + " " + c.declared + ")\"";
    }
    database("\"sql\": [" + tables + "]");
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    utf8_ = newConnection();
    ASSERT_EQ(driverConnect(utf8_, baseString() + "CCSID=1208;"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, utf8_);
  }

  void TearDown() override {
    for (const std::string& f : faults_) ADD_FAILURE() << f;
    ParamsTest::TearDown();
  }

  SQLHDBC connection(Client c) { return c == Client::Ascii ? dbc : utf8_; }

  // Rows 1, 2, ... of the column's table holding the values (each item's
  // `data`), stored by the host's own SQL, so no fault of the driver's
  // writes hides one of its reads.
  template <class Item>
  void fill(const Column& c, const std::vector<Item>& values) {
    std::string rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
      rows += std::string(rows.empty() ? "" : ", ") + "\"INSERT INTO " + c.table + " (" + c.key + ", " + c.name +
              ") VALUES (" + std::to_string(i + 1) + ", " + literal(c, values[i].data) + ")\"";
    }
    database("\"sql\": [" + rows + "]");
  }

  // What the host's table holds, by key, as the bytes SQLite keeps: UTF-8
  // text (a CHAR without its pad) or the binary value.
  std::map<long long, std::string> stored(const Column& column) {
    const std::string value = column.fixed != 0 ? std::string("rtrim(") + column.name + ", ' ')" : column.name;
    const std::string answer = host.command(std::string(R"("cmd": "query", "sql": "SELECT )") + column.key +
                                            ", hex(CAST(" + value + " AS BLOB)) FROM " + column.table + "\"");
    // {"rows": [[key, "HEX"], [key, null], ...], "ok": true}
    std::map<long long, std::string> rows;
    std::size_t at = answer.find("\"rows\": [");
    if (at == std::string::npos) return rows;
    at += 9;
    while ((at = answer.find('[', at)) != std::string::npos) {
      const long long key = std::strtoll(answer.c_str() + at + 1, nullptr, 10);
      const std::size_t open = answer.find_first_of("\"n", answer.find(',', at));
      if (answer[open] == 'n') {
        at = open;
        continue;
      }
      const std::size_t close = answer.find('"', open + 1);
      const auto digit = [](char h) { return h <= '9' ? h - '0' : h - 'A' + 10; };
      std::string bytes;
      for (std::size_t i = open + 1; i + 1 < close; i += 2) {
        bytes += static_cast<char>(digit(answer[i]) << 4 | digit(answer[i + 1]));
      }
      rows[key] = bytes;
      at = close;
    }
    return rows;
  }

  // A cell that went wrong: reported (one line each) when the test ends.
  void fault(const std::string& cell, const std::string& what) { faults_.push_back(cell + ": " + what); }

  SQLHDBC utf8_ = SQL_NULL_HANDLE;
  std::vector<std::string> faults_;
};

inline std::string states(SQLSMALLINT type, SQLHANDLE handle) {
  std::string out;
  for (const Diag& d : diagnostics(type, handle)) out += (out.empty() ? "" : " ") + d.state;
  return out.empty() ? "no record" : out;
}

// One fetch into a buffer of `length` bytes bound for this row alone, with
// guard bytes behind it.
struct BoundRead {
  std::vector<char> buffer;
  SQLLEN indicator = 12345;
  SQLRETURN rc = SQL_ERROR;
  std::string diag;
  std::string problem;  // the bind or the fetch failed, or it wrote past its buffer
};

inline BoundRead fetchBound(SQLHSTMT s, SQLSMALLINT cType, long length) {
  BoundRead out;
  out.buffer.assign(static_cast<std::size_t>(length) + 8, '#');
  if (odbcapi::SQLBindCol(s, 1, cType, out.buffer.data(), length, &out.indicator) != SQL_SUCCESS) {
    out.problem = "SQLBindCol failed: " + states(SQL_HANDLE_STMT, s);
    return out;
  }
  out.rc = odbcapi::SQLFetch(s);
  out.diag = states(SQL_HANDLE_STMT, s);
  odbcapi::SQLFreeStmt(s, SQL_UNBIND);
  if (!SQL_SUCCEEDED(out.rc)) {
    out.problem = "SQLFetch answered " + std::to_string(out.rc) + " " + out.diag;
  } else if (std::string(out.buffer.data() + length, 8) != std::string(8, '#')) {
    out.problem = "written past its buffer";
  }
  return out;
}

}  // namespace roundtrip
