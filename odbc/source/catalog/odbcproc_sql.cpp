// The texts of SQLProcedures and SQLProcedureColumns. Every caller's name
// is a bound marker (whatever the client code page), each LIKE carries its
// own escape clause, and a condition is only ever joined to one before it.
#include <string>
#include <vector>

#include "catalog/odbcproc.hpp"

namespace odbccat {

namespace {

// An escape character alone also asks for LIKE, because a plain comparison would take it as part
// of the name.
bool likeMatch(const szbufSQLCat& name) {
  return name.has(szbufSQLCat::kWildcard) || name.has(szbufSQLCat::kEscapeChar);
}

// " WHERE " before the first condition, " AND " before the others.
void joinCondition(CatalogSql& sql, bool& first) {
  // The flag is the caller's and lives as long as its text, so whichever condition happens to come
  // first gets the WHERE.
  sql.text += first ? L" WHERE " : L" AND ";
  first = false;
}

}  // namespace

// The tests run in order and the first wins. Level 16 with options 0x04 takes kProc, level 16 with
// 0x14 takes kSql because bit 0x10 rules out the procedure, and level 14 with 0 takes kRaw.
ProcColumnsRoad procedureColumnsRoad(std::uint8_t serverFunctionalLevel, std::uint32_t catalogOptions) {
  if (serverFunctionalLevel >= 15 && (catalogOptions & 0x10) == 0) return ProcColumnsRoad::kProc;
  if ((catalogOptions & 0x04) != 0) return ProcColumnsRoad::kSql;
  return ProcColumnsRoad::kRaw;
}

// Builds the text from the select list, an obligatory schema condition, an optional name condition
// and the order. The eight expressions must stay in step with the eight entries of procColInfo.
CatalogSql proceduresSql(std::uint16_t naming, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                         const std::vector<std::wstring>& libraries) {
  CatalogSql sql;
  // Checked before any text is written, so the caller can recognise this case by the empty text.
  // An IN with an empty list would not be valid SQL.
  if (schema.has(szbufSQLCat::kMatchAll) && libraries.empty()) return sql;
  sql.text = L"SELECT CURRENT_SERVER, SPECIFIC_SCHEMA, SPECIFIC_NAME, IN_PARMS, OUT_PARMS, RESULT_SETS, "
             L"VARCHAR(REMARKS, 30), 1 FROM ";
  sql.text += viewName(naming, L"SYSPROCS");
  bool first = true;
  // A schema that matches everything is narrowed to the library list and does not leave the search
  // open.
  if (schema.has(szbufSQLCat::kMatchAll)) {
    joinCondition(sql, first);
    if (libraries.size() == 1) {
      sql.text += L"SPECIFIC_SCHEMA = " + quoteLibraryList(libraries);
    } else {
      sql.text += L"SPECIFIC_SCHEMA IN (" + quoteLibraryList(libraries) + L")";
    }
  } else {
    joinCondition(sql, first);
    // The fourth argument is true for the schema and false for the other names, here and in the
    // two builders below.
    appendNameCondition(sql, L"SPECIFIC_SCHEMA", schema, true, likeMatch(schema));
  }
  if (!procedure.has(szbufSQLCat::kMatchAll)) {
    joinCondition(sql, first);
    appendNameCondition(sql, L"SPECIFIC_NAME", procedure, false, likeMatch(procedure));
  }
  sql.text += L" ORDER BY SPECIFIC_SCHEMA, SPECIFIC_NAME ";
  return sql;
}

// The markers must be pushed in the order of the question marks, because runCatalogSql binds entry
// k to parameter k + 1. The leading NULL is written in the text and takes no marker.
CatalogSql procedureColumnsCall(const szbufSQLCat& schema, const szbufSQLCat& procedure, const szbufSQLCat& column) {
  CatalogSql sql;
  sql.text = L"CALL SYSQEV.SQLProcedureCols(NULL,?,?,?,?)";
  sql.markers.push_back({schema.text, 130ul});
  sql.markers.push_back({procedure.text, 128ul});
  sql.markers.push_back({column.text, 128ul});
  CatalogSql::Bound options{std::string(), 4000ul};
  // Makes runCatalogSql bind SQL_NULL_DATA as the length, so the procedure receives NULL and not a
  // text.
  options.isNull = true;
  sql.markers.push_back(options);
  return sql;
}

// Assembles one SELECT whose CASE expressions do on the host what odbcProcColUpdateData does in
// the driver on the raw road. The options are decided while the text is built, so they appear in
// it only as different constants.
CatalogSql procedureColumnsComputed(std::uint16_t naming, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                                    const szbufSQLCat& column, bool odbc3, bool translate) {
  CatalogSql sql;
  const std::wstring dt = L"SP.DATA_TYPE", cc = L"SP.\"CCSID\"", np = L"SP.NUMERIC_PRECISION";
  // Yields a comparison such as SP.DATA_TYPE = 'DATE'. The names are the host catalog's, which
  // differ from the ODBC names produced further down.
  auto is = [&](const wchar_t* type) { return dt + L" = '" + type + L"'"; };
  auto when = [](const std::wstring& condition, const std::wstring& value) {
    return L" WHEN " + condition + L" THEN " + value;
  };
  // CCSID 65535 marks character data that is not to be converted, and 13488 marks UCS-2 graphic
  // data.
  const std::wstring forBit = cc + L" = 65535", graphic = cc + L" = 13488";
  // FLOAT covers two types in the view. A precision of 8 is reported as a double and 4 as a real,
  // so each condition needs both halves.
  const std::wstring float8 = is(L"FLOAT") + L" AND " + np + L" = 8", float4 = is(L"FLOAT") + L" AND " + np + L" = 4";
  std::wstring t = L"SELECT CAST(CURRENT_SERVER AS VARCHAR(128)) AS PROCEDURE_CAT, SPECIFIC_SCHEMA AS PROCEDURE_SCHEM,"
                   L" SPECIFIC_NAME AS PROCEDURE_NAME, PARAMETER_NAME AS COLUMN_NAME, CAST(CASE PARAMETER_MODE"
                   L" WHEN 'IN' THEN 1 WHEN 'OUT' THEN 4 WHEN 'INOUT' THEN 2 ELSE 0 END AS SMALLINT) AS COLUMN_TYPE,"
                   L" CAST(CASE";
  // DATA_TYPE: the first match wins.
  t += when(is(L"CHARACTER") + L" AND " + cc + L" <> 65535", L"1");
  t += when(is(L"CHARACTER VARYING") + L" AND " + cc + L" <> 65535", L"12");
  t += when(is(L"GRAPHIC") + L" AND " + cc + L" <> 13488", L"1");
  t += when(is(L"GRAPHIC VARYING") + L" AND " + cc + L" <> 13488", L"12");
  t += when(is(L"DOUBLE-BYTE CHARACTER LARGE OBJECT") + L" AND " + cc + L" <> 13488", L"-1");
  // With translation on, bit data passes as ordinary character data: CHARACTER with CCSID 65535
  // gives 1 and not -2. The TYPE_NAME branches follow the same option.
  t += when(forBit + L" AND " + is(L"CHARACTER"), translate ? L"1" : L"-2");
  t += when(forBit + L" AND " + is(L"CHARACTER VARYING"), translate ? L"12" : L"-3");
  // ODBC 2 has no wide types, so its applications get the plain codes 1, 12 and -1.
  t += when(is(L"GRAPHIC") + L" AND " + graphic, odbc3 ? L"-8" : L"1");
  t += when(is(L"GRAPHIC VARYING") + L" AND " + graphic, odbc3 ? L"-9" : L"12");
  t += when(is(L"DOUBLE-BYTE CHARACTER LARGE OBJECT") + L" AND " + graphic, odbc3 ? L"-10" : L"-1");
  // ODBC 3 renumbered the datetime types, hence the pairs 91 and 9, 92 and 10, 93 and 11.
  t += when(is(L"DATE"), odbc3 ? L"91" : L"9");
  t += when(is(L"TIME"), odbc3 ? L"92" : L"10");
  t += when(is(L"TIMESTAMP"), odbc3 ? L"93" : L"11");
  // Used a second time for SQL_DATA_TYPE below, so a change here alters both columns.
  const std::pair<const wchar_t*, const wchar_t*> numeric[] = {
      {L"NUMERIC", L"2"}, {L"DECIMAL", L"3"}, {L"INTEGER", L"4"}, {L"SMALLINT", L"5"}, {L"DOUBLE PRECISION", L"8"}};
  for (const auto& [name, value] : numeric) t += when(is(name), value);
  t += when(float8, L"8");
  t += when(float4, L"7");
  const std::pair<const wchar_t*, const wchar_t*> others[] = {
      {L"REAL", L"7"},  {L"DOUBLE", L"8"},  {L"DATALINK", L"12"}, {L"CHARACTER LARGE OBJECT", L"-1"},
      {L"BINARY LARGE OBJECT", L"-4"}, {L"BIGINT", L"-5"}, {L"ROWID", L"-3"}, {L"BINARY", L"-2"},
      {L"BINARY VARYING", L"-3"}, {L"DISTINCT", L"1"}};
  for (const auto& [name, value] : others) t += when(is(name), value);
  t += L" END AS SMALLINT) AS DATA_TYPE, CASE";
  // TYPE_NAME
  t += when(float8, L"'FLOAT'");
  t += when(float4, L"'REAL'");
  // With translation on, these branches are left out and bit data falls through to the plain names
  // CHAR and VARCHAR below.
  if (!translate) {
    t += when(is(L"CHARACTER") + L" AND " + forBit, L"'CHAR() FOR BIT DATA'");
    t += when(is(L"CHARACTER VARYING") + L" AND " + forBit, L"'VARCHAR() FOR BIT DATA'");
  }
  // These have to precede the plain names, which test the type alone: GRAPHIC VARYING with CCSID
  // 13488 would otherwise be called VARGRAPHIC.
  t += when(is(L"GRAPHIC") + L" AND " + graphic, L"'GRAPHIC() CCSID 13488'");
  t += when(is(L"GRAPHIC VARYING") + L" AND " + graphic, L"'VARGRAPHIC() CCSID 13488'");
  t += when(is(L"DOUBLE-BYTE CHARACTER LARGE OBJECT") + L" AND " + graphic, L"'DBCLOB() CCSID 13488'");
  const std::pair<const wchar_t*, const wchar_t*> names[] = {
      {L"CHARACTER", L"'CHAR'"}, {L"CHARACTER VARYING", L"'VARCHAR'"}, {L"CHARACTER LARGE OBJECT", L"'CLOB'"},
      {L"GRAPHIC VARYING", L"'VARGRAPHIC'"}, {L"DOUBLE-BYTE CHARACTER LARGE OBJECT", L"'DBCLOB'"},
      {L"BINARY LARGE OBJECT", L"'BLOB'"}, {L"BINARY VARYING", L"'VARBINARY'"}};
  for (const auto& [name, value] : names) t += when(is(name), value);
  // A type without a branch keeps the host's own name without trailing blanks, so INTEGER stays
  // INTEGER and GRAPHIC of another CCSID stays GRAPHIC.
  t += L" ELSE RTRIM(" + dt + L") END AS TYPE_NAME, CASE";
  // COLUMN_SIZE and BUFFER_LENGTH
  const std::wstring sizes[][3] = {
      {is(L"TIMESTAMP"), L"26", L"16"}, {is(L"DATE"), L"10", L"6"},   {is(L"TIME"), L"8", L"6"},
      {is(L"INTEGER"), L"10", L"4"},    {is(L"SMALLINT"), L"5", L"2"}, {is(L"BIGINT"), L"20", L"8"},
      {is(L"NUMERIC") + L" OR " + is(L"DECIMAL"), np, np + L" + 2"},
      {is(L"DOUBLE PRECISION"), L"15", L"8"}, {is(L"REAL"), L"7", L"4"}, {float8, L"15", L"8"},
      {float4, L"7", L"4"}};
  // One table feeds two expressions, its second column giving COLUMN_SIZE and its third
  // BUFFER_LENGTH. A TIMESTAMP gives 26 and 16, a DECIMAL of precision 15 gives 15 and 17.
  for (const auto& s : sizes) t += when(s[0], s[1]);
  // Character and binary types reach the ELSE: their size is the length in characters, and their
  // buffer length below is the length in octets.
  t += L" ELSE SP.CHARACTER_MAXIMUM_LENGTH END AS COLUMN_SIZE, CASE";
  for (const auto& s : sizes) t += when(s[0], s[2]);
  t += L" ELSE SP.CHARACTER_OCTET_LENGTH END AS BUFFER_LENGTH, CAST(NUMERIC_SCALE AS SMALLINT) AS DECIMAL_DIGITS,"
       L" CAST(CASE WHEN " + is(L"FLOAT") + L" OR " + is(L"REAL") + L" OR " + is(L"DOUBLE PRECISION") +
       L" THEN 10 ELSE SP.NUMERIC_PRECISION_RADIX END AS SMALLINT) AS NUM_PREC_RADIX,"
       L" CAST(CASE WHEN IS_NULLABLE = 'YES' THEN 1 ELSE 0 END AS SMALLINT) AS NULLABLE,"
       L" VARCHAR(LONG_COMMENT, 254) AS REMARKS, CAST(NULL AS VARCHAR(10)) AS COLUMN_DEF, CAST(CASE";
  // SQL_DATA_TYPE, whatever the options.
  t += when(forBit + L" AND " + is(L"CHARACTER"), L"-2");
  // The branches that test the CCSID come before the plain names below, since the first match
  // wins: GRAPHIC VARYING with 13488 gives -9, with another CCSID 12.
  t += when(forBit + L" AND " + is(L"CHARACTER VARYING"), L"-3");
  t += when(graphic + L" AND " + is(L"GRAPHIC"), L"-8");
  t += when(graphic + L" AND " + is(L"GRAPHIC VARYING"), L"-9");
  t += when(graphic + L" AND " + is(L"DOUBLE-BYTE CHARACTER LARGE OBJECT"), L"-10");
  const std::pair<const wchar_t*, const wchar_t*> sqlTypes[] = {
      {L"CHARACTER", L"1"}, {L"CHARACTER VARYING", L"12"}, {L"CHARACTER LARGE OBJECT", L"-1"}, {L"GRAPHIC", L"1"},
      {L"GRAPHIC VARYING", L"12"}, {L"DOUBLE-BYTE CHARACTER LARGE OBJECT", L"-1"}};
  for (const auto& [name, value] : sqlTypes) t += when(is(name), value);
  for (const auto& [name, value] : numeric) t += when(is(name), value);
  t += when(float8, L"8");
  t += when(float4, L"7");
  // Date, time and timestamp all give 9 here, whereas DATA_TYPE tells them apart.
  const std::pair<const wchar_t*, const wchar_t*> sqlOthers[] = {
      {L"REAL", L"7"}, {L"DOUBLE", L"8"}, {L"DATALINK", L"12"}, {L"BINARY LARGE OBJECT", L"-4"}, {L"BIGINT", L"-5"},
      {L"ROWID", L"-3"}, {L"DISTINCT", L"1"}, {L"DATE", L"9"}, {L"TIME", L"9"}, {L"TIMESTAMP", L"9"},
      {L"BINARY", L"-2"}, {L"BINARY VARYING", L"-3"}};
  for (const auto& [name, value] : sqlOthers) t += when(is(name), value);
  t += L" END AS SMALLINT) AS SQL_DATA_TYPE, CAST(NULL AS SMALLINT) AS SQL_DATETIME_SUB, CASE WHEN " + is(L"DATE") +
       L" OR " + is(L"TIME") + L" OR " + is(L"TIMESTAMP") +
       L" THEN NULL ELSE SP.CHARACTER_OCTET_LENGTH END AS CHAR_OCTET_LENGTH, ORDINAL_POSITION, IS_NULLABLE FROM ";
  t += viewName(naming, L"SYSPARMS");
  t += L" SP";
  sql.text = t;
  bool first = true;
  // Holds pointers, so the loop can recognise the schema by its address and pass the right flag.
  const std::pair<const wchar_t*, const szbufSQLCat*> conditions[] = {
      {L"SPECIFIC_SCHEMA", &schema}, {L"SPECIFIC_NAME", &procedure}, {L"PARAMETER_NAME", &column}};
  for (const auto& [name, value] : conditions) {
    // A name that matches everything adds no condition. If all three do, the text has no WHERE at
    // all.
    if (value->has(szbufSQLCat::kMatchAll)) continue;
    joinCondition(sql, first);
    appendNameCondition(sql, name, *value, value == &schema, likeMatch(*value));
  }
  // Positions in the select list: 2 is the schema, 3 the procedure and 18 the ordinal position of
  // the parameter.
  sql.text += L" ORDER BY 2, 3, 18 FOR FETCH ONLY ";
  return sql;
}

// Selects the view's columns untouched, and odbcProcColUpdateData computes the ODBC columns from
// them.
CatalogSql procedureColumnsRaw(std::uint16_t naming, const szbufSQLCat& schema, const szbufSQLCat& procedure,
                               const szbufSQLCat& column, bool columnWasNull) {
  CatalogSql sql;
  // The 15 expressions must keep the order and kind of the RawField enumeration in
  // odbcproc_raw.cpp. A number field moved to a text field's place makes checkProcColRaw refuse
  // the reply.
  sql.text = L"SELECT CURRENT_SERVER, SPECIFIC_SCHEMA, SPECIFIC_NAME, PARAMETER_NAME, PARAMETER_MODE, \"CCSID\", "
             L"DATA_TYPE, NUMERIC_PRECISION, CHARACTER_MAXIMUM_LENGTH, NUMERIC_SCALE, NUMERIC_PRECISION_RADIX, "
             L"IS_NULLABLE, VARCHAR(LONG_COMMENT, 254), ORDINAL_POSITION, CHARACTER_OCTET_LENGTH FROM ";
  sql.text += viewName(naming, L"SYSPARMS");
  bool first = true;
  if (!schema.has(szbufSQLCat::kMatchAll)) {
    joinCondition(sql, first);
    appendNameCondition(sql, L"SPECIFIC_SCHEMA", schema, true, likeMatch(schema));
  }
  // Unlike in the computed SELECT, an empty name adds no condition here and so does not restrict
  // the rows.
  if (!procedure.has(szbufSQLCat::kMatchAll) && !procedure.empty()) {
    joinCondition(sql, first);
    appendNameCondition(sql, L"SPECIFIC_NAME", procedure, false, likeMatch(procedure));
  }
  // A null column argument means every parameter, whatever text the name holds.
  if (!column.has(szbufSQLCat::kMatchAll) && !column.empty() && !columnWasNull) {
    joinCondition(sql, first);
    appendNameCondition(sql, L"PARAMETER_NAME", column, false, likeMatch(column));
  }
  // Parameters of one procedure arrive together and in their declared order; the rewrite keeps the
  // order of the rows.
  sql.text += L" ORDER BY SPECIFIC_SCHEMA, SPECIFIC_NAME, ORDINAL_POSITION";
  return sql;
}

}  // namespace odbccat
