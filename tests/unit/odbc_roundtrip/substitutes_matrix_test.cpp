// Text that the client's narrow code set cannot hold, read as SQL_C_CHAR by
// clients of single-byte code sets (ASCII: a program that never set its
// locale; Latin-1: CCSID 819 named by the connection): every character the
// code set lacks comes out as one substitute byte, a character beyond
// U+FFFF (two units of UTF-16) included. CCSID 1208 text with such
// characters, CCSID 37 text with accented letters ASCII lacks, and mixed
// CCSID 1399 text with a double-byte character that is two characters in
// Unicode (a kana and its combining mark: two substitutes, or six bytes of
// UTF-8, from one host character), in CHAR, VARCHAR, a CLOB that comes with
// its row and a CLOB read through a locator (kept whole, and read from the
// host part by part). Read bound, with a buffer that holds the value and
// with one of half its length, and with SQLGetData in parts of 2 to 5
// bytes, so that part boundaries fall before, after and between
// substitutes and inside a character's bytes: every part must hold its
// buffer less the terminator, tell the length still to come and join with
// the others into the value computed here by glibc's iconv, tell one 22018
// if it holds substitutes and none if not, and the read must end.
#include <string>
#include <vector>

#include "odbcfetch_lob.hpp"
#include "read_checks.hpp"

namespace roundtrip {
namespace {

// The host's characters of a value (a CHAR with its pad), each as UTF-8 by
// glibc's iconv: a byte of CCSID 37, a sequence of UTF-8, a byte or a
// double-byte character (read between its shift bytes) of CCSID 1399.
std::vector<std::string> hostCharacters(const Column& c, const std::string& data) {
  const std::string host = hostBytes(c, data);
  std::vector<std::string> out;
  const char* ebcdic = ebcdicCodeSet(c.family);
  bool doubleByte = false;
  for (std::size_t at = 0; at < host.size();) {
    if (ebcdic == nullptr) {
      out.push_back(host.substr(at, characterLength(host, at)));
      at += out.back().size();
      continue;
    }
    if (c.family == Family::Text1399 && (host[at] == '\x0E' || host[at] == '\x0F')) {
      doubleByte = host[at++] == '\x0E';
      continue;
    }
    const std::size_t n = doubleByte ? 2 : 1;
    out.push_back(iconvert("UTF-8", ebcdic, doubleByte ? "\x0E" + host.substr(at, n) + "\x0F" : host.substr(at, n)));
    at += n;
  }
  return out;
}

// What a client reads of a value: the client's text of each host
// character, and where each ends.
void expect(Target& t, const Column& c, const std::string& data, const NarrowClient& client) {
  for (const std::string& character : hostCharacters(c, data)) {
    t.bytes += narrowText(character, client);
    t.characterEnds.push_back(t.bytes.size());
  }
}

// Mixed text in columns of their own (the fixture's columns hold CCSID 37
// and 1208 text).
const std::vector<Column>& mixedColumns() {
  static const std::vector<Column> all = {
      {"VARCHAR(40) CCSID 1399", "RT_V1399", "K_V1399", "V_V1399", "VARCHAR(40) CCSID 1399", Family::Text1399, false,
       false, 0, SQL_VARCHAR, 40},
      {"CLOB(1M) CCSID 1399 by locator", "RT_M1399", "K_M1399", "V_M1399", "CLOB(1M) CCSID 1399", Family::Text1399,
       true, true, 0, SQL_LONGVARCHAR, 1048576},
  };
  return all;
}

const Column& columnNamed(const std::string& label) {
  for (const auto* list : {&columns(), &mixedColumns()}) {
    for (const Column& c : *list) {
      if (label == c.label) return c;
    }
  }
  ADD_FAILURE() << "no column " << label;
  return columns().front();
}

// 'か゚': one double-byte character of CCSID 1399, U+304B U+309A in Unicode.
const std::string kKaMark = "\xE3\x81\x8B\xE3\x82\x9A";

// Values of a column: characters beyond U+FFFF for CCSID 1208, accented
// letters (which CCSID 37 holds and ASCII does not) for CCSID 37, the kana
// with its mark for CCSID 1399, each next to the others and to ASCII so
// that a part boundary falls everywhere among them.
std::vector<Value> valuesOf(const Column& c) {
  switch (c.family) {
    case Family::Text1208:
      return {{"'\xF0\x9F\x98\x80" "a'", kGrin + "a"},
              {"'a\xF0\x9F\x98\x80" "bc'", "a" + kGrin + "bc"},
              {"'\xF0\x9F\x98\x80' x 3", kGrin + kGrin + kGrin},
              {"'\xC3\xA9\xF0\x9F\x98\x80\xE4\xB8\xAD" "a\xF0\x9F\x98\x80'", kE + kGrin + kZhong + "a" + kGrin},
              {"'a\xF0\x9F\x98\x80\xC3\xA9\xE4\xB8\xAD' x 10", cycle({"a", kGrin, kE, kZhong}, 40)}};
    case Family::Text37:
      return {{"'\xC3\xA9" "ab'", kE + "ab"},
              {"'a\xC3\xA9\xC3\xA9'", "a" + kE + kE},
              {"'\xC3\xA9' x 3", kE + kE + kE},
              {"'\xC3\xBC\xC3\x9F\xC3\xA9" "a'", "\xC3\xBC\xC3\x9F" + kE + "a"},
              {"'\xC3\xA9" "ab' x 20", cycle({kE, "a", "b"}, 60)}};
    default:
      return {{"'a\xE3\x81\x8B\xE3\x82\x9A\xE3\x81\x8B" "b'", "a" + kKaMark + "\xE3\x81\x8B" "b"},
              {"'\xE3\x81\x8B\xE3\x82\x9A' x 2", kKaMark + kKaMark},
              {"'\xE3\x81\x8B\xE3\x82\x9A\xE4\xB8\xAD" "a'", kKaMark + kZhong + "a"},
              {"'a\xE3\x81\x8B\xE3\x82\x9A' x 5", cycle({"a", kKaMark}, 10)}};
  }
}

// The clients that read a column: a UTF-8 client too for mixed text, whose
// double-byte character is two characters of UTF-8; CCSID 37 text has no
// character Latin-1 lacks, and mixed text reaches Latin-1 byte by byte
// (a table of that pair), not through Unicode.
std::vector<NarrowClient> clientsOf(const Column& c) {
  if (c.family == Family::Text37) return {kAscii};
  if (c.family == Family::Text1399) return {kAscii, kUtf8};
  return {kAscii, kLatin1};
}

// How a value is read: bound with a buffer that holds it (part 0) or of half
// its length (part -1), or in parts of `part` bytes; `fromHost`: a CLOB read
// from the host part by part rather than kept whole.
struct Mode {
  long part;
  bool fromHost;
};

std::string modeName(const Mode& m) {
  if (m.part == 0) return "bound, a buffer that holds it";
  if (m.part < 0) return "bound, a buffer of half its length";
  return "SQLGetData in parts of " + std::to_string(m.part) + " bytes" +
         (m.fromHost ? ", each read from the host" : "");
}

class RoundTripSubstitutes : public RoundTripTest {
 protected:
  void TearDown() override {
    odbclob::setKeptLobLimitForTesting(0);
    RoundTripTest::TearDown();
  }

  // The values of each column, by every client that reads it, in every mode.
  void readColumns(const std::vector<const char*>& labels) {
    SQLHDBC latin1 = SQL_NULL_HANDLE;
    for (const char* label : labels) {
      const Column& c = columnNamed(label);
      if (c.family == Family::Text1399) {
        database(std::string("\"sql\": [\"CREATE TABLE ") + c.table + " (" + c.key + " INTEGER, " + c.name + " " +
                 c.declared + ")\"]");
      }
      // A CHAR's pad makes its values long: its first three values, in
      // parts of 2 and 3 bytes, put a boundary everywhere among substitutes.
      std::vector<Value> values = valuesOf(c);
      if (c.fixed != 0) values.resize(3);
      fill(c, values);
      std::vector<Mode> modes = {{0, false}, {-1, false}, {2, false}, {3, false}};
      if (c.fixed == 0) modes.insert(modes.end(), {{4, false}, {5, false}});
      if (c.locator) modes.insert(modes.end(), {{2, true}, {3, true}, {5, true}});
      for (const NarrowClient& client : clientsOf(c)) {
        SQLHDBC reader = client.utf8 ? utf8_ : connection(Client::Ascii);
        if (!std::string(client.keyword).empty() && !client.utf8) {
          if (latin1 == SQL_NULL_HANDLE) {
            latin1 = newConnection();
            ASSERT_EQ(driverConnect(latin1, baseString() + client.keyword), SQL_SUCCESS)
                << firstState(SQL_HANDLE_DBC, latin1);
          }
          reader = latin1;
        }
        for (const Mode& m : modes) {
          pass(reader, client, c, values, m);
          if (HasFatalFailure()) return;
        }
      }
    }
  }

  // Every value of the column in one mode, on a statement of its own.
  void pass(SQLHDBC reader, const NarrowClient& client, const Column& c, const std::vector<Value>& values,
            const Mode& m) {
    const std::string where = std::string(c.label) + " / " + client.label + " / " + modeName(m);
    // A value larger than 8 bytes goes on in parts read from the host.
    odbclob::setKeptLobLimitForTesting(m.fromHost ? 8 : 0);
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, reader, &s), SQL_SUCCESS);
    const SQLRETURN rc = execDirect(s, std::string("SELECT ") + c.name + " FROM " + c.table + " ORDER BY " + c.key);
    if (rc != SQL_SUCCESS) {
      fault(where, "the query answered " + std::to_string(rc) + " " + states(SQL_HANDLE_STMT, s));
    } else {
      for (const Value& v : values) {
        Target t;
        t.terminator = 1;
        t.utf8 = client.utf8;
        expect(t, c, v.data, client);
        if (t.bytes != narrowText(columnText(c, v.data), client)) {
          fault(where + " / " + v.label, "the host's characters one by one differ from the column's text");
        }
        t.substituted = !client.utf8 && t.bytes.find(kSubstitute) != std::string::npos ? "22018" : "";
        // Where a character may take more than a byte of the client's text,
        // a part read from the host cannot know the rest's length.
        t.noTotal = m.fromHost && (client.utf8 || c.family != Family::Text37);
        const std::string problem = m.part > 0 ? readInParts(s, t, m.part)
                                               : readBound(s, c, client.utf8 ? Client::Utf8 : Client::Ascii, t,
                                                           m.part == 0);
        if (!problem.empty()) fault(where + " / " + v.label, problem);
      }
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }
};

// A bound buffer of every length around a kana with its mark, whose two
// substitutes go whole or not at all: a buffer that ends before them holds
// none and tells no 22018 beside its 01004; one that takes them tells one
// 22018 (the driver's, not the converter's besides).
TEST_F(RoundTripSubstitutes, ABufferCutBeforeAKanaWithItsMarkTellsNo22018) {
  const Column& c = columnNamed("VARCHAR(40) CCSID 1399");
  database(std::string("\"sql\": [\"CREATE TABLE ") + c.table + " (" + c.key + " INTEGER, " + c.name + " " +
           c.declared + ")\"]");
  const std::vector<Value> values = {{"'\xE3\x81\x8B\xE3\x82\x9A" "b'", kKaMark + "b"},
                                     {"'a\xE3\x81\x8B\xE3\x82\x9A" "b'", "a" + kKaMark + "b"},
                                     {"'ab\xE3\x81\x8B\xE3\x82\x9A\xE3\x81\x8B\xE3\x82\x9A'", "ab" + kKaMark + kKaMark}};
  SQLHDBC latin1 = newConnection();
  ASSERT_EQ(driverConnect(latin1, baseString() + kLatin1.keyword), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, latin1);
  for (const auto& [client, reader] : {std::pair{kLatin1, latin1}, {kAscii, connection(Client::Ascii)}}) {
    for (const Value& v : values) {
      Target t;
      t.terminator = 1;
      expect(t, c, v.data, client);
      t.substituted = "22018";
      // One row a length, each read into a buffer of its length.
      const long longest = static_cast<long>(t.bytes.size()) + 1;
      std::vector<Value> rows(static_cast<std::size_t>(longest), v);
      database(std::string("\"sql\": [\"DELETE FROM ") + c.table + "\"]");
      fill(c, rows);
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, reader, &s), SQL_SUCCESS);
      ASSERT_EQ(execDirect(s, std::string("SELECT ") + c.name + " FROM " + c.table + " ORDER BY " + c.key),
                SQL_SUCCESS);
      for (long length = 1; length <= longest; ++length) {
        const std::string problem = readBoundInto(s, c, Client::Ascii, t, length);
        if (!problem.empty()) {
          fault(std::string(client.label) + " / " + v.label + " / bound into " + std::to_string(length) + " bytes",
                problem);
        }
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
  }
}

TEST_F(RoundTripSubstitutes, ACharacterBeyondUFFFFIsOneSubstituteAndEveryPartComesOnce) {
  readColumns({"CHAR(300) CCSID 1208", "VARCHAR(32000) CCSID 1208", "CLOB(30000) CCSID 1208 inline",
               "CLOB(1M) CCSID 1208 by locator"});
}

TEST_F(RoundTripSubstitutes, AccentedLettersOfCcsid37AreSubstitutesAndEveryPartComesOnce) {
  readColumns({"CHAR(300)", "VARCHAR(32000)", "CLOB(30000) inline", "CLOB(1M) by locator"});
}

TEST_F(RoundTripSubstitutes, AMixedCharacterOfTwoUnicodeCharactersComesWholeAndOnceInParts) {
  readColumns({"VARCHAR(40) CCSID 1399", "CLOB(1M) CCSID 1399 by locator"});
}

}  // namespace
}  // namespace roundtrip
