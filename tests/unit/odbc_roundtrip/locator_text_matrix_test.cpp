// Text through LOB locators beside the same text with its row, for clients
// of single-byte code sets and of UTF-8.
//
// Reading: DBCLOB values with characters beyond U+FFFF (one character, two
// units of UTF-16) of a DBCLOB(1M), which the host hands out through
// locators, and of a DBCLOB(16K), which comes with the rows, read as
// SQL_C_CHAR by an ASCII client (the C locale), a Latin-1 one (CCSID 819,
// and the ISO-8859-1 locale where the machine has one) and a UTF-8 one;
// bound into buffers of every length around each character, and with
// SQLGetData in parts. A value through a locator must be the value with its
// row: the same bytes, length, return code and records (a value longer than
// the driver keeps whole may tell SQL_NO_TOTAL when cut); and both must be
// the text glibc's iconv makes of it a character at a time (a substitute
// for each character the client's code set lacks).
//
// Writing: values sent with SQLPutData through a locator into mixed text
// (CCSID 1399), split at every byte: a kana with its combining mark is one
// host character, and a double-byte run split between parts is one run, so
// the host must receive the bytes of the value converted whole (iconv's)
// and store the value. A LOB at its length is stored however it is sent;
// one byte over is the driver's 22001 and nothing is stored, through a
// locator as with the rows, unless what is over is trailing blanks, which
// give way first.
#include <clocale>
#include <langinfo.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "odbcfetch_lob.hpp"
#include "read_checks.hpp"

namespace roundtrip {
namespace {

// ---- the clients ----

// A narrow client, and the locale it connects under (null: the fixture's C
// locale; its code set is then the connection string's CCSID, or ASCII).
struct Reader {
  NarrowClient client;
  const char* locale;
};

// The ISO-8859-1 locale of this machine, or null where it has none.
const char* latin1Locale() {
  static const char* const found = [] {
    for (const char* name : {"de_DE.ISO-8859-1", "de_DE.iso88591", "de_DE", "en_US.ISO-8859-1", "en_US"}) {
      if (std::setlocale(LC_ALL, name) != nullptr && std::string(nl_langinfo(CODESET)) == "ISO-8859-1") {
        std::setlocale(LC_ALL, "C");
        return name;
      }
    }
    std::setlocale(LC_ALL, "C");
    return static_cast<const char*>(nullptr);
  }();
  return found;
}

std::vector<Reader> readers() {
  std::vector<Reader> all = {{kAscii, nullptr}, {kLatin1, nullptr}, {kUtf8, nullptr}};
  if (latin1Locale() != nullptr) {
    all.push_back({{"Latin-1 locale client", "", "ISO-8859-1", false}, latin1Locale()});
  }
  return all;
}

// One table, the same value in a DBCLOB the host hands out through locators
// and in one that comes with the rows.
const char* const kDbclobTable = "RT_GT";
const char* const kByLocator = "V_GTL";
const char* const kWithRow = "V_GTI";

class LocatorText : public RoundTripTest {
 protected:
  void TearDown() override {
    odbclob::setKeptLobLimitForTesting(0);
    RoundTripTest::TearDown();
  }

  // The connection of a client, made once a test.
  SQLHDBC reader(const Reader& r) {
    if (r.client.utf8) return utf8_;
    if (r.locale == nullptr && std::string(r.client.keyword).empty()) return connection(Client::Ascii);
    SQLHDBC& h = readers_[r.client.label];
    if (h == SQL_NULL_HANDLE) {
      h = newConnection();
      // The driver takes the locale's code set at connect.
      if (r.locale != nullptr) std::setlocale(LC_ALL, r.locale);
      EXPECT_EQ(driverConnect(h, baseString() + r.client.keyword), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
      std::setlocale(LC_ALL, "C");
    }
    return h;
  }

  // The DBCLOB table, holding `values` in both columns (keys 1, 2, ...).
  void makeDbclobTable(const std::vector<Value>& values) {
    std::string sql = std::string("\"CREATE TABLE ") + kDbclobTable + " (K INTEGER, " + kByLocator +
                      " DBCLOB(1M), " + kWithRow + " DBCLOB(16K))\"";
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::string text = jsonText(values[i].data);
      sql += ", \"INSERT INTO " + std::string(kDbclobTable) + " VALUES (" + std::to_string(i + 1) + ", '" + text +
             "', '" + text + "')\"";
    }
    database("\"sql\": [" + sql + "]");
  }

  std::map<std::string, SQLHDBC> readers_;
};

// ---- DBCLOBs read as narrow text ----

// Values with characters beyond U+FFFF at the start, the end, side by side,
// beside characters Latin-1 has ('é') and lacks ('中').
const std::vector<Value>& dbclobValues() {
  static const std::vector<Value> all = {
      {"'\xF0\x9F\x98\x80" "ab'", kGrin + "ab"},
      {"'a\xF0\x9F\x98\x80'", "a" + kGrin},
      {"'\xF0\x9F\x98\x80'", kGrin},
      {"'\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD" "b'", kE + kGrin + kZhong + "b"},
      {"'\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xC3\xA9'", kGrin + kGrin + kE},
      {"'ab\xF0\x9F\x98\x80' x 3", cycle({"a", "b", kGrin}, 9)},
  };
  return all;
}

// 10,000 characters, a third of them beyond U+FFFF.
const Value kLongDbclob{"'ab\xF0\x9F\x98\x80' x 3334", cycle({"a", "b", kGrin}, 10002)};

// What a client must get of a value (UTF-8 here): its narrow text.
Target narrowTarget(const std::string& data, const NarrowClient& client) {
  Target t;
  t.bytes = narrowText(data, client);
  t.terminator = 1;
  t.utf8 = client.utf8;
  t.substituted = !client.utf8 && t.bytes.find(kSubstitute) != std::string::npos ? "22018" : "";
  return t;
}

std::string shown(const BoundRead& r, long length) {
  return std::to_string(r.rc) + " " + r.diag + ", length " +
         (r.indicator == SQL_NO_TOTAL ? std::string("SQL_NO_TOTAL") : std::to_string(r.indicator)) + ", " +
         hexOf(std::string(r.buffer.data(), std::min<std::size_t>(static_cast<std::size_t>(length), 24)));
}

// What a bound buffer of `length` bytes must hold of the value: the longest
// run of whole characters that fits before the terminator, the whole
// length (or, where `noTotal` allows it, SQL_NO_TOTAL for a cut value),
// 01004 when cut and 22018 when it hands out a substitute.
std::string boundProblem(const BoundRead& r, const Target& t, long length, bool noTotal) {
  if (!r.problem.empty()) return r.problem;
  const std::size_t room = length > 0 ? static_cast<std::size_t>(length) - 1 : 0;
  std::size_t take = std::min(room, t.bytes.size());
  while (!t.wholeAt(take)) --take;
  const bool cut = take < t.bytes.size();
  std::string problem;
  if (std::string(r.buffer.data(), take) != t.bytes.substr(0, take) || (length > 0 && r.buffer[take] != '\0')) {
    problem += "holds other bytes than " + hexOf(t.bytes.substr(0, take)) + "; ";
  }
  if (r.indicator != static_cast<SQLLEN>(t.bytes.size()) && !(cut && noTotal && r.indicator == SQL_NO_TOTAL)) {
    problem += "the value has " + std::to_string(t.bytes.size()) + " bytes; ";
  }
  if (cut != (r.diag.find("01004") != std::string::npos)) problem += cut ? "cut without 01004; " : "01004 uncut; ";
  // A cut value tells the 22018 of the substitutes it hands out beside its
  // 01004 (with its row as through a locator), and no other.
  const bool substitute = t.bytes.substr(0, take).find(kSubstitute) != std::string::npos && !t.utf8;
  if (substitute != (r.diag.find("22018") != std::string::npos)) {
    problem += substitute ? "a substitute without 22018; " : "22018 with no substitute handed out; ";
  }
  if ((r.rc == SQL_SUCCESS) != (!cut && !substitute)) problem += "answered " + std::to_string(r.rc) + "; ";
  return problem;
}

TEST_F(LocatorText, ADbclobReadAsNarrowTextThroughALocatorIsTheSameValueWithItsRowBoundAndInParts) {
  std::vector<Value> values = dbclobValues();
  values.push_back(kLongDbclob);
  makeDbclobTable(values);
  const std::size_t shortValues = dbclobValues().size();
  struct Way {
    const char* label;
    const char* column;
    std::uint64_t keptLimit;  // 0: as the driver keeps values
  };
  const Way ways[] = {{"with its row", kWithRow, 0},
                      {"through a locator", kByLocator, 0},
                      {"through a locator, longer than a value kept whole", kByLocator, 2}};
  for (const Reader& r : readers()) {
    SQLHDBC h = reader(r);
    if (HasFailure()) return;
    // Every length around each character of the short values, up to one
    // that holds the longest; around the end of the long value.
    const long longSize = static_cast<long>(narrowTarget(kLongDbclob.data, r.client).bytes.size());
    std::size_t longest = 0;
    std::vector<std::pair<long, std::vector<std::size_t>>> passes;
    std::vector<std::size_t> shortKeys;
    for (std::size_t k = 1; k <= shortValues; ++k) {
      shortKeys.push_back(k);
      longest = std::max(longest, narrowTarget(values[k - 1].data, r.client).bytes.size());
    }
    for (long length = 1; length <= static_cast<long>(longest) + 1; ++length) passes.push_back({length, shortKeys});
    for (long length : {10000L, longSize - 1, longSize, longSize + 1}) passes.push_back({length, {values.size()}});
    for (const auto& [length, keys] : passes) {
      std::string in;
      for (std::size_t k : keys) in += (in.empty() ? "" : ", ") + std::to_string(k);
      // The rows of each way, read on statements of their own.
      std::vector<std::vector<BoundRead>> got;
      for (const Way& w : ways) {
        // A value larger than the limit is read as far as the buffer needs.
        odbclob::setKeptLobLimitForTesting(w.keptLimit);
        got.emplace_back();
        SQLHSTMT s = SQL_NULL_HANDLE;
        ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
        if (execDirect(s, std::string("SELECT ") + w.column + " FROM " + kDbclobTable + " WHERE K IN (" + in +
                              ") ORDER BY K") != SQL_SUCCESS) {
          fault(std::string(w.label) + " / " + r.client.label, "the query answered " + states(SQL_HANDLE_STMT, s));
        } else {
          for (std::size_t n = 0; n < keys.size(); ++n) got.back().push_back(fetchBound(s, SQL_C_CHAR, length));
        }
        odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
        if (got.back().size() != keys.size()) break;
      }
      if (got.size() != std::size(ways) || got.back().size() != keys.size()) continue;
      for (std::size_t n = 0; n < keys.size(); ++n) {
        const Value& v = values[keys[n] - 1];
        const std::string cell =
            std::string(r.client.label) + " / " + v.label + " bound into " + std::to_string(length) + " bytes";
        const Target t = narrowTarget(v.data, r.client);
        const BoundRead& withRow = got[0][n];
        for (std::size_t w = 0; w < std::size(ways); ++w) {
          const BoundRead& read = got[w][n];
          const std::string problem = boundProblem(read, t, length, ways[w].keptLimit != 0);
          if (!problem.empty()) fault(cell + " / " + ways[w].label, problem + shown(read, length));
          // The same call as with the row; a cut value read as far as the
          // buffer needs may tell SQL_NO_TOTAL, and the 22018 of the
          // substitutes it hands out beside its 01004.
          const bool partly = ways[w].keptLimit != 0;
          const bool noTotal = partly && read.indicator == SQL_NO_TOTAL;
          if (w != 0 && (read.rc != withRow.rc || (read.diag != withRow.diag && !partly) ||
                         read.buffer != withRow.buffer || (read.indicator != withRow.indicator && !noTotal))) {
            fault(cell, std::string(ways[w].label) + " " + shown(read, length) + ", with its row " +
                            shown(withRow, length));
          }
        }
      }
    }
    // SQLGetData in parts: with the row, through a locator kept whole, and
    // read from the host part by part (a value above 8 bytes).
    for (const auto& [w, fromHost] : {std::pair{ways[0], false}, {ways[1], false}, {ways[1], true}}) {
      odbclob::setKeptLobLimitForTesting(fromHost ? 8 : 0);
      for (long part : {2L, 3L, 4L}) {
        SQLHSTMT s = SQL_NULL_HANDLE;
        ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
        const std::string where = std::string(r.client.label) + " / " + w.label +
                                  (fromHost ? ", each part read from the host" : "") + " / parts of " +
                                  std::to_string(part) + " bytes";
        if (execDirect(s, std::string("SELECT ") + w.column + " FROM " + kDbclobTable + " WHERE K <= " +
                              std::to_string(shortValues) + " ORDER BY K") != SQL_SUCCESS) {
          fault(where, "the query answered " + states(SQL_HANDLE_STMT, s));
        } else {
          for (std::size_t k = 0; k < shortValues; ++k) {
            const Value& v = values[k];
            Target t = narrowTarget(v.data, r.client);
            // A part read from the host cannot know the rest's length where
            // characters take different numbers of bytes (docs/driver.md).
            t.noTotal = fromHost;
            const std::string problem = readInParts(s, t, part);
            if (!problem.empty()) fault(where + " / " + v.label, problem);
          }
        }
        odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
      }
    }
  }
}

// ---- values sent in parts through a locator ----

// Sends a value in the parts that `ends` cut it into (each the offset a
// part ends at, the last one the value's length), on a prepared INSERT of
// the key and the value; "" when every call succeeded.
std::string sendInParts(SQLHSTMT s, SQLINTEGER key, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                        const std::string& bytes, const std::vector<std::size_t>& ends) {
  SQLLEN keyLength = sizeof key;
  SQLLEN length = SQL_DATA_AT_EXEC;
  if (odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, &keyLength) !=
          SQL_SUCCESS ||
      odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, cType, sqlType, size, 0, const_cast<char*>(bytes.data()),
                                static_cast<SQLLEN>(bytes.size()), &length) != SQL_SUCCESS) {
    return "SQLBindParameter: " + states(SQL_HANDLE_STMT, s);
  }
  SQLRETURN rc = odbcapi::SQLExecute(s);
  SQLPOINTER token = nullptr;
  if (rc == SQL_NEED_DATA) rc = odbcapi::SQLParamData(s, &token);
  if (rc != SQL_NEED_DATA) return "the dialogue did not begin: " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s);
  std::size_t at = 0;
  for (std::size_t end : ends) {
    rc = odbcapi::SQLPutData(s, const_cast<char*>(bytes.data()) + at, static_cast<SQLLEN>(end - at));
    if (rc != SQL_SUCCESS) {
      const std::string told = states(SQL_HANDLE_STMT, s);
      odbcapi::SQLCancel(s);
      return "the part at " + std::to_string(at) + " answered " + std::to_string(rc) + " " + told;
    }
    at = end;
  }
  rc = odbcapi::SQLParamData(s, &token);
  if (rc != SQL_SUCCESS) {
    const std::string told = states(SQL_HANDLE_STMT, s);
    if (rc == SQL_NEED_DATA) odbcapi::SQLCancel(s);
    return "SQLParamData answered " + std::to_string(rc) + " " + told;
  }
  return "";
}

// Sends a value on a prepared INSERT of the key and the value: bound whole
// (part 0) or in parts of `part` bytes; "" when every call succeeded.
std::string sendValue(SQLHSTMT s, SQLINTEGER key, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                      const std::string& bytes, std::size_t part) {
  if (part != 0) {
    std::vector<std::size_t> ends;
    for (std::size_t at = part; at < bytes.size() + part; at += part) ends.push_back(std::min(at, bytes.size()));
    return sendInParts(s, key, cType, sqlType, size, bytes, ends);
  }
  SQLLEN keyLength = sizeof key;
  SQLLEN length = static_cast<SQLLEN>(bytes.size());
  odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, &keyLength);
  odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, cType, sqlType, size, 0, const_cast<char*>(bytes.data()), length,
                            &length);
  const SQLRETURN rc = odbcapi::SQLExecute(s);
  return rc == SQL_SUCCESS ? "" : "SQLExecute answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s);
}

std::string splitName(const std::vector<std::size_t>& ends) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t end : ends) {
    out += (out.empty() ? "" : "|") + std::to_string(end - at);
    at = end;
  }
  return "parts of " + out + " bytes";
}

// Every way to cut `n` bytes in two, and into parts of 1, 2 and 3 bytes.
std::vector<std::vector<std::size_t>> splitsOf(std::size_t n) {
  std::vector<std::vector<std::size_t>> all;
  for (std::size_t cut = 1; cut < n; ++cut) all.push_back({cut, n});
  for (std::size_t part : {1, 2, 3}) {
    if (part >= n) continue;
    std::vector<std::size_t> ends;
    for (std::size_t at = part; at < n + part; at += part) ends.push_back(std::min(at, n));
    all.push_back(ends);
  }
  return all;
}

// Marks in the host's log where the writes of a cell begin.
void markCell(tqztest::HostSim& host, SQLINTEGER key) {
  host.command(R"("cmd": "sqlquery", "sql": "SELECT 1", "tag": ")" + std::to_string(key) + "\"");
}

// The bytes each marked cell's value came to through its locator, by the
// last write after its mark (one read of the log).
std::map<long long, long long> writtenTotals(const tqztest::HostSim& host) {
  std::map<long long, long long> totals;
  long long cell = -1;
  for (const std::string& line : host.log()) {
    const std::string event = tqztest::HostSim::text(line, "event");
    if (event == "sql_query") cell = std::stoll(tqztest::HostSim::text(line, "tag"));
    if (event == "lob_write" && cell >= 0) totals[cell] = tqztest::HostSim::number(line, "total");
  }
  return totals;
}

// 'か゚': one double-byte character of CCSID 1399, U+304B U+309A in Unicode.
const std::string kKaMark = "\xE3\x81\x8B\xE3\x82\x9A";
const std::string kNichi = "\xE6\x97\xA5";  // '日'
const std::string kHon = "\xE6\x9C\xAC";    // '本'

TEST_F(LocatorText, MixedTextSentInPartsThroughALocatorIsStoredAsSentWholeAtEverySplit) {
  // Small: a value sent with its row fills the CLOB's length on the wire.
  const Column mixed{"CLOB(100) CCSID 1399", "RT_P1399", "K_P1399", "V_P1399", "CLOB(100) CCSID 1399",
                     Family::Text1399, true, true, 0, SQL_LONGVARCHAR, 100};
  database(std::string("\"sql\": [\"CREATE TABLE ") + mixed.table + " (" + mixed.key + " INTEGER, " + mixed.name +
           " " + mixed.declared + ")\"]");
  // The kana with its mark alone, between single-byte characters, twice
  // and between double-byte characters; double-byte runs that parts split,
  // beside single-byte characters.
  const std::vector<Value> values = {{"'\xE3\x81\x8B\xE3\x82\x9A'", kKaMark},
                                     {"'a\xE3\x81\x8B\xE3\x82\x9A" "b'", "a" + kKaMark + "b"},
                                     {"'\xE3\x81\x8B\xE3\x82\x9A' x 2", kKaMark + kKaMark},
                                     {"'\xE6\x97\xA5\xE3\x81\x8B\xE3\x82\x9A\xE6\x9C\xAC'", kNichi + kKaMark + kHon},
                                     {"'\xE6\x97\xA5\xE6\x9C\xAC'", kNichi + kHon},
                                     {"'a\xE6\x97\xA5" "b\xE6\x9C\xAC" "c'", "a" + kNichi + "b" + kHon + "c"}};
  struct Way {
    Client client;
    SQLSMALLINT cType;
  };
  std::map<SQLINTEGER, std::string> sent;
  // The bytes of CCSID 1399 each value sent through a locator is, whole.
  std::map<SQLINTEGER, long long> wholeBytes;
  std::map<SQLINTEGER, std::string> cells;
  SQLINTEGER lastKey = 0;
  for (bool locator : {true, false}) {
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (locator ? "locator" : "inline") + "\"");
    for (const Way& w : {Way{Client::Utf8, SQL_C_CHAR}, Way{Client::Ascii, SQL_C_WCHAR}}) {
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection(w.client), &s), SQL_SUCCESS);
      ASSERT_EQ(prepare(s, std::string("INSERT INTO ") + mixed.table + " (" + mixed.key + ", " + mixed.name +
                               ") VALUES (?, ?)"),
                SQL_SUCCESS)
          << states(SQL_HANDLE_STMT, s);
      for (const Value& v : values) {
        const std::string bytes = *applicationBytes(mixed, v.data, w.client, w.cType);
        const long long whole = static_cast<long long>(hostBytes(mixed, v.data).size());
        for (const std::vector<std::size_t>& ends : splitsOf(bytes.size())) {
          const std::string cell = std::string(locator ? "through a locator" : "gathered") + " / " + name(w.client) +
                                   " / " + cTypeName(w.cType) + " / " + v.label + " / " + splitName(ends);
          const SQLINTEGER key = ++lastKey;
          if (locator) markCell(host, key);
          const std::string problem = sendInParts(s, key, w.cType, mixed.sqlType, mixed.size, bytes, ends);
          if (!problem.empty()) {
            fault(cell, problem);
            continue;
          }
          sent[key] = v.data;
          if (locator) wholeBytes[key] = whole;
          cells[key] = cell;
        }
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
  }
  const std::map<long long, std::string> held = stored(mixed);
  for (const auto& [key, data] : sent) {
    const auto it = held.find(key);
    if (it == held.end()) {
      fault(cells[key], "nothing stored");
    } else if (it->second != data) {
      fault(cells[key], "stored " + hexOf(it->second) + ", sent " + hexOf(data));
    }
  }
  // The host got the bytes of the value converted whole: no shift bytes
  // where a part ended inside a double-byte run, none missing.
  const std::map<long long, long long> totals = writtenTotals(host);
  for (const auto& [key, whole] : wholeBytes) {
    const auto it = totals.find(key);
    const long long got = it == totals.end() ? -1 : it->second;
    if (got != whole) {
      fault(cells[key], "the host got " + std::to_string(got) + " bytes, the value has " + std::to_string(whole));
    }
  }
}

// ---- a LOB at its length and one byte over ----

TEST_F(LocatorText, ALobOneByteOverItsLengthIsRefusedWith22001ThroughALocatorAsWithItsRow) {
  struct Case {
    Column column;
    Client client;
    SQLSMALLINT cType;
    std::string fits;  // the value at the LOB's length (UTF-8, or the bytes of a BLOB)
    std::string over;  // one byte over it
  };
  const Column clob37{"CLOB(10)", "RT_X37", "K_X37", "V_X37", "CLOB(10)", Family::Text37, true, true, 0,
                      SQL_LONGVARCHAR, 10};
  const Column clob8{"CLOB(10) CCSID 1208", "RT_X8", "K_X8", "V_X8", "CLOB(10) CCSID 1208", Family::Text1208, true,
                     true, 0, SQL_LONGVARCHAR, 10};
  const Column clob1399{"CLOB(12) CCSID 1399", "RT_X1399", "K_X1399", "V_X1399", "CLOB(12) CCSID 1399",
                        Family::Text1399, true, true, 0, SQL_LONGVARCHAR, 12};
  const Column blob{"BLOB(10)", "RT_XB", "K_XB", "V_XB", "BLOB(10)", Family::Binary, true, true, 0,
                    SQL_LONGVARBINARY, 10};
  // '日本語日本': 12 bytes of CCSID 1399 with its shifts; 'a' behind it
  // takes a shift-in and itself (13).
  const std::string days = kNichi + kHon + "\xE8\xAA\x9E" + kNichi + kHon;
  const Case cases[] = {
      {clob37, Client::Ascii, SQL_C_CHAR, "abcdefghij", "abcdefghijk"},
      {clob37, Client::Ascii, SQL_C_WCHAR, "abcdefghij", "abcdefghijk"},
      {clob8, Client::Utf8, SQL_C_CHAR, kE + kE + kE + kE + "ab", kE + kE + kE + kE + "abc"},
      {clob8, Client::Ascii, SQL_C_WCHAR, kE + kE + kE + kE + "ab", kE + kE + kE + kE + "abc"},
      {clob1399, Client::Utf8, SQL_C_CHAR, days, days + "a"},
      {clob1399, Client::Ascii, SQL_C_WCHAR, days, "a" + days},
      {blob, Client::Ascii, SQL_C_BINARY, binary(10), binary(11)},
  };
  std::string tables;
  for (const Column* c : {&clob37, &clob8, &clob1399, &blob}) {
    tables += std::string(tables.empty() ? "" : ", ") + "\"CREATE TABLE " + c->table + " (" + c->key + " INTEGER, " +
              c->name + " " + c->declared + ")\"";
  }
  database("\"sql\": [" + tables + "]");
  std::map<std::string, std::map<SQLINTEGER, std::string>> sent;  // by table: the keys stored, their values
  std::map<std::string, std::vector<SQLINTEGER>> refused;
  SQLINTEGER lastKey = 0;
  for (bool locator : {true, false}) {
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (locator ? "locator" : "inline") + "\"");
    for (const Case& k : cases) {
      const Column& c = k.column;
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection(k.client), &s), SQL_SUCCESS);
      ASSERT_EQ(prepare(s, std::string("INSERT INTO ") + c.table + " (" + c.key + ", " + c.name + ") VALUES (?, ?)"),
                SQL_SUCCESS)
          << states(SQL_HANDLE_STMT, s);
      for (bool over : {false, true}) {
        const std::string data = over ? k.over : k.fits;
        const std::string bytes = *applicationBytes(c, data, k.client, k.cType);
        // Bound whole (0), in one part, and in parts of 1, 2 and 3 bytes.
        for (std::size_t part : {0, 1000, 1, 2, 3}) {
          const std::string cell = std::string(locator ? "through a locator" : "with its row") + " / " + c.label +
                                   " / " + name(k.client) + " / " + cTypeName(k.cType) + " / " +
                                   (over ? "one byte over" : "at its length") + " / " +
                                   (part == 0 ? std::string("bound whole") : "in parts of " + std::to_string(part));
          const SQLINTEGER key = ++lastKey;
          const std::string problem = sendValue(s, key, k.cType, c.sqlType, c.size, bytes, part);
          if (!over) {
            if (!problem.empty()) fault(cell, problem);
            else sent[c.table][key] = data;
            continue;
          }
          refused[c.table].push_back(key);
          // The driver's own 22001, not the host's refusal of what was sent.
          if (problem.find(" -1 22001") == std::string::npos) fault(cell, "22001 expected: " + problem);
        }
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
  }
  for (const Column* c : {&clob37, &clob8, &clob1399, &blob}) {
    const std::map<long long, std::string> held = stored(*c);
    for (const auto& [key, data] : sent[c->table]) {
      const auto it = held.find(key);
      if (it == held.end() || it->second != data) fault(std::string(c->label) + " key " + std::to_string(key), "not stored as sent");
    }
    for (SQLINTEGER key : refused[c->table]) {
      if (held.count(key) != 0) fault(std::string(c->label) + " key " + std::to_string(key), "stored, though refused");
    }
  }
}

// ---- trailing blanks at a LOB's length ----

// Text one trailing blank over a CLOB's length: the blank gives way before
// 22001, through a locator as with the row (bound whole and in parts, the
// blank alone in the last part or with the text before it); blanks that fit
// are stored, blanks inside the text (past the length or not) are no pad.
// What is stored is the value less the trailing blanks its host text
// (glibc's iconv) has no room for.
TEST_F(LocatorText, TrailingBlanksGiveWayBefore22001ThroughALocatorAsWithTheRow) {
  const Column clob37{"CLOB(10)", "RT_B37", "K_B37", "V_B37", "CLOB(10)", Family::Text37, true, true, 0,
                      SQL_LONGVARCHAR, 10};
  const Column clob1399{"CLOB(10) CCSID 1399", "RT_B1399", "K_B1399", "V_B1399", "CLOB(10) CCSID 1399",
                        Family::Text1399, true, true, 0, SQL_LONGVARCHAR, 10};
  database(std::string("\"sql\": [\"CREATE TABLE ") + clob37.table + " (" + clob37.key + " INTEGER, " + clob37.name +
           " " + clob37.declared + ")\", \"CREATE TABLE " + clob1399.table + " (" + clob1399.key + " INTEGER, " +
           clob1399.name + " " + clob1399.declared + ")\"]");
  struct Case {
    const Column* column;
    Reader writer;
    SQLSMALLINT cType;
    std::string data;  // UTF-8
  };
  const std::string eeee = kE + kE + kE + kE;  // 'éééé': ten bytes of CCSID 1399 with its shifts
  const Case cases[] = {
      {&clob37, {kAscii, nullptr}, SQL_C_CHAR, "abcdefghij "},
      {&clob37, {kAscii, nullptr}, SQL_C_CHAR, "abcdefghi   "},
      {&clob37, {kAscii, nullptr}, SQL_C_CHAR, "abcdefghi j"},
      {&clob37, {kAscii, nullptr}, SQL_C_CHAR, "abcdefghij  k"},
      {&clob37, {kAscii, nullptr}, SQL_C_WCHAR, "abcdefghij  "},
      {&clob1399, {kLatin1, nullptr}, SQL_C_CHAR, eeee + " "},
      {&clob1399, {kUtf8, nullptr}, SQL_C_CHAR, kNichi + kHon + kNichi + kHon + "  "},
  };
  std::map<const Column*, std::map<SQLINTEGER, std::optional<std::string>>> expected;  // nullopt: refused
  std::map<SQLINTEGER, std::string> cells;
  SQLINTEGER lastKey = 0;
  for (bool locator : {true, false}) {
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (locator ? "locator" : "inline") + "\"");
    for (const Case& k : cases) {
      const Column& c = *k.column;
      // The value less the trailing blanks its host text has no room for.
      std::optional<std::string> fits = k.data;
      while (fits && hostBytes(c, *fits).size() > c.size) {
        if (fits->empty() || fits->back() != ' ') fits.reset();
        else fits->pop_back();
      }
      const std::string bytes = k.cType == SQL_C_WCHAR ? utf16(k.data) : narrowText(k.data, k.writer.client);
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, reader(k.writer), &s), SQL_SUCCESS);
      ASSERT_EQ(prepare(s, std::string("INSERT INTO ") + c.table + " (" + c.key + ", " + c.name + ") VALUES (?, ?)"),
                SQL_SUCCESS)
          << states(SQL_HANDLE_STMT, s);
      // Bound whole (0), in one part, in parts of 1 and 3 bytes.
      for (std::size_t part : {0, 1000, 1, 3}) {
        const SQLINTEGER key = ++lastKey;
        cells[key] = std::string(locator ? "through a locator" : "with its row") + " / " + c.label + " / " +
                     k.writer.client.label + " / " + cTypeName(k.cType) + " / '" + k.data + "' / " +
                     (part == 0 ? std::string("bound whole") : "in parts of " + std::to_string(part));
        const std::string problem = sendValue(s, key, k.cType, c.sqlType, c.size, bytes, part);
        expected[&c][key] = fits;
        if (fits && !problem.empty()) fault(cells[key], problem);
        if (!fits && problem.find(" -1 22001") == std::string::npos) fault(cells[key], "22001 expected: " + problem);
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
  }
  for (const auto& [c, keys] : expected) {
    const std::map<long long, std::string> held = stored(*c);
    for (const auto& [key, fits] : keys) {
      const auto it = held.find(key);
      if (!fits && it != held.end()) fault(cells[key], "stored '" + it->second + "', though refused");
      if (fits && it == held.end()) fault(cells[key], "nothing stored");
      if (fits && it != held.end() && it->second != *fits) {
        fault(cells[key], "stored '" + it->second + "', '" + *fits + "' expected");
      }
    }
  }
}

}  // namespace
}  // namespace roundtrip
