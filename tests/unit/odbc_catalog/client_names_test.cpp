// Catalog names through the call frame under the client code pages that
// hold Japanese text: the wide name reaches the client code page through the
// connection's converter (tables downloaded from the simulated host), is
// prepared character by character, and a name the code page cannot hold is
// refused with its own diagnostic instead of travelling in another code
// page. Byte forms come from Python's codecs.
#include <sstream>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbccat.hpp"
#include "odbccat_stmt.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmt.hpp"
#include "support/test_support.hpp"

namespace dstest {
namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

std::string encode(const char* codec, const std::string& utf8) {
  return fromHex(tqztest::runPython("tests/unit/odbc_catalog/codepage_oracle.py", {codec, utf8}));
}

class ClientNamesTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    connect();
    s_ = &statement();
  }
  void clientCodePage(std::uint32_t ccsid) {
    s_->clientCodePage = ccsid;
    s_->clientCCSID = ccsid;
    ASSERT_EQ(s_->setConvPtrs(), 0u);
  }
  // One table-name argument of SQLTables through the frame.
  unsigned int table(const wchar_t* text, szbufSQLCat& out) {
    s_->errList.yesclear();
    long length = SQL_NTS;
    return odbccat::verifyCatAPIParam(*s_, odbccat::kTables, odbccat::kTable, text, length, out, '\\');
  }
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(ClientNamesTest, NamesMixingAsciiAndDbcsReachCodePage932Once) {
  const struct {
    const wchar_t* name;
    const char* utf8;       // the prepared text, converted by Python
    std::uint8_t flags;
  } cases[] = {
      {L"A\u8868b", u8"A表b", 0},                 // ASCII around a 0x5C trail byte
      {L"\u8868\u30bd", u8"表ソ", 0},
      {L"\u30bd\\_1", u8"ソ_1", 0},               // the real escape goes, the trail byte stays
      {L"\u8868%", u8"表%", szbufSQLCat::kWildcard | szbufSQLCat::kPattern},
      {L"\uff71bc", u8"ｱbc", 0},                  // half-width katakana
  };
  clientCodePage(932);
  for (const auto& c : cases) {
    szbufSQLCat out;
    ASSERT_EQ(table(c.name, out), 0u) << c.utf8;
    EXPECT_EQ(out.text, encode("cp932", c.utf8)) << c.utf8;
    EXPECT_EQ(out.flags, c.flags) << c.utf8;
  }
}

TEST_F(ClientNamesTest, UnderUtf8EveryNameConverts) {
  clientCodePage(1208);
  szbufSQLCat out;
  ASSERT_EQ(table(L"A\u8868\U0001F600\\_", out), 0u);
  EXPECT_EQ(out.text, encode("utf-8", u8"A表\U0001F600_"));
  EXPECT_EQ(out.flags, 0);
}

TEST_F(ClientNamesTest, ANameTheCodePageCannotHoldIsRefusedNotSentInAnother) {
  clientCodePage(932);
  for (const wchar_t* name : {L"\U0001F600", L"A\u8868\U0001F600", L"%\u20ac"}) {
    szbufSQLCat out;
    EXPECT_EQ(table(name, out), odbcmsg::kCatalogNameNotRepresentable);
    ASSERT_EQ(s_->errList.count(), 1);
    EXPECT_EQ(std::string(s_->errList.record(1)->sqlState), "22018");
    EXPECT_EQ(s_->errList.record(1)->nativeError, 30280);
  }
  // Without a converter only plain ASCII passes, byte for byte.
  s_->convWideToClient = nullptr;
  szbufSQLCat out;
  ASSERT_EQ(table(L"T_1", out), 0u);
  EXPECT_EQ(out.text, "T_1");
  EXPECT_EQ(table(L"\u8868", out), odbcmsg::kCatalogNameNotRepresentable);
}

}  // namespace
}  // namespace dstest
