// The repertoire of the mixed host code sets through the driver, many
// characters a round trip: CCSID 1390 beside 1399 over every double-byte
// character of 1399 (the kana with their semi-voiced mark and the other
// codes that are two characters of Unicode among them) and each one's own
// single-byte characters, read and written; and the characters of Latin-1
// written into all ten mixed code sets. What the host holds, and which
// characters a code set has, come from glibc's iconv and ICU where the two
// agree (mixed_repertoire_oracle.py); what a table then holds is read from
// the host itself, its bytes as SQL_C_BINARY.
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "read_checks.hpp"

namespace roundtrip {
namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The oracle's lines, split at blanks.
std::vector<std::vector<std::string>> oracle(const std::vector<std::string>& args) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream out(tqztest::runPython("tests/unit/odbc_roundtrip/mixed_repertoire_oracle.py", args));
  for (std::string line; std::getline(out, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty()) lines.push_back(w);
  }
  return lines;
}

// Text of many characters and the bytes the host holds for it.
struct Sample {
  std::string text;  // UTF-8
  std::string host;
};

// A SQL literal of text (the host's own statements take the rows).
std::string sqlText(const std::string& utf8) {
  std::string doubled;
  for (char c : utf8) doubled += c == '\'' ? std::string("''") : std::string(1, c);
  return "'" + jsonText(doubled) + "'";
}

// A VARCHAR or CLOB column of one mixed CCSID, in a table of its own.
struct MixedColumn {
  std::string table, key, name, declared;
  SQLSMALLINT sqlType = SQL_VARCHAR;
  SQLULEN size = 0;

  Column column() const {
    Column c{};
    c.table = table.c_str();
    c.key = key.c_str();
    c.name = name.c_str();
    c.declared = declared.c_str();
    c.family = Family::Text1399;
    c.sqlType = sqlType;
    c.size = size;
    return c;
  }
};

MixedColumn varcharOf(const std::string& prefix, int ccsid, SQLULEN size) {
  const std::string n = std::to_string(ccsid);
  return {prefix + "_" + n, "K_" + prefix + n, "V_" + prefix + n,
          "VARCHAR(" + std::to_string(size) + ") CCSID " + n, SQL_VARCHAR, size};
}

MixedColumn clobOf(const std::string& prefix, int ccsid) {
  const std::string n = std::to_string(ccsid);
  return {prefix + "_" + n, "K_" + prefix + n, "V_" + prefix + n, "CLOB(1M) CCSID " + n, SQL_LONGVARCHAR, 1048576};
}

class MixedRepertoire : public RoundTripTest {
 protected:
  void SetUp() override {
    RoundTripTest::SetUp();
    if (HasFatalFailure()) return;
    latin1_ = newConnection();
    ASSERT_EQ(driverConnect(latin1_, baseString() + "CCSID=819;"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, latin1_);
  }

  void TearDown() override {
    for (const auto& kept : inserters_) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, kept.second);
    host.command(R"("cmd": "procedure", "lob_markers": "inline")");
    RoundTripTest::TearDown();
  }

  void create(const std::vector<MixedColumn>& columns) {
    std::string sql;
    for (const MixedColumn& c : columns) {
      sql += std::string(sql.empty() ? "" : ", ") + "\"CREATE TABLE " + c.table + " (" + c.key + " INTEGER, " +
             c.name + " " + c.declared + ")\"";
    }
    database("\"sql\": [" + sql + "]");
  }

  // The insert of a column's key and value, prepared on a connection (once
  // for the test: a statement a writer keeps).
  SQLHSTMT inserter(SQLHDBC connection, const MixedColumn& c) {
    SQLHSTMT& s = inserters_[{connection, c.table}];
    if (s != SQL_NULL_HANDLE) return s;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection, &s), SQL_SUCCESS);
    EXPECT_EQ(prepare(s, "INSERT INTO " + c.table + " (" + c.key + ", " + c.name + ") VALUES (?, ?)"), SQL_SUCCESS)
        << states(SQL_HANDLE_STMT, s);
    return s;
  }

  // One value as a parameter: bound whole (part 0) or with SQLPutData in
  // parts of `part` bytes. The return code and the states it left.
  std::pair<SQLRETURN, std::string> write(SQLHDBC connection, const MixedColumn& c, SQLINTEGER key,
                                          SQLSMALLINT cType, const std::string& bytes, long part = 0) {
    SQLHSTMT s = inserter(connection, c);
    SQLLEN keyLength = sizeof key;
    SQLLEN length = part == 0 ? static_cast<SQLLEN>(bytes.size()) : SQL_DATA_AT_EXEC;
    odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0, &keyLength);
    odbcapi::SQLBindParameter(s, 2, SQL_PARAM_INPUT, cType, c.sqlType, c.size, 0, const_cast<char*>(bytes.data()),
                              static_cast<SQLLEN>(bytes.size()), &length);
    SQLRETURN rc = odbcapi::SQLExecute(s);
    if (rc == SQL_NEED_DATA) {
      SQLPOINTER token = nullptr;
      rc = odbcapi::SQLParamData(s, &token);
      for (std::size_t at = 0; rc == SQL_NEED_DATA && at < bytes.size(); at += static_cast<std::size_t>(part)) {
        const std::size_t n = std::min(bytes.size() - at, static_cast<std::size_t>(part));
        const SQLRETURN put =
            odbcapi::SQLPutData(s, const_cast<char*>(bytes.data() + at), static_cast<SQLLEN>(n));
        if (put != SQL_SUCCESS) rc = put;
      }
      if (rc == SQL_NEED_DATA) rc = odbcapi::SQLParamData(s, &token);
    }
    const std::string told = states(SQL_HANDLE_STMT, s);
    if (rc != SQL_SUCCESS) odbcapi::SQLCancel(s);
    return {rc, told};
  }

  // Every row of a column in key order, each into a buffer of the C type
  // that holds what it must hand out: "" when each row gives `want` of it
  // with the return code and states it must tell.
  std::string readAll(SQLHDBC connection, const MixedColumn& c, SQLSMALLINT cType,
                      const std::vector<std::string>& want, const std::string& warning = "") {
    SQLHSTMT s = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, connection, &s) != SQL_SUCCESS) return "no statement";
    std::string problem;
    if (execDirect(s, "SELECT " + c.name + " FROM " + c.table + " ORDER BY " + c.key) != SQL_SUCCESS) {
      problem = "the query answered " + states(SQL_HANDLE_STMT, s);
    }
    const long terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
    for (std::size_t row = 0; problem.empty() && row < want.size(); ++row) {
      const std::string at = "row " + std::to_string(row + 1) + ": ";
      const BoundRead got = fetchBound(s, cType, static_cast<long>(want[row].size()) + terminator);
      const std::string value(got.buffer.data(), got.indicator >= 0 && !got.buffer.empty()
                                                     ? std::min<std::size_t>(static_cast<std::size_t>(got.indicator),
                                                                             got.buffer.size())
                                                     : 0);
      if (!got.problem.empty()) {
        problem = at + got.problem;
      } else if (warning.empty() ? got.rc != SQL_SUCCESS
                                 : got.rc != SQL_SUCCESS_WITH_INFO || !onlyWarns(got.diag, warning)) {
        problem = at + "answered " + std::to_string(got.rc) + " " + got.diag;
      } else if (got.indicator != static_cast<SQLLEN>(want[row].size())) {
        problem = at + "length " + std::to_string(got.indicator) + ", " + std::to_string(want[row].size()) +
                  " expected";
      } else if (value != want[row]) {
        std::size_t differ = 0;
        while (differ < value.size() && value[differ] == want[row][differ]) ++differ;
        problem = at + "differs from byte " + std::to_string(differ) + ": " +
                  hexOf(value.substr(differ, 8)) + ", " + hexOf(want[row].substr(differ, 8)) + " expected";
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return problem;
  }

  // What the table holds by key (as UTF-8), against what each key must hold.
  void checkStored(const MixedColumn& c, const std::map<long long, std::string>& want, const std::string& what) {
    const std::map<long long, std::string> held = stored(c.column());
    for (const auto& [key, text] : want) {
      const auto it = held.find(key);
      if (it == held.end()) {
        fault(what + " / key " + std::to_string(key), "no row stored");
      } else if (it->second != text) {
        fault(what + " / key " + std::to_string(key), "stored otherwise (" + std::to_string(it->second.size()) +
                                                          " bytes, " + std::to_string(text.size()) + " sent)");
      }
    }
    for (const auto& [key, text] : held) {
      if (want.find(key) == want.end()) fault(what + " / key " + std::to_string(key), "stored, yet refused");
    }
  }

  // Rows of text in a column of a mixed CCSID (tables PREFIXW_n, read, and
  // PREFIXX_n, written): the host's rows read as its bytes, as UTF-16 and as
  // a UTF-8 client's text; the same text written by UTF-16 (keys 1 ...) and
  // UTF-8 (keys 1001 ...) clients stored with the same bytes. The column
  // the host's rows are in.
  MixedColumn roundTrip(int ccsid, const std::vector<Sample>& rows, const std::string& prefix) {
    const std::string n = std::to_string(ccsid);
    const MixedColumn read = varcharOf(prefix + "W", ccsid, 8000);
    const MixedColumn written = varcharOf(prefix + "X", ccsid, 8000);
    create({read, written});
    std::string values;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      values += std::string(values.empty() ? "" : ", ") + "\"INSERT INTO " + read.table + " (" + read.key + ", " +
                read.name + ") VALUES (" + std::to_string(i + 1) + ", " + sqlText(rows[i].text) + ")\"";
    }
    database("\"sql\": [" + values + "]");

    std::vector<std::string> wide, utf8, held;
    for (const Sample& r : rows) {
      wide.push_back(utf16(r.text));
      utf8.push_back(r.text);
      held.push_back(r.host);
    }
    if (const std::string p = readAll(dbc, read, SQL_C_BINARY, held); !p.empty()) fault(n + " / the host's bytes", p);
    if (const std::string p = readAll(dbc, read, SQL_C_WCHAR, wide); !p.empty()) fault(n + " / SQL_C_WCHAR", p);
    if (const std::string p = readAll(utf8_, read, SQL_C_CHAR, utf8); !p.empty()) fault(n + " / UTF-8 client", p);

    std::map<long long, std::string> want;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      struct Writer {
        SQLINTEGER key;
        SQLHDBC connection;
        SQLSMALLINT cType;
        const std::string& bytes;
      };
      const Writer writers[] = {{static_cast<SQLINTEGER>(i + 1), dbc, SQL_C_WCHAR, wide[i]},
                                {static_cast<SQLINTEGER>(i + 1001), utf8_, SQL_C_CHAR, utf8[i]}};
      for (const Writer& w : writers) {
        const auto [rc, told] = write(w.connection, written, w.key, w.cType, w.bytes);
        if (rc != SQL_SUCCESS) {
          fault(n + " / row " + std::to_string(i + 1) + " written as " + cTypeName(w.cType) + " (" +
                    (w.cType == SQL_C_WCHAR ? "UTF-16" : "UTF-8 client") + ")",
                "answered " + std::to_string(rc) + " " + told);
        } else {
          want[w.key] = rows[i].text;
        }
      }
    }
    checkStored(written, want, n + " written");
    std::vector<std::string> twice = held;
    twice.insert(twice.end(), held.begin(), held.end());
    if (const std::string p = readAll(dbc, written, SQL_C_BINARY, twice); !p.empty())
      fault(n + " / the bytes written", p);
    return read;
  }

  SQLHDBC latin1_ = SQL_NULL_HANDLE;
  std::map<std::pair<SQLHDBC, std::string>, SQLHSTMT> inserters_;
};

// Every character of the sweep, CCSID 1390 beside 1399: the host's rows read
// as UTF-16, as a UTF-8 client's text and as the host's bytes, the row of
// characters that are two of Unicode also by single-byte clients (two
// substitutes each where Latin-1 lacks both); and the same text written by
// UTF-16 and UTF-8 clients is stored with the same bytes.
TEST_F(MixedRepertoire, Ccsid1390ReadsAndWritesEveryCharacterOf1399WithItsBytes) {
  std::map<int, std::vector<Sample>> sweep;
  for (const auto& line : oracle({"sweep", "1399", "1390"})) {
    ASSERT_EQ(line.size(), 4u);
    sweep[std::stoi(line[1])].push_back({fromHex(line[2]), fromHex(line[3])});
  }
  ASSERT_EQ(sweep.size(), 2u);
  ASSERT_EQ(sweep[1390].size(), sweep[1399].size());
  // Both hold each double-byte character with the same bytes; only their
  // single-byte characters (the last row) differ.
  for (std::size_t i = 0; i + 1 < sweep[1399].size(); ++i) {
    ASSERT_EQ(sweep[1390][i].text, sweep[1399][i].text);
    ASSERT_EQ(sweep[1390][i].host, sweep[1399][i].host);
  }
  const std::size_t marks = sweep[1399].size() - 2;  // the row of characters that are two of Unicode
  ASSERT_NE(sweep[1399][marks].text.find("\xE3\x81\x8B\xE3\x82\x9A"), std::string::npos);  // 'か゚'

  for (const int ccsid : {1399, 1390}) {
    const std::vector<Sample>& rows = sweep[ccsid];
    const std::string n = std::to_string(ccsid);
    const MixedColumn read = roundTrip(ccsid, rows, "S");
    // Single-byte clients read the rows up to that of the marks: each
    // character of Unicode their own or one substitute.
    for (const auto& [client, reader] : {std::pair<NarrowClient, SQLHDBC>{kAscii, dbc}, {kLatin1, latin1_}}) {
      std::vector<std::string> narrow;
      for (std::size_t i = 0; i <= marks; ++i) narrow.push_back(narrowText(rows[i].text, client));
      if (const std::string p = readAll(reader, read, SQL_C_CHAR, narrow, "22018"); !p.empty())
        fault(n + " / " + client.label, p);
    }
  }
}

// Every private-use character of each mixed code set (its user-defined
// characters among them) that the host's tables write and read alike: the
// host's rows read as UTF-16 and by a UTF-8 client, and the same text
// written by both stored with the host's bytes, many characters a row.
TEST_F(MixedRepertoire, EveryPrivateUseCharacterOfAMixedCodeSetReadsAndWritesWithItsBytes) {
  const int kMixed[] = {930, 939, 1399, 935, 933, 937, 1364, 1371, 1388, 1390};
  std::vector<std::string> args = {"private"};
  for (int c : kMixed) args.push_back(std::to_string(c));
  std::map<int, std::vector<Sample>> sweep;
  for (const auto& line : oracle(args)) {
    ASSERT_EQ(line.size(), 4u);
    sweep[std::stoi(line[1])].push_back({fromHex(line[2]), fromHex(line[3])});
  }
  ASSERT_EQ(sweep.size(), std::size(kMixed));
  for (const int ccsid : kMixed) roundTrip(ccsid, sweep[ccsid], "P");
}

// The host checks the default character list of each table request against
// the code set's record: 300 (930, 939) has lead bytes 40-72, 834 (933)
// 40-4B, 50-6C and 84-DA. Against it, text of 930, 939 and 933 reads back as
// written, ordinary characters and private-use ones on both sides of those
// lead bytes (U+E76C to U+F111 of 930 and 939, U+E524 to U+E757 of 933,
// lie past them): as the host's bytes, as UTF-16 and by a UTF-8 client, and
// written by both; and every table request carried the record's list.
TEST_F(MixedRepertoire, MixedTextReadsBackAsWrittenFromAHostThatHoldsToTheRecordsLists) {
  struct Case {
    int ccsid;
    const char* name;  // glibc's, for the host's bytes
    std::string text;  // UTF-8
  } cases[] = {{930, "CP930", "A\u65E5B\uE000\uE76C\uE7FF\uF111"},
               {939, "CP939", "a\u65E5b\uE000\uE76C\uE7FF\uF111"},
               {933, "CP933", "a\uD55Cb\uE000\uE524\uE5FF\uE757"}};
  for (const Case& k : cases) {
    const std::string held = iconvert(k.name, "UTF-8", k.text);
    ASSERT_FALSE(held.empty()) << k.ccsid;
    roundTrip(k.ccsid, {{k.text, held}}, "R");
  }
  const std::pair<long long, long long> lists[] = {{300, 2 * 51 * 191}, {834, 2 * 128 * 191}};
  for (const auto& [component, length] : lists) {
    std::size_t asked = 0;
    for (const std::string& line : host.events("table_request")) {
      if (tqztest::HostSim::number(line, "source") != component) continue;
      ++asked;
      EXPECT_EQ(tqztest::HostSim::number(line, "list_length"), length) << component;
      EXPECT_EQ(tqztest::HostSim::text(line, "ok"), "true") << tqztest::HostSim::text(line, "problems");
    }
    EXPECT_GT(asked, 0u) << component;
  }
}

// U+F86F, a private-use character, goes into 930, 939, 1390 and 1399 as
// 0E 44 6E 0F, the code of U+2116 (glibc's and ICU's tables alike), and so
// reads back as U+2116: the one that does not read back as written.
TEST_F(MixedRepertoire, PrivateUseF86FIsStoredAsTheNumeroSignsCodeAndReadsBackAsIt) {
  const int kSets[] = {930, 939, 1390, 1399};
  const std::string code = "\x0E\x44\x6E\x0F";
  std::vector<MixedColumn> columns;
  for (int c : kSets) columns.push_back(varcharOf("NS", c, 20));
  create(columns);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string n = std::to_string(kSets[i]);
    ASSERT_EQ(iconvert(("CP" + n).c_str(), "UTF-8", "\uF86F"), code) << n;
    ASSERT_EQ(iconvert("UTF-8", ("CP" + n).c_str(), code), "\u2116") << n;
    const auto [rc, told] = write(dbc, columns[i], 1, SQL_C_WCHAR, utf16("\uF86F"));
    if (rc != SQL_SUCCESS) fault(n + " / U+F86F written", "answered " + std::to_string(rc) + " " + told);
    if (const std::string p = readAll(dbc, columns[i], SQL_C_BINARY, {code}); !p.empty()) fault(n + " / its bytes", p);
    if (const std::string p = readAll(dbc, columns[i], SQL_C_WCHAR, {utf16("\u2116")}); !p.empty())
      fault(n + " / read back", p);
  }
}

// The characters of Latin-1 into each mixed code set: those it holds are
// stored, with the bytes the host's tables give them, from a Latin-1 client
// (bound and in parts), a UTF-8 client and as UTF-16, inline and (1390,
// 1399) through a locator; each one it lacks is refused with 22018 and
// nothing is stored.
TEST_F(MixedRepertoire, TheLatin1CharactersAMixedCodeSetHoldsAreStoredFromEveryClient) {
  const int kMixed[] = {930, 939, 1399, 935, 933, 937, 1364, 1371, 1388, 1390};
  std::vector<std::string> args = {"latin"};
  for (int c : kMixed) args.push_back(std::to_string(c));
  const auto lines = oracle(args);
  ASSERT_EQ(lines.size(), std::size(kMixed));
  std::vector<MixedColumn> columns;
  for (int c : kMixed) {
    columns.push_back(varcharOf("LT", c, 800));
    if (c == 1390 || c == 1399) columns.push_back(clobOf("LL", c));
  }
  create(columns);
  bool locators = false;
  for (const auto& line : lines) {
    ASSERT_EQ(line.size(), 5u);
    const int ccsid = std::stoi(line[1]);
    const std::string n = std::to_string(ccsid);
    const std::string held = fromHex(line[2]);
    const std::string hostBytes = fromHex(line[3]);
    ASSERT_FALSE(held.empty()) << n;
    const std::string latin1 = iconvert("ISO-8859-1", "UTF-8", held);
    for (const bool locator : {false, true}) {
      if (locator && ccsid != 1390 && ccsid != 1399) continue;
      if (locator != locators) {
        host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (locator ? "locator" : "inline") + "\"");
        locators = locator;
      }
      const MixedColumn c = locator ? clobOf("LL", ccsid) : varcharOf("LT", ccsid, 800);
      struct Way {
        const char* label;
        SQLHDBC connection;
        SQLSMALLINT cType;
        std::string bytes;
        long part;
      };
      const Way ways[] = {{"Latin-1 client, bound", latin1_, SQL_C_CHAR, latin1, 0},
                          {"Latin-1 client, in parts of 3 bytes", latin1_, SQL_C_CHAR, latin1, 3},
                          {"UTF-8 client, bound", utf8_, SQL_C_CHAR, held, 0},
                          {"SQL_C_WCHAR, bound", dbc, SQL_C_WCHAR, utf16(held), 0}};
      std::map<long long, std::string> want;
      SQLINTEGER key = 0;
      for (const Way& w : ways) {
        ++key;
        const auto [rc, told] = write(w.connection, c, key, w.cType, w.bytes, w.part);
        if (rc != SQL_SUCCESS) {
          fault(n + " " + c.declared + " / " + w.label, "answered " + std::to_string(rc) + " " + told);
        } else {
          want[key] = held;
        }
      }
      // Each character the code set lacks, between two it holds.
      if (line[4] != "-" && !locator) {
        std::istringstream lacking(line[4]);
        for (std::string hex; std::getline(lacking, hex, ',');) {
          const std::string between = "a" + iconvert("ISO-8859-1", "UTF-8", fromHex(hex)) + "b";
          const auto [rc, told] = write(latin1_, c, ++key, SQL_C_CHAR, between);
          if (rc != SQL_ERROR || told.rfind("22018", 0) != 0) {
            fault(n + " / Latin-1 " + hex + ", which the code set lacks",
                  "answered " + std::to_string(rc) + " " + told + ", 22018 expected");
          }
        }
      }
      checkStored(c, want, n + " " + c.declared);
      if (!locator) {
        if (const std::string p = readAll(dbc, c, SQL_C_BINARY, std::vector<std::string>(want.size(), hostBytes));
            !p.empty())
          fault(n + " / the bytes stored", p);
      }
    }
  }
}

}  // namespace
}  // namespace roundtrip
