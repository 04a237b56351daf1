// The table-type list of SQLTables and the SQL texts of SQLTables and the
// privilege functions: no caller's name ever stands in a text, every LIKE
// has its own ESCAPE, the library list is quoted safely and an empty list
// matches no row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbccat.hpp"

namespace {

using odbccat::CatalogSql;
using odbccat::CatalogTextOptions;

// Counts occurrences, overlapping ones included, since the search resumes one character after each
// hit: "aa" is found twice in "aaa".
std::size_t count(const std::wstring& text, const std::wstring& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Builds a name with its flags set by hand, without adjustForSearchPattern, so a text test depends
// only on the text and flags it states.
szbufSQLCat name(const std::string& text, std::uint8_t flags) {
  szbufSQLCat n;
  n.text = text;
  n.flags = flags;
  return n;
}
// A name that matches everything. Its text is "%", which the marker check in
// ConditionsJoinRightAndBindEveryName relies on, and it adds neither a condition of its own nor a
// marker.
szbufSQLCat all() {
  szbufSQLCat n;
  n.setMatchAll();
  return n;
}
// A name with these flags is compared with LIKE and an ESCAPE; a name with flags 0 is compared
// with "=".
constexpr std::uint8_t kPattern = szbufSQLCat::kWildcard | szbufSQLCat::kPattern;

// Each type name adds one bit: TABLE 1, VIEW 2, SYNONYM 4, SYSTEM TABLE 8, ALIAS 16, MATERIALIZED
// QUERY TABLE 32. So 'SYSTEM TABLE', 'VIEW' parses to 8 + 2 = 10, and "%" to 63, all six. An
// unknown name adds nothing. 64 is no type's bit but stands for all types.
TEST(TableTypes, ListsGiveTheirMaskAndSelection) {
  const struct {
    const char* text;
    unsigned int parsed;
    unsigned int kept;
    std::uint16_t selection;
  } cases[] = {
      {"'TABLE','VIEW'", 3, 3, 7},
      {"TABLE,ALIAS", 17, 17, 4},
      {"SYSTEM TABLE,VIEW,TABLE", 11, 64, 1},  // the three together are every type
      {"VIEW TABLE", 0, 64, 1},                // one name, no type
      {"table", 0, 64, 1},                     // names are upper case
      {"%", 63, 64, 1},
      {"", 0, 64, 1},
      {"MATERIALIZED QUERY TABLE", 32, 32, 17},
      {"SYNONYM", 4, 4, 10},
      {"SYNONYM, ALIAS", 20, 64, 1},
      {"'SYSTEM TABLE', 'VIEW'", 10, 10, 9},
      {"TABLE, MATERIALIZED QUERY TABLE", 33, 33, 11},
      {"TABLES,VIEWS,X", 0, 64, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned int mask = odbccat::parseTableType(c.text, std::string(c.text).size());
    EXPECT_EQ(mask, c.parsed);
    // The call may also change the mask: when it returns selection 1 it sets the mask to 64. The
    // parsed value must therefore be checked before it and the kept value after it.
    EXPECT_EQ(odbccat::tableTypeSelection(mask), c.selection);
    EXPECT_EQ(mask, c.kept);
  }
}

// Tries every mask from 0 to 64. SYNONYM (4) or ALIAS (16) beside TABLE or VIEW leaves the
// selection as it was: 1, 5 and 17 all give 4. Both together have no code, so 21 falls back to
// selection 1 and mask 64.
TEST(TableTypes, EveryMaskHasTheHostsSelectionOrMeansAllTypes) {
  // The host's selection codes by the masks it can select.
  const std::vector<std::pair<std::uint16_t, std::vector<unsigned int>>> table = {
      {4, {1, 5, 17}},   {5, {2, 6, 18}},   {6, {8, 12, 24}},  {7, {3, 7, 19}},   {8, {9, 13, 25}},
      {9, {10, 14, 26}}, {10, {4, 16}},     {11, {33, 37, 49}}, {12, {34, 38, 50}}, {13, {40, 44, 56}},
      {14, {35, 39, 51}}, {15, {41, 45, 57}}, {16, {42, 46, 58}}, {17, {32}}};
  for (unsigned int m = 0; m <= 64; ++m) {
    // Selection 1 holds for any mask not found in the table, 0 and 64 among them.
    std::uint16_t expected = 1;
    for (const auto& [selection, masks] : table)
      for (unsigned int k : masks)
        if (k == m) expected = selection;
    unsigned int mask = m;
    EXPECT_EQ(odbccat::tableTypeSelection(mask), expected) << m;
    EXPECT_EQ(mask, expected == 1 ? 64u : m) << m;
  }
}

// The last name is two apostrophes: doubled they are four, and with the enclosing pair six. An
// empty list gives an empty string, so the caller has to write a condition of its own for it.
TEST(LibraryList, EveryApostropheIsDoubled) {
  EXPECT_EQ(odbccat::quoteLibraryList({}), L"");
  EXPECT_EQ(odbccat::quoteLibraryList({L"QGPL"}), L"'QGPL'");
  EXPECT_EQ(odbccat::quoteLibraryList({L"A'B", L"x' OR '1'='1", L"''"}),
            L"'A''B','x'' OR ''1''=''1',''''''");
}

// One call of tablesSqlText and what it must give. The libraries matter only when the schema
// matches everything and libraryView is not 1; a named schema takes the place of the list.
struct TextCase {
  const char* what;
  std::uint16_t libraryView;
  std::vector<std::wstring> libraries;
  szbufSQLCat schema;
  szbufSQLCat table;
  std::uint16_t selection;
  std::wstring condition;  // between the view and the ORDER BY
  std::vector<std::string> markers;
};

// The condition is compared exactly, blanks included, so a missing WHERE or AND, or one too many,
// fails. The evil name would change the statement if it were pasted into the text; it may appear
// only as a marker value.
TEST(TablesText, ConditionsJoinRightAndBindEveryName) {
  const std::string evil = "x' OR '1'='1";
  const TextCase cases[] = {
      {"all libraries, all tables", 1, {}, all(), all(), 1, L"", {}},
      {"user list of two", 0, {L"QGPL", L"A'B"}, all(), all(), 1, L" WHERE DBNAME IN ('QGPL','A''B') ", {}},
      {"user list of one", 0, {L"A'B"}, all(), all(), 1, L" WHERE DBNAME = 'A''B' ", {}},
      {"empty user list", 0, {}, all(), name(evil, 0), 1, L" WHERE 1 = 0  AND NAME = ? ", {evil}},
      {"empty list after a type", 2, {}, all(), all(), 7, L" WHERE TYPE IN ('P', 'T', 'L', 'V')  AND 1 = 0 ", {}},
      {"schema and table patterns", 0, {}, name("L%", kPattern), name("%' --", kPattern), 4,
       L" WHERE TYPE IN ('P', 'T')   AND DBNAME LIKE ? ESCAPE '\\'  AND NAME LIKE ? ESCAPE '\\' ", {"L%", "%' --"}},
      {"plain names", 0, {}, name("LIB1", 0), name(evil, 0), 1, L" WHERE DBNAME = ?  AND NAME = ? ", {"LIB1", evil}},
      {"table alone under LIBVIEW 1", 1, {}, all(), name("T%", kPattern), 1, L" WHERE NAME LIKE ? ESCAPE '\\' ",
       {"T%"}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogTextOptions o;
    o.libraryView = c.libraryView;
    o.libraries = c.libraries;
    // The mask stays 64 throughout, so the TYPE condition comes from the selection alone: 1 gives
    // none, 4 gives 'P', 'T', and 7 adds 'L', 'V'.
    const CatalogSql sql = odbccat::tablesSqlText(o, c.schema, c.table, 64, c.selection);
    const std::wstring head = L"FROM QSYS2.SYSTABLES ";
    const std::size_t from = sql.text.find(head), order = sql.text.find(L" ORDER BY 4, 1, 2, 3 ");
    ASSERT_NE(from, std::wstring::npos);
    ASSERT_NE(order, std::wstring::npos);
    EXPECT_EQ(sql.text.substr(from + head.size(), order - from - head.size()), c.condition);
    EXPECT_EQ(sql.text.substr(order), L" ORDER BY 4, 1, 2, 3  FOR FETCH ONLY WITH NC ");
    ASSERT_EQ(sql.markers.size(), c.markers.size());
    for (std::size_t i = 0; i < c.markers.size(); ++i) {
      EXPECT_EQ(sql.markers[i].value, c.markers[i]);
      // Markers run schema first, then table, with sizes 130 and 128. With a schema of "%" nothing
      // is bound for it, so the first marker is already the table: 128 in "empty user list", but
      // 130 then 128 in "plain names".
      EXPECT_EQ(sql.markers[i].columnSize, i == 0 && c.schema.text != "%" ? 130u : 128u);
    }
    // Equal counts mean that each LIKE is followed directly by its own ESCAPE; one clause at the
    // end would not serve two patterns.
    EXPECT_EQ(count(sql.text, L" LIKE ?"), count(sql.text, L" LIKE ? ESCAPE '\\' "));
    EXPECT_EQ(count(sql.text, L"OR '1'='1"), 0u);
  }
}

// Naming 1 separates library and table with a slash, naming 0 with a dot. The same type code 'A'
// is labelled SYNONYM or ALIAS depending on the mask, and remarks chooses between the long comment
// and the short text.
TEST(TablesText, SynonymsRemarksAndSystemNaming) {
  CatalogTextOptions o;
  o.naming = 1;
  o.remarks = 1;
  o.libraryView = 1;
  const CatalogSql synonyms = odbccat::tablesSqlText(o, all(), all(), odbccat::kTypeSynonym, 10);
  EXPECT_NE(synonyms.text.find(L"THEN 'SYNONYM'"), std::wstring::npos);
  EXPECT_NE(synonyms.text.find(L"LONG_COMMENT AS VARCHAR(2000)"), std::wstring::npos);
  EXPECT_NE(synonyms.text.find(L"FROM QSYS2/SYSTABLES  WHERE TYPE = 'A' "), std::wstring::npos);
  o.remarks = 0;
  const CatalogSql plain = odbccat::tablesSqlText(o, all(), all(), odbccat::kAllTypes, 1);
  EXPECT_NE(plain.text.find(L"THEN 'ALIAS'"), std::wstring::npos);
  EXPECT_NE(plain.text.find(L"TABLE_TEXT AS VARCHAR(50)"), std::wstring::npos);
  EXPECT_NE(odbccat::catalogSqlText(1, true).find(L"FROM QSYS2/SYSCATALOGS  WHERE RDBTYPE = 'LOCAL'"),
            std::wstring::npos);
  EXPECT_NE(odbccat::typeSqlText(0).find(L"FROM QSYS2.SYSTABLES  ORDER BY TABLE_TYPE "), std::wstring::npos);
}

TEST(TablesText, AHundredLibrariesAllStandInTheList) {
  std::vector<std::wstring> libraries;
  // Numbers from 100 to 199 give the names equal length, so none is the beginning of another and
  // the first and last can be searched for exactly.
  for (int i = 0; i < 100; ++i) libraries.push_back(L"LIBRARY" + std::to_wstring(100 + i));
  CatalogTextOptions o;
  o.libraries = libraries;
  const CatalogSql sql = odbccat::schemaSqlText(o);
  EXPECT_NE(sql.text.find(L"WHERE DBNAME IN ('LIBRARY100',"), std::wstring::npos);
  EXPECT_NE(sql.text.find(L",'LIBRARY199') "), std::wstring::npos);
  // The leading apostrophe ties the count to the quoted items: one hit for each library, so none
  // is lost or repeated between the two ends.
  EXPECT_EQ(count(sql.text, L"'LIBRARY"), 100u);
}

// Library names from the list stand in the text as quoted literals and take no marker. With two
// libraries and one table name, the table is therefore the first marker, not the third.
TEST(PrivilegesText, MarkersAreNumberedInOrderOfTheNamesBound) {
  const std::vector<std::wstring> two = {L"L1", L"L2"};
  CatalogTextOptions o;
  o.libraries = two;
  const CatalogSql table = odbccat::tablePrivilegesSqlText(o, all(), name("T1", 0));
  EXPECT_EQ(table.text,
            L" SELECT DISTINCT  TABLE_CAT,  TABLE_SCHEM,  TABLE_NAME,  GRANTOR,  GRANTEE,  PRIVILEGE,  IS_GRANTABLE  "
            L"FROM SYSQEV.SQLTBLPRIV  WHERE TABLE_SCHEM IN ('L1','L2')  AND TABLE_NAME = ?  ORDER BY 1, 2, 3, 6, 5  "
            L"FOR FETCH ONLY WITH NC ");
  ASSERT_EQ(table.markers.size(), 1u);
  EXPECT_EQ(table.markers[0].value, "T1");

  o.naming = 1;
  const CatalogSql column = odbccat::columnPrivilegesSqlText(o, name("S", 0), name("T", 0), name("C", 0));
  ASSERT_EQ(column.markers.size(), 3u);
  EXPECT_EQ(column.markers[2].value, "C");
  EXPECT_EQ(column.markers[0].columnSize, 130u);
  EXPECT_NE(column.text.find(L"FROM SYSQEV/SQLCOLPRIV  WHERE TABLE_SCHEM = ?  AND TABLE_NAME = ?  AND COLUMN_NAME = ? "),
            std::wstring::npos);

  // An empty user library list: no row, and the next condition still joins.
  const std::vector<std::wstring> none;
  // With no library to list, 1 = 0 keeps the WHERE in place: the result is empty, the column
  // condition can still follow with AND, and its name is the only marker.
  o.libraries = none;
  o.libraryView = 0;
  const CatalogSql empty = odbccat::columnPrivilegesSqlText(o, all(), all(), name("C%", kPattern));
  EXPECT_NE(empty.text.find(L"SQLCOLPRIV  WHERE 1 = 0  AND COLUMN_NAME LIKE ? ESCAPE '\\' "), std::wstring::npos);
  ASSERT_EQ(empty.markers.size(), 1u);
}

}  // namespace
