// Text of CCSID 1208 columns read with SQLGetData in parts, beside the same
// text in CCSID 37 columns: by a UTF-8 client and by an ASCII one (ISO
// 8859-1), into SQL_C_CHAR and SQL_C_WCHAR. Every part goes on where the
// last one ended, tells the bytes of the client's text still to come before
// it, and the parts join to the value glibc's iconv makes of the host's.
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

using tqztest::iconvText;

std::string repeated(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kE = "\xC3\xA9";                             // U+00E9, two bytes in UTF-8
const std::string kWorld = "a\xE4\xB8\xAD\xF0\x9F\x98\x80" "\xC3\xA9";  // 1, 3, 4 and 2 bytes in UTF-8
const std::string kShort = "abcdefghij" + repeated(kE, 20) + "xyz";
const std::string kChar = repeated(kE, 100);  // in CHAR(300): 200 bytes in CCSID 1208, 100 in CCSID 37
const std::string kLatin = repeated(kE, 3000);
const std::string kWide = repeated(kWorld, 500);
const std::string kPiece = repeated("a" + kE, 100);
const std::string kPieceWide = repeated(kWorld, 30);

struct Client {
  const char* what;
  std::uint32_t ccsid;
  const char* charset;  // of SQL_C_CHAR text
};
const Client kClients[] = {{"a UTF-8 client", 1208, "UTF-8"}, {"an ASCII client", 819, "ISO-8859-1"}};

class Utf8ColumnParts : public PartsTest {
 public:
  void SetUp() override {
    PartsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE V (V1208 VARCHAR(300) CCSID 1208, C1208 CHAR(300) CCSID 1208, )x"
             R"x(V37 VARCHAR(300), C37 CHAR(300))", "INSERT INTO V VALUES (')x" + jsonText(kShort) + "', '" +
             jsonText(kChar) + "', '" + jsonText(kShort) + "', '" + jsonText(kChar) + R"x(')", )x"
             R"x("CREATE TABLE C (I1208 CLOB(30000) CCSID 1208, L1208 CLOB(1M) CCSID 1208, )x"
             R"x(I37 CLOB(30000), L37 CLOB(1M))", "INSERT INTO C VALUES (')x" + jsonText(kLatin) + "', '" +
             jsonText(kLatin) + "', '" + jsonText(kLatin) + "', '" + jsonText(kLatin) + R"x(')", )x"
             R"x("CREATE TABLE W (I1208 CLOB(30000) CCSID 1208, L1208 CLOB(1M) CCSID 1208)", )x"
             R"x("INSERT INTO W VALUES (')x" + jsonText(kWide) + "', '" + jsonText(kWide) + R"x(')", )x"
             R"x("CREATE TABLE P (L1208 CLOB(1M) CCSID 1208, L37 CLOB(1M), W1208 CLOB(1M) CCSID 1208)", )x"
             R"x("INSERT INTO P VALUES (')x" + jsonText(kPiece) + "', '" + jsonText(kPiece) + "', '" +
             jsonText(kPieceWide) + R"x(')"])x");
  }

  // Every column of the query's row in parts of each size: nothing on a
  // failure, else its text (the first wrong part of each column).
  void readEach(const std::wstring& query, const std::vector<std::string>& names,
                const std::vector<std::string>& values, const std::vector<long>& parts,
                const std::vector<Client>& clients, bool noTotal = false) {
    for (const Client& client : clients) {
      clientCodePage(client.ccsid);
      for (short cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
        for (long part : parts) {
          // Wide text needs room for a unit beyond its terminator.
          if (cType == SQL_C_WCHAR && part < 4) continue;
          openRow(query);
          for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string value =
                iconvText(values[i], "UTF-8", cType == SQL_C_WCHAR ? "UTF-16LE" : client.charset);
            ASSERT_FALSE(value.empty());
            EXPECT_EQ(readParts(static_cast<unsigned long>(i + 1), cType, part, value, noTotal), "")
                << names[i] << " read by " << client.what << (cType == SQL_C_WCHAR ? " as SQL_C_WCHAR" : " as SQL_C_CHAR")
                << " in parts of " << part << " bytes";
          }
        }
      }
    }
  }
};

// 'abcdefghij' in a VARCHAR of CCSID 1208 read in parts of 4 bytes by a
// UTF-8 client stopped after 'def'; a CHAR(300) of CCSID 1208 in parts of
// 100 bytes after 198 bytes.
TEST_F(Utf8ColumnParts, VarcharAndCharOfCcsid1208GoOnPastTheSecondPart) {
  const std::string padded1208 = kChar + std::string(300 - kChar.size(), ' ');
  const std::string padded37 = kChar + std::string(200, ' ');
  readEach(L"SELECT V1208, C1208, V37, C37 FROM V",
           {"VARCHAR CCSID 1208", "CHAR(300) CCSID 1208", "VARCHAR CCSID 37", "CHAR(300) CCSID 37"},
           {kShort, padded1208, kShort, padded37}, {2, 4, 7, 100, 1000}, {kClients[0], kClients[1]});
}

// 'é' × 9,000 in a CLOB of CCSID 1208 read by a UTF-8 client in parts of 8
// bytes told 18,000, then 7, 6, 17,979 ...: each part its own size, never
// the bytes still to come.
TEST_F(Utf8ColumnParts, ClobPartsOfCcsid1208TellTheBytesStillToCome) {
  readEach(L"SELECT I1208, L1208, I37, L37 FROM C",
           {"CLOB CCSID 1208 inline", "CLOB CCSID 1208 through a locator", "CLOB CCSID 37 inline",
            "CLOB CCSID 37 through a locator"},
           {kLatin, kLatin, kLatin, kLatin}, {8, 101, 4000, 20000}, {kClients[0], kClients[1]});
  // Characters of one to four bytes (a pair of UTF-16 units): a UTF-8 client
  // and wide text only, an ASCII client has no place for them.
  readEach(L"SELECT I1208, L1208 FROM W", {"CLOB CCSID 1208 inline", "CLOB CCSID 1208 through a locator"},
           {kWide, kWide}, {5, 8, 101, 20000}, {kClients[0]});
}

// A value above what is read once and kept goes on in parts read from the
// host as each is wanted: a piece of UTF-8 text that ended inside a
// character was converted as a broken one (U+FFFD into SQL_C_WCHAR, '?' for
// an ASCII client). The limit is lowered to reach those parts with these
// values; where every character does not convert to the same number of
// bytes the length still to come is SQL_NO_TOTAL.
TEST_F(Utf8ColumnParts, ClobPartsReadFromTheHostAsTheyAreWantedEndOnWholeCharacters) {
  odbclob::setKeptLobLimitForTesting(64);
  readEach(L"SELECT L1208, L37 FROM P", {"CLOB CCSID 1208 read in pieces", "CLOB CCSID 37 read in pieces"},
           {kPiece, kPiece}, {5, 8, 101}, {kClients[0], kClients[1]}, true);
  readEach(L"SELECT W1208 FROM P", {"CLOB CCSID 1208 read in pieces"}, {kPieceWide}, {5, 8, 101}, {kClients[0]},
           true);
  odbclob::setKeptLobLimitForTesting(0);
}

}  // namespace
}  // namespace fetchtest
