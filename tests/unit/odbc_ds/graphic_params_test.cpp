// Narrow application text (SQL_C_CHAR) into a VARGRAPHIC marker of CCSID
// 1200 under client code pages 932 and 1208: the value's room in the marker
// format is counted in the field's two-byte units, so text that fits is sent
// whole and only text that does not fit is 22001. The client bytes and the
// stored text come from Python's codecs and SQLite, not from our converters.
#include <sstream>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcconn.hpp"
#include "odbcstmt.hpp"
#include "support/test_support.hpp"

namespace dstest {
namespace {

std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Python's byte form of each UTF-8 text in the codec, as hex.
std::vector<std::string> encodeHex(const char* codec, const std::vector<std::string>& texts) {
  std::vector<std::string> args{codec};
  args.insert(args.end(), texts.begin(), texts.end());
  std::istringstream lines(tqztest::runPython("tests/unit/odbc_catalog/codepage_oracle.py", args));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  EXPECT_EQ(out.size(), texts.size());
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class GraphicParamTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE G (A INTEGER PRIMARY KEY, V VARGRAPHIC(4))"])x");
    connect();
    s_ = &statement();
  }
  void clientCodePage(std::uint32_t ccsid) {
    conn().clientCodePage = ccsid;
    ASSERT_EQ(conn().setConvPtrs(), 0u);
    s_->clientCodePage = ccsid;  // the statement took the connection's at its allocation
    ASSERT_EQ(s_->setConvPtrs(), 0u);
  }
  // Inserts (a, text) with the text bound as SQL_C_CHAR; the SQLSTATE of
  // the first diagnostic ("" when none).
  std::string insert(SQLINTEGER a, const std::string& text) {
    s_->req.execDirect = false;
    s_->errList.yesclear();
    const std::wstring sql = L"INSERT INTO G (A, V) VALUES (?, ?)";
    EXPECT_EQ(s_->prepare(sql.data(), sql.size() * sizeof(wchar_t), false), 0u);
    std::vector<char> value(text.begin(), text.end());
    value.push_back('\0');
    SQLLEN nts = SQL_NTS;
    EXPECT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &a, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR, 4, 0, value.data(),
                                        static_cast<SQLLEN>(value.size()), &nts),
              SQL_SUCCESS);
    const SQLRETURN rc = odbcapi::SQLExecute(stmt);
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[512];
    SQLSMALLINT length = 0;
    std::string got = rc == SQL_SUCCESS ? "" : "?";
    if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message, sizeof message, &length) ==
        SQL_SUCCESS) {
      got = reinterpret_cast<char*>(state);
    }
    odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    return got;
  }
  // The stored text of row a as the hex of its UTF-8 bytes (SQLite's hex()),
  // "" for no row.
  std::string stored(SQLINTEGER a) {
    const std::string answer =
        host.command(R"("cmd": "database", "query": "SELECT hex(V) FROM G WHERE A = )" + std::to_string(a) + "\"");
    const auto at = answer.find("[[\"");
    if (at == std::string::npos) return answer.find("\"rows\": []") != std::string::npos ? "" : answer;
    return answer.substr(at + 3, answer.find('"', at + 3) - at - 3);
  }
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(GraphicParamTest, NarrowTextThatFitsTheGraphicFieldIsSentWhole) {
  const struct {
    std::uint32_t ccsid;
    const char* codec;
    const char* text;  // UTF-8
    bool fits;         // four UTF-16 units or fewer
  } cases[] = {
      {932, "cp932", u8"A表", true},          // 3 client bytes, 4 bytes in the field
      {932, "cp932", u8"ab", true},
      {932, "cp932", u8"Aソb表", true},        // at the limit, 0x5C trail bytes inside
      {932, "cp932", u8"ｱｲｳｴ", true},          // half-width: one byte each, two in the field
      {932, "cp932", u8"Aソb表c", false},
      {932, "cp932", u8"ｱｲｳｴｵ", false},
      {1208, "utf-8", u8"abcd", true},
      {1208, "utf-8", u8"表表表表", true},     // 12 client bytes, 8 in the field
      {1208, "utf-8", u8"a\U0001F600b", true},  // a surrogate pair takes two units
      {1208, "utf-8", u8"abcde", false},
      {1208, "utf-8", u8"ab\U0001F600c", false},
  };
  SQLINTEGER key = 0;
  for (const auto& c : cases) {
    clientCodePage(c.ccsid);
    const std::vector<std::string> hex = encodeHex(c.codec, {c.text});
    const std::vector<std::string> utf8 = encodeHex("utf-8", {c.text});
    const std::string what = std::to_string(c.ccsid) + " " + c.text;
    ++key;
    const std::string state = insert(key, fromHex(hex[0]));
    if (c.fits) {
      EXPECT_EQ(state, "") << what;
      EXPECT_EQ(stored(key), upper(utf8[0])) << what;
    } else {
      EXPECT_EQ(state, "22001") << what;
      EXPECT_EQ(stored(key), "") << what;  // nothing stored
    }
  }
}

}  // namespace
}  // namespace dstest
