// The table-type list of SQLTables and the SQL texts of SQLTables and of the
// privilege functions over the host's catalog views. The caller's names
// never enter a text: each goes as a bound marker. The user's library list
// comes from the host or from DBQ; it is written as literals, each
// apostrophe doubled, and a list without libraries matches no row.
#include <cstring>

#include "catalog/odbccat.hpp"

namespace odbccat {

namespace {

// Pairs a type name as an application writes it with its bit in the mask that parseTableType
// builds.
struct TypeName {
  const char* name;
  unsigned int bit;
};
constexpr TypeName kTypeNames[] = {{"TABLE", kTypeTable},         {"VIEW", kTypeView},
                                   {"SYNONYM", kTypeSynonym},     {"SYSTEM TABLE", kTypeSystemTable},
                                   {"ALIAS", kTypeAlias},         {"MATERIALIZED QUERY TABLE", kTypeMaterialized}};

unsigned int bitOf(const std::string& name) {
  // The bounds are the lengths of the shortest and longest names in the table, VIEW with 4 and
  // MATERIALIZED QUERY TABLE with 24. A new name outside them would need the bounds widened too.
  if (name.size() < 4 || name.size() > 24) return 0;
  for (const TypeName& t : kTypeNames)
    if (name == t.name) return t.bit;
  return 0;
}

// Maps a selection from tableTypeSelection to a condition that already contains its WHERE, so the
// caller must record that WHERE is written. Selection 1, all types, has no condition and gives
// nullptr.
const wchar_t* typeCondition(std::uint16_t selection) {
  switch (selection) {
    case 4: return L" WHERE TYPE IN ('P', 'T')  ";
    case 5: return L" WHERE TYPE IN ('L', 'V') ";
    case 7: return L" WHERE TYPE IN ('P', 'T', 'L', 'V') ";
    // The parentheses matter: schema and table conditions follow with AND, which binds tighter
    // than OR. Without them the type test would escape those conditions.
    case 8: return L" WHERE (TYPE IN ('P', 'T') OR DBNAME LIKE 'QSYS%') ";
    case 9: return L" WHERE (TYPE IN ('L', 'V') OR DBNAME LIKE 'QSYS%') ";
    case 10: return L" WHERE TYPE = 'A' ";
    case 11: return L" WHERE TYPE IN ('P', 'T', 'M')  ";
    case 12: return L" WHERE TYPE IN ('L', 'V', 'M') ";
    case 13: return L" WHERE (TYPE = 'M' OR DBNAME LIKE 'QSYS%') ";
    case 14: return L" WHERE TYPE IN ('P', 'T', 'L', 'V', 'M') ";
    case 15: return L" WHERE (TYPE IN ('P', 'T', 'M') OR DBNAME LIKE 'QSYS%') ";
    case 16: return L" WHERE (TYPE IN ('L', 'V', 'M') OR DBNAME LIKE 'QSYS%') ";
    case 17: return L" WHERE TYPE = 'M' ";
    default: return nullptr;
  }
}

// Writes the joint of the next condition: WHERE for the first, AND after.
void joint(std::wstring& text, bool& whereWritten) {
  text += whereWritten ? L" AND " : L" WHERE ";
  whereWritten = true;
}

// The condition on the library column for a match-all schema: the user's
// library list, nothing under LIBVIEW 1, no row for an empty list.
void libraryCondition(std::wstring& text, bool& whereWritten, const CatalogTextOptions& o, const wchar_t* column) {
  if (o.libraryView == 1) return;
  joint(text, whereWritten);
  const std::size_t count = o.libraries.size();
  // An empty IN () is not valid SQL, so a condition that is false for each row stands in for it.
  if (count == 0) {
    text += L"1 = 0 ";
    return;
  }
  text += column;
  if (count == 1) {
    text += L" = ";
    text += quoteLibraryList(o.libraries);
    text += L' ';
  } else {
    text += L" IN (";
    text += quoteLibraryList(o.libraries);
    text += L") ";
  }
}

// A name's condition: skipped for a match-all name when skipMatchAll, the
// library list for a match-all schema, else the comparison with a marker.
void nameCondition(CatalogSql& sql, bool& whereWritten, const CatalogTextOptions& o, const wchar_t* column,
                   const szbufSQLCat& name, bool schema) {
  // A match-all table or column name adds no condition at all, while a match-all schema still
  // narrows the result to the user's libraries.
  if (name.has(szbufSQLCat::kMatchAll)) {
    if (schema) libraryCondition(sql.text, whereWritten, o, column);
    return;
  }
  joint(sql.text, whereWritten);
  appendNameCondition(sql, column, name, schema, name.has(szbufSQLCat::kPattern));
}

// Ends each catalog text: the cursor is read-only, and NC reads without commitment control, so a
// catalog query takes no row locks for the application's transaction.
constexpr const wchar_t* kForFetchOnly = L" FOR FETCH ONLY WITH NC ";

}  // namespace

// Turns the application's type list into a mask. Names may be quoted or bare and are separated by
// commas; case matters, and an unknown name adds no bit. Empty text, or text without a known name,
// gives 0.
unsigned int parseTableType(const char* text, std::size_t length) {
  if (length == 0) return 0;
  // A lone percent sign asks for all types: 63 is the six low bits together.
  if (length == 1 && text[0] == '%') return 63;
  unsigned int mask = 0;
  std::string name;
  for (std::size_t i = 0; i <= length; ++i) {
    // An imagined comma after the last character closes the final name, so it needs no code of its
    // own after the loop.
    const char c = i < length ? text[i] : ',';
    // A blank normally ends a name, but SYSTEM TABLE and MATERIALIZED QUERY TABLE contain blanks.
    // One is kept when a name has begun and the next letter is Q or T. In "TABLE, VIEW" the blank
    // follows a comma, so the name is empty and the blank is dropped.
    if (c == ' ' && !name.empty() && i + 1 < length && (text[i + 1] == 'Q' || text[i + 1] == 'T')) {
      name += c;
      continue;
    }
    if (c == ' ' || c == ',' || c == '\'') {
      // Quotes end a name as well, so this also runs with an empty name; bitOf answers 0 for it
      // and the mask stays as it was.
      mask |= bitOf(name);
      name.clear();
      continue;
    }
    name += c;
  }
  return mask;
}

// Reduces the mask to the number typeCondition understands. Bits 4 and 16 decide only when one
// stands alone: masks 1, 5 and 17 all give 4, while 4 or 16 by itself gives 10.
std::uint16_t tableTypeSelection(unsigned int& mask) {
  switch (mask) {
    case 1: case 5: case 17: return 4;
    case 2: case 6: case 18: return 5;
    case 8: case 12: case 24: return 6;
    case 3: case 7: case 19: return 7;
    case 9: case 13: case 25: return 8;
    case 10: case 14: case 26: return 9;
    case 4: case 16: return 10;
    case 33: case 37: case 49: return 11;
    case 34: case 38: case 50: return 12;
    case 40: case 44: case 56: return 13;
    case 35: case 39: case 51: return 14;
    case 41: case 45: case 57: return 15;
    case 42: case 46: case 58: return 16;
    case 32: return 17;
    default:
      // A mask without a case, 0 and 63 among them, becomes a request for all types. The caller's
      // mask changes too, because tablesSqlText compares it with kAllTypes.
      mask = kAllTypes;
      return 1;
  }
}

// Joins the names as SQL literals. The names A and O'B give 'A','O''B'; the doubled apostrophe
// keeps a name from ending its literal early. No names give an empty string, which
// libraryCondition handles before calling here.
std::wstring quoteLibraryList(const std::vector<std::wstring>& names) {
  std::wstring out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += L',';
    out += L'\'';
    for (wchar_t c : names[i]) {
      if (c == L'\'') out += L'\'';
      out += c;
    }
    out += L'\'';
  }
  return out;
}

// The enumerations of libraries and catalogs give NULL in every column but
// the one they list.
CatalogSql schemaSqlText(const CatalogTextOptions& o) {
  CatalogSql sql;
  sql.text =
      L" SELECT DISTINCT   CAST (NULL AS VARCHAR(128)) AS TABLE_CAT,   DBNAME AS TABLE_SCHEM,   "
      L"CAST (NULL AS VARCHAR(128)) AS TABLE_NAME,   CAST (NULL AS VARCHAR(128)) AS TABLE_TYPE,   "
      L"CAST (NULL AS VARCHAR(254)) AS REMARKS  FROM ";
  sql.text += viewName(o.naming, L"SYSTABLES ");
  bool whereWritten = false;
  libraryCondition(sql.text, whereWritten, o, L"DBNAME");
  // Columns 4, 1 and 3 are NULL in each row, so the rows are in effect ordered by library.
  sql.text += L" ORDER BY 4, 1, 2, 3 ";
  sql.text += kForFetchOnly;
  return sql;
}

// With allCatalogs the text lists the local catalogs that are available. Otherwise it selects
// CURRENT_SERVER, which is the same for each SYSTABLES row, and DISTINCT folds those rows into
// one.
std::wstring catalogSqlText(std::uint16_t naming, bool allCatalogs) {
  std::wstring text;
  if (allCatalogs) {
    text = L" SELECT   TRIM(CAST(LOCATION AS VARCHAR(128))) AS TABLE_CAT,   CAST (NULL AS VARCHAR(128)) AS "
           L"TABLE_SCHEM,   CAST (NULL AS VARCHAR(128)) AS TABLE_NAME,   CAST (NULL AS VARCHAR(128)) AS "
           L"TABLE_TYPE,   CAST (NULL AS VARCHAR(254)) AS REMARKS  FROM ";
    text += viewName(naming, L"SYSCATALOGS  WHERE RDBTYPE = 'LOCAL' AND RDBASPSTAT = 'AVAILABLE' ");
    text += L"ORDER BY RDBTEXT ";
  } else {
    text = L" SELECT DISTINCT   CAST(CURRENT_SERVER AS VARCHAR(128)) AS TABLE_CAT,   CAST (NULL AS VARCHAR(128)) "
           L"AS TABLE_SCHEM,   CAST (NULL AS VARCHAR(128)) AS TABLE_NAME,   CAST (NULL AS VARCHAR(128)) AS "
           L"TABLE_TYPE,   CAST (NULL AS VARCHAR(254)) AS REMARKS  FROM ";
    text += viewName(naming, L"SYSTABLES ");
  }
  text += kForFetchOnly;
  return text;
}

// Lists the table types present on the host rather than a fixed set. DISTINCT works on the
// translated names, so P and T together give a single TABLE row, as L and V give a single VIEW
// row.
std::wstring typeSqlText(std::uint16_t naming) {
  std::wstring text =
      L" SELECT DISTINCT   CAST (NULL AS VARCHAR(128)) AS TABLE_CAT,   CAST (NULL AS VARCHAR(128)) AS TABLE_SCHEM, "
      L"  CAST (NULL AS VARCHAR(128))AS TABLE_NAME,   CASE \"TYPE\"  WHEN 'A' THEN 'ALIAS'  WHEN 'L' THEN 'VIEW'   "
      L"WHEN 'P' THEN 'TABLE'  WHEN 'T' THEN 'TABLE'  WHEN 'V' THEN 'VIEW'   WHEN 'M' THEN 'MATERIALIZED QUERY "
      L"TABLE'   ELSE 'SYSTEM TABLE'    END AS TABLE_TYPE,   CAST (NULL AS VARCHAR(254)) REMARKS   FROM ";
  text += viewName(naming, L"SYSTABLES ");
  text += L" ORDER BY TABLE_TYPE ";
  text += kForFetchOnly;
  return text;
}

// Builds the SQLTables text. The type condition comes first, then schema and table; whereWritten
// carries across all three so that just one WHERE appears. mask and selection must come from the
// same tableTypeSelection call.
CatalogSql tablesSqlText(const CatalogTextOptions& o, const szbufSQLCat& schema, const szbufSQLCat& table,
                         unsigned int mask, std::uint16_t selection) {
  CatalogSql sql;
  sql.text = L" SELECT DISTINCT   CAST(CURRENT_SERVER AS VARCHAR(128)) AS TABLE_CAT,   DBNAME AS TABLE_SCHEM,   "
             L"NAME AS TABLE_NAME,   CASE  ";
  // Type A is reported as SYNONYM only if the application asked for synonyms in a narrower list.
  // For all types it is ALIAS.
  sql.text += (mask & kTypeSynonym) != 0 && mask != kAllTypes ? L" WHEN \"TYPE\" = 'A' THEN 'SYNONYM' "
                                                              : L" WHEN \"TYPE\" = 'A' THEN 'ALIAS' ";
  sql.text += L" WHEN \"TYPE\" = 'M' THEN 'MATERIALIZED QUERY TABLE'  WHEN \"TYPE\" IN ('V', 'L') THEN 'VIEW'   "
              L"WHEN (\"TYPE\" IN ('T', 'P') AND DBNAME NOT LIKE 'QSYS%') THEN 'TABLE'  ELSE 'SYSTEM TABLE'   END "
              L"AS TABLE_TYPE, ";
  sql.text += o.remarks != 0 ? L"  TRIM(CAST (LONG_COMMENT AS VARCHAR(2000))) AS REMARKS FROM "
                             : L"  TRIM(CAST (TABLE_TEXT AS VARCHAR(50))) AS REMARKS FROM ";
  sql.text += viewName(o.naming, L"SYSTABLES ");
  bool whereWritten = false;
  if (const wchar_t* condition = typeCondition(selection)) {
    sql.text += condition;
    // The type condition brought its own WHERE, so the next joint has to write AND.
    whereWritten = true;
  }
  nameCondition(sql, whereWritten, o, L"DBNAME", schema, true);
  nameCondition(sql, whereWritten, o, L"NAME", table, false);
  sql.text += L" ORDER BY 4, 1, 2, 3 ";
  sql.text += kForFetchOnly;
  return sql;
}

// Reads the SQLTBLPRIV view, which already has the result's columns. The separator after SYSQEV
// follows the naming option: a dot for 0, a slash otherwise.
CatalogSql tablePrivilegesSqlText(const CatalogTextOptions& o, const szbufSQLCat& schema, const szbufSQLCat& table) {
  CatalogSql sql;
  sql.text = L" SELECT DISTINCT  TABLE_CAT,  TABLE_SCHEM,  TABLE_NAME,  GRANTOR,  GRANTEE,  PRIVILEGE,  IS_GRANTABLE  "
             L"FROM SYSQEV";
  sql.text += o.naming == 0 ? L'.' : L'/';
  sql.text += L"SQLTBLPRIV ";
  bool whereWritten = false;
  nameCondition(sql, whereWritten, o, L"TABLE_SCHEM", schema, true);
  nameCondition(sql, whereWritten, o, L"TABLE_NAME", table, false);
  // Numbers 6 and 5 are PRIVILEGE and GRANTEE, so within a table the rows are ordered by privilege
  // and then by grantee.
  sql.text += L" ORDER BY 1, 2, 3, 6, 5 ";
  sql.text += kForFetchOnly;
  return sql;
}

// Works like tablePrivilegesSqlText with one more condition. The markers are added in the order
// schema, table, column, which must stay the order in which they appear in the text.
CatalogSql columnPrivilegesSqlText(const CatalogTextOptions& o, const szbufSQLCat& schema, const szbufSQLCat& table,
                                   const szbufSQLCat& column) {
  CatalogSql sql;
  sql.text = L" SELECT DISTINCT  TABLE_CAT,  TABLE_SCHEM,  TABLE_NAME,  COLUMN_NAME,  GRANTOR,  GRANTEE,  PRIVILEGE,  "
             L"IS_GRANTABLE  FROM SYSQEV";
  sql.text += o.naming == 0 ? L'.' : L'/';
  sql.text += L"SQLCOLPRIV ";
  bool whereWritten = false;
  nameCondition(sql, whereWritten, o, L"TABLE_SCHEM", schema, true);
  nameCondition(sql, whereWritten, o, L"TABLE_NAME", table, false);
  nameCondition(sql, whereWritten, o, L"COLUMN_NAME", column, false);
  // Number 7 is PRIVILEGE here, since COLUMN_NAME pushes it one place further than in the table
  // privileges.
  sql.text += L" ORDER BY 1, 2, 3, 4, 7 ";
  sql.text += kForFetchOnly;
  return sql;
}

}  // namespace odbccat
