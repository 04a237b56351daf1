// Text FOR BIT DATA (CCSID 65535) read back through the driver: CHAR(n) and
// VARCHAR(n) FOR BIT DATA as SQL_C_BINARY (the host's bytes, a CHAR with its
// 0x40 pad), SQL_C_CHAR and SQL_C_WCHAR (upper-case hexadecimal digits, two a
// byte), bound with a buffer that holds the value and with one that cuts it,
// and with SQLGetData in parts. The rows are stored by the host's own SQL
// from hexadecimal literals; every expected value is computed here. And an
// empty value of every binary kind into buffers too small for a terminator,
// against ODBC's rule and empty text.
#include <algorithm>
#include <string>
#include <vector>

#include "roundtrip_fixture.hpp"

namespace roundtrip {
namespace {

struct BitColumn {
  const char* table;
  const char* declared;
  std::size_t fixed;  // CHAR(n): the bytes the host pads the value to with 0x40; 0 for VARCHAR
};

const BitColumn kColumns[] = {{"BD_C", "CHAR(20) FOR BIT DATA", 20}, {"BD_V", "VARCHAR(300) FOR BIT DATA", 0}};

struct BitValue {
  const char* label;
  std::string bytes;
};

std::vector<BitValue> values(const BitColumn& c) {
  std::vector<BitValue> v = {{"empty", ""},
                             {"one NUL byte", std::string(1, '\0')},
                             {"X'C1C2'", "\xC1\xC2"},
                             {"ending in 0x40 0x40", "\xFF\x40\x40"},
                             {"20 bytes with NULs and 0xFF", binary(20)}};
  if (c.fixed == 0) v.push_back({"300 bytes with NULs and 0xFF", binary(300)});
  return v;
}

// What a read hands out, without its terminator.
struct Expected {
  std::string bytes;
  std::size_t terminator = 0;
  std::size_t digit = 0;  // the bytes of one hexadecimal digit; 0 for binary
};

Expected expected(const BitColumn& c, const std::string& stored, SQLSMALLINT cType) {
  std::string host = stored;
  if (c.fixed > host.size()) host.append(c.fixed - host.size(), '\x40');
  if (cType == SQL_C_BINARY) return {host, 0, 0};
  if (cType == SQL_C_WCHAR) return {utf16(hexOf(host)), 2, 2};
  return {hexOf(host), 1, 1};
}

// Room for the value in a buffer of `length` bytes: less the terminator,
// whole digits.
std::size_t roomIn(long length, const Expected& e) {
  if (length < static_cast<long>(e.terminator)) return 0;
  const std::size_t room = static_cast<std::size_t>(length) - e.terminator;
  return e.digit > 1 ? room - room % e.digit : room;
}

class BitDataReads : public RoundTripTest {
 protected:
  void fill(const BitColumn& c) {
    std::string sql = std::string("\"CREATE TABLE ") + c.table + " (K INTEGER, V " + c.declared + ")\"";
    const std::vector<BitValue> v = values(c);
    for (std::size_t i = 0; i < v.size(); ++i) {
      sql += std::string(", \"INSERT INTO ") + c.table + " VALUES (" + std::to_string(i + 1) + ", X'" +
             hexOf(v[i].bytes) + "')\"";
    }
    database("\"sql\": [" + sql + "]");
  }

  // The rows of the column in key order, on a fresh statement; nullptr (and
  // a fault) when the query fails.
  SQLHSTMT query(SQLHDBC connection, const BitColumn& c, const std::string& where) {
    SQLHSTMT s = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection, &s) != SQL_SUCCESS) return SQL_NULL_HANDLE;
    const SQLRETURN rc = execDirect(s, std::string("SELECT V FROM ") + c.table + " ORDER BY K");
    if (rc == SQL_SUCCESS) return s;
    fault(where, "the query answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return SQL_NULL_HANDLE;
  }

  // One fetch into a bound buffer of `length` bytes: the value whole, or cut
  // to whole bytes (whole pairs of digits) with 01004 and its whole length.
  static std::string readBound(SQLHSTMT s, SQLSMALLINT cType, const Expected& e, long length) {
    const BoundRead got = fetchBound(s, cType, length);
    if (!got.problem.empty()) return got.problem;
    if (got.indicator != static_cast<SQLLEN>(e.bytes.size())) {
      return "length " + std::to_string(got.indicator) + ", the value has " + std::to_string(e.bytes.size());
    }
    std::size_t held = std::min(roomIn(length, e), e.bytes.size());
    if (e.digit != 0) held -= held % (2 * e.digit);
    const bool cut = held < e.bytes.size();
    if (cut != (got.rc == SQL_SUCCESS_WITH_INFO && got.diag.find("01004") != std::string::npos)) {
      return std::string(cut ? "cut without 01004" : "answered for a value its buffer holds") + " (" + got.diag +
             ")";
    }
    if (std::string(got.buffer.data(), held) != e.bytes.substr(0, held)) {
      return "the " + std::to_string(held) + " bytes handed out differ from the value's";
    }
    if (std::string(got.buffer.data() + held, e.terminator) != std::string(e.terminator, '\0')) {
      return "no terminator";
    }
    return "";
  }

  // One fetch, then SQLGetData in parts of `part` bytes: each part full
  // (hexadecimal may end between a byte's two digits), telling the length
  // still to come, 01004 while cut, then SQL_NO_DATA.
  static std::string readInParts(SQLHSTMT s, SQLSMALLINT cType, const Expected& e, long part) {
    const SQLRETURN f = odbcapi::SQLFetch(s);
    if (f != SQL_SUCCESS) return "SQLFetch answered " + std::to_string(f) + " " + states(SQL_HANDLE_STMT, s);
    const std::size_t room = roomIn(part, e);
    std::size_t done = 0;
    for (std::size_t n = 1; n <= e.bytes.size() / room + 2; ++n) {
      std::vector<char> buffer(static_cast<std::size_t>(part) + 8, '#');
      SQLLEN indicator = 12345;
      const SQLRETURN r = odbcapi::SQLGetData(s, 1, cType, buffer.data(), part, &indicator);
      const std::string at = "part " + std::to_string(n) + ": ";
      if (n > 1 && done == e.bytes.size()) {
        return r == SQL_NO_DATA ? "" : at + "answered " + std::to_string(r) + " after the whole value";
      }
      const std::string diag = states(SQL_HANDLE_STMT, s);
      if (!SQL_SUCCEEDED(r)) return at + "answered " + std::to_string(r) + " " + diag;
      if (std::string(buffer.data() + part, 8) != std::string(8, '#')) return at + "written past its buffer";
      const std::size_t left = e.bytes.size() - done;
      if (indicator != static_cast<SQLLEN>(left)) {
        return at + "length " + std::to_string(indicator) + ", " + std::to_string(left) + " still to come";
      }
      const std::size_t held = std::min(left, room);
      if (std::string(buffer.data(), held) != e.bytes.substr(done, held)) {
        return at + "bytes " + std::to_string(done) + ".." + std::to_string(done + held) + " differ from the value";
      }
      if (std::string(buffer.data() + held, e.terminator) != std::string(e.terminator, '\0')) {
        return at + "no terminator behind what it holds";
      }
      done += held;
      const bool cut = done < e.bytes.size();
      if (cut != (r == SQL_SUCCESS_WITH_INFO && diag.find("01004") != std::string::npos)) {
        return at + (cut ? "cut without 01004" : "the last part answered") + " (" + diag + ")";
      }
    }
    return "no end after " + std::to_string(done) + " of " + std::to_string(e.bytes.size()) + " bytes";
  }
};

enum class Read { Bound, BoundHalf, Parts };

TEST_F(BitDataReads, ComeBackAsTheHostsBytesOrTheirHexadecimalDigitsBoundAndInParts) {
  const std::vector<std::pair<Read, long>> modes = {
      {Read::Bound, 0}, {Read::BoundHalf, 0}, {Read::Parts, 2}, {Read::Parts, 5}, {Read::Parts, 7}, {Read::Parts, 64}};
  for (const BitColumn& c : kColumns) {
    fill(c);
    const std::vector<BitValue> stored = values(c);
    for (SQLSMALLINT cType : {SQL_C_BINARY, SQL_C_CHAR, SQL_C_WCHAR}) {
      // Hexadecimal digits are ASCII: narrow text reads the same for both clients.
      for (Client client : {Client::Ascii, Client::Utf8}) {
        if (client == Client::Utf8 && cType != SQL_C_CHAR) continue;
        for (const auto& [how, part] : modes) {
          const std::string where = std::string(c.declared) + " / " + name(client) + " / " + cTypeName(cType) + " / " +
                                    (how == Read::Parts ? "SQLGetData in parts of " + std::to_string(part) + " bytes"
                                     : how == Read::Bound ? std::string("bound, a buffer that holds it")
                                                          : std::string("bound, a buffer of half its length"));
          SQLHSTMT s = query(connection(client), c, where);
          if (s == SQL_NULL_HANDLE) continue;
          for (const BitValue& v : stored) {
            const Expected e = expected(c, v.bytes, cType);
            const long whole = static_cast<long>(e.bytes.size() + e.terminator);
            const long length = how == Read::Parts ? part : how == Read::Bound ? whole : whole / 2;
            const bool room = how == Read::Parts ? roomIn(length, e) > 0
                                                 : length > 0 && length >= static_cast<long>(e.terminator) &&
                                                       (roomIn(length, e) > 0 || e.bytes.empty());
            if (!room) {
              odbcapi::SQLFetch(s);  // no buffer for it: the next row
              continue;
            }
            const std::string problem = how == Read::Parts ? readInParts(s, cType, e, length)
                                                           : readBound(s, cType, e, length);
            if (!problem.empty()) fault(where + " / " + v.label, problem);
          }
          odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
        }
      }
    }
  }
}

// An empty binary value read as text into a buffer of 0 to 3 bytes, bound
// and with SQLGetData: a buffer with room for the terminator (one byte, two
// of wide text) holds it with SQL_SUCCESS; a smaller one takes nothing and is
// cut (01004), as ODBC has it and as empty text is. Every binary kind:
// VARBINARY, a BLOB with its row and through a locator, FOR BIT DATA.
TEST_F(BitDataReads, AnEmptyBinaryValueIntoABufferTooSmallForItsTerminatorIsCutAsEmptyTextIs) {
  database(R"sql("sql": ["CREATE TABLE BD_E (K INTEGER, V VARCHAR(20) FOR BIT DATA)", "INSERT INTO BD_E VALUES (1, X'')"])sql");
  struct Source {
    const char* label;
    std::string table;
    std::string column;
  };
  std::vector<Source> sources = {{"VARCHAR(20) FOR BIT DATA", "BD_E", "V"}};
  for (const char* label : {"VARCHAR(32000)", "VARBINARY(32000)", "BLOB(30000) inline", "BLOB(1M) by locator"}) {
    for (const Column& c : columns()) {
      if (std::string(c.label) == label) {
        RoundTripTest::fill(c, std::vector<Value>{{"empty", ""}});
        sources.push_back({c.label, c.table, c.name});
      }
    }
  }
  ASSERT_EQ(sources.size(), 5u);
  // What a read answered: its return code, records, length and the bytes of
  // its buffer (guard bytes behind them).
  struct Answer {
    SQLRETURN rc = SQL_ERROR;
    std::string diag;
    SQLLEN indicator = 12345;
    std::string buffer;
    SQLRETURN next = SQL_ERROR;  // SQLGetData's second call
  };
  const auto read = [&](const Source& from, SQLSMALLINT cType, long length, bool bound) {
    Answer a;
    SQLHSTMT s = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s) != SQL_SUCCESS) return a;
    if (execDirect(s, "SELECT " + from.column + " FROM " + from.table) != SQL_SUCCESS) {
      fault(from.label, "the query answered " + states(SQL_HANDLE_STMT, s));
    } else if (bound) {
      const BoundRead got = fetchBound(s, cType, length);
      a = {got.rc, got.diag, got.indicator, std::string(got.buffer.begin(), got.buffer.end()), SQL_SUCCESS};
    } else if (odbcapi::SQLFetch(s) == SQL_SUCCESS) {
      std::vector<char> buffer(static_cast<std::size_t>(length) + 8, '#');
      a.rc = odbcapi::SQLGetData(s, 1, cType, buffer.data(), length, &a.indicator);
      a.diag = states(SQL_HANDLE_STMT, s);
      a.buffer.assign(buffer.begin(), buffer.end());
      std::vector<char> more(8, '#');
      SQLLEN ignored = 0;
      a.next = odbcapi::SQLGetData(s, 1, cType, more.data(), static_cast<SQLLEN>(more.size()), &ignored);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return a;
  };
  const auto shown = [](const Answer& a) {
    return std::to_string(a.rc) + " " + a.diag + ", length " + std::to_string(a.indicator) + ", buffer " +
           hexOf(a.buffer) + ", then " + std::to_string(a.next);
  };
  for (SQLSMALLINT cType : {SQL_C_WCHAR, SQL_C_CHAR}) {
    const long terminator = cType == SQL_C_WCHAR ? 2 : 1;
    for (long length = 0; length <= 3; ++length) {
      for (bool bound : {true, false}) {
        const std::string way = std::string(cTypeName(cType)) + " / " + (bound ? "bound" : "SQLGetData") + " into " +
                                std::to_string(length) + " bytes";
        // ODBC's rule: the terminator fits, or the value is cut.
        Answer rule;
        rule.rc = length >= terminator ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
        rule.diag = length >= terminator ? "no record" : "01004";
        rule.indicator = 0;
        rule.buffer = std::string(static_cast<std::size_t>(length) + 8, '#');
        if (length >= terminator) rule.buffer.replace(0, static_cast<std::size_t>(terminator), std::string(static_cast<std::size_t>(terminator), '\0'));
        // SQLGetData again: a cut value hands out the rest, its terminator.
        rule.next = length >= terminator ? SQL_NO_DATA : SQL_SUCCESS;
        const Answer text = read(sources[1], cType, length, bound);
        for (const Source& from : sources) {
          const Answer got = from.table == sources[1].table ? text : read(from, cType, length, bound);
          if (got.rc != rule.rc || got.diag != rule.diag || got.indicator != 0 || got.buffer != rule.buffer) {
            fault(std::string(from.label) + " / " + way, shown(got));
          }
          if (!bound && (got.next != rule.next || got.next != text.next)) {
            fault(std::string(from.label) + " / " + way, "then " + std::to_string(got.next) + ", empty text " + shown(text));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace roundtrip
