// UTF-8 host text whose characters are longer in the client's code set than
// in the column (three bytes of UTF-8, four of GB18030 or of EUC-TW) read
// into SQL_C_CHAR with SQLGetData in parts that end inside such a character.
// Such a part hands out the first bytes of a character the next part
// completes: it is cut (01004) and nothing in it was substituted, so it tells
// no 22018. A part used to tell one wherever the look at the character it
// ended in took a window of the host text that ended inside a later
// character.
#include <algorithm>
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

// Characters of `first` up to `last` (inclusive, U+0800 to U+FFFF: three
// bytes each) in UTF-8.
std::string range(char32_t first, char32_t last) {
  std::string out;
  for (char32_t c = first; c <= last; ++c) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Thai and Devanagari letters: four bytes each in GB18030.
const std::string kThaiDevanagari = range(0x0E01, 0x0E1A) + "x" + range(0x0915, 0x092E) + "yz";
// Ideographs of the second plane of CNS 11643: four bytes each in EUC-TW
// (8E A2 and two more).
const std::string kPlane2 =
    "\xE4\xB8\x87\xE4\xB8\x8C\xE4\xB8\x8E\xE4\xB8\x8F\xE4\xB8\xAE\xE4\xB8\xB1\xE4\xB8\xB3\xE4\xB8\xBC"
    "\xE4\xB9\x82\xE4\xB9\x87\xE4\xB9\x9C\xE4\xB9\xBF\xE4\xBA\x83\xE4\xBA\x84\xE4\xBA\x8D\xE4\xBA\x93";
const std::string kIdeographs = kPlane2 + "x" + kPlane2 + kPlane2 + "yz";

struct Client {
  const char* what;
  std::uint32_t ccsid;
  const char* oracle;  // codeset of client_text_oracle.py
  std::string value;   // UTF-8
};

class LongCharacterParts : public PartsTest {
 public:
  void SetUp() override {
    PartsTest::SetUp();
    // The CLOB above 32 KiB declared: the host sends a locator for it.
    database(R"x("sql": ["CREATE TABLE L (V VARCHAR(300) CCSID 1208, C CLOB(1000000) CCSID 1208, )x"
             R"x(K INTEGER)", "INSERT INTO L VALUES (')x" + jsonText(kThaiDevanagari) + "', '" +
             jsonText(kThaiDevanagari) + R"x(', 1)", "INSERT INTO L VALUES (')x" + jsonText(kIdeographs) + "', '" +
             jsonText(kIdeographs) + R"x(', 2)"])x");
  }
};

TEST_F(LongCharacterParts, APartCutInsideACharacterTheNextPartCompletesTells01004Alone) {
  const Client clients[] = {{"a GB18030 client", 1392, "gb18030", kThaiDevanagari},
                            {"an EUC-TW client", 964, "euc-tw", kIdeographs}};
  const std::vector<std::string> wanted =
      clientTexts({{clients[0].oracle, clients[0].value}, {clients[1].oracle, clients[1].value}});
  for (std::size_t k = 0; k < 2; ++k) {
    const Client& c = clients[k];
    const std::string& want = wanted[k];
    ASSERT_FALSE(want.empty()) << c.what;
    // Every character but the ASCII ones takes four bytes.
    const auto ascii = static_cast<std::size_t>(
        std::count_if(c.value.begin(), c.value.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
    ASSERT_EQ(want.size(), (c.value.size() - ascii) / 3 * 4 + ascii) << c.what;
    clientCodePage(c.ccsid);
    const std::wstring query = L"SELECT V, C FROM L WHERE K = " + std::to_wstring(c.ccsid == 1392 ? 1 : 2);
    for (long part : {2, 3, 4, 5, 6, 7, 8, 60}) {
      openRow(query);
      EXPECT_EQ(readParts(1, SQL_C_CHAR, part, want), "")
          << "VARCHAR CCSID 1208 read by " << c.what << " in parts of " << part << " bytes";
      EXPECT_EQ(readParts(2, SQL_C_CHAR, part, want), "")
          << "CLOB CCSID 1208 through its locator read by " << c.what << " in parts of " << part << " bytes";
    }
  }
}

// A CLOB of CCSID 1208 holding a byte that is no UTF-8 (0xFF, read as one
// U+FFFD: a substitute) a few characters after a cut: the look at the
// character a part ended in converts the text behind it too, and took the
// substitute it met there for one in the character.
TEST_F(LongCharacterParts, OnlyThePartsThatHoldASubstituteTell22018) {
  const std::string before = range(0x0E01, 0x0E05);
  const std::string after = range(0x0915, 0x091A);
  database(R"x("sql": ["CREATE TABLE B (C CLOB(1000000) CCSID 1208)", "INSERT INTO B VALUES (X')x" +
           toHex(before + "\xFF" + after) + R"x(')"])x");
  const std::vector<std::string> texts =
      clientTexts({{"gb18030", before}, {"gb18030", before + "\xEF\xBF\xBD" + after}});
  const std::size_t subFrom = texts[0].size(), subEnd = subFrom + 4;  // U+FFFD, four bytes in GB18030
  const std::string& want = texts[1];
  ASSERT_EQ(want.size(), subEnd + 4 * 6);
  clientCodePage(1392);
  for (long part : {2, 3, 4, 6, 7}) {
    openRow(L"SELECT C FROM B");
    const std::size_t room = static_cast<std::size_t>(part) - 1;
    std::string joined;
    for (std::size_t call = 0; call <= want.size() && joined.size() < want.size(); ++call) {
      char buffer[16] = {};
      SQLLEN length = 0;
      const SQLRETURN r = getData(1, SQL_C_CHAR, buffer, part, &length);
      const std::size_t held = std::min(room, want.size() - joined.size());
      const bool cut = joined.size() + held < want.size();
      const bool holdsSubstitute = joined.size() < subEnd && joined.size() + held > subFrom;
      std::vector<std::string> expected;
      if (cut) expected.push_back("01004");
      if (holdsSubstitute) expected.push_back("22018");
      std::vector<std::string> told = states();
      std::sort(told.begin(), told.end());
      EXPECT_EQ(told, expected) << "part of " << part << " bytes after " << joined.size() << " bytes";
      EXPECT_EQ(r, expected.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
      joined.append(buffer, held);
    }
    EXPECT_EQ(toHex(joined), toHex(want)) << "parts of " << part << " bytes";
  }
}

}  // namespace
}  // namespace fetchtest
