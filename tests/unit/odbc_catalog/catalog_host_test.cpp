// The catalog methods against the simulated host: libraries are SQLite
// files attached to the host's database, and SQLite's own pragmas on the
// same files are the ground truth. The host logs every catalog request, so
// the bytes the driver sent are checked field by field.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalog_fixture.hpp"
#include "ds_fixture.hpp"
#include "odbccat.hpp"
#include "odbccat_stmt.hpp"
#include "odbcmsgids.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcstring.hpp"
#include "support/test_support.hpp"
#include "support/odbc_settings.hpp"

namespace dstest {
namespace {

using cattest::Cell;
using cattest::str;
using tqztest::HostSim;

// Checks catalog calls from three sides: the request the host logged, the rows the driver rebuilt
// from the reply, and the statement's state afterwards. The fixture creates two library files, and
// a Python helper reads the same files to give expectations that do not pass through the driver.
// The helpers columns, statistics and special set the statement back to allocated, run each name
// through verifyCatAPIParam and call the catalog method directly; a later test takes the real
// entry points. Each changed connection option is followed by settingsChanged before the next
// call.
struct Pragma {
  // SQLite counts cid from 0 and ODBC counts ORDINAL_POSITION from 1, so the tests expect cid + 1.
  // A column outside the primary key has pk 0.
  struct Column {
    int cid;
    std::string name;
    int notnull;
    std::string dflt;
    int pk;
  };
  // One entry per indexed column, not per index: T1_NAME on (NAME, QTY) gives two, with seqno 0
  // and 1.
  struct IndexColumn {
    std::string index;
    int unique;
    int seqno;
    std::string column;
  };
  std::vector<Column> columns;
  std::vector<IndexColumn> indexes;
};

class CatalogTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    dir_ = tqztest::makeTempDir("cat");
    lib1_ = dir_ + "/lib1.db";
    lib2_ = dir_ + "/lib2.db";
    // The names are chosen in pairs. T1 exists in both libraries with different columns, so a lost
    // library name shows in the result. TAB_1 and TABX1 differ only where the underscore stands,
    // which separates a pattern from an escaped name. MyTab and MYTAB differ only in case.
    database(R"("sql": ["ATTACH DATABASE ')" + lib1_ + R"(' AS LIB1", "ATTACH DATABASE ')" + lib2_ +
             R"x(' AS LIB2", )x"
             R"x("CREATE TABLE LIB1.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30) DEFAULT 'none', )x"
             R"x(PRICE DECIMAL(10,2), QTY SMALLINT NOT NULL DEFAULT 0, NOTE CHAR(12))", )x"
             R"x("CREATE UNIQUE INDEX LIB1.T1_NAME ON T1 (NAME, QTY)", "CREATE INDEX LIB1.T1_PRICE ON T1 (PRICE)", )x"
             R"x("CREATE TABLE LIB1.TYPES (D DECIMAL(10,2), F53 FLOAT(53), F24 FLOAT(24), TS0 TIMESTAMP(0), )x"
             R"x(TS6 TIMESTAMP(6), G GRAPHIC(10), B BINCHAR(8), DF DECFLOAT(16), W WIDGET, DT DATE)", )x"
             R"x("CREATE TABLE LIB1.\"a'b\" (X INTEGER)", "CREATE TABLE LIB1.\"TAB_1\" (X INTEGER)", )x"
             R"x("CREATE TABLE LIB1.\"TABX1\" (X INTEGER)", "CREATE TABLE LIB1.\"MyTab\" (X INTEGER)", )x"
             R"x("CREATE TABLE LIB2.MYTAB (Y INTEGER)", "CREATE TABLE LIB2.T1 (OTHER INTEGER)"])x");
    connect();
    conn().databaseName = L"HOSTDB";  // what the server attributes would have told
    s_ = &statement();
  }

  Pragma pragma(const std::string& file, const std::string& table) {
    Pragma p;
    // Each line is split at the bars and its first part tells the kind. "C|3|QTY|1|0|0" becomes
    // column QTY with cid 3, not null, default 0 and outside the key. An empty part between two
    // bars stays an empty string, so the later parts keep their places.
    std::istringstream lines(tqztest::runPython("tests/unit/odbc_catalog/pragma_oracle.py", {file, table}));
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> f;
      std::stringstream parts(line);
      std::string part;
      while (std::getline(parts, part, '|')) f.push_back(part);
      if (f[0] == "C") p.columns.push_back({std::stoi(f[1]), f[2], std::stoi(f[3]), f[4], std::stoi(f[5])});
      if (f[0] == "I") p.indexes.push_back({f[1], std::stoi(f[2]), std::stoi(f[3]), f[4]});
    }
    return p;
  }

  // One argument through the frame (null text: the argument not given).
  szbufSQLCat arg(int function, int kind, const wchar_t* text) {
    szbufSQLCat out(kind == odbccat::kSchema ? 260 : 256);
    // The length goes in and comes back. A length that is refused still gives return code 0 and is
    // marked only by kTooLong, so both have to be checked.
    long length = text == nullptr ? 0 : SQL_NTS;
    EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, function, kind, text, length, out, '\\'), 0u);
    EXPECT_NE(length, odbccat::kTooLong);
    return out;
  }
  // The first number given to arg is the function: 2 here, 8 in statistics and 7 in special. The
  // second is the kind of argument: 2 schema, 3 table, 4 column.
  unsigned int columns(const wchar_t* schema, const wchar_t* table, const wchar_t* column) {
    s_->errList.yesclear();
    // Takes the place of closing the previous result, so that one test can make several calls in a
    // row. In the open state the call would be refused as an invalid cursor state.
    s_->state = STATEMENT_INFO::kAllocated;
    EXPECT_EQ(s_->checkStateAndReset(), 0u);
    return odbccat::columns(*s_, arg(2, 2, schema), arg(2, 3, table), arg(2, 4, column));
  }
  // Bit 0x08 of CATALOGOPTIONS decides the road: set, an indexes request goes to the host; clear,
  // the driver calls a stored procedure.
  unsigned int statistics(const wchar_t* schema, const wchar_t* table, unsigned short unique = SQL_INDEX_ALL) {
    s_->errList.yesclear();
    s_->state = STATEMENT_INFO::kAllocated;
    return odbccat::statistics(*s_, arg(8, 2, schema), arg(8, 3, table), unique);
  }
  // Nullability is fixed to SQL_NULLABLE, which the host logs as F1.
  unsigned int special(unsigned short type, const wchar_t* schema, const wchar_t* table,
                       unsigned short scope = SQL_SCOPE_CURROW) {
    s_->errList.yesclear();
    s_->state = STATEMENT_INFO::kAllocated;
    return odbccat::specialColumns(*s_, type, arg(7, 2, schema), arg(7, 3, table), scope, SQL_NULLABLE);
  }
  std::vector<std::string> requests() { return events("catalog_request"); }
  // n is the total of catalog requests logged so far, not the number of new ones, so a test passes
  // 1, 2, 3 as it goes on.
  std::vector<std::string> waitRequests(std::size_t n) { return host.waitForEvents("catalog_request", n); }
  // The result's rows as a map from COLUMN_NAME (column 4) to the row.
  std::map<std::string, std::vector<Cell>> byColumnName() {
    std::map<std::string, std::vector<Cell>> out;
    // A later row with the same column name replaces the earlier one, so this suits results that
    // cover a single table.
    for (auto& row : cattest::rows(*s_)) out[str(row[3])] = row;
    return out;
  }

  std::string dir_, lib1_, lib2_;
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(CatalogTest, ColumnsOfATableEqualSqlitesTableInfo) {
  ASSERT_EQ(columns(L"LIB1", L"T1", nullptr), 0u);
  const std::vector<std::wstring> names = cattest::columnNames(*s_);
  const std::vector<std::wstring> odbc = {
      L"TABLE_CAT",       L"TABLE_SCHEM", L"TABLE_NAME",    L"COLUMN_NAME",       L"DATA_TYPE",
      L"TYPE_NAME",       L"COLUMN_SIZE", L"BUFFER_LENGTH", L"DECIMAL_DIGITS",    L"NUM_PREC_RADIX",
      L"NULLABLE",        L"REMARKS",     L"COLUMN_DEF",    L"SQL_DATA_TYPE",     L"SQL_DATETIME_SUB",
      L"CHAR_OCTET_LENGTH", L"ORDINAL_POSITION", L"IS_NULLABLE"};
  EXPECT_EQ(names, odbc);
  const Pragma truth = pragma(lib1_, "T1");
  const auto rows = cattest::rows(*s_);
  // The counts must agree first, because the loop uses one index for both lists.
  ASSERT_EQ(rows.size(), truth.columns.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    const auto& t = truth.columns[i];
    EXPECT_EQ(str(r[0]), "HOSTDB");
    EXPECT_EQ(str(r[1]), "LIB1");
    EXPECT_EQ(str(r[2]), "T1");
    EXPECT_EQ(str(r[3]), t.name);
    EXPECT_EQ(str(r[16]), std::to_string(t.cid + 1)) << t.name;
    // NULLABLE and IS_NULLABLE say the same thing twice, as a number and as a word; both come from
    // SQLite's notnull.
    EXPECT_EQ(str(r[10]), t.notnull ? "0" : "1") << t.name;
    EXPECT_EQ(str(r[17]), t.notnull ? "NO" : "YES") << t.name;
    // A NULL default reaches this comparison as the text <NULL>, so the helper's output has to use
    // the same word.
    EXPECT_EQ(str(r[12]), t.dflt) << t.name;
    EXPECT_FALSE(r[11].has_value()) << "REMARKS";
  }
  EXPECT_EQ(s_->req.subKind, odbccat::kKindColumns);
  // The same in the other library is another table.
  ASSERT_EQ(columns(L"LIB2", L"T1", nullptr), 0u);
  ASSERT_EQ(cattest::rows(*s_).size(), 1u);
  EXPECT_EQ(str(cattest::rows(*s_)[0][3]), "OTHER");
}

TEST_F(CatalogTest, ColumnTypesFollowTheTypeTableAndTheOptions) {
  CONNECT_INFO& c = conn();
  // DATA_TYPE, TYPE_NAME, COLUMN_SIZE, BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, SQL_DATA_TYPE,
  // SQL_DATETIME_SUB, CHAR_OCTET_LENGTH
  using Want = std::vector<std::string>;
  // Indexes are one below the ODBC column number: r[4] is column 5, DATA_TYPE.
  auto shown = [](const std::vector<Cell>& r) {
    return Want{str(r[4]), str(r[5]), str(r[6]), str(r[7]), str(r[8]), str(r[9]), str(r[13]), str(r[14]),
                str(r[15])};
  };
  ASSERT_EQ(columns(L"LIB1", L"TYPES", nullptr), 0u);
  auto rows = byColumnName();
  // DECIMAL(10,2) needs 12 bytes as text: ten digits, a sign and a decimal point.
  EXPECT_EQ(shown(rows["D"]), (Want{"3", "DECIMAL", "10", "12", "2", "10", "3", "<NULL>", "<NULL>"}));
  // The declared FLOAT is reported by its precision: 53 becomes DOUBLE and 24 becomes REAL.
  EXPECT_EQ(shown(rows["F53"]), (Want{"8", "DOUBLE", "15", "8", "<NULL>", "10", "8", "<NULL>", "<NULL>"}));
  EXPECT_EQ(shown(rows["F24"]), (Want{"7", "REAL", "7", "4", "<NULL>", "10", "7", "<NULL>", "<NULL>"}));
  // 19 is the length of yyyy-mm-dd hh:mm:ss; TS6 below adds a point and six digits for 26. Both
  // take 16 bytes, the size of the C timestamp structure.
  EXPECT_EQ(shown(rows["TS0"]), (Want{"93", "TIMESTAMP", "19", "16", "0", "<NULL>", "9", "3", "<NULL>"}));
  EXPECT_EQ(shown(rows["TS6"]), (Want{"93", "TIMESTAMP", "26", "16", "6", "<NULL>", "9", "3", "<NULL>"}));
  // Ten graphic characters of two bytes each give 20 for both the buffer and the octet length.
  EXPECT_EQ(shown(rows["G"]),
            (Want{"-8", "GRAPHIC() CCSID 13488", "10", "20", "<NULL>", "<NULL>", "-8", "<NULL>", "20"}));
  EXPECT_EQ(shown(rows["B"]), (Want{"-2", "CHAR() FOR BIT DATA", "8", "8", "<NULL>", "<NULL>", "-2", "<NULL>", "8"}));
  EXPECT_EQ(shown(rows["DF"]), (Want{"12", "DECFLOAT", "16", "8", "<NULL>", "10", "12", "<NULL>", "8"}));
  // A type the driver does not know still gives a row, with type 0 and the name UNKNOWN, and the
  // call succeeds.
  EXPECT_EQ(shown(rows["W"]), (Want{"0", "UNKNOWN", "0", "4", "<NULL>", "<NULL>", "0", "<NULL>", "<NULL>"}));
  EXPECT_EQ(shown(rows["DT"]), (Want{"91", "DATE", "10", "6", "<NULL>", "<NULL>", "9", "1", "<NULL>"}));

  // TRANSLATE turns the bit data column from -2 into plain CHAR, 1. The DECFLOAT option moves that
  // column from 12 to 8 and takes away its octet length.
  c.opt.TRANSLATE = 1;
  c.opt.MAPDECIMALFLOATDESCRIBE = 3;
  tqztest::settingsChanged(c);
  ASSERT_EQ(columns(L"LIB1", L"TYPES", nullptr), 0u);
  rows = byColumnName();
  EXPECT_EQ(shown(rows["B"]), (Want{"1", "CHAR", "8", "8", "<NULL>", "<NULL>", "1", "<NULL>", "8"}));
  EXPECT_EQ(shown(rows["DF"]), (Want{"8", "DECFLOAT", "16", "8", "<NULL>", "10", "8", "<NULL>", "<NULL>"}));

  // ODBC 2 behaviour: the graphic column reports CHAR and its length in characters.
  s_->errList.odbcVersion3 = 0;
  ASSERT_EQ(columns(L"LIB1", L"TYPES", L"G"), 0u);
  rows = byColumnName();
  // Only DATA_TYPE and BUFFER_LENGTH change, from -8 to 1 and from 20 to 10; SQL_DATA_TYPE and the
  // octet length keep their ODBC 3 values.
  EXPECT_EQ(shown(rows["G"]),
            (Want{"1", "GRAPHIC() CCSID 13488", "10", "10", "<NULL>", "<NULL>", "-8", "<NULL>", "20"}));
  ASSERT_EQ(columns(L"LIB1", L"TYPES", L"TS6"), 0u);
  // 11 is the ODBC 2 code of a timestamp, for which the same column gave 93 above.
  EXPECT_EQ(str(cattest::rows(*s_)[0][4]), "11");
}

TEST_F(CatalogTest, TheColumnsRequestCarriesItsFieldsInOrder) {
  ASSERT_EQ(columns(L"LIB1", L"T%", L"N%"), 0u);
  auto logged = waitRequests(1);
  const std::string& r = logged[0];
  EXPECT_EQ(HostSim::text(r, "layout_ok"), "true") << HostSim::text(r, "problems");
  // The order is part of the check, since the logged list is compared as one string.
  EXPECT_EQ(HostSim::text(r, "codepoints"), "3801 3816 3802 3817 382A 380C 381B 3824 382E");
  EXPECT_EQ(HostSim::text(r, "library"), "LIB1");
  // F0 marks a plain name and F1 a pattern: LIB1 has no wildcard, while T% and N% do.
  EXPECT_EQ(HostSim::text(r, "library_flag"), "F0");
  EXPECT_EQ(HostSim::text(r, "table"), "T%");
  EXPECT_EQ(HostSim::text(r, "table_flag"), "F1");
  EXPECT_EQ(HostSim::text(r, "column_flag"), "F1");
  EXPECT_EQ(HostSim::text(r, "flag_382A"), "F0");
  EXPECT_EQ(HostSim::text(r, "bitmap"), "AFF70000");
  EXPECT_EQ(HostSim::text(r, "short_382E"), "0002");
  // In that code page e3 is T and 6c is the percent sign, so the name was converted before it was
  // sent.
  EXPECT_EQ(HostSim::text(r, "table_hex"), "e36c");  // host CCSID 37
  conn().opt.REMARKS = 1;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(columns(nullptr, L"T1", nullptr), 0u);
  logged = waitRequests(2);
  // Against the first request, REMARKS 1 clears bit 0x04 of the first byte and sets 0x40: AF
  // becomes EB, and the rest stays.
  EXPECT_EQ(HostSim::text(logged[1], "bitmap"), "EBF70000");
  // No library, every column: library and column are left out.
  EXPECT_EQ(HostSim::text(logged[1], "codepoints"), "3802 3817 382A 3824 382E");
  EXPECT_EQ(cattest::rows(*s_).size(), 6u);  // T1 of LIB1 (5) and of LIB2 (1)
}

TEST_F(CatalogTest, PatternsEscapesAndMatchAllAsTheHostSeesThem) {
  // An escaped wildcard and nothing else: a plain name, sent with F0.
  ASSERT_EQ(columns(L"LIB1", L"TAB\\_1", nullptr), 0u);
  auto logged = waitRequests(1);
  // With no free wildcard left the escape has done its work and is removed, so the host gets the
  // real name.
  EXPECT_EQ(HostSim::text(logged[0], "table"), "TAB_1");
  EXPECT_EQ(HostSim::text(logged[0], "table_flag"), "F0");
  EXPECT_EQ(cattest::rows(*s_).size(), 1u);  // TABX1 is not found
  // TAB_1 as a pattern finds both.
  ASSERT_EQ(columns(L"LIB1", L"TAB_1", nullptr), 0u);
  // The free underscore matches any one character, here the underscore itself and the X of TABX1.
  EXPECT_EQ(cattest::rows(*s_).size(), 2u);
  // %%% is everything: the column is left out.
  ASSERT_EQ(columns(L"LIB1", L"T1", L"%%%"), 0u);
  logged = waitRequests(3);
  EXPECT_EQ(HostSim::text(logged[2], "codepoints"), "3801 3816 3802 3817 382A 3824 382E");
  EXPECT_EQ(cattest::rows(*s_).size(), 5u);
  // SEARCHPATTERN 0: a lone % is a name no object has; nothing is sent.
  conn().opt.SEARCHPATTERN = 0;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(columns(L"LIB1", L"%", nullptr), 0u);
  EXPECT_EQ(s_->rowCount, 0u);
  // The result still has its full set of columns, so an application can describe it as usual.
  EXPECT_EQ(s_->ird().records.count, 18u);
  ASSERT_EQ(columns(L"LIB1", L"TAB_1", nullptr), 0u);
  logged = waitRequests(4);
  // Five calls have been made but only four requests logged; the lone percent sign caused none.
  EXPECT_EQ(logged.size(), 4u);
  // The same text was a pattern with two rows before. With SEARCHPATTERN 0 it is a plain name and
  // finds only TAB_1.
  EXPECT_EQ(HostSim::text(logged[3], "table_flag"), "F0");
  EXPECT_EQ(cattest::rows(*s_).size(), 1u);
}

TEST_F(CatalogTest, MetadataIdsAreIdentifiers) {
  s_->metadataId = true;
  // An undelimited identifier loses its outer blanks and is turned to upper case. A delimited one
  // loses its quotes and keeps its case, so MyTab is found and not MYTAB.
  ASSERT_EQ(columns(L"  lib1 ", L"\"MyTab\"", L"x"), 0u);
  auto logged = waitRequests(1);
  EXPECT_EQ(HostSim::text(logged[0], "library"), "LIB1");
  EXPECT_EQ(HostSim::text(logged[0], "table"), "MyTab");
  EXPECT_EQ(HostSim::text(logged[0], "column"), "X");
  EXPECT_EQ(cattest::rows(*s_).size(), 1u);
  // A null name is refused (HY009) and a blank one is empty.
  szbufSQLCat out;
  long length = 0;
  EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, 2, 3, nullptr, length, out, '\\'), odbcmsg::kInvalidNullPointer);
  length = SQL_NTS;
  EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, 2, 3, L"   ", length, out, '\\'), 0u);
  EXPECT_EQ(out.text, "");
  // Lengths: -1 and other negatives are refused unread; too long is HY090.
  for (long bad : {-1L, -2L, -7L}) {
    length = bad;
    // Address 16 cannot be read, so the test would crash if the text were touched before the
    // length was refused.
    EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, 2, 3, reinterpret_cast<const wchar_t*>(16), length, out, '\\'), 0u);
    EXPECT_EQ(length, odbccat::kTooLong) << bad;
  }
  const std::wstring long129(129, L'A');
  length = 129;
  EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, 2, 3, long129.c_str(), length, out, '\\'), 0u);
  EXPECT_EQ(length, odbccat::kTooLong);
  s_->metadataId = false;
  // The limit depends on the content: 255 characters with a wildcard pass as a pattern, while 129
  // without one are refused below as too long a name, even with metadataId off.
  const std::wstring pattern255 = std::wstring(254, L'A') + L"%";
  length = 255;
  EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, 2, 3, pattern255.c_str(), length, out, '\\'), 0u);
  EXPECT_EQ(length, 255);
  length = 129;
  EXPECT_EQ(odbccat::verifyCatAPIParam(*s_, 2, 3, long129.c_str(), length, out, '\\'), 0u);
  EXPECT_EQ(length, odbccat::kTooLong);
}

TEST_F(CatalogTest, NamesWithQuotesAreFoundAndInjectionsMatchNothing) {
  ASSERT_EQ(columns(L"LIB1", L"a'b", nullptr), 0u);
  EXPECT_EQ(cattest::rows(*s_).size(), 1u);
  // Both texts would change the meaning of SQL they were written into: the first closes the
  // literal and adds a condition that is true, the second turns the rest into a comment. No rows
  // means they were compared as names.
  for (const wchar_t* hostile : {L"x' OR '1'='1", L"%' --"}) {
    ASSERT_EQ(columns(L"LIB1", hostile, nullptr), 0u);
    EXPECT_EQ(s_->rowCount, 0u);
    // Sends the same text through the indexes request as well; the bit is cleared again at the end
    // of each round.
    conn().opt.CATALOGOPTIONS |= 0x08;
    tqztest::settingsChanged(conn());
    ASSERT_EQ(statistics(L"LIB1", hostile), 0u);
    EXPECT_EQ(s_->rowCount, 0u);
    conn().opt.CATALOGOPTIONS &= ~0x08u;
    tqztest::settingsChanged(conn());
  }
  conn().opt.CATALOGOPTIONS |= 0x08;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(statistics(L"LIB1", L"a'b"), 0u);  // a table without indexes
  EXPECT_EQ(s_->rowCount, 0u);
  const auto logged = requests();
  // The result is empty either way, so the log has to prove that the quote arrived undoubled.
  EXPECT_EQ(HostSim::text(logged.back(), "table"), "a'b");
}

TEST_F(CatalogTest, StatisticsByTheIndexesRequestFollowIndexList) {
  conn().opt.CATALOGOPTIONS |= 0x08;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(statistics(L"LIB1", L"T1"), 0u);
  const auto logged = waitRequests(1);
  EXPECT_EQ(HostSim::text(logged[0], "codepoints"), "3801 3802 382A 380D 3825");
  EXPECT_EQ(HostSim::text(logged[0], "bitmap"), "BDC00000");
  EXPECT_EQ(HostSim::text(logged[0], "selection"), "0004");
  const Pragma truth = pragma(lib1_, "T1");
  const auto rows = cattest::rows(*s_);
  // One row per indexed column; no TYPE 0 (table statistics) row.
  ASSERT_EQ(rows.size(), truth.indexes.size());
  std::map<std::string, const Pragma::IndexColumn*> want;
  // The key joins index and column because the index name alone is not unique: T1_NAME/NAME and
  // T1_NAME/QTY are two entries.
  for (const auto& i : truth.indexes) want[i.index + "/" + i.column] = &i;
  for (const auto& r : rows) {
    // Looking up an unknown pair creates a null entry, which the assertion stops before it is
    // dereferenced.
    const auto* w = want[str(r[5]) + "/" + str(r[8])];
    ASSERT_NE(w, nullptr) << str(r[5]);
    EXPECT_EQ(str(r[0]), "HOSTDB");
    EXPECT_EQ(str(r[1]), "LIB1");
    EXPECT_EQ(str(r[2]), "T1");
    // The column is NON_UNIQUE, so SQLite's flag is turned round: a unique index shows 0.
    EXPECT_EQ(str(r[3]), w->unique ? "0" : "1");
    // 3 is SQL_INDEX_OTHER, neither clustered nor hashed.
    EXPECT_EQ(str(r[6]), "3");
    EXPECT_EQ(str(r[7]), std::to_string(w->seqno + 1));
    EXPECT_EQ(str(r[9]), "A");
    EXPECT_FALSE(r[10].has_value());
    EXPECT_FALSE(r[11].has_value());
    EXPECT_FALSE(r[12].has_value());
  }
  ASSERT_EQ(statistics(L"LIB1", L"T1", SQL_INDEX_UNIQUE), 0u);
  for (const auto& r : cattest::rows(*s_)) EXPECT_EQ(str(r[3]), "0");
  // An empty table name: the 13 columns and no rows, nothing sent.
  ASSERT_EQ(statistics(L"LIB1", L""), 0u);
  EXPECT_EQ(s_->ird().records.count, 13u);
  EXPECT_EQ(s_->rowCount, 0u);
  // The full and the unique call were sent; the one with the empty name was not.
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(CatalogTest, SpecialColumnsFromThePrimaryKeyAndScopeSessionAsksNothing) {
  ASSERT_EQ(special(SQL_BEST_ROWID, L"LIB1", L"T1"), 0u);
  auto logged = waitRequests(1);
  EXPECT_EQ(HostSim::text(logged[0], "codepoints"), "3801 3802 382A 3814 3828");
  EXPECT_EQ(HostSim::text(logged[0], "bitmap"), "1F000000");
  EXPECT_EQ(HostSim::text(logged[0], "nullable"), "F1");
  const Pragma truth = pragma(lib1_, "T1");
  std::vector<std::string> keys;
  for (const auto& c : truth.columns)
    if (c.pk) keys.push_back(c.name);
  const auto rows = cattest::rows(*s_);
  ASSERT_EQ(rows.size(), keys.size());
  EXPECT_EQ(str(rows[0][0]), "0");  // autocommit: the current row only
  EXPECT_EQ(str(rows[0][1]), keys[0]);
  // The four numbers around the type name describe an INTEGER: type code 4, ten digits, four bytes
  // and no decimals. The last column, 0, is SQL_PC_UNKNOWN.
  EXPECT_EQ(str(rows[0][2]), "4");
  EXPECT_EQ(str(rows[0][3]), "INTEGER");
  EXPECT_EQ(str(rows[0][4]), "10");
  EXPECT_EQ(str(rows[0][5]), "4");
  EXPECT_EQ(str(rows[0][6]), "0");
  EXPECT_EQ(str(rows[0][7]), "0");

  ASSERT_EQ(special(SQL_ROWVER, L"LIB1", L"T1"), 0u);
  logged = waitRequests(2);
  // Differs from the best row identifier request only in bit 0x80 of the second byte.
  EXPECT_EQ(HostSim::text(logged[1], "bitmap"), "1F800000");
  EXPECT_EQ(s_->rowCount, 0u);

  // No row identifier is promised for a whole session, so the driver answers with the eight
  // columns and no row by itself.
  ASSERT_EQ(special(SQL_BEST_ROWID, L"LIB1", L"T1", SQL_SCOPE_SESSION), 0u);
  EXPECT_EQ(s_->ird().records.count, 8u);
  EXPECT_EQ(s_->rowCount, 0u);
  ASSERT_EQ(special(SQL_BEST_ROWID, L"LIB1", L"", SQL_SCOPE_CURROW), 0u);
  // Four calls, two requests: the session scope and the empty table name were both answered in the
  // driver.
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(CatalogTest, DelimitedNamesOnlyWhereTheNameNeedsThem) {
  conn().opt.DELIMITNAMES = 1;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(columns(L"LIB1", L"MyTab", nullptr), 0u);
  auto rows = cattest::rows(*s_);
  ASSERT_EQ(rows.size(), 1u);
  // Mixed case would be lost without quotes, so the name is delimited; LIB1 and MYTAB are already
  // upper case and stay bare.
  EXPECT_EQ(str(rows[0][2]), "\"MyTab\"");
  EXPECT_EQ(str(rows[0][1]), "LIB1");
  ASSERT_EQ(columns(L"LIB2", L"MYTAB", nullptr), 0u);
  rows = cattest::rows(*s_);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(str(rows[0][2]), "MYTAB");
  EXPECT_EQ(str(rows[0][1]), "LIB2");
}

TEST_F(CatalogTest, StatisticsByTheProcedureBindsItsNamesAndUnbindsThem) {
  // The default road: the CALL text holds markers only, the names are bound;
  // an empty schema goes as *USRLIBL.
  ASSERT_EQ(statistics(nullptr, L"x' OR '1'='1"), 0u);
  const auto values = host.waitForEvents("param_values", 1);
  EXPECT_NE(values[0].find("*USRLIBL"), std::string::npos) << values[0];
  EXPECT_NE(values[0].find("x' OR '1'='1"), std::string::npos) << values[0];
  bool sawCall = false;
  // Each SQL text in the log must be exactly this CALL, so a name written into the text would fail
  // here. Entries without SQL text are skipped.
  for (const std::string& line : host.events("sql_request")) {
    const std::string sql = HostSim::text(line, "sql");
    if (sql.empty()) continue;
    EXPECT_EQ(sql, "CALL SYSQEV.SQLSTATISTICS(NULL,?,?,?,0,'')");
    sawCall = true;
  }
  EXPECT_TRUE(sawCall);
  // No binding survives the call, and the next statement has no markers.
  EXPECT_EQ(s_->apd().records.count, 0u);
  // A count of 0 does not prove that the records were cleared: those still allocated could keep
  // pointers to the names bound for the call. Record 0 is the bookmark, so the loop starts at 1.
  for (std::size_t n = 1; n < s_->apd().records.allocated(); ++n) EXPECT_EQ(s_->apd().records[n].dataPtr, nullptr);
  EXPECT_EQ(requests().size(), 0u);
  // Naming 1 writes the system separator; a failed prepare leaves no binding either.
  conn().opt.NAM = 1;
  tqztest::settingsChanged(conn());
  // Makes the host fail one request. The next call, with the same arguments, must succeed, which
  // shows that the failure left nothing behind on the statement.
  database(R"("force": {"request_id": 6147, "class": 1, "rc": -204, "count": 1})");
  EXPECT_NE(statistics(L"LIB1", L"T1"), 0u);
  EXPECT_EQ(s_->apd().records.count, 0u);
  ASSERT_EQ(statistics(L"LIB1", L"T1"), 0u);
  bool sawSystemNaming = false;
  for (const std::string& line : host.events("sql_request")) {
    // The log still holds the first call with its period, so the test searches for the form with
    // the slash and does not compare every line.
    if (HostSim::text(line, "sql") == "CALL SYSQEV/SQLSTATISTICS(NULL,?,?,?,0,'')") sawSystemNaming = true;
  }
  EXPECT_TRUE(sawSystemNaming);
}

}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

TEST_F(CatalogTest, InjectionsMatchNothingUnderClientCodePage932) {
  // The double-byte client code pages once wrote names into the SQL text;
  // here every road sends them as values.
  s_->clientCodePage = 932;
  s_->clientCCSID = 932;
  // Called after both code page fields have changed, so that the conversions fit the new values.
  ASSERT_EQ(s_->setConvPtrs(), 0u);
  ASSERT_EQ(columns(L"LIB1", L"a'b", nullptr), 0u);
  EXPECT_EQ(s_->rowCount, 1u);
  for (const wchar_t* hostile : {L"x' OR '1'='1", L"%' --"}) {
    ASSERT_EQ(columns(L"LIB1", hostile, nullptr), 0u);
    EXPECT_EQ(s_->rowCount, 0u);
    conn().opt.CATALOGOPTIONS |= 0x08;
    tqztest::settingsChanged(conn());
    ASSERT_EQ(statistics(L"LIB1", hostile), 0u);
    EXPECT_EQ(s_->rowCount, 0u);
    conn().opt.CATALOGOPTIONS &= ~0x08u;
    tqztest::settingsChanged(conn());
    ASSERT_EQ(statistics(L"LIB1", hostile), 0u);  // the SQL road
    // An assertion, because the next line dereferences the bindings.
    ASSERT_TRUE(s_->catalogBinds);
    // The bound value equals the given text with its quotes neither doubled nor removed.
    EXPECT_EQ(std::string(s_->catalogBinds->table), odbcString(hostile).getAnsi());
  }
  for (const std::string& line : host.events("sql_request")) {
    const std::string sql = HostSim::text(line, "sql");
    if (!sql.empty()) {
      EXPECT_EQ(sql, "CALL SYSQEV.SQLSTATISTICS(NULL,?,?,?,0,'')");
    }
  }
}

TEST_F(CatalogTest, EscapeBytesFollowHostCcsid939) {
  s_->hostCCSID = 939;
  // The two bytes are 939 in big-endian form: 3 x 256 + 171. The number and its wire form are set
  // together so that they agree.
  s_->hostCCSIDWire[0] = 0x03;
  s_->hostCCSIDWire[1] = 0xAB;
  ASSERT_EQ(s_->setConvPtrs(), 0u);
  // An escaped wildcard beside a free one: the escape is kept and rewritten.
  ASSERT_EQ(columns(L"LIB1", L"TAB\\_%", nullptr), 0u);
  const auto logged = waitRequests(1);
  EXPECT_EQ(HostSim::number(logged[0], "table_ccsid"), 939);
  const std::string hex = HostSim::text(logged[0], "table_hex");
  // 6d is the underscore and the byte before it is the escape. The request must carry e0 there and
  // nowhere the pair b26d.
  EXPECT_NE(hex.find("e06d"), std::string::npos) << hex;
  EXPECT_EQ(hex.find("b26d"), std::string::npos) << hex;
}

}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

// What an application reads through the entry points: SQLColumns, then
// SQLFetch and SQLGetData of every column as text.
std::vector<std::vector<std::string>> fetchAll(SQLHSTMT stmt, int columns) {
  std::vector<std::vector<std::string>> out;
  for (;;) {
    const SQLRETURN rc = odbcapi::SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << rc;
    // EXPECT does not stop the function, so a failing fetch has to leave the loop here or it would
    // be repeated without end.
    if (!SQL_SUCCEEDED(rc)) break;
    std::vector<std::string> row;
    for (int c = 1; c <= columns; ++c) {
      char buffer[512] = {};
      SQLLEN indicator = 0;
      EXPECT_TRUE(SQL_SUCCEEDED(odbcapi::SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer,
                                                    sizeof buffer, &indicator)))
          << "column " << c;
      // For a NULL only the indicator is meaningful, so it is tested before the buffer is used.
      // The word is the one str() writes, which keeps both ways of reading comparable.
      row.push_back(indicator == SQL_NULL_DATA ? "<NULL>" : std::string(buffer));
    }
    out.push_back(row);
  }
  return out;
}

TEST_F(CatalogTest, EntryPointsAnswerAndTheFetchReadsTheRebuiltRows) {
  SQLCHAR lib[] = "LIB1";
  SQLCHAR t1[] = "T1";
  ASSERT_EQ(odbcapi::SQLColumns(stmt, nullptr, 0, lib, SQL_NTS, t1, SQL_NTS, nullptr, 0), SQL_SUCCESS);
  SQLSMALLINT count = 0;
  ASSERT_EQ(odbcapi::SQLNumResultCols(stmt, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 18);
  // Reading to SQL_NO_DATA does not close the cursor, which is what the refused call further down
  // relies on.
  auto rows = fetchAll(stmt, 18);
  const Pragma truth = pragma(lib1_, "T1");
  ASSERT_EQ(rows.size(), truth.columns.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], "HOSTDB");
    EXPECT_EQ(rows[i][1], "LIB1");
    EXPECT_EQ(rows[i][3], truth.columns[i].name);
    EXPECT_EQ(rows[i][16], std::to_string(truth.columns[i].cid + 1));
    EXPECT_EQ(rows[i][17], truth.columns[i].notnull ? "NO" : "YES");
    EXPECT_EQ(rows[i][12], truth.columns[i].dflt);
  }
  EXPECT_EQ(rows[0][5], "INTEGER");
  // An open result refuses the next catalog call with 24000.
  EXPECT_EQ(odbcapi::SQLColumns(stmt, nullptr, 0, lib, SQL_NTS, t1, SQL_NTS, nullptr, 0), SQL_ERROR);
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);

  conn().opt.CATALOGOPTIONS |= 0x08;
  tqztest::settingsChanged(conn());
  ASSERT_EQ(odbcapi::SQLStatistics(stmt, nullptr, 0, lib, SQL_NTS, t1, SQL_NTS, SQL_INDEX_ALL, 0), SQL_SUCCESS);
  rows = fetchAll(stmt, 13);
  EXPECT_EQ(rows.size(), truth.indexes.size());
  for (const auto& r : rows) {
    EXPECT_EQ(r[6], "3");
    // CARDINALITY comes through the indexes request as NULL, also when it is read as text.
    EXPECT_EQ(r[10], "<NULL>");
  }
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);

  ASSERT_EQ(odbcapi::SQLSpecialColumns(stmt, SQL_BEST_ROWID, nullptr, 0, lib, SQL_NTS, t1, SQL_NTS,
                                       SQL_SCOPE_CURROW, SQL_NULLABLE),
            SQL_SUCCESS);
  rows = fetchAll(stmt, 8);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "ID");
  EXPECT_EQ(rows[0][3], "INTEGER");
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);

  // Lengths: SQL_NULL_DATA and other negatives are HY090, unread.
  EXPECT_EQ(odbcapi::SQLColumns(stmt, nullptr, 0, lib, SQL_NTS, t1, -1, nullptr, 0), SQL_ERROR);
  // As above, address 16 shows that the length is refused before the name is read.
  EXPECT_EQ(odbcapi::SQLColumns(stmt, nullptr, 0, lib, SQL_NTS, reinterpret_cast<SQLCHAR*>(16), -7, nullptr, 0),
            SQL_ERROR);
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // The diagnostics belong to the latest call on the handle, here the one with length -7.
  odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, nullptr, 0, &length);
  EXPECT_STREQ(reinterpret_cast<char*>(state), "HY090");
}

}  // namespace
}  // namespace dstest

namespace dstest {
namespace {

TEST_F(CatalogTest, TheEmptyResultHasItsColumnsAndNoRow) {
  s_->state = STATEMENT_INFO::kResultOpen;
  // An open result is refused first. The same call then works once the state is allocated, so the
  // state alone made the difference.
  EXPECT_EQ(odbccat::initDescAndFetchForNoData(*s_, 11, odbccat::kStatisticsColumns, 13), odbcmsg::kInvalidCursorState);
  s_->state = STATEMENT_INFO::kAllocated;
  ASSERT_EQ(odbccat::initDescAndFetchForNoData(*s_, 11, odbccat::kStatisticsColumns, 13), 0u);
  EXPECT_EQ(s_->ird().records.count, 13u);
  // Records count from 1, so 13 is the last column of the statistics result.
  EXPECT_EQ(s_->ird().records[13].nameText(), L"FILTER_CONDITION");
  EXPECT_EQ(s_->rowCount, 0u);
  EXPECT_EQ(s_->req.cursorPosition, 2);
  // The empty result can be fetched like any other and reports its end at once, with no catalog
  // request sent.
  EXPECT_EQ(odbcapi::SQLFetch(stmt), SQL_NO_DATA);
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace dstest
