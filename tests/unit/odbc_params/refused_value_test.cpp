// A parameter value with characters the conversion to the column cannot
// take is refused with 22018, and the diagnostic says so: it names the
// parameter and the two CCSIDs, and never claims that characters were
// replaced (nothing was replaced, nothing was stored). Narrow text in a
// program that never set its locale (ASCII: 'Café' is not text of it) and
// wide text with a character the column's CCSID 37 lacks.
#include <clocale>

#include "odbcmsgids.hpp"
#include "params_fixture.hpp"

namespace paramstest {
namespace {

class RefusedValueTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE U (K INTEGER, V VARCHAR(20))"])x");
  }
};

bool mentions(const std::string& text, const std::string& word) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(word) != std::string::npos;
}

TEST_F(RefusedValueTest, ARefusedValueIsToldAsRefusedNotAsReplaced) {
  struct Case {
    const char* locale;
    SQLSMALLINT cType;
    std::vector<unsigned char> bytes;  // the value as the application holds it
    std::string fromCcsid;             // the CCSID the value was read in
  };
  const std::vector<unsigned char> wideEuro = {0xAC, 0x20, 'u', 0, 'r', 0, 'o', 0};
  const Case cases[] = {
      // 'Café' in UTF-8 and in Latin-1, in a process that never set a locale.
      {"C", SQL_C_CHAR, {'C', 'a', 'f', 0xC3, 0xA9}, "367"},
      {"C", SQL_C_CHAR, {'C', 'a', 'f', 0xE9}, "367"},
      // The euro sign has no place in CCSID 37.
      {"C.UTF-8", SQL_C_WCHAR, wideEuro, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + (c.cType == SQL_C_CHAR ? " narrow" : " wide"));
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
    SQLHDBC h = newConnection();
    ASSERT_EQ(driverConnect(h, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
    SQLHSTMT s = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    ASSERT_EQ(prepare(s, "INSERT INTO U (K, V) VALUES (1, ?)"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    std::vector<unsigned char> value = c.bytes;
    SQLLEN length = static_cast<SQLLEN>(value.size());
    ASSERT_EQ(odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, c.cType, SQL_VARCHAR, 20, 0, value.data(), length,
                                        &length),
              SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLExecute(s), SQL_ERROR);
    const std::vector<Diag> diags = diagnostics(SQL_HANDLE_STMT, s);
    ASSERT_FALSE(diags.empty());
    for (const Diag& d : diags) {
      EXPECT_EQ(d.state, "22018") << d.text;
      EXPECT_FALSE(mentions(d.text, "replaced")) << d.text;
      EXPECT_FALSE(mentions(d.text, "substitut")) << d.text;
    }
    // The first record tells what happened, with the parameter's number
    // and the two CCSIDs as its inserts.
    EXPECT_EQ(diags[0].native, static_cast<SQLINTEGER>(odbcmsg::kParameterNotConvertible)) << diags[0].text;
    EXPECT_TRUE(mentions(diags[0].text, "parameter 1 ")) << diags[0].text;
    EXPECT_TRUE(mentions(diags[0].text, "refused")) << diags[0].text;
    EXPECT_TRUE(mentions(diags[0].text, "ccsid 37.")) << diags[0].text;
    if (!c.fromCcsid.empty()) {
      EXPECT_TRUE(mentions(diags[0].text, "ccsid " + c.fromCcsid + " ")) << diags[0].text;
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
  }
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_TRUE(readBack("SELECT K FROM U").empty()) << "nothing was stored";
}

}  // namespace
}  // namespace paramstest
