// Text parameters whose given length counts the terminating NUL, as GUI
// toolkits bind every string (SQL_C_WCHAR, length = (characters + 1) x 2):
// the terminator ends the value and is not stored, so a value that fits its
// column is never refused as too long. The table crosses narrow and wide C
// text, the parameter's SQL type, the given length (characters only,
// SQL_NTS, terminator counted) and the column size; every value is read back
// on a second connection.
#include <sstream>

#include "params_fixture.hpp"

namespace paramstest {
namespace {

enum class Given { Characters, Nts, WithTerminator };

struct Binding {
  Given given;
  SQLULEN columnSize;
};

// The bindings of one text: characters only (column sizes 5, 12, 0), SQL_NTS
// (12, 40) and the terminator counted (12, 40, 6).
const Binding kBindings[] = {
    {Given::Characters, 5},      {Given::Characters, 12},     {Given::Characters, 0},
    {Given::Nts, 12},            {Given::Nts, 40},            {Given::WithTerminator, 12},
    {Given::WithTerminator, 40}, {Given::WithTerminator, 6},
};

const char* name(Given g) {
  switch (g) {
    case Given::Characters: return "characters";
    case Given::Nts: return "SQL_NTS";
    case Given::WithTerminator: return "terminator counted";
  }
  return "?";
}

class TextLengthTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE WB (K INTEGER, NAME VARCHAR(40))"])x");
    open();
  }

  // Inserts (k, text) with text bound as cType (SQL_C_CHAR or SQL_C_WCHAR)
  // of SQL type sqlType; the buffer holds the text and one terminator, the
  // length is the given one (in bytes). The return code with its states.
  std::string insert(SQLINTEGER k, const std::string& text, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLLEN length,
                     SQLULEN columnSize) {
    EXPECT_EQ(prepare(stmt, "INSERT INTO WB (K, NAME) VALUES (?, ?)"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
    std::vector<unsigned char> buffer;
    if (cType == SQL_C_WCHAR) {
      std::vector<SQLWCHAR> units = utf16(text);
      units.push_back(0);
      buffer.resize(units.size() * sizeof(SQLWCHAR));
      std::memcpy(buffer.data(), units.data(), buffer.size());
    } else {
      buffer.assign(text.begin(), text.end());
      buffer.push_back(0);
    }
    SQLLEN strLenOrInd = length;
    EXPECT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &k, 0, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, cType, sqlType, columnSize, 0, buffer.data(),
                                        static_cast<SQLLEN>(buffer.size()), &strLenOrInd),
              SQL_SUCCESS);
    const SQLRETURN rc = odbcapi::SQLExecute(stmt);
    std::ostringstream out;
    out << "rc " << rc;
    for (const Diag& d : diagnostics(SQL_HANDLE_STMT, stmt)) out << " " << d.state << " " << d.native << " " << d.text;
    odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    return out.str();
  }
};

TEST_F(TextLengthTest, ATerminatorCountedInTheLengthEndsTheValueAndIsNotStored) {
  struct Case {
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    Binding binding;
    std::string what;
  };
  std::vector<Case> cases;
  for (SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
    for (SQLSMALLINT sqlType : {SQL_VARCHAR, SQL_WVARCHAR}) {
      for (const Binding& b : kBindings) {
        std::ostringstream what;
        what << (cType == SQL_C_CHAR ? "SQL_C_CHAR" : "SQL_C_WCHAR") << " as "
             << (sqlType == SQL_VARCHAR ? "SQL_VARCHAR" : "SQL_WVARCHAR") << ", length " << name(b.given)
             << ", column size " << b.columnSize;
        cases.push_back({cType, sqlType, b, what.str()});
      }
    }
  }
  const std::string text = "plain";
  std::vector<std::string> outcomes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const SQLLEN unit = c.cType == SQL_C_WCHAR ? 2 : 1;
    SQLLEN length = SQL_NTS;
    if (c.binding.given == Given::Characters) length = unit * static_cast<SQLLEN>(text.size());
    if (c.binding.given == Given::WithTerminator) length = unit * static_cast<SQLLEN>(text.size() + 1);
    const std::string outcome =
        insert(static_cast<SQLINTEGER>(i), text, c.cType, c.sqlType, length, c.binding.columnSize);
    EXPECT_EQ(outcome, "rc 0") << c.what;
    outcomes.push_back(outcome);
  }
  const std::vector<Row> rows = readBack("SELECT K, NAME, LENGTH(NAME) FROM WB ORDER BY K");
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], std::to_string(i)) << cases[i].what;
    EXPECT_EQ(rows[i][1], text) << cases[i].what;
    EXPECT_EQ(rows[i][2], "5") << cases[i].what;
  }
}

// Only the last character of the given length is a terminator; a NUL before
// it is a character of the value, stored as the application gave it.
TEST_F(TextLengthTest, ANulBeforeTheLastCharacterIsPartOfTheValue) {
  struct Case {
    SQLSMALLINT cType;
    std::string text;   // the buffer's characters (a terminator follows)
    std::size_t chars;  // the given length, in characters
    std::string stored;
  };
  const Case cases[] = {
      {SQL_C_CHAR, std::string("pl\0ain", 6), 6, std::string("pl\0ain", 6)},
      {SQL_C_CHAR, std::string("plain\0", 6), 7, std::string("plain\0", 6)},
      {SQL_C_WCHAR, std::string("pl\0ain", 6), 6, std::string("pl\0ain", 6)},
      {SQL_C_WCHAR, std::string("plain\0", 6), 7, std::string("plain\0", 6)},
  };
  SQLINTEGER k = 0;
  for (const Case& c : cases) {
    const SQLLEN unit = c.cType == SQL_C_WCHAR ? 2 : 1;
    EXPECT_EQ(insert(k++, c.text, c.cType, SQL_VARCHAR, unit * static_cast<SQLLEN>(c.chars), 40), "rc 0");
  }
  const std::vector<Row> rows = readBack("SELECT K, NAME FROM WB ORDER BY K");
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][1], cases[i].stored) << i;
}

// The value still has to fit: one character too many is 22001 with the
// parameter's number, and nothing is stored.
TEST_F(TextLengthTest, AValueLongerThanItsColumnIsStillRefused) {
  const std::string text(41, 'x');
  for (SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
    const SQLLEN unit = cType == SQL_C_WCHAR ? 2 : 1;
    const std::string outcome =
        insert(1, text, cType, SQL_VARCHAR, unit * static_cast<SQLLEN>(text.size() + 1), 40);
    EXPECT_EQ(outcome.rfind("rc -1 22001", 0), 0u) << outcome;
  }
  EXPECT_TRUE(readBack("SELECT K FROM WB").empty());
}

}  // namespace
}  // namespace paramstest
