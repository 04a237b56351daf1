// Decimals of 15 to 31 significant digits through the driver into the host's
// DECIMAL and NUMERIC(31, s) columns, as SQL_C_CHAR and SQL_C_WCHAR text of
// either sign, plain and with an exponent: the host keeps every digit, as
// Python's decimal reads the text (tests/unit/odbc/oracles/conv_tohost_oracle.py).
#include <algorithm>
#include <sstream>

#include "params_fixture.hpp"
#include "support/test_support.hpp"

namespace paramstest {
namespace {

struct Case {
  std::string text;
  std::string scale;   // "0", "5" or "31": the columns P<scale> and Z<scale>
  std::string stored;  // the value with `scale` places
};

// The oracle's cases the driver sends (it refuses the others itself).
std::vector<Case> fittingCases() {
  std::istringstream out(tqztest::runPython("tests/unit/odbc/oracles/conv_tohost_oracle.py", {"decimals31"}));
  std::vector<Case> cases;
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    std::string hex, scale, packed, zoned, stored;
    if (!(fields >> hex >> scale >> packed >> zoned >> stored) || stored == "-") continue;
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    cases.push_back({text, scale, stored});
  }
  return cases;
}

class DecimalDigitsTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    if (HasFatalFailure()) return;
    database(R"x("sql": ["CREATE TABLE DW (ID INTEGER, P0 DECIMAL(31,0), P5 DECIMAL(31,5), P31 DECIMAL(31,31), )x"
             R"x(Z0 NUMERIC(31,0), Z5 NUMERIC(31,5), Z31 NUMERIC(31,31))"])x");
    open();
  }

  // What the host keeps in the row's packed and zoned columns.
  std::string stored(int id, const std::string& scale) {
    const std::string answer = host.command(R"("cmd": "query", "sql": "SELECT P)" + scale + " || ' ' || Z" + scale +
                                            " FROM DW WHERE ID = " + std::to_string(id) + "\"");
    const auto at = answer.find("[[\"");
    if (at == std::string::npos) return answer;
    return answer.substr(at + 3, answer.find("\"]]", at) - at - 3);
  }
};

TEST_F(DecimalDigitsTest, TheHostKeepsEveryDigitOfEitherSignFromCharAndWideText) {
  std::vector<Case> cases = fittingCases();
  ASSERT_EQ(cases.size(), 72u);
  // One statement a scale.
  std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.scale < b.scale; });
  SQLINTEGER id = 0;
  std::string preparedScale;
  for (const Case& c : cases) {
    if (c.scale != preparedScale) {
      ASSERT_EQ(prepare(stmt, "INSERT INTO DW (ID, P" + c.scale + ", Z" + c.scale + ") VALUES (?, ?, ?)"),
                SQL_SUCCESS)
          << firstState(SQL_HANDLE_STMT, stmt);
      preparedScale = c.scale;
    }
    for (SQLSMALLINT cType : {SQLSMALLINT{SQL_C_CHAR}, SQLSMALLINT{SQL_C_WCHAR}}) {
      ++id;
      SCOPED_TRACE(c.text + " scale " + c.scale + " C " + std::to_string(cType));
      std::string narrow = c.text;
      std::vector<SQLWCHAR> wide = utf16(c.text);
      SQLPOINTER value = cType == SQL_C_CHAR ? static_cast<SQLPOINTER>(narrow.data()) : wide.data();
      SQLLEN length = static_cast<SQLLEN>(c.text.size() * (cType == SQL_C_CHAR ? 1 : sizeof(SQLWCHAR)));
      ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id, 0, nullptr),
                SQL_SUCCESS);
      for (SQLUSMALLINT marker : {2, 3}) {
        ASSERT_EQ(odbcapi::SQLBindParameter(stmt, marker, SQL_PARAM_INPUT, cType, SQL_VARCHAR, c.text.size(), 0, value,
                                            length, &length),
                  SQL_SUCCESS);
      }
      ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
      EXPECT_EQ(stored(id, c.scale), c.stored + " " + c.stored);
    }
  }
}

}  // namespace
}  // namespace paramstest
