// LOB columns served by locator into C types other than their raw bytes:
// SQLGetData of a CLOB as wide text and as a number, of a BLOB as hexadecimal
// text (narrow and wide), in parts and with a buffer that only takes the
// length; a CLOB above what is kept whole, in wide parts; and LOB columns
// bound with SQLBindCol, cut to their buffers with 01004. Expected values are
// built here from the text and bytes given to the host.
#include <cstring>
#include <string>
#include <vector>

#include "fetch_fixture.hpp"

namespace fetchtest {
namespace {

// UTF-16LE of text made of ASCII and U+00E9 (given as UTF-8).
std::string utf16le(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC3) c = 0xC0 | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
    out += static_cast<char>(c);
    out += '\0';
  }
  return out;
}

std::string hexOf(const std::string& bytes, bool wide) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    if (wide) out += '\0';
    out += digits[b & 15];
    if (wide) out += '\0';
  }
  return out;
}

class LobConvert : public FetchTest {
 protected:
  void SetUp() override {
    FetchTest::SetUp();
    // Declared above 32 KiB, so the host sends locators.
    database(R"x("sql": ["CREATE TABLE L (K INTEGER, C CLOB(1000000), B BLOB(1000000))", )x"
             R"x("INSERT INTO L VALUES (1, 'caf\u00e9 au lait, ' || '12345', X'00FF7A10C1')", )x"
             R"x("INSERT INTO L VALUES (2, '  -42 ', X'')", )x"
             R"x("INSERT INTO L VALUES (3, '', NULL)"])x");
  }
  std::string first(const std::string& what) { return states().empty() ? what : what + " " + states()[0]; }
  // Every part of column `column` of the current row, joined; the
  // indicators seen on the way.
  std::string parts(unsigned long column, short cType, long partBytes, std::vector<SQLLEN>& indicators) {
    std::string joined;
    std::vector<char> part(static_cast<std::size_t>(partBytes));
    const std::size_t terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
    for (int guard = 0; guard < 100000; ++guard) {
      SQLLEN ind = 0;
      const SQLRETURN rc = getData(column, cType, part.data(), partBytes, &ind);
      if (rc == SQL_NO_DATA) break;
      EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << first("part");
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
      indicators.push_back(ind);
      const std::size_t room = static_cast<std::size_t>(partBytes) - terminator;
      std::size_t got = ind == SQL_NO_TOTAL || static_cast<std::size_t>(ind) > room ? room
                                                                                    : static_cast<std::size_t>(ind);
      // Narrow text converted into UTF-8 can be longer than the host's
      // length told: what the part holds is up to its terminator.
      if (cType == SQL_C_CHAR) got = ::strnlen(part.data(), room);
      joined.append(part.data(), got);
    }
    return joined;
  }
};

TEST_F(LobConvert, ClobAsWideTextAndBlobAsHexJoinFromTheirParts) {
  const std::string text = "caf\xC3\xA9 au lait, 12345";
  const std::string blob("\x00\xFF\x7A\x10\xC1", 5);
  struct Case {
    const char* what;
    unsigned long column;
    short cType;
    long part;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"CLOB as wide text, 7 characters a part", 1, SQL_C_WCHAR, 16, utf16le(text)},
      {"CLOB as wide text, all at once", 1, SQL_C_WCHAR, 200, utf16le(text)},
      {"BLOB as hex text, 2 bytes a part", 2, SQL_C_CHAR, 5, hexOf(blob, false)},
      {"BLOB as wide hex text, 3 bytes a part", 2, SQL_C_WCHAR, 14, hexOf(blob, true)},
      {"BLOB as raw bytes, 2 a part", 2, SQL_C_BINARY, 2, blob},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reads its column from the start: the row is fetched anew.
    if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
    ASSERT_EQ(open(L"SELECT C, B FROM L ORDER BY K"), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS) << first("fetch");
    std::vector<SQLLEN> indicators;
    const std::string joined = parts(c.column, c.cType, c.part, indicators);
    EXPECT_EQ(joined, c.expect);
    ASSERT_FALSE(indicators.empty());
    // Each part tells what was left of the whole before it.
    std::size_t left = c.expect.size();
    for (SQLLEN ind : indicators) {
      EXPECT_EQ(ind, static_cast<SQLLEN>(left));
      const std::size_t room = static_cast<std::size_t>(c.part) - (c.cType == SQL_C_WCHAR ? 2 : c.cType == SQL_C_CHAR);
      // Whole characters only: hex digits come in pairs.
      std::size_t step = std::min(left, room);
      if (c.column == 2 && c.cType != SQL_C_BINARY) step -= step % (c.cType == SQL_C_WCHAR ? 4 : 2);
      left -= step;
    }
  }
}

TEST_F(LobConvert, ABufferForTheTerminatorAloneTellsTheConvertedLength) {
  // One column: the value is read whole, so the length is the converted one
  // (the client's UTF-8 takes two bytes for U+00E9).
  ASSERT_EQ(open(L"SELECT C FROM L ORDER BY K"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  char one[1] = {'x'};
  SQLLEN ind = 0;
  EXPECT_EQ(getData(1, SQL_C_CHAR, one, 1, &ind), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(ind, static_cast<SQLLEN>(std::strlen("caf\xC3\xA9 au lait, 12345")));
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(states(), std::vector<std::string>{"01004"});
  // The value was kept: the rest comes without asking the host again.
  const std::size_t reads = host.events("lob_read").size();
  char all[64];
  EXPECT_EQ(getData(1, SQL_C_CHAR, all, sizeof all, &ind), SQL_SUCCESS);
  EXPECT_STREQ(all, "caf\xC3\xA9 au lait, 12345");
  EXPECT_EQ(getData(1, SQL_C_CHAR, all, sizeof all, &ind), SQL_NO_DATA);
  EXPECT_EQ(host.events("lob_read").size(), reads);
}

TEST_F(LobConvert, ClobTextIntoANumberAndAnEmptyClob) {
  ASSERT_EQ(open(L"SELECT C FROM L WHERE K >= 2 ORDER BY K"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  SQLINTEGER n = 0;
  SQLLEN ind = 0;
  EXPECT_EQ(getData(1, SQL_C_SLONG, &n, 0, &ind), SQL_SUCCESS) << first("number");
  EXPECT_EQ(n, -42);
  EXPECT_EQ(getData(1, SQL_C_SLONG, &n, 0, &ind), SQL_NO_DATA);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  char text[8] = "xxxxxxx";
  EXPECT_EQ(getData(1, SQL_C_CHAR, text, sizeof text, &ind), SQL_SUCCESS);
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(getData(1, SQL_C_CHAR, text, sizeof text, &ind), SQL_NO_DATA);
}

TEST_F(LobConvert, AWideClobAboveWhatIsKeptComesInPartsReadFromTheHost) {
  // 8 MiB of text: as wide text above the 7.5 MiB that are kept whole.
  database(R"x("sql": ["CREATE TABLE W (C CLOB(30000000))", "INSERT INTO W VALUES (substr(replace(hex(zeroblob(279621)), '00', 'abcdefghijklmnopqrstuvwxyz0123'), 1, 8388608))"])x");
  ASSERT_EQ(open(L"SELECT C FROM W"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  std::vector<SQLLEN> indicators;
  const std::string joined = parts(1, SQL_C_WCHAR, (1 << 21) + 2, indicators);
  ASSERT_EQ(joined.size(), std::size_t{16} << 20);
  const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123";
  bool same = true;
  for (std::size_t i = 0; i < joined.size() && same; i += 2) {
    same = joined[i] == pattern[(i / 2) % pattern.size()] && joined[i + 1] == '\0';
  }
  EXPECT_TRUE(same);
  ASSERT_EQ(indicators.size(), 8u);
  EXPECT_EQ(indicators[0], SQLLEN{16} << 20);
  // No read asked for more than a part holds.
  for (const std::string& r : host.events("lob_read")) EXPECT_LE(HostSim::number(r, "length"), 1 << 20) << r;
}

TEST_F(LobConvert, TheMaximumLengthCutsLobValuesAsIfTheyEndedThere) {
  struct Case {
    const char* what;
    std::uint64_t maxLength;
    unsigned long column;
    short cType;
    std::string expect;
  };
  const std::vector<Case> cases = {
      {"CLOB text, 6 bytes of the host's", 6, 1, SQL_C_CHAR, "caf\xC3\xA9 a"},
      {"CLOB as wide text", 4, 1, SQL_C_WCHAR, utf16le("caf\xC3\xA9")},
      {"BLOB as hex text", 2, 2, SQL_C_CHAR, "00FF"},
      {"BLOB raw", 3, 2, SQL_C_BINARY, std::string("\x00\xFF\x7A", 3)},
      {"a maximum beyond the value", 100, 2, SQL_C_CHAR, "00FF7A10C1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
    s_->attrs.maxLength = c.maxLength;
    ASSERT_EQ(open(L"SELECT C, B FROM L ORDER BY K"), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS) << first("fetch");
    std::vector<SQLLEN> indicators;
    EXPECT_EQ(parts(c.column, c.cType, 64, indicators), c.expect);
    ASSERT_EQ(indicators.size(), 1u);
  }
  s_->attrs.maxLength = 0;
}

TEST_F(LobConvert, BoundLobColumnsAreCutToTheirBuffersWith01004) {
  ASSERT_EQ(open(L"SELECT K, C, B FROM L ORDER BY K"), 0u);
  SQLINTEGER k[3];
  char c[3][12];
  char b[3][7];
  SQLLEN kInd[3], cInd[3], bInd[3];
  SQLUSMALLINT status[3];
  SQLULEN fetched = 0;
  std::memset(c, 0x7F, sizeof c);
  std::memset(b, 0x7F, sizeof b);
  s_->ard().arraySize = 3;
  s_->rowStatusPtr = status;
  s_->rowsFetchedPtr = &fetched;
  ASSERT_EQ(bind(1, SQL_C_SLONG, k, 0, kInd), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, c, sizeof c[0], cInd), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_CHAR, b, sizeof b[0], bInd), SQL_SUCCESS);
  EXPECT_EQ(fetch(), SQL_SUCCESS_WITH_INFO);
  ASSERT_EQ(fetched, 3u);
  // Row 1: both cut. The hex digits tell the whole length; the text's in
  // the client's UTF-8 is not known without reading and converting the rest
  // (the host's 19 bytes would be one short: U+00E9 takes two).
  EXPECT_STREQ(c[0], "caf\xC3\xA9 au la");
  EXPECT_EQ(cInd[0], SQL_NO_TOTAL);
  EXPECT_STREQ(b[0], "00FF7A");
  EXPECT_EQ(bInd[0], 10);
  EXPECT_EQ(status[0], SQL_ROW_SUCCESS_WITH_INFO);
  // Row 2: both fit; row 3: an empty CLOB and a NULL BLOB.
  EXPECT_STREQ(c[1], "  -42 ");
  EXPECT_EQ(cInd[1], 6);
  EXPECT_STREQ(b[1], "");
  EXPECT_EQ(bInd[1], 0);
  EXPECT_EQ(status[1], SQL_ROW_SUCCESS);
  EXPECT_STREQ(c[2], "");
  EXPECT_EQ(cInd[2], 0);
  EXPECT_EQ(bInd[2], SQL_NULL_DATA);
  EXPECT_EQ(status[2], SQL_ROW_SUCCESS);
  s_->rowStatusPtr = nullptr;
  s_->rowsFetchedPtr = nullptr;
}

}  // namespace
}  // namespace fetchtest
