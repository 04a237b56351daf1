// The repertoire of the mixed host code sets through the driver, many
// characters a round trip: CCSID 1390 beside 1399 over every double-byte
// character of 1399 (the kana with their semi-voiced mark and the other
// codes that are two characters of Unicode among them) and each one's own
// single-byte characters, read and written; and the characters of Latin-1
// written into all ten mixed code sets. What the host holds, and which
// characters a code set has, come from glibc's iconv and ICU where the two
// agree (mixed_repertoire_oracle.py); what a table then holds is read from
// the host itself, its bytes as SQL_C_BINARY.
#include <algorithm>
#include <cctype>
#include <cstdio>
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

// Text as its code points, from UTF-8 or UTF-16LE; and code points as UTF-16LE.
std::u32string codePointsOf(const std::string& text, const char* from) {
  const std::string units = iconvert("UTF-32LE", from, text);
  std::u32string out;
  for (std::size_t i = 0; i + 3 < units.size(); i += 4) {
    out += static_cast<char32_t>(static_cast<unsigned char>(units[i]) |
                                 static_cast<unsigned char>(units[i + 1]) << 8 |
                                 static_cast<unsigned char>(units[i + 2]) << 16 |
                                 static_cast<unsigned long>(static_cast<unsigned char>(units[i + 3])) << 24);
  }
  return out;
}

std::u32string codePoints(const std::string& utf8) { return codePointsOf(utf8, "UTF-8"); }

std::string utf16Of(const std::u32string& text) {
  std::string units;
  for (char32_t c : text) {
    for (int shift = 0; shift < 32; shift += 8) units += static_cast<char>(c >> shift & 0xFF);
  }
  return iconvert("UTF-16LE", "UTF-32LE", units);
}

std::string unicodeName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

std::string lowerHex(const std::string& bytes) {
  std::string out = hexOf(bytes);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// An oracle's lines, split at blanks.
std::vector<std::vector<std::string>> oracle(const std::vector<std::string>& args,
                                             const char* script = "mixed_repertoire_oracle.py") {
  std::vector<std::vector<std::string>> lines;
  std::istringstream out(tqztest::runPython(std::string("tests/unit/odbc_roundtrip/") + script, args));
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

  // Every row of a column in key order as UTF-16, against the rows written:
  // each character reads back as the one `named` gives it, or as itself,
  // with success. "" when all do, else the first ten that do not.
  std::string readBack(const MixedColumn& c, const std::vector<std::u32string>& written,
                       const std::map<char32_t, char32_t>& named) {
    SQLHSTMT s = SQL_NULL_HANDLE;
    if (odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s) != SQL_SUCCESS) return "no statement";
    std::string problems;
    std::size_t count = 0;
    const auto note = [&](const std::string& p) {
      if (++count <= 10) problems += (problems.empty() ? "" : "; ") + p;
    };
    const bool queried = execDirect(s, "SELECT " + c.name + " FROM " + c.table + " ORDER BY " + c.key) == SQL_SUCCESS;
    if (!queried) note("the query answered " + states(SQL_HANDLE_STMT, s));
    for (std::size_t row = 0; queried && row < written.size(); ++row) {
      const std::string at = "row " + std::to_string(row + 1) + ": ";
      // A character reads back as at most two units of UTF-16.
      const BoundRead got = fetchBound(s, SQL_C_WCHAR, static_cast<long>(4 * written[row].size() + 2));
      if (!got.problem.empty()) {
        note(at + got.problem);
        break;
      }
      if (got.rc != SQL_SUCCESS) note(at + "answered " + std::to_string(got.rc) + " " + got.diag);
      const std::size_t length =
          got.indicator > 0 ? std::min(static_cast<std::size_t>(got.indicator), got.buffer.size() - 8) : 0;
      const std::u32string back = codePointsOf(std::string(got.buffer.data(), length), "UTF-16LE");
      if (back.size() != written[row].size()) {
        note(at + std::to_string(back.size()) + " characters read back, " + std::to_string(written[row].size()) +
             " written");
        continue;
      }
      for (std::size_t i = 0; i < back.size(); ++i) {
        const auto it = named.find(written[row][i]);
        const char32_t want = it == named.end() ? written[row][i] : it->second;
        if (back[i] == want) continue;
        note(unicodeName(written[row][i]) + " reads back as " + unicodeName(back[i]) +
             (it == named.end() ? ", which the guide does not name" : ", the guide names " + unicodeName(want)));
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    if (count > 10) problems += "; " + std::to_string(count - 10) + " more";
    return problems;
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

// Every character a mixed code set stores by the host's tables
// (readback_oracle.py: the tables the host serves and the rules the guide
// gives for writing) written as UTF-16, many a row, and read back: each
// character docs/code-sets.md names (the backslash, U+F86F and the lists of
// ordinary characters, as tests/docs/docs_facts.py reads them) reads back as
// the character it names, every other one as itself, all with success. The
// few whose bytes the simulated host does not keep as they came (it keeps
// text, read and written again by glibc: '~' of 930 and 939, which glibc
// writes back with the overline's byte; the backslash of 1371, whose byte
// glibc cannot read) are written alone, and the request must carry the
// bytes the host's tables give them.
TEST_F(MixedRepertoire, TheCharactersThatReadBackAsAnotherAreThoseTheGuideNames) {
  const int kMixed[] = {930, 933, 935, 937, 939, 1364, 1371, 1388, 1390, 1399};
  const auto codePoint = [](const std::string& name) {
    return static_cast<char32_t>(std::stoul(name.substr(2), nullptr, 16));
  };
  std::map<int, std::map<char32_t, char32_t>> named;
  std::istringstream guide(tqztest::runPython("tests/docs/docs_facts.py", {"read-back"}));
  for (std::string line; std::getline(guide, line);) {
    std::istringstream words(line);
    int ccsid = 0;
    std::string written, back;
    ASSERT_TRUE(words >> ccsid >> written >> back) << line;
    named[ccsid][codePoint(written)] = codePoint(back);
  }
  std::vector<std::string> args = {"rows"};
  for (int c : kMixed) args.push_back(std::to_string(c));
  std::map<int, std::vector<std::u32string>> rows;
  std::map<int, std::map<char32_t, std::string>> unkept;
  for (const auto& line : oracle(args, "readback_oracle.py")) {
    if (line[0] == "row") {
      ASSERT_EQ(line.size(), 3u);
      rows[std::stoi(line[1])].push_back(codePoints(fromHex(line[2])));
    } else {
      ASSERT_EQ(line.size(), 4u);
      ASSERT_EQ(line[0], "unkept");
      unkept[std::stoi(line[1])][codePoint(line[2])] = fromHex(line[3]);
    }
  }
  std::vector<MixedColumn> columns;
  for (int c : kMixed) columns.push_back(varcharOf("RB", c, 8000));
  create(columns);
  for (std::size_t k = 0; k < std::size(kMixed); ++k) {
    const int ccsid = kMixed[k];
    const MixedColumn& c = columns[k];
    const std::string n = std::to_string(ccsid);
    const std::map<char32_t, char32_t>& names = named[ccsid];
    // Whether each character the guide names is written (alone when the
    // host does not keep its bytes).
    std::map<char32_t, bool> stored;
    for (const auto& [written, back] : names) stored[written] = unkept[ccsid].count(written) != 0;
    SQLINTEGER key = 0;
    for (const std::u32string& text : rows[ccsid]) {
      for (char32_t ch : text) {
        if (const auto it = stored.find(ch); it != stored.end()) it->second = true;
      }
      const auto [rc, told] = write(dbc, c, ++key, SQL_C_WCHAR, utf16Of(text));
      if (rc != SQL_SUCCESS)
        fault(n + " / row " + std::to_string(key) + " written", "answered " + std::to_string(rc) + " " + told);
    }
    ASSERT_GT(key, 2) << n;
    for (const auto& [written, held] : stored) {
      if (!held) fault(n + " / " + unicodeName(written), "named in the guide, but not stored by the host's tables");
    }
    if (const std::string p = readBack(c, rows[ccsid], names); !p.empty()) fault(n + " / read back", p);

    for (const auto& [ch, bytes] : unkept[ccsid]) {
      write(dbc, c, ++key, SQL_C_WCHAR, utf16Of(std::u32string(1, ch)));
      const std::vector<std::string> executes = host.events("sql_request");
      const std::string sent = executes.empty() ? "" : tqztest::HostSim::text(executes.back(), "parameter_data");
      const std::string length = {'\0', static_cast<char>(bytes.size())};
      if (sent.find(lowerHex(length + bytes)) == std::string::npos)
        fault(n + " / " + unicodeName(ch) + " written alone", "its request carried " + sent.substr(0, 40) +
                                                                    ", not " + hexOf(bytes));
    }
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
