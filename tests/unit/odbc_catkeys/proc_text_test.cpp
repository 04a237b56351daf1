// The texts of SQLProcedures and SQLProcedureColumns: no caller's name is
// ever written into them, each LIKE has its own escape clause, and no
// condition dangles; and the road each server level and option takes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odbccat.hpp"
#include "odbcproc.hpp"

namespace {

using odbccat::CatalogSql;

// Checks the SQL that the procedure catalog functions generate, as text and without a host. Names
// are first put into the form the builders expect: null becomes match-all, and a name with an
// unescaped wildcard is flagged as a pattern. The builders return a CatalogSql whose text holds
// question marks and whose markers hold the values in the same order. expectNoNameInText checks
// the rules common to all of them, and the later tests look for exact pieces of text and for the
// choice of road.
szbufSQLCat prepared(const char* text, int function, int kind) {
  szbufSQLCat out(kind == odbccat::kSchema ? 260 : 256);
  if (text == nullptr) {
    out.setMatchAll();
    return out;
  }
  // As the frame prepares them: wildcards kept escaped, quotes stripped.
  (void)function;
  odbccat::adjustForSearchPattern(text, std::char_traits<char>::length(text), out, 256, '\\', false, true);
  if (out.has(szbufSQLCat::kWildcard)) out.flags |= szbufSQLCat::kPattern;
  return out;
}

std::size_t count(const std::wstring& text, const std::wstring& what) {
  std::size_t n = 0;
  // The search resumes one character after the last hit, so overlapping matches are counted too.
  for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void expectNoNameInText(const CatalogSql& sql) {
  for (const CatalogSql::Bound& b : sql.markers) {
    // An empty value would be found at position 0 of every text and fail the check for no reason.
    if (b.value.empty()) continue;
    EXPECT_EQ(sql.text.find(std::wstring(b.value.begin(), b.value.end())), std::wstring::npos) << b.value;
  }
  // One question mark for each marker: a surplus on either side would shift the values or fail the
  // statement.
  EXPECT_EQ(count(sql.text, L"?"), sql.markers.size());
  EXPECT_EQ(count(sql.text, L" LIKE "), count(sql.text, L" ESCAPE '\\'"));
  EXPECT_EQ(sql.text.find(L"WHERE  AND"), std::wstring::npos);
  EXPECT_EQ(sql.text.find(L"AND  ORDER"), std::wstring::npos);
}

TEST(ProcedureTexts, NamesAreMarkersOnEveryRoadAndEachLikeHasItsEscape) {
  // Besides names with quotes, the list has an escaped wildcard (P\_1, a plain name), a real
  // pattern (LIB%) and null for match-all, so conditions by equality, by LIKE and left out
  // altogether meet in all combinations.
  const char* hostile[] = {"a'b", "x' OR '1'='1", "%' --", "P\\_1", "LIB%", nullptr};
  for (const char* schema : hostile) {
    for (const char* name : hostile) {
      const szbufSQLCat s = prepared(schema, 6, odbccat::kSchema), p = prepared(name, 6, odbccat::kProcedure),
                        c = prepared(name, 5, odbccat::kColumn);
      SCOPED_TRACE(std::string(schema ? schema : "<null>") + " / " + (name ? name : "<null>"));
      expectNoNameInText(odbccat::proceduresSql(0, s, p, {L"QGPL", L"LIB'1"}));
      expectNoNameInText(odbccat::procedureColumnsComputed(1, s, p, c, true, false));
      expectNoNameInText(odbccat::procedureColumnsRaw(0, s, p, c, name == nullptr));
      expectNoNameInText(odbccat::procedureColumnsCall(s, p, c));
    }
  }
}

TEST(ProcedureTexts, TheLibraryListChoosesTheSchemaCondition) {
  szbufSQLCat all;
  all.setMatchAll();
  const szbufSQLCat p1 = prepared("P1", 6, odbccat::kProcedure);
  // No library: nothing to send, no text with a dangling AND.
  EXPECT_TRUE(odbccat::proceduresSql(0, all, p1, {}).text.empty());
  // The library list counts only when the schema matches everything. One library gives an equality
  // and several give an IN list; a schema pattern, as further down, replaces the list with a LIKE
  // marker.
  CatalogSql one = odbccat::proceduresSql(0, all, p1, {L"LIB1"});
  EXPECT_NE(one.text.find(L" WHERE SPECIFIC_SCHEMA = 'LIB1' AND SPECIFIC_NAME = ?"), std::wstring::npos) << one.text;
  ASSERT_EQ(one.markers.size(), 1u);
  EXPECT_EQ(one.markers[0].value, "P1");
  EXPECT_EQ(one.markers[0].columnSize, 128u);
  // Library names are the host's or DBQ's: literals, each apostrophe doubled.
  CatalogSql many = odbccat::proceduresSql(1, all, all, {L"A", L"B'X", L"C"});
  EXPECT_NE(many.text.find(L"FROM QSYS2/SYSPROCS WHERE SPECIFIC_SCHEMA IN ('A','B''X','C') ORDER BY"),
            std::wstring::npos)
      << many.text;
  EXPECT_TRUE(many.markers.empty());
  EXPECT_NE(many.text.find(L"VARCHAR(REMARKS, 30), 1 FROM"), std::wstring::npos);
  const szbufSQLCat pattern = prepared("LIB%", 6, odbccat::kSchema);
  CatalogSql like = odbccat::proceduresSql(0, pattern, all, {L"A"});
  EXPECT_NE(like.text.find(L"WHERE SPECIFIC_SCHEMA LIKE ? ESCAPE '\\'  ORDER BY"), std::wstring::npos) << like.text;
}

TEST(ProcedureTexts, TheComputedSelectFollowsTheOptions) {
  szbufSQLCat all;
  all.setMatchAll();
  const std::wstring odbc3 = odbccat::procedureColumnsComputed(0, all, all, all, true, false).text;
  // The last two arguments are ODBC 3 and translation, so this text differs from the one above in
  // both.
  const std::wstring odbc2 = odbccat::procedureColumnsComputed(0, all, all, all, false, true).text;
  EXPECT_NE(odbc3.find(L"WHEN SP.DATA_TYPE = 'DATE' THEN 91"), std::wstring::npos);
  // The blank after the 9 matters: without it the search would also accept THEN 91.
  EXPECT_NE(odbc2.find(L"WHEN SP.DATA_TYPE = 'DATE' THEN 9 "), std::wstring::npos);
  EXPECT_NE(odbc3.find(L"'CHAR() FOR BIT DATA'"), std::wstring::npos);
  EXPECT_EQ(odbc2.find(L"'CHAR() FOR BIT DATA'"), std::wstring::npos);
  EXPECT_NE(odbc2.find(L"WHEN SP.\"CCSID\" = 65535 AND SP.DATA_TYPE = 'CHARACTER' THEN 1 "), std::wstring::npos);
  // Every name match-all: no condition at all.
  EXPECT_EQ(odbc3.find(L"WHERE"), std::wstring::npos);
  // Columns 2, 3 and 18 are schema, procedure and ordinal position, which keeps the parameters of
  // one procedure together and in order.
  EXPECT_NE(odbc3.find(L"FROM QSYS2.SYSPARMS SP ORDER BY 2, 3, 18 FOR FETCH ONLY"), std::wstring::npos);
  const szbufSQLCat column = prepared("C%", 5, odbccat::kColumn);
  const std::wstring only = odbccat::procedureColumnsComputed(0, all, all, column, true, false).text;
  EXPECT_NE(only.find(L"SP WHERE PARAMETER_NAME LIKE ? ESCAPE '\\'  ORDER BY"), std::wstring::npos) << only;
}

TEST(ProcedureTexts, TheCallPassesNullOptionsAndTheRawRoadSkipsAbsentNames) {
  szbufSQLCat all;
  all.setMatchAll();
  const CatalogSql call = odbccat::procedureColumnsCall(all, prepared("P1", 5, odbccat::kProcedure), all);
  // The catalog is a literal NULL. The markers are schema, procedure, column and options, in that
  // order; a match-all name is sent as "%" and the options as a null.
  EXPECT_EQ(call.text, L"CALL SYSQEV.SQLProcedureCols(NULL,?,?,?,?)");
  ASSERT_EQ(call.markers.size(), 4u);
  EXPECT_EQ(call.markers[2].value, "%");
  EXPECT_TRUE(call.markers[3].isNull);
  EXPECT_EQ(call.markers[3].columnSize, 4000u);
  szbufSQLCat empty;
  // With a match-all schema, an empty procedure name and the last argument true, even the column
  // name A adds no condition and no marker.
  const CatalogSql raw = odbccat::procedureColumnsRaw(0, all, empty, prepared("A", 5, odbccat::kColumn), true);
  EXPECT_EQ(raw.text.find(L"WHERE"), std::wstring::npos) << raw.text;
  EXPECT_TRUE(raw.markers.empty());
}

TEST(ProcedureTexts, EachLevelAndOptionTakesItsRoad) {
  using R = odbccat::ProcColumnsRoad;
  struct Case {
    int level;
    unsigned options;
    // Level 15 and above call the procedure unless 0x10 is set. In the other cases 0x04 decides
    // between the computed select and the raw road, down to level 0.
    R road;
  } cases[] = {{15, 3, R::kProc},  {15, 7, R::kProc}, {16, 0, R::kProc}, {15, 0x13, R::kRaw},
               {15, 0x17, R::kSql}, {14, 3, R::kRaw},  {14, 7, R::kSql},  {0, 4, R::kSql}};
  for (const Case& c : cases) {
    EXPECT_EQ(odbccat::procedureColumnsRoad(static_cast<std::uint8_t>(c.level), c.options), c.road)
        << c.level << " " << c.options;
  }
}

}  // namespace
