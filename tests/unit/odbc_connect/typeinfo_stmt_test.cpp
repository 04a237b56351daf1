// SQLGetTypeInfo through the entry points on a connected statement: the rows
// an application fetches for each host level and setting, the refusals,
// and the column attributes of the result into buffers of every small size.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcstmt.hpp"
#include "odbctypeinfo.hpp"
#include "support/odbc_settings.hpp"

namespace connecttest {
namespace {

// What the tests keep of a result row: columns 1, 2 and 6, that is the type name, the SQL type
// code and whether the create parameters are null.
struct Row {
  std::string name;
  SQLSMALLINT dataType = 0;
  bool createParamsNull = false;
};

class TypeInfoTest : public ConnectTest {
 protected:
  void open(const std::string& levelText = "V7R1M00010") {
    // The raw literal ends with the quote that opens the value and the last piece closes it. The
    // level is set before the connect, so that the new connection meets it.
    host.command(R"("cmd": "database", "level_text": ")" + levelText + "\"");
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  }
  void TearDown() override {
    // The statement goes before the base class takes down its connection. A test that frees it
    // earlier sets it to null, or it would be freed twice here.
    if (stmt != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    ConnectTest::TearDown();
  }
  // Runs one whole query and closes its cursor, so a test can call it again on the same statement.
  // The checks are EXPECTs because a fatal ASSERT cannot be used in a function that returns a
  // value.
  std::vector<Row> rows(SQLSMALLINT type) {
    std::vector<Row> out;
    EXPECT_EQ(odbcapi::SQLGetTypeInfo(stmt, type), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
    SQLSMALLINT columns = 0;
    EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 19);
    // Any result but SQL_SUCCESS ends the loop, an error as well as the end of the data; a list
    // cut short then shows in the caller's comparison.
    while (odbcapi::SQLFetch(stmt) == SQL_SUCCESS) {
      Row r;
      char name[64] = {};
      SQLLEN ind = 0;
      EXPECT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &ind), SQL_SUCCESS);
      r.name = name;
      // The length 0 does no harm: a fixed-size C type ignores the buffer length.
      EXPECT_EQ(odbcapi::SQLGetData(stmt, 2, SQL_C_SSHORT, &r.dataType, 0, &ind), SQL_SUCCESS);
      char params[64] = {};
      EXPECT_EQ(odbcapi::SQLGetData(stmt, 6, SQL_C_CHAR, params, sizeof params, &ind), SQL_SUCCESS);
      // Null is told by the indicator alone, since an empty string would leave the same zeroed
      // buffer.
      r.createParamsNull = ind == SQL_NULL_DATA;
      out.push_back(r);
    }
    EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    return out;
  }
  static std::vector<std::string> names(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.name);
    return out;
  }
  SQLHSTMT stmt = SQL_NULL_HANDLE;
};

TEST_F(TypeInfoTest, AllTypesAtLevel71ComeInTheirOrderWithoutPadding) {
  open();
  // From BIGINT (-5) to TIMESTAMP (93) the rows follow their ascending ODBC 3 type codes, which
  // puts VARCHAR (12) before DATE (91).
  const std::vector<Row> all = rows(SQL_ALL_TYPES);
  EXPECT_EQ(names(all), (std::vector<std::string>{
                            "XML", "DBCLOB() CCSID 13488", "DBCLOB() CCSID 1200", "VARGRAPHIC() CCSID 13488",
                            "VARGRAPHIC() CCSID 1200", "GRAPHIC() CCSID 13488", "GRAPHIC() CCSID 1200", "BIGINT",
                            "BLOB", "VARCHAR() FOR BIT DATA", "CHAR() FOR BIT DATA", "CLOB", "CHAR", "NUMERIC",
                            "DECIMAL", "INTEGER", "SMALLINT", "FLOAT", "REAL", "DOUBLE", "VARCHAR", "DATE", "TIME",
                            "TIMESTAMP"}));
  ASSERT_EQ(all.size(), 24u);
  // The rows were read, trimmed and converted; the shared block is as built.
  const auto* shared = odbctypeinfo::DataContainer::getMeADataContainer(71, true, false, 0);
  ASSERT_NE(shared, nullptr);
  const std::size_t bytes = shared->count() * (odbctypeinfo::kRowBytes + odbctypeinfo::kIndicatorBytes);
  // A copy is taken before the second full read, so trimming or converting in place would show as
  // a difference.
  const std::vector<unsigned char> before(shared->rows(), shared->rows() + bytes);
  EXPECT_EQ(rows(SQL_ALL_TYPES).size(), 24u);
  EXPECT_EQ(std::vector<unsigned char>(shared->rows(), shared->rows() + bytes), before);
  // The block keeps the name padded with blanks to at least 27 characters, while the application
  // got plain "XML".
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(shared->rows() + odbctypeinfo::at::kTypeName), 27),
            "XML" + std::string(24, ' '));
  EXPECT_TRUE(all.back().createParamsNull);
  EXPECT_EQ(all.back().dataType, SQL_TYPE_TIMESTAMP);
  // Index 13 is NUMERIC, which takes create parameters; TIMESTAMP, the last row, has none.
  EXPECT_FALSE(all[13].createParamsNull);
}

TEST_F(TypeInfoTest, TheHostLevelAddsTypes) {
  // The levels lie on both sides of each change: BOOLEAN is missing at V7R4 and there at V7R5,
  // while DATALINK and ROWID are still missing at V7R5 and there at V9R9.
  struct Case {
    const char* level;
    bool boolean;
    bool datalinkAndRowid;
  } cases[] = {{"V7R4M00010", false, false}, {"V7R5M00010", true, false}, {"V9R9M00010", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    open(c.level);
    const std::vector<std::string> all = names(rows(SQL_ALL_TYPES));
    auto has = [&](const char* n) { return std::find(all.begin(), all.end(), n) != all.end(); };
    EXPECT_EQ(has("BOOLEAN"), c.boolean);
    EXPECT_EQ(has("DATALINK"), c.datalinkAndRowid);
    EXPECT_EQ(has("ROWID"), c.datalinkAndRowid);
    // Asking for the single type must agree with the full list: one row where BOOLEAN is listed,
    // none elsewhere.
    const std::vector<Row> bits = rows(SQL_BIT);
    EXPECT_EQ(bits.size(), c.boolean ? 1u : 0u);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    // The next round's open() connects dbc again and allocates a new statement; the null keeps
    // TearDown from freeing the old one again if that fails.
    stmt = SQL_NULL_HANDLE;
    odbcapi::SQLDisconnect(dbc);
  }
}

TEST_F(TypeInfoTest, SettingsAndTheOdbcVersionChooseTheRows) {
  open();
  CONNECT_INFO& c = conn();
  // The option is changed on the live connection, and settingsChanged must follow each change
  // before the next query.
  c.opt.GRAPHIC = 1;
  tqztest::settingsChanged(c);
  EXPECT_EQ(names(rows(SQL_VARCHAR)), (std::vector<std::string>{"VARCHAR", "VARGRAPHIC"}));
  EXPECT_EQ(names(rows(SQL_LONGVARCHAR)), (std::vector<std::string>{"CLOB", "DBCLOB"}));
  c.opt.GRAPHIC = 0;
  tqztest::settingsChanged(c);
  EXPECT_EQ(names(rows(SQL_VARCHAR)), (std::vector<std::string>{"VARCHAR"}));
  c.opt.HEXPARSEROPT = 1;
  tqztest::settingsChanged(c);
  EXPECT_EQ(names(rows(SQL_VARBINARY)), (std::vector<std::string>{"VARBINARY"}));
  EXPECT_EQ(names(rows(SQL_BINARY)), (std::vector<std::string>{"BINARY"}));
  // Setting the option back brings back the earlier row, so the choice is made anew for a query
  // and not kept from the first.
  c.opt.HEXPARSEROPT = 0;
  tqztest::settingsChanged(c);
  EXPECT_EQ(names(rows(SQL_BINARY)), (std::vector<std::string>{"CHAR() FOR BIT DATA"}));
  // An ODBC 3 application asking for the ODBC 2 timestamp gets nothing,
  // and the empty result's columns still answer their attributes.
  EXPECT_TRUE(rows(SQL_TIMESTAMP).empty());
  // rows() has closed its cursor, so the query is run again to leave a result open for the
  // attribute call.
  ASSERT_EQ(odbcapi::SQLGetTypeInfo(stmt, SQL_TIMESTAMP), SQL_SUCCESS);
  char typeName[32] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLColAttribute(stmt, 3, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &length, nullptr),
            SQL_SUCCESS);
  EXPECT_STREQ(typeName, "INTEGER");
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
}

TEST_F(TypeInfoTest, AnOdbc2ApplicationGetsTheOdbc2Rows) {
  host.command(R"("cmd": "database", "level_text": "V7R1M00010")");
  SQLHENV env2 = SQL_NULL_HANDLE;
  SQLHDBC dbc2 = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env2), SQL_SUCCESS);
  // The version is set before a connection is allocated, as ODBC requires.
  ASSERT_EQ(odbcapi::SQLSetEnvAttr(env2, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env2, &dbc2), SQL_SUCCESS);
  ASSERT_EQ(driverConnect(dbc2, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc2, &stmt), SQL_SUCCESS);
  const std::vector<Row> ts = rows(SQL_TYPE_TIMESTAMP);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0].name, "TIMESTAMP");
  // The request uses the ODBC 3 code, 93, but the row carries the ODBC 2 code, 11.
  EXPECT_EQ(ts[0].dataType, SQL_TIMESTAMP);
  // XML and the six graphic rows drop out, leaving 17 of 24. In ODBC 2 the date and time codes are
  // 9 to 11, so those rows now come before VARCHAR (12).
  EXPECT_EQ(names(rows(SQL_ALL_TYPES)),
            (std::vector<std::string>{"BIGINT", "BLOB", "VARCHAR() FOR BIT DATA", "CHAR() FOR BIT DATA", "CLOB",
                                      "CHAR", "NUMERIC", "DECIMAL", "INTEGER", "SMALLINT", "FLOAT", "REAL", "DOUBLE",
                                      "DATE", "TIME", "TIMESTAMP", "VARCHAR"}));
  EXPECT_EQ(odbcapi::SQLGetTypeInfo(stmt, 14), SQL_ERROR);
  // S1004 is the ODBC 2 form of HY004, which the same bad type gives an ODBC 3 application.
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "S1004");
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  stmt = SQL_NULL_HANDLE;
  odbcapi::SQLDisconnect(dbc2);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc2);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env2);
}

TEST_F(TypeInfoTest, RefusalsLeaveTheStatementAsItWas) {
  open();
  for (SQLSMALLINT bad : {14, -12, 94}) {
    EXPECT_EQ(odbcapi::SQLGetTypeInfo(stmt, bad), SQL_ERROR) << bad;
    EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "HY004") << bad;
  }
  // No SQLFreeStmt comes between the refusals and this call, so a refusal must not leave a cursor
  // open.
  ASSERT_EQ(odbcapi::SQLGetTypeInfoW(stmt, SQL_INTEGER), SQL_SUCCESS);
  // The cursor stays open and readable after a refused second call.
  EXPECT_EQ(odbcapi::cow_SQLGetTypeInfo(stmt, SQL_CHAR), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmt), "24000");
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
  char name[16] = {};
  SQLLEN ind = 0;
  EXPECT_EQ(odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, name, sizeof name, &ind), SQL_SUCCESS);
  // INTEGER shows that the rows are still those of the first query, not of the refused one for
  // SQL_CHAR.
  EXPECT_STREQ(name, "INTEGER");
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
}

TEST_F(TypeInfoTest, TheLiteralPrefixAttributeMeetsEverySmallBuffer) {
  open();
  ASSERT_EQ(odbcapi::SQLGetTypeInfo(stmt, SQL_ALL_TYPES), SQL_SUCCESS);
  // Column 1 is host CHAR text: its literal prefix is one apostrophe.
  for (int form = 0; form < 3; ++form) {
    // Bytes per character in each form: 1 for the narrow call, 2 for the W call and 4 for the cow_
    // call.
    const std::size_t unit = form == 0 ? 1 : form == 1 ? 2 : 4;
    for (SQLSMALLINT size = 0; size <= 9; ++size) {
      SCOPED_TRACE(std::to_string(form) + " size " + std::to_string(size));
      // Exactly `size` bytes on the heap (one for size 0, never written).
      std::unique_ptr<unsigned char[]> buffer(new unsigned char[size == 0 ? 1 : size]);
      std::memset(buffer.get(), 0x55, size == 0 ? 1 : static_cast<std::size_t>(size));
      SQLSMALLINT length = -1;
      SQLRETURN rc = 0;
      if (form == 0) rc = odbcapi::SQLColAttribute(stmt, 1, SQL_DESC_LITERAL_PREFIX, buffer.get(), size, &length, nullptr);
      else if (form == 1) rc = odbcapi::SQLColAttributeW(stmt, 1, SQL_DESC_LITERAL_PREFIX, buffer.get(), size, &length, nullptr);
      else rc = odbcapi::cow_SQLColAttribute(stmt, 1, SQL_DESC_LITERAL_PREFIX, buffer.get(), size, &length, nullptr);
      // The apostrophe and its terminator take two characters, so 2, 4 or 8 bytes. Sizes 0 to 9
      // therefore fall on both sides of the limit in every form.
      const bool fits = static_cast<std::size_t>(size) >= 2 * unit;
      EXPECT_EQ(rc, fits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
      // The length is the full text in bytes without the terminator, the same however small the
      // buffer is.
      EXPECT_EQ(length, static_cast<SQLSMALLINT>(unit));
      if (fits) {
        // In little-endian wide text the low byte comes first, so byte 0 serves for all three
        // forms.
        EXPECT_EQ(buffer[0], '\'');
      }
      if (size == 0) {
        EXPECT_EQ(buffer[0], 0x55);
      }
    }
  }
  char typeName[32] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLColAttribute(stmt, 2, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, &length, nullptr),
            SQL_SUCCESS);
  EXPECT_STREQ(typeName, "SMALLINT");
}

}  // namespace
}  // namespace connecttest
