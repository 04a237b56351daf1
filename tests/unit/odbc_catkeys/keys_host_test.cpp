// SQLPrimaryKeys and SQLForeignKeys in the driver against the simulated
// host: the requests as the host reads them, the rebuilt columns, an empty
// reply, and replies whose lengths lie.
#include <string>
#include <vector>

#include "catalog_fixture.hpp"
#include "ds_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbccat.hpp"
#include "odbccat_stmt.hpp"
#include "odbckeys.hpp"
#include "odbcmsgids.hpp"
#include "support/test_support.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using cattest::str;
using tqztest::HostSim;

// Runs the driver's primary and foreign key lookups against a simulated host that holds a small
// library, LIB1, and compares the rebuilt result sets with what the tables declare. Most tests go
// through primary() and foreign(), which reset the shared statement, pass the names through arg()
// and call the catalog layer directly. The test of quoted names goes through the ODBC entry points
// instead, since it needs SQLFetch and SQLGetData to see the text and length an application gets.
// KeyNames at the end needs no host: it hands raw cells to the blanking routine.
class KeysTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    dir_ = tqztest::makeTempDir("keys");
    // The directory must exist before this, because its path goes into the ATTACH statement. P
    // declares its columns as A, B but its key as (B, A), so key order and column order give
    // different answers. C refers to the key in the same order, which pairs X with B and Y with A.
    // The lower-case names and a"b exist only as delimited names.
    database(R"("sql": ["ATTACH DATABASE ')" + dir_ + R"x(/lib1.db' AS LIB1", )x"
             R"x("CREATE TABLE LIB1.P (A INTEGER, B INTEGER, PRIMARY KEY (B, A))", )x"
             R"x("CREATE TABLE LIB1.C (ID INTEGER PRIMARY KEY, X INTEGER, Y INTEGER, )x"
             R"x(FOREIGN KEY (X, Y) REFERENCES P (B, A) ON DELETE CASCADE)", "CREATE TABLE LIB1.NOKEY (Z INTEGER)", )x"
             R"x("CREATE TABLE LIB1.\"par\" (\"k\" INTEGER PRIMARY KEY)", )x"
             R"x("CREATE TABLE LIB1.\"kid\" (\"r\" INTEGER REFERENCES \"par\" (\"k\"))", )x"
             R"x("CREATE INDEX LIB1.\"ix\" ON \"par\" (\"k\")", )x"
             R"x("CREATE TABLE LIB1.\"a\"\"b\" (\"c\"\"d\" INTEGER PRIMARY KEY)"])x");
    connect();
    // This name comes back as the catalog column of the rows, so the expectations below spell it
    // HOSTDB.
    conn().databaseName = L"HOSTDB";
    s_ = &statement();
  }
  szbufSQLCat arg(int function, int kind, const wchar_t* text) {
    szbufSQLCat out(kind == odbccat::kSchema ? 260 : 256);
    // A null name goes in with length 0, not SQL_NTS, since there is no terminator to look for.
    long length = text == nullptr ? 0 : SQL_NTS;
    EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, function, kind, text, length, out, '\\'), 0u);
    return out;
  }
  unsigned int primary(const wchar_t* schema, const wchar_t* table) {
    s_->errList.yesclear();
    // The tests call this several times on one statement. Putting the state back to allocated lets
    // checkStateAndReset accept the statement although the previous result set was never closed.
    s_->state = STATEMENT_INFO::kAllocated;
    EXPECT_EQ(s_->checkStateAndReset(), 0u);
    return odbccat::primaryKeys(*s_, arg(4, 2, schema), arg(4, 3, table));
  }
  unsigned int foreign(const wchar_t* pkSchema, const wchar_t* pkTable, const wchar_t* fkSchema,
                       const wchar_t* fkTable) {
    s_->errList.yesclear();
    s_->state = STATEMENT_INFO::kAllocated;
    EXPECT_EQ(s_->checkStateAndReset(), 0u);
    // Both table pairs are checked with the same function code and kinds. A test leaves one pair
    // null to ask from the other side: the keys that refer to a table, or the keys a table holds.
    return odbccat::foreignKeys(*s_, arg(3, 2, pkSchema), arg(3, 3, pkTable), arg(3, 2, fkSchema), arg(3, 3, fkTable));
  }
  std::string dir_;
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(KeysTest, PrimaryKeysComeInKeyOrderWithSixColumns) {
  ASSERT_EQ(primary(L"LIB1", L"P"), 0u);
  EXPECT_EQ(s_->req.subKind, odbccat::kKindPrimaryKeys);
  const auto rows = cattest::rows(*s_);
  ASSERT_EQ(rows.size(), 2u);
  // COLUMN_NAME and KEY_SEQ of both rows run together. The key (B, A) must read B1A2; following
  // the table's column order would give A1B2, and sorting by name would give A2B1.
  EXPECT_EQ(str(rows[0][3]) + str(rows[0][4]) + str(rows[1][3]) + str(rows[1][4]), "B1A2");
  EXPECT_EQ(str(rows[0][0]), "HOSTDB");
  EXPECT_EQ(str(rows[1][5]), "");  // zero bytes from the host: blanks, trimmed
  // The new format describes its six columns, not the reply's five fields.
  const unsigned char* format = s_->currentReply().dataFormat;
  ASSERT_NE(format, nullptr);
  // The format begins with its own big-endian length: 22 bytes of header and 64 for each column,
  // so 22 + 384 = 406 for six. The five fields of the reply would give 342.
  EXPECT_EQ(tqz::base::getU32BE(format), 22u + 6 * 64);
  EXPECT_EQ(tqz::base::getU32BE(format + 10), 6u);
  const auto logged = host.waitForEvents("catalog_request", 1);
  EXPECT_EQ(HostSim::text(logged[0], "codepoints"), "380E 3810 3827 382A");
  // P is the single byte D7 in that EBCDIC code page, so the name was converted before it was
  // sent.
  EXPECT_EQ(HostSim::text(logged[0], "pk_table_hex"), "d7");  // host CCSID 37
}

TEST_F(KeysTest, ATableWithoutKeysGivesTheColumnsAndNoRows) {
  ASSERT_EQ(primary(L"LIB1", L"NOKEY"), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
  // The descriptor still describes the six columns when nothing was found, so an application can
  // bind them before it learns that there are no rows.
  EXPECT_EQ(s_->ird().records.count, 6u);
  EXPECT_EQ(s_->currentReply().arrays[odbccat::kSideBufferSlot], nullptr);
  ASSERT_EQ(foreign(L"LIB1", L"NOKEY", nullptr, nullptr), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
  EXPECT_EQ(s_->ird().records.count, 14u);
}

TEST_F(KeysTest, ForeignKeysShareTheCatalogAndAreNotDeferrable) {
  ASSERT_EQ(foreign(nullptr, nullptr, L"LIB1", L"C"), 0u);
  EXPECT_EQ(s_->req.subKind, odbccat::kKindForeignKeys);
  const auto rows = cattest::rows(*s_);
  ASSERT_EQ(rows.size(), 2u);
  // X is the first key column and refers to B, hence KEY_SEQ 1. The two rules after it are 3,
  // SQL_NO_ACTION, for updates, and 0, SQL_CASCADE, from the ON DELETE CASCADE of table C.
  const std::vector<std::string> first = {"HOSTDB", "LIB1", "P", "B", "HOSTDB", "LIB1", "C", "X", "1", "3", "0"};
  for (std::size_t c = 0; c < first.size(); ++c) EXPECT_EQ(str(rows[0][c]), first[c]) << c + 1;
  EXPECT_EQ(str(rows[1][3]) + str(rows[1][7]) + str(rows[1][8]), "AY2");
  for (const auto& row : rows) {
    // 7 is SQL_NOT_DEFERRABLE.
    EXPECT_EQ(str(row[13]), "7");
    EXPECT_EQ(str(row[12]), "");
  }
}

TEST_F(KeysTest, SixNameColumnsFollowDelimitNames) {
  for (int delimit : {0, 1}) {
    conn().opt.DELIMITNAMES = static_cast<std::uint16_t>(delimit);
    // Settings are written straight into the connection, so this call follows the write and comes
    // before the next request.
    tqztest::settingsChanged(conn());
    ASSERT_EQ(foreign(nullptr, nullptr, L"LIB1", L"kid"), 0u);
    const auto rows = cattest::rows(*s_);
    ASSERT_EQ(rows.size(), 1u);
    const std::string q = delimit == 1 ? "\"" : "";
    // The list starts at the second result column, so entry c is compared with rows[0][c + 1] and
    // reported as column c + 2. LIB1 and HOSTDB stay bare under both settings; the names made with
    // quotes change.
    const std::vector<std::string> want = {"LIB1", q + "par" + q, q + "k" + q, "HOSTDB", "LIB1", q + "kid" + q,
                                           q + "r" + q};
    for (std::size_t c = 0; c < want.size(); ++c) EXPECT_EQ(str(rows[0][c + 1]), want[c]) << delimit << " " << c + 2;
  }
}

// The host sends names made with quotes (par, a"b) delimited, as "par" and
// "a""b". With DELIMITNAMES 0 the application reads them without the outer
// quotes (a quote doubled inside stays as the host keeps it), with 1 as sent;
// the length reported is that of the text. Keys, foreign keys and index
// statistics alike.
TEST_F(KeysTest, NamesMadeWithQuotesLoseTheirDelimitersUnlessDelimitNamesKeepsThem) {
  enum Function { kPrimary, kForeign, kStatistics };
  // column is the ODBC column number, counted from 1, and bare is the text expected with
  // DELIMITNAMES 0. For a"b that is a""b, because the inner quote stays doubled.
  struct Case {
    Function function;
    const char* table;
    SQLUSMALLINT column;
    std::string bare;
  } cases[] = {{kPrimary, "par", 3, "par"},   {kPrimary, "par", 4, "k"},           {kPrimary, "a\"b", 3, "a\"\"b"},
               {kPrimary, "a\"b", 4, "c\"\"d"}, {kForeign, "kid", 3, "par"},         {kForeign, "kid", 4, "k"},
               {kForeign, "kid", 7, "kid"},   {kForeign, "kid", 8, "r"},           {kStatistics, "par", 3, "par"},
               {kStatistics, "par", 6, "ix"}, {kStatistics, "par", 9, "k"}};
  conn().opt.CATALOGOPTIONS |= 0x08;  // statistics by the host's indexes request
  SQLCHAR lib[] = "LIB1";
  for (int delimit : {0, 1}) {
    conn().opt.DELIMITNAMES = static_cast<std::uint16_t>(delimit);
    tqztest::settingsChanged(conn());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.table) + " column " + std::to_string(c.column) + " DELIMITNAMES " +
                   std::to_string(delimit));
      auto* table = reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.table));
      SQLRETURN rc = SQL_ERROR;
      if (c.function == kPrimary) rc = odbcapi::SQLPrimaryKeys(stmt, nullptr, 0, lib, SQL_NTS, table, SQL_NTS);
      if (c.function == kForeign)
        rc = odbcapi::SQLForeignKeys(stmt, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, lib, SQL_NTS, table, SQL_NTS);
      if (c.function == kStatistics)
        rc = odbcapi::SQLStatistics(stmt, nullptr, 0, lib, SQL_NTS, table, SQL_NTS, SQL_INDEX_ALL, 0);
      ASSERT_EQ(rc, SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
      char name[300] = {};
      SQLLEN length = 0;
      ASSERT_EQ(odbcapi::SQLGetData(stmt, c.column, SQL_C_CHAR, name, sizeof name, &length), SQL_SUCCESS);
      const std::string want = delimit == 1 ? "\"" + c.bare + "\"" : c.bare;
      EXPECT_EQ(name, want);
      // The length leaves out the terminator and follows the delimiters: par gives 3 when bare and
      // 5 when delimited.
      EXPECT_EQ(length, static_cast<SQLLEN>(want.size()));
      // Each case yields exactly one row, so the name just read cannot come from a neighbouring
      // table.
      EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
      // The next case reuses this handle, and a catalog function on a statement with an open
      // cursor would fail.
      ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    }
  }
}

TEST_F(KeysTest, RepliesThatLieAreRefused) {
  for (const char* mode : {"rows_beyond", "indicators_4", "field_longer", "short_format_ll", "sx_format",
                           "varying_long"}) {
    // The count of 2 matches the two requests that follow, one for primary and one for foreign
    // keys, so both meet the same false reply.
    host.command(std::string(R"("cmd": "catalog", "hostile": {"mode": ")") + mode + R"(", "count": 2})");
    EXPECT_EQ(primary(L"LIB1", L"P"), odbcmsg::kMalformedReply) << mode;
    EXPECT_EQ(foreign(nullptr, nullptr, L"LIB1", L"C"), odbcmsg::kMalformedReply) << mode;
  }
  host.command(R"("cmd": "catalog", "hostile": {"mode": "no_rows", "count": 1})");
  // A reply with no rows is a valid answer, unlike the modes above: the call succeeds with a row
  // count of zero.
  ASSERT_EQ(foreign(nullptr, nullptr, L"LIB1", L"C"), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
}

TEST(KeyNames, AZeroNameBecomesBlanksAndNothingOutsideItsField) {
  odbccat::ReplyField fixed;
  fixed.width = 6;
  fixed.type = 452;
  // The field is the first six bytes. The two AA bytes behind it are guards that show a write past
  // its width.
  unsigned char cell[8] = {0, 0, 0, 0, 0, 0, 0xAA, 0xAA};
  odbccat::blankEmptyKeyName(cell, fixed);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(cell), 8), std::string("\x40\x40\x40\x40\x40\x40\xAA\xAA", 8));
  odbccat::ReplyField varying;
  varying.width = 6;
  varying.type = 448;
  // A varying field starts with a two-byte length, here 3, and its width of 6 includes that
  // prefix. The name itself begins with a zero byte, so the length has to become 0.
  unsigned char text[8] = {0, 3, 0, 1, 2, 0, 0xAA, 0xAA};
  odbccat::blankEmptyKeyName(text, varying);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(text[1], 0);  // the empty name, not a length of 0x4040
  EXPECT_EQ(text[6], 0xAA);
  // A real name, C1 C2 with length 2, must keep its length.
  unsigned char named[6] = {0, 2, 0xC1, 0xC2, 0, 0};
  odbccat::blankEmptyKeyName(named, varying);
  EXPECT_EQ(named[1], 2);
}

}  // namespace
}  // namespace dstest
