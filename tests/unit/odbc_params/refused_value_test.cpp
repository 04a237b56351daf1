// A parameter value with characters the conversion to the column cannot
// take is refused with 22018, and the diagnostic says so: it names the
// parameter and the two CCSIDs, and never claims that characters were
// replaced (nothing was replaced, nothing was stored). Narrow text in a
// program that never set its locale (ASCII: 'Café' is not text of it),
// Latin-1 text under a UTF-8 locale, and wide text with a character the column's CCSID 37 lacks; into a column of
// the default CCSID, of CCSID 1208 (VARCHAR, CHAR, LONG VARCHAR, CLOB) and
// a VARGRAPHIC of 13488, bound whole or sent in parts, and through a CLOB
// locator when the host describes LOB markers so.
#include <clocale>

#include "odbcmsgids.hpp"
#include "params_fixture.hpp"

namespace paramstest {
namespace {

// How a value reaches the driver.
enum class Way {
  Bound,          // bound whole
  Parts,          // SQLPutData in two parts, gathered by the driver
  Locator,        // bound whole into a LOB marker the host describes as a locator
  LocatorParts,   // SQLPutData in two parts, each written through the locator
};

const char* name(Way w) {
  switch (w) {
    case Way::Bound: return "bound";
    case Way::Parts: return "in parts";
    case Way::Locator: return "through a locator";
    case Way::LocatorParts: return "through a locator in parts";
  }
  return "?";
}

struct Column {
  const char* name;
  SQLSMALLINT sqlType;
  SQLULEN size;
  const char* ccsid;  // the column's CCSID as a diagnostic names it
};

const Column kDefault{"V", SQL_VARCHAR, 20, "37"};
const Column kVarchar1208{"U8", SQL_VARCHAR, 10, "1208"};
const Column kChar1208{"F8", SQL_CHAR, 10, "1208"};
const Column kLong1208{"L8", SQL_LONGVARCHAR, 32700, "1208"};
const Column kClob1208{"C8", SQL_LONGVARCHAR, 1048576, "1208"};
const Column kGraphic13488{"G", SQL_WVARCHAR, 10, "13488"};

class RefusedValueTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE U (K INTEGER, V VARCHAR(20), U8 VARCHAR(10) CCSID 1208, )x"
             R"x(F8 CHAR(10) CCSID 1208, L8 LONG VARCHAR CCSID 1208, C8 CLOB(1M) CCSID 1208, )x"
             R"x(G VARGRAPHIC(10) CCSID 13488)"])x");
  }

  // INSERT of (key, value) into one column on connection h; the records of
  // the call that failed, none when the value went in.
  std::vector<Diag> insert(SQLHDBC h, SQLINTEGER key, const Column& column, SQLSMALLINT cType,
                           const std::vector<unsigned char>& bytes, Way way) {
    const bool locator = way == Way::Locator || way == Way::LocatorParts;
    host.command(std::string(R"("cmd": "procedure", "lob_markers": ")") + (locator ? "locator" : "inline") + "\"");
    SQLHSTMT s = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    std::vector<Diag> diags;
    const std::string sql =
        std::string("INSERT INTO U (K, ") + column.name + ") VALUES (" + std::to_string(key) + ", ?)";
    EXPECT_EQ(prepare(s, sql), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    std::vector<unsigned char> value = bytes;
    const bool parts = way == Way::Parts || way == Way::LocatorParts;
    SQLLEN length = parts ? SQL_DATA_AT_EXEC : static_cast<SQLLEN>(value.size());
    EXPECT_EQ(odbcapi::SQLBindParameter(s, 1, SQL_PARAM_INPUT, cType, column.sqlType, column.size, 0, value.data(),
                                        static_cast<SQLLEN>(value.size()), &length),
              SQL_SUCCESS);
    const std::size_t writesBefore = host.events("lob_write").size();
    SQLRETURN rc = odbcapi::SQLExecute(s);
    if (parts && rc == SQL_NEED_DATA) {
      SQLPOINTER token = nullptr;
      rc = odbcapi::SQLParamData(s, &token);
      // Two parts, cut between whole units of wide text.
      const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
      const std::size_t first = value.size() / 2 / unit * unit;
      if (rc == SQL_NEED_DATA) rc = odbcapi::SQLPutData(s, value.data(), static_cast<SQLLEN>(first));
      if (rc == SQL_SUCCESS) {
        rc = odbcapi::SQLPutData(s, value.data() + first, static_cast<SQLLEN>(value.size() - first));
      }
      if (rc == SQL_SUCCESS) rc = odbcapi::SQLParamData(s, &token);
    }
    if (rc == SQL_ERROR) diags = diagnostics(SQL_HANDLE_STMT, s);
    // A value that went in took the way asked for.
    if (rc == SQL_SUCCESS) {
      EXPECT_EQ(host.events("lob_write").size() > writesBefore, locator) << name(way);
    }
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_ERROR) << rc;
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return diags;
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
    Column column;
    Way way;
  };
  const std::vector<unsigned char> wideEuro = {0xAC, 0x20, 'u', 0, 'r', 0, 'o', 0};
  const std::vector<unsigned char> cafeUtf8 = {'C', 'a', 'f', 0xC3, 0xA9};
  const std::vector<unsigned char> cafeLatin1 = {'C', 'a', 'f', 0xE9};
  const std::vector<unsigned char> e = {0xC3, 0xA9};
  std::vector<unsigned char> tenE;
  for (int i = 0; i < 10; ++i) tenE.insert(tenE.end(), e.begin(), e.end());
  const Case cases[] = {
      // 'Café' in UTF-8 and in Latin-1, in a process that never set a locale.
      {"C", SQL_C_CHAR, cafeUtf8, "367", kDefault, Way::Bound},
      {"C", SQL_C_CHAR, cafeLatin1, "367", kDefault, Way::Bound},
      {"C", SQL_C_CHAR, e, "367", kGraphic13488, Way::Bound},
      // The same into columns of CCSID 1208: a substitute takes three bytes
      // there, more than the field sized for the value's own bytes.
      {"C", SQL_C_CHAR, e, "367", kVarchar1208, Way::Bound},
      {"C", SQL_C_CHAR, cafeUtf8, "367", kVarchar1208, Way::Bound},
      {"C", SQL_C_CHAR, cafeLatin1, "367", kVarchar1208, Way::Bound},
      {"C", SQL_C_CHAR, e, "367", kChar1208, Way::Bound},
      {"C", SQL_C_CHAR, e, "367", kLong1208, Way::Bound},
      {"C", SQL_C_CHAR, e, "367", kClob1208, Way::Bound},
      {"C", SQL_C_CHAR, cafeUtf8, "367", kVarchar1208, Way::Parts},
      {"C", SQL_C_CHAR, cafeUtf8, "367", kClob1208, Way::Parts},
      // A piece written through a locator has room for twice its bytes and
      // 8: ten of them outgrow it.
      {"C", SQL_C_CHAR, cafeUtf8, "367", kClob1208, Way::Locator},
      {"C", SQL_C_CHAR, tenE, "367", kClob1208, Way::Locator},
      {"C", SQL_C_CHAR, tenE, "367", kClob1208, Way::LocatorParts},
      // Latin-1 'Café' is no UTF-8 either: refused into a UTF-8 column too,
      // though nothing there needs converting.
      {"C.UTF-8", SQL_C_CHAR, cafeLatin1, "1208", kVarchar1208, Way::Bound},
      {"C.UTF-8", SQL_C_CHAR, cafeLatin1, "1208", kClob1208, Way::Parts},
      {"C.UTF-8", SQL_C_CHAR, cafeLatin1, "1208", kClob1208, Way::LocatorParts},
      {"C.UTF-8", SQL_C_CHAR, cafeLatin1, "1208", kDefault, Way::Bound},
      // The euro sign has no place in CCSID 37.
      {"C.UTF-8", SQL_C_WCHAR, wideEuro, "", kDefault, Way::Bound},
  };
  SQLINTEGER key = 0;
  for (const Case& c : cases) {
    ++key;
    SCOPED_TRACE(std::string(c.locale) + (c.cType == SQL_C_CHAR ? " narrow into " : " wide into ") + c.column.name +
                 " " + name(c.way));
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
    SQLHDBC h = newConnection();
    ASSERT_EQ(driverConnect(h, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
    const std::vector<Diag> diags = insert(h, key, c.column, c.cType, c.bytes, c.way);
    ASSERT_FALSE(diags.empty()) << "refused";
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
    EXPECT_TRUE(mentions(diags[0].text, std::string("ccsid ") + c.column.ccsid + ".")) << diags[0].text;
    if (!c.fromCcsid.empty()) {
      EXPECT_TRUE(mentions(diags[0].text, "ccsid " + c.fromCcsid + " ")) << diags[0].text;
    }
  }
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_TRUE(readBack("SELECT K FROM U").empty()) << "nothing was stored";
}

// The other edge: what is text of the client's code set goes in, in every
// way the refused values took, and only a value longer than its column is
// 22001.
TEST_F(RefusedValueTest, TextOfTheClientsCodeSetGoesInAndOnlyTooLongIs22001) {
  struct Case {
    const char* locale;
    SQLSMALLINT cType;
    std::string value;  // UTF-8, as read back; the bytes bound unless wide
    Column column;
    Way way;
    const char* state;  // "" stored
  };
  const Case cases[] = {
      {"C", SQL_C_CHAR, "Cafe", kVarchar1208, Way::Bound, ""},
      {"C", SQL_C_CHAR, "Cafe", kChar1208, Way::Bound, ""},
      {"C", SQL_C_CHAR, "Cafe", kLong1208, Way::Bound, ""},
      {"C", SQL_C_CHAR, "Cafe", kClob1208, Way::Bound, ""},
      {"C", SQL_C_CHAR, "Cafe", kVarchar1208, Way::Parts, ""},
      {"C", SQL_C_CHAR, "Cafe", kClob1208, Way::LocatorParts, ""},
      {"C", SQL_C_CHAR, "Cafe au lait", kVarchar1208, Way::Bound, "22001"},
      {"C", SQL_C_CHAR, "Cafe au lait", kVarchar1208, Way::Parts, "22001"},
      {"C.UTF-8", SQL_C_CHAR, "Caf\xC3\xA9", kVarchar1208, Way::Bound, ""},
      {"C.UTF-8", SQL_C_CHAR, "Caf\xC3\xA9", kChar1208, Way::Bound, ""},
      {"C.UTF-8", SQL_C_CHAR, "Caf\xC3\xA9", kClob1208, Way::Bound, ""},
      {"C.UTF-8", SQL_C_CHAR, "Caf\xC3\xA9", kClob1208, Way::Parts, ""},
      {"C.UTF-8", SQL_C_CHAR, "Caf\xC3\xA9", kClob1208, Way::LocatorParts, ""},
      {"C.UTF-8", SQL_C_CHAR, "Caf\xC3\xA9", kGraphic13488, Way::Bound, ""},
      {"C.UTF-8", SQL_C_CHAR, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", kVarchar1208, Way::Bound, "22001"},
  };
  SQLINTEGER key = 100;
  std::vector<Row> stored;
  for (const Case& c : cases) {
    ++key;
    SCOPED_TRACE(std::string(c.locale) + " " + c.value + " into " + c.column.name + " " + name(c.way));
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
    SQLHDBC h = newConnection();
    ASSERT_EQ(driverConnect(h, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
    const std::vector<Diag> diags =
        insert(h, key, c.column, c.cType, std::vector<unsigned char>(c.value.begin(), c.value.end()), c.way);
    if (*c.state == '\0') {
      EXPECT_TRUE(diags.empty()) << diags.front().state << " " << diags.front().text;
      stored.push_back({std::to_string(key), c.value});
    } else {
      ASSERT_FALSE(diags.empty());
      EXPECT_EQ(diags[0].state, c.state) << diags[0].text;
    }
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  }
  std::vector<Row> read;
  for (const Row& r : stored) {
    for (const Column* column : {&kVarchar1208, &kChar1208, &kLong1208, &kClob1208, &kGraphic13488}) {
      for (Row got : readBack(std::string("SELECT K, ") + column->name + " FROM U WHERE K = " + *r[0] + " AND " +
                              column->name + " IS NOT NULL")) {
        // A CHAR field comes back blank-filled to its size.
        if (got.size() == 2 && got[1]) got[1]->erase(got[1]->find_last_not_of(' ') + 1);
        read.push_back(got);
      }
    }
  }
  EXPECT_EQ(read, stored);
  EXPECT_EQ(readBack("SELECT K FROM U").size(), stored.size()) << "nothing of the refused values";
}

}  // namespace
}  // namespace paramstest
