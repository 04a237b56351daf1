// A NUL inside a LOB value sent with SQLPutData is stored wherever the part
// boundaries fall: only the value's true last character may be the
// terminator a length counts (docs/conversions.md), never the last byte or
// unit of a part in the middle. The table crosses SQL_C_CHAR, SQL_C_WCHAR and
// SQL_C_BINARY into a CLOB and a BLOB (hexadecimal text for the text types),
// the host describing the marker as a LOB value sent in the row or as a
// locator written part by part, parts of 1, 2, 100 and 1000 bytes and the
// value bound whole, and a value whose true last character is NUL or not.
// What the host stored is read from its own table as SQLite's hex() of it.
// Beside the table: a dialogue goes by the markers its own prepare described
// (not by those the handle's last execute sent), and an empty value replaces
// what the last execute wrote through the locator.
#include <sstream>

#include "params_fixture.hpp"

namespace paramstest {
namespace {

enum class Target { Clob, Blob, Varchar };

const char* columnOf(Target t) { return t == Target::Clob ? "C" : t == Target::Blob ? "B" : "V"; }

// The characters of a CLOB value: letters with NULs at 1, 2, 49 and 99, so
// that a part of 2 or of 100 bytes (narrow) or of 2 or 100 bytes (wide, units
// 1, 2, 49) ends on a NUL; a second run of NULs starts a part.
std::string clobText() {
  std::string text;
  for (int i = 0; i < 104; ++i) {
    text += (i == 1 || i == 2 || i == 49 || i == 99) ? '\0' : static_cast<char>('a' + i % 26);
  }
  return text;
}

// The bytes of a BLOB value: nonzero bytes with zeros where the text has NULs.
std::string blobBytes() {
  std::string bytes = clobText();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\0') bytes[i] = static_cast<char>(0x80 + (i * 7) % 0x7F);
  }
  return bytes;
}

// CCSID 37 of lowercase letters and NUL (what a CLOB of the default CCSID
// holds), for SQL_C_BINARY into a CLOB.
std::string ebcdic(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\0') {
      out += '\0';
    } else if (c <= 'i') {
      out += static_cast<char>(0x81 + (c - 'a'));
    } else if (c <= 'r') {
      out += static_cast<char>(0x91 + (c - 'j'));
    } else {
      out += static_cast<char>(0xA2 + (c - 's'));
    }
  }
  return out;
}

std::string hexOf(const std::string& bytes, const char* digits = "0123456789ABCDEF") {
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string wide(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

struct Value {
  std::string sent;      // the application's bytes
  std::string expected;  // SQLite's hex() of what the host must hold
};

// What the application sends and what the host must store, for a C type
// into a target; `lastNul` appends a NUL character (a byte, a 2-byte unit)
// to the value: a terminator for text, a byte of data for binary.
Value valueFor(SQLSMALLINT cType, Target target, bool lastNul) {
  const std::string text = clobText();
  const std::string bytes = blobBytes();
  Value v;
  if (target == Target::Clob) {
    // The host holds the text (as UTF-8 in its SQLite); a NUL is U+0000.
    switch (cType) {
      case SQL_C_CHAR: v.sent = text + (lastNul ? std::string(1, '\0') : ""); break;
      case SQL_C_WCHAR: v.sent = wide(text) + (lastNul ? std::string(2, '\0') : ""); break;
      default: v.sent = ebcdic(text) + (lastNul ? std::string(1, '\0') : ""); break;
    }
    v.expected = hexOf(text + (cType == SQL_C_BINARY && lastNul ? std::string(1, '\0') : ""));
  } else {
    // Text into a BLOB is hexadecimal; a NUL after the digits ends it.
    const std::string digits = hexOf(bytes, "0123456789abcdef");
    switch (cType) {
      case SQL_C_CHAR: v.sent = digits + (lastNul ? std::string(1, '\0') : ""); break;
      case SQL_C_WCHAR: v.sent = wide(digits) + (lastNul ? std::string(2, '\0') : ""); break;
      default: v.sent = bytes + (lastNul ? std::string(1, '\0') : ""); break;
    }
    v.expected = hexOf(bytes + (cType == SQL_C_BINARY && lastNul ? std::string(1, '\0') : ""));
  }
  return v;
}

const char* cName(SQLSMALLINT cType) {
  return cType == SQL_C_CHAR ? "SQL_C_CHAR" : cType == SQL_C_WCHAR ? "SQL_C_WCHAR" : "SQL_C_BINARY";
}

class PartsNulTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE N (ID INTEGER, C CLOB(4000), B BLOB(4000), V VARCHAR(200))"])x");
    open();
  }

  // SQLite's hex() of a column of row `id`, "null" for none.
  std::string stored(const char* column, int id) {
    const std::string answer = host.command(R"("cmd": "query", "sql": "SELECT hex()" + std::string(column) +
                                            ") FROM N WHERE ID = " + std::to_string(id) + "\"");
    const auto at = answer.find("[[\"");
    if (at == std::string::npos) return answer;
    return answer.substr(at + 3, answer.find("\"]]", at) - at - 3);
  }

  // Inserts the value for row id, bound whole (part 0) or sent at execution
  // in parts of `part` bytes. The return code with the statement's states.
  std::string insert(int id, SQLSMALLINT cType, Target target, const std::string& value, std::size_t part) {
    const std::string sql = std::string("INSERT INTO N (ID, ") + columnOf(target) + ") VALUES (?, ?)";
    std::ostringstream out;
    if (prepare(stmt, sql) != SQL_SUCCESS) return "prepare " + firstState(SQL_HANDLE_STMT, stmt);
    SQLINTEGER key = id;
    SQLLEN ind = part == 0 ? static_cast<SQLLEN>(value.size()) : SQL_DATA_AT_EXEC;
    std::string buffer = value;
    const SQLSMALLINT sqlType = target == Target::Blob ? SQL_LONGVARBINARY
                                : cType == SQL_C_WCHAR ? SQL_WLONGVARCHAR
                                                       : SQL_LONGVARCHAR;
    odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr);
    odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, cType, sqlType, 4000, 0, &buffer[0],
                              static_cast<SQLLEN>(buffer.size()), &ind);
    SQLRETURN rc = odbcapi::SQLExecute(stmt);
    SQLPOINTER token = nullptr;
    while (rc == SQL_NEED_DATA && (rc = odbcapi::SQLParamData(stmt, &token)) == SQL_NEED_DATA) {
      for (std::size_t at = 0; at < value.size() && rc == SQL_NEED_DATA; at += part) {
        const std::size_t n = std::min(part, value.size() - at);
        const SQLRETURN put = odbcapi::SQLPutData(stmt, &buffer[at], static_cast<SQLLEN>(n));
        if (put != SQL_SUCCESS) rc = put;
      }
    }
    out << "rc " << rc;
    for (const Diag& d : diagnostics(SQL_HANDLE_STMT, stmt)) out << " " << d.state << " " << d.text;
    odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    return out.str();
  }
};

TEST_F(PartsNulTest, ANulAtAPartsEndIsStoredAndOnlyTheTrueLastCharacterIsATerminator) {
  int id = 0;
  for (const char* mode : {"inline", "locator"}) {
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + mode + "\"");
    for (Target target : {Target::Clob, Target::Blob}) {
      for (SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_BINARY}) {
        for (bool lastNul : {false, true}) {
          const Value v = valueFor(cType, target, lastNul);
          for (std::size_t part : {std::size_t{1}, std::size_t{2}, std::size_t{100}, std::size_t{1000},
                                   std::size_t{0}}) {
            ++id;
            SCOPED_TRACE(std::string(mode) + (target == Target::Clob ? " CLOB " : " BLOB ") + cName(cType) +
                         (lastNul ? " ending in NUL" : "") +
                         (part == 0 ? std::string(" bound whole") : " in parts of " + std::to_string(part)));
            EXPECT_EQ(insert(id, cType, target, v.sent, part), "rc 0");
            EXPECT_EQ(stored(columnOf(target), id), v.expected);
          }
        }
      }
    }
  }
}

// A dialogue runs before its execute describes the markers to the host
// again: a parameter is a locator, and of which LOB, as the prepare of the
// statement at hand described it, not as the last execute on the handle sent
// it. After a CLOB written through a locator, hexadecimal text in parts goes
// into a BLOB as bytes, and text in parts for a VARCHAR goes in the row.
TEST_F(PartsNulTest, ADialogueAfterALocatorStatementOnTheHandleSendsByTheMarkersItsPrepareDescribed) {
  host.command(R"("cmd": "procedure", "lob_markers": "locator")");
  const Value clob = valueFor(SQL_C_CHAR, Target::Clob, false);
  ASSERT_EQ(insert(1, SQL_C_CHAR, Target::Clob, clob.sent, 100), "rc 0");
  const Value blob = valueFor(SQL_C_CHAR, Target::Blob, false);
  EXPECT_EQ(insert(2, SQL_C_CHAR, Target::Blob, blob.sent, 2), "rc 0");
  EXPECT_EQ(stored("B", 2), blob.expected);
  EXPECT_EQ(insert(3, SQL_C_CHAR, Target::Clob, clob.sent, 100), "rc 0");
  EXPECT_EQ(insert(4, SQL_C_CHAR, Target::Varchar, "in parts", 2), "rc 0");
  EXPECT_EQ(stored("V", 4), hexOf("in parts"));
  EXPECT_EQ(stored("C", 3), clob.expected);
}

// A prepared statement run again writes each value through the locator its
// prepare was given: an empty value (one empty part) and a value that is
// only a terminator replace what the last execute wrote there.
TEST_F(PartsNulTest, AnEmptyValueInPartsThroughALocatorReplacesWhatTheLastExecuteWroteThere) {
  host.command(R"("cmd": "procedure", "lob_markers": "locator")");
  struct Case {
    SQLSMALLINT cType;
    Target target;
  } cases[] = {{SQL_C_CHAR, Target::Clob}, {SQL_C_WCHAR, Target::Clob}, {SQL_C_BINARY, Target::Blob}};
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(cName(c.cType));
    const std::size_t unit = c.cType == SQL_C_WCHAR ? 2 : 1;
    const std::string sql = std::string("INSERT INTO N (ID, ") + columnOf(c.target) + ") VALUES (?, ?)";
    ASSERT_EQ(prepare(stmt, sql), SQL_SUCCESS);
    SQLINTEGER key = 0;
    SQLLEN ind = SQL_DATA_AT_EXEC;
    char token = 0;
    const SQLSMALLINT sqlType = c.target == Target::Blob ? SQL_LONGVARBINARY : SQL_LONGVARCHAR;
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, c.cType, sqlType, 4000, 0, &token, 0, &ind),
              SQL_SUCCESS);
    // What is sent in one part, and what the host must then hold (a lone
    // NUL is a terminator of text and a byte of binary data).
    const std::string abc = c.cType == SQL_C_WCHAR ? wide("abc") : c.cType == SQL_C_BINARY ? ebcdic("abc") : "abc";
    const std::pair<std::string, std::string> values[] = {
        {abc, hexOf(c.cType == SQL_C_BINARY ? ebcdic("abc") : "abc")},
        {"", ""},
        {abc, hexOf(c.cType == SQL_C_BINARY ? ebcdic("abc") : "abc")},
        {std::string(unit, '\0'), c.cType == SQL_C_BINARY ? "00" : ""},
    };
    for (const auto& v : values) {
      key = ++id;
      SQLPOINTER asked = nullptr;
      ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, stmt);
      ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_NEED_DATA);
      std::string part = v.first;
      ASSERT_EQ(odbcapi::SQLPutData(stmt, &part[0], static_cast<SQLLEN>(part.size())), SQL_SUCCESS)
          << firstState(SQL_HANDLE_STMT, stmt);
      ASSERT_EQ(odbcapi::SQLParamData(stmt, &asked), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
      EXPECT_EQ(stored(columnOf(c.target), id), v.second) << "value " << key;
    }
    odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  }
}

}  // namespace
}  // namespace paramstest
