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
  // A cut value tells 01004, and may leave the 22018 of its substitutes out
  // (with its row as through a locator).
  const bool substitute = t.bytes.substr(0, take).find(kSubstitute) != std::string::npos && !t.utf8;
  if (substitute && !cut && r.diag.find("22018") == std::string::npos) problem += "a substitute without 22018; ";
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

}  // namespace
}  // namespace roundtrip
