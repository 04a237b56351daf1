// The conversion dispatch: both index functions over every code, every cell
// of the six tables against a transcription of the documented grouped
// tables, every cell dispatched on an unconnected statement with its
// SQLSTATE read back, the byte swaps, the DECFLOAT target length and the
// mapping of the core library's DECFLOAT codes.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "conv_test_util.hpp"
#include "odbcconv.hpp"
#include "odbcconv_cells.hpp"
#include "odbcconv_plugins.hpp"
#include "odbcconv_steps.hpp"
#include "odbcconv_tables.hpp"

namespace {

using namespace odbctest;

// ---- Transcriptions of the documented tables ----

// Host rows by type code, as the row table lists them.
const std::map<int, int>& hostRowOfCode() {
  // The keys are the base codes, all multiples of 4. The tests round a code down before looking it
  // up, so 501 finds the entry for 500. Rows 8 and 10 are missing on purpose: they share codes 500
  // and 496 with rows 7 and 9, and the column's scale decides between them.
  static const std::map<int, int> m = {
      {452, 1},  {448, 2},  {456, 3},  {468, 4},  {464, 5},  {472, 6},  {500, 7},  {496, 9},  {492, 11}, {484, 12},
      {488, 13}, {480, 14}, {404, 15}, {960, 16}, {408, 17}, {964, 18}, {412, 19}, {968, 20}, {384, 21}, {388, 22},
      {392, 23}, {396, 24}, {904, 25}, {912, 26}, {908, 27}, {100, 28}, {996, 29}, {988, 30}, {2452, 31}, {2436, 32}};
  return m;
}

// C columns by C type code, as the column table lists them.
const std::map<int, int>& cColumnOfCode() {
  // A code that is not a key here belongs to column 0, the unknown column. Host codes are rounded
  // to a base code before the lookup, but C type codes must match exactly.
  static const std::map<int, int> m = {{1, 1},    {-8, 2},   {-7, 3},   {2, 4},    {-26, 5},  {-28, 6},  {-6, 7},
                                       {-15, 8},  {-17, 9},  {5, 10},   {-16, 11}, {-18, 12}, {4, 13},   {-25, 14},
                                       {-27, 15}, {7, 16},   {8, 17},   {-2, 18},  {91, 19},  {92, 20},  {93, 21}};
  return m;
}

// A host type code of each row and a C type code of each column.
const int kRowCode[kHostRows] = {0,   452, 448, 456, 468, 464, 472, 500, 500, 496, 496, 492, 484, 488, 480, 404, 960,
                                 408, 964, 412, 968, 384, 388, 392, 396, 904, 912, 908, 100, 996, 988, 2452, 2436};
// Column 0 is reached through 99, which is not a key of cColumnOfCode. The order must follow the
// column numbers, because the dispatch tests index this array by column and compare with the
// expectation for that same column.
const int kColumnCode[kCColumns] = {99, 1, -8, -7, 2, -26, -28, -6, -15, -17, 5, -16, -18, 4, -25, -27, 7, 8, -2, 91, 92, 93};

// Member names of the C columns (TINYINT, SHORT and LONG as their signed forms).
const char* const kCName[kCColumns] = {"",         "CHAR",     "WCHAR",    "BIT",      "NUMERIC",  "STINYINT",
                                       "UTINYINT", "STINYINT", "SSHORT",   "USHORT",   "SSHORT",   "SLONG",
                                       "ULONG",    "SLONG",    "SBIGINT",  "UBIGINT",  "FLOAT",    "DOUBLE",
                                       "BINARY",   "TYPE_DATE", "TYPE_TIME", "TYPE_TIMESTAMP"};

// Both expectation functions return this name for a pair of types that are each known but have no
// conversion between them. expectedOutcome compares against it to predict 07006.
const std::string kU = "odbcConv_Unsupported";

// Builds the name from a host family and a column number, so sqlToC("CHAR", 18) gives
// odbcConv_SQLVELK_CHAR_to_C_BINARY. Columns 5 and 7 yield the same name, as do 8 and 10, and 11
// and 13, because kCName repeats the signed form.
std::string sqlToC(const std::string& host, int column) {
  return "odbcConv_SQLVELK_" + host + "_to_C_" + kCName[column];
}
// The mirror of sqlToC with the C type first: cToSql(13, "CHAR") gives
// odbcConv_C_SLONG_to_SQLVELK_CHAR.
std::string cToSql(int column, const std::string& host) {
  return "odbcConv_C_" + std::string(kCName[column]) + "_to_SQLVELK_" + host;
}

// arraySQLtoC as the grouped table gives it.
std::string expectedSqlToC(int row, int column) {
  // The column is tested before the row, so the cell where both types are unknown names the C type
  // member. The dispatch test with host code 2 and SQL_C_DEFAULT relies on this order and expects
  // HY003, not 07006.
  if (column == 0) return "odbcConv_UnknownCType";
  if (row == 0) return "odbcConv_Unknown";
  // Columns 19 to 21 are TYPE_DATE, TYPE_TIME and TYPE_TIMESTAMP.
  const bool dateTime = column >= 19;
  const std::set<int> textOrBinary = {1, 2, 18};
  struct Group {
    std::set<int> rows;
    std::string family;
  };
  // These rows convert to each known C type, dates and times included, so no column check is
  // needed. Many rows share one family: row 25 with column 13 gives
  // odbcConv_SQLVELK_CHAR_to_C_SLONG.
  static const std::vector<Group> allColumns = {{{1, 2, 3, 17, 18, 24, 25, 26, 27}, "CHAR"}, {{4, 5, 6, 19, 20}, "GRAPHIC"}};
  for (const Group& g : allColumns) {
    if (g.rows.count(row)) return sqlToC(g.family, column);
  }
  static const std::map<int, std::string> numberRows = {{7, "SMALLINT"},   {8, "SMALLINT_WITH_SCALE"},
                                                        {9, "INTEGER"},    {10, "INTEGER_WITH_SCALE"},
                                                        {11, "BIGINT"},    {12, "PACKED_DEC"},
                                                        {13, "ZONED_DEC"}, {14, "FLOAT"},
                                                        {29, "DECFLOAT"}};
  // Number rows reach the text, binary and numeric columns but not the date and time ones.
  if (numberRows.count(row)) {
    if (dateTime) return kU;
    // A swap is expected only where both sides are signed integers of the same width and the host
    // value has no scale. Row 8 with column 8 therefore keeps its SMALLINT_WITH_SCALE member, and
    // the unsigned column 9 keeps its own member too.
    if (row == 7 && (column == 8 || column == 10)) return "odbcConv_Swap2";
    if (row == 9 && (column == 11 || column == 13)) return "odbcConv_Swap4";
    if (row == 11 && column == 14) return "odbcConv_Swap8";
    return sqlToC(numberRows.at(row), column);
  }
  static const std::map<int, std::string> fewColumnRows = {
      {15, "BLOB"}, {16, "BLOB"}, {21, "DATE"}, {22, "TIME"}, {23, "TIMESTAMP"}, {28, "VARGRAPHIC_FAKE"}};
  // These rows convert to CHAR, WCHAR and BINARY. Rows 21 to 23 add some date and time columns,
  // and the remaining cells are unsupported.
  if (fewColumnRows.count(row)) {
    const std::string family = fewColumnRows.at(row);
    if (textOrBinary.count(column)) return sqlToC(family, column);
    // A DATE has no time to deliver and a TIME no date, so each reaches its own structure and the
    // timestamp, while TIMESTAMP reaches all three. Row 21 with column 20 is unsupported.
    static const std::map<int, std::set<int>> dateTimeColumns = {{21, {19, 21}}, {22, {20, 21}}, {23, {19, 20, 21}}};
    if (dateTime && dateTimeColumns.count(row) && dateTimeColumns.at(row).count(column)) return sqlToC(family, column);
    return kU;
  }
  // XML has text members of its own but borrows the CHAR member for BINARY, so the family in the
  // name differs within one row.
  if (row == 30 || row == 31) {
    if (column == 1 || column == 2) return sqlToC("XML", column);
    if (column == 18) return "odbcConv_SQLVELK_CHAR_to_C_BINARY";
    return kU;
  }
  // Row 32, BOOLEAN.
  if (column == 1 || column == 2) return sqlToC("BOOLEAN", column);
  // BOOLEAN borrows the CHAR family for BIT, the integer and floating columns and BINARY. Column 4
  // is left out of the range on purpose and falls through to unsupported.
  if (column == 3 || (column >= 5 && column <= 17) || column == 18) return sqlToC("CHAR", column);
  return kU;  // NUMERIC and the date/time columns
}

// The host part of a C to host member's name per row (row 26 decided below).
std::string hostNameOfRow(int row) {
  // Rows 0, 26 and 28 have no entry, and at() throws for a missing key. expectedCtoSql must
  // therefore settle those three rows before it asks for a name, and a new row needs an entry here
  // first.
  static const std::map<int, std::string> names = {
      {1, "CHAR"},       {2, "VARCHAR"},   {3, "VARCHAR"},   {4, "GRAPHIC"},  {5, "VARGRAPHIC"}, {6, "VARGRAPHIC"},
      {7, "SMALLINT"},   {8, "SMALLINT_WITH_SCALE"},         {9, "INTEGER"},  {10, "INTEGER_WITH_SCALE"},
      {11, "BIGINT"},    {12, "PACKED_DEC"}, {13, "ZONED_DEC"}, {14, "FLOAT"}, {15, "BLOB"},      {16, "BLOB"},
      {17, "CLOB"},      {18, "CLOB"},      {19, "DBCLOB"},    {20, "DBCLOB"},  {21, "DATE"},      {22, "TIME"},
      {23, "TIMESTAMP"}, {24, "VARCHAR"},   {25, "VARCHAR"},   {27, "VARCHAR"}, {29, "DECFLOAT"},  {30, "XML"},
      {31, "XML"},       {32, "BOOLEAN"}};
  return names.at(row);
}

// arrayCtoSQL as the grouped table gives it.
std::string expectedCtoSql(int column, int row) {
  // The same precedence as in the other direction: an unknown C type wins over an unknown host
  // type.
  if (column == 0) return "odbcConv_UnknownCType";
  // Row 28 can be read but not written, so as a target it counts as unknown. The return also keeps
  // row 28 away from hostNameOfRow, which has no name for it.
  if (row == 0 || row == 28) return "odbcConv_Unknown";
  const bool textOrBinary = column == 1 || column == 2 || column == 18;
  // Row 26 takes its name from the column: column 18 gives odbcConv_C_BINARY_to_SQLVELK_BINARY,
  // while column 13 gives odbcConv_C_SLONG_to_SQLVELK_CHAR.
  const std::string host = row == 26 ? (textOrBinary ? "BINARY" : "CHAR") : hostNameOfRow(row);
  const std::string own = cToSql(column, host);
  // From here on only BIT, the numeric columns and the date and time columns are left. Text and
  // binary sources have a member for each known target row, including BLOB and XML, which the
  // later branches reject.
  if (textOrBinary) return own;
  // The flag also covers rows 24 to 27, in spite of its name.
  const bool rows1to14 = (row >= 1 && row <= 14) || (row >= 24 && row <= 27);  // 24-27 are VARCHAR and BINARY
  if (column >= 19) {
    // Date and time structures can be written to the character, graphic and large text rows.
    // Number rows 7 to 14 are not in the list and end as unsupported.
    if ((row >= 1 && row <= 6) || (row >= 24 && row <= 27) || (row >= 17 && row <= 20)) return own;
    // The same pairs as dateTimeColumns in expectedSqlToC, turned round: a TYPE_DATE may go to a
    // DATE or a TIMESTAMP row, but not to a TIME row.
    const std::map<int, std::set<int>> dateTimeRows = {{19, {21, 23}}, {20, {22, 23}}, {21, {21, 22, 23}}};
    if (dateTimeRows.at(column).count(row)) return own;
    return kU;
  }
  if (rows1to14) {
    // The swap pairs are the same as from host to C, so a value that is swapped on the way in is
    // swapped on the way out as well.
    if (row == 7 && (column == 8 || column == 10)) return "odbcConv_Swap2";
    if (row == 9 && (column == 11 || column == 13)) return "odbcConv_Swap4";
    if (row == 11 && column == 14) return "odbcConv_Swap8";
    return own;
  }
  if ((row >= 17 && row <= 20) || row == 29) return own;
  // BOOLEAN as a target mixes borrowed, unsupported, shared and own members, so each group of
  // columns is settled separately.
  if (row == 32) {
    if (column == 3) return "odbcConv_C_BIT_to_SQLVELK_CHAR";
    if (column == 4) return kU;
    // Signed and unsigned integers of one width share the unsigned member here. Column 13 (SLONG)
    // gives odbcConv_C_ULONG_to_SQLVELK_BOOLEAN.
    static const std::map<int, std::string> unsignedMember = {
        {5, "UTINYINT"}, {6, "UTINYINT"}, {7, "UTINYINT"}, {8, "USHORT"},  {9, "USHORT"},  {10, "USHORT"},
        {11, "ULONG"},   {12, "ULONG"},   {13, "ULONG"},   {14, "UBIGINT"}, {15, "UBIGINT"}};
    if (unsignedMember.count(column)) return "odbcConv_C_" + unsignedMember.at(column) + "_to_SQLVELK_BOOLEAN";
    return own;  // FLOAT and DOUBLE
  }
  return kU;  // rows 15, 16, 21-23, 30, 31
}

// ---- Index functions ----

TEST(ConvIndex, EveryHostTypeCodeFindsItsRowWithTheNullableTwinAndScaleRule) {
  // Each code is looked up twice, once with each column description, because the scale changes the
  // row for two of the base codes.
  COLUMN_INFO plain;
  COLUMN_INFO scaled;
  scaled.scale = 2;
  // The loop covers the whole 16-bit range. The counter is an int, since a 16-bit counter could
  // never exceed 32767 and the loop would not end.
  for (int code = -32768; code <= 32767; ++code) {
    int expected = 0;
    // Negative codes are expected in row 0 without a lookup. The remainder of a negative number is
    // zero or negative in C++, so the rounding below would move them towards zero, not down.
    if (code >= 0) {
      // The rounding maps four codes to one base: 500, 501, 502 and 503 are all expected in row 7.
      // Codes 1 to 3 round to 0, which is not a key, so they stay unknown.
      const auto it = hostRowOfCode().find(code - code % 4);
      if (it != hostRowOfCode().end()) expected = it->second;
    }
    // ASSERT ends the test at the first mismatch, which avoids thousands of messages when a whole
    // range is wrong.
    ASSERT_EQ(internalSQLVELKtype(static_cast<std::int16_t>(code), plain), expected) << code;
    // A scale moves SMALLINT from row 7 to 8 and INTEGER from 9 to 10. Other rows, BIGINT in row
    // 11 among them, must ignore it.
    const int withScale = (expected == 7 || expected == 9) ? expected + 1 : expected;
    ASSERT_EQ(internalSQLVELKtype(static_cast<std::int16_t>(code), scaled), withScale) << code;
  }
}

TEST(ConvIndex, EveryCTypeCodeFindsItsColumnAndTheRestAreUnknown) {
  for (int code = -32768; code <= 32767; ++code) {
    // There is no rounding here: a neighbour of a valid code, such as 3 next to 4, must give
    // column 0.
    const auto it = cColumnOfCode().find(code);
    ASSERT_EQ(internalCtype(static_cast<std::int16_t>(code)), it == cColumnOfCode().end() ? 0 : it->second) << code;
  }
  // The codes that must stay unknown.
  for (int code : {SQL_C_DEFAULT, SQL_C_DATE, SQL_C_TIME, SQL_C_TIMESTAMP, SQL_C_GUID, SQL_C_INTERVAL_YEAR,
                   SQL_C_INTERVAL_DAY_TO_SECOND, SQL_ARD_TYPE}) {
    EXPECT_EQ(internalCtype(static_cast<std::int16_t>(code)), 0) << code;
  }
}

// ---- The six tables ----

TEST(ConvTables, EveryHostToCCellNamesTheDocumentedMember) {
  for (int row = 0; row < kHostRows; ++row) {
    for (int column = 0; column < kCColumns; ++column) {
      // This compares names derived from the cell description, not the addresses in the arrays.
      // EveryCellHoldsItsMemberOrUnsupportedUntilItsFamilyPlugsIn checks the addresses and takes
      // host and C type from the same cells, so it builds on this result.
      EXPECT_EQ(odbcconv::sqlToCMemberName(odbcconv::sqlToCCell(row, column)), expectedSqlToC(row, column))
          << "row " << row << " column " << column;
    }
  }
}

TEST(ConvTables, EveryCToHostCellNamesTheDocumentedMember) {
  for (int column = 0; column < kCColumns; ++column) {
    for (int row = 0; row < kHostRows; ++row) {
      // The arguments are column first, then row, the reverse of sqlToCCell. Both are plain
      // indexes, so a swapped pair would compile.
      EXPECT_EQ(odbcconv::cToSqlMemberName(odbcconv::cToSqlCell(column, row)), expectedCtoSql(column, row))
          << "column " << column << " row " << row;
    }
  }
}

// The address in each cell: the shared member it names, the plugged-in
// member of its family, or odbcConv_Unsupported for a family not built yet.
ConvMember sharedByName(const std::string& name) {
  static const std::map<std::string, ConvMember> shared = {
      {"odbcConv_Unknown", odbcConv_Unknown},       {"odbcConv_UnknownCType", odbcConv_UnknownCType},
      {"odbcConv_Unsupported", odbcConv_Unsupported}, {"odbcConv_Swap2", odbcConv_Swap2},
      {"odbcConv_Swap4", odbcConv_Swap4},           {"odbcConv_Swap8", odbcConv_Swap8}};
  const auto it = shared.find(name);
  // A null result means the name belongs to a conversion family. The caller then asks the plug-in
  // lookup for the address.
  return it == shared.end() ? nullptr : it->second;
}

TEST(ConvTables, EveryCellHoldsItsMemberOrUnsupportedUntilItsFamilyPlugsIn) {
  for (int row = 0; row < kHostRows; ++row) {
    for (int column = 0; column < kCColumns; ++column) {
      const odbcconv::Cell cell = odbcconv::sqlToCCell(row, column);
      ConvMember expected = sharedByName(expectedSqlToC(row, column));
      // A family that is not plugged in is expected to give odbcConv_Unsupported here, so the test
      // holds before and after a family is added, without edits.
      if (expected == nullptr) expected = odbcconv::pluggedSQLtoC(cell.host, cell.c);
      // The table is flat, with the host row as the outer index. With 22 columns, row 7 and column
      // 8 are at 7 * 22 + 8 = 162.
      EXPECT_EQ(arraySQLtoC[static_cast<std::size_t>(row * kCColumns + column)], expected) << row << "," << column;

      const odbcconv::Cell back = odbcconv::cToSqlCell(column, row);
      ConvMember expectedBack = sharedByName(expectedCtoSql(column, row));
      if (expectedBack == nullptr) expectedBack = odbcconv::pluggedCtoSQL(back.c, back.host);
      // Here the C column is the outer index. With 33 rows, column 8 and row 7 are at 8 * 33 + 7 =
      // 271, so the two tables cannot share one index formula.
      EXPECT_EQ(arrayCtoSQL[static_cast<std::size_t>(column * kHostRows + row)], expectedBack)
          << column << "," << row;
    }
  }
}

// Compares a step table with groups of indexes that share a step. Callers name Step explicitly
// because it cannot be deduced from the nested braces, while N comes from the array. Each index
// must be below N, since operator[] does not check it.
template <class Step, std::size_t N>
void expectSteps(const std::array<Step, N>& table, const std::vector<std::pair<std::vector<int>, Step>>& groups,
                 const char* what) {
  std::set<int> seen;
  for (const auto& g : groups) {
    for (int index : g.first) {
      EXPECT_EQ(table[static_cast<std::size_t>(index)], g.second) << what << " " << index;
      seen.insert(index);
    }
  }
  // An index left out of the groups makes the set smaller than N, so a row or column added to a
  // table fails here until it is transcribed. An index listed under two different steps fails one
  // of the comparisons above.
  EXPECT_EQ(seen.size(), N) << what << ": every index transcribed once";
}

TEST(ConvTables, PreStepsByHostRowAreTheDocumentedOnes) {
  // Rows are grouped by how the host value is read, not by the family of the conversion: BOOLEAN
  // goes with CHAR, and XML (30, 31) with CLOB. BINARY in row 26 has a step of its own here,
  // although it shares the CHAR step when it is written.
  expectSteps<ConvPreStep>(arrayPreConvertSQLVELK,
                           {{{0}, odbcConv_PreConvert_Unknown},
                            {{1, 32}, odbcConv_PreConvert_SQLVELK_CHAR},
                            {{2, 3, 24, 25, 27}, odbcConv_PreConvert_SQLVELK_VARCHAR},
                            {{4}, odbcConv_PreConvert_SQLVELK_GRAPHIC},
                            {{5, 6}, odbcConv_PreConvert_SQLVELK_VARGRAPHIC},
                            {{7}, odbcConv_PreConvert_SQLVELK_SMALLINT},
                            {{8}, odbcConv_PreConvert_SQLVELK_SMALLINT_WITH_SCALE},
                            {{9}, odbcConv_PreConvert_SQLVELK_INTEGER},
                            {{10}, odbcConv_PreConvert_SQLVELK_INTEGER_WITH_SCALE},
                            {{11}, odbcConv_PreConvert_SQLVELK_BIGINT},
                            {{12}, odbcConv_PreConvert_SQLVELK_PACKED_DEC},
                            {{13}, odbcConv_PreConvert_SQLVELK_ZONED_DEC},
                            {{14}, odbcConv_PreConvert_SQLVELK_FLOAT},
                            {{21}, odbcConv_PreConvert_SQLVELK_DATE},
                            {{22}, odbcConv_PreConvert_SQLVELK_TIME},
                            {{23}, odbcConv_PreConvert_SQLVELK_TIMESTAMP},
                            {{29}, odbcConv_PreConvert_SQLVELK_DECFLOAT},
                            {{15, 16}, odbcConv_PreConvert_SQLVELK_BLOB},
                            {{17, 18, 30, 31}, odbcConv_PreConvert_SQLVELK_CLOB},
                            {{19, 20}, odbcConv_PreConvert_SQLVELK_DBCLOB},
                            {{26}, odbcConv_PreConvert_SQLVELK_BINARY},
                            {{28}, odbcConv_PreConvert_SQLVELK_VARGRAPHIC_FAKE}},
                           "arrayPreConvertSQLVELK");
}

TEST(ConvTables, PostStepsByCColumnAreTheDocumentedOnes) {
  // Columns 5 and 7, 8 and 10, and 11 and 13 share a step, matching the repeated names in kCName:
  // the plain TINYINT, SHORT and LONG codes are treated as signed.
  expectSteps<ConvPostStep>(arrayPostConvertC,
                            {{{0}, odbcConv_PostConvert_Unknown},
                             {{1}, odbcConv_PostConvert_C_CHAR},
                             {{2}, odbcConv_PostConvert_C_WCHAR},
                             {{3}, odbcConv_PostConvert_C_BIT},
                             {{4}, odbcConv_PostConvert_C_NUMERIC},
                             {{5, 7}, odbcConv_PostConvert_C_STINYINT},
                             {{6}, odbcConv_PostConvert_C_UTINYINT},
                             {{8, 10}, odbcConv_PostConvert_C_SSHORT},
                             {{9}, odbcConv_PostConvert_C_USHORT},
                             {{11, 13}, odbcConv_PostConvert_C_SLONG},
                             {{12}, odbcConv_PostConvert_C_ULONG},
                             {{14}, odbcConv_PostConvert_C_SBIGINT},
                             {{15}, odbcConv_PostConvert_C_UBIGINT},
                             {{16}, odbcConv_PostConvert_C_FLOAT},
                             {{17}, odbcConv_PostConvert_C_DOUBLE},
                             {{18}, odbcConv_PostConvert_C_BINARY},
                             {{19}, odbcConv_PostConvert_C_TYPE_DATE},
                             {{20}, odbcConv_PostConvert_C_TYPE_TIME},
                             {{21}, odbcConv_PostConvert_C_TYPE_TIMESTAMP}},
                            "arrayPostConvertC");
}

TEST(ConvTables, PreStepsByCColumnAreTheDocumentedOnes) {
  // The grouping is the same as for arrayPostConvertC, but the steps are of type ConvPreStep and
  // run for the C side as the source.
  expectSteps<ConvPreStep>(arrayPreConvertC,
                           {{{0}, odbcConv_PreConvert_Unknown},
                            {{1}, odbcConv_PreConvert_C_CHAR},
                            {{2}, odbcConv_PreConvert_C_WCHAR},
                            {{3}, odbcConv_PreConvert_C_BIT},
                            {{4}, odbcConv_PreConvert_C_NUMERIC},
                            {{5, 7}, odbcConv_PreConvert_C_STINYINT},
                            {{6}, odbcConv_PreConvert_C_UTINYINT},
                            {{8, 10}, odbcConv_PreConvert_C_SSHORT},
                            {{9}, odbcConv_PreConvert_C_USHORT},
                            {{11, 13}, odbcConv_PreConvert_C_SLONG},
                            {{12}, odbcConv_PreConvert_C_ULONG},
                            {{14}, odbcConv_PreConvert_C_SBIGINT},
                            {{15}, odbcConv_PreConvert_C_UBIGINT},
                            {{16}, odbcConv_PreConvert_C_FLOAT},
                            {{17}, odbcConv_PreConvert_C_DOUBLE},
                            {{18}, odbcConv_PreConvert_C_BINARY},
                            {{19}, odbcConv_PreConvert_C_TYPE_DATE},
                            {{20}, odbcConv_PreConvert_C_TYPE_TIME},
                            {{21}, odbcConv_PreConvert_C_TYPE_TIMESTAMP}},
                           "arrayPreConvertC");
}

TEST(ConvTables, PostStepsByHostRowAreTheDocumentedOnes) {
  // Row 28 shares the unknown step with row 0, since it is not a valid target, although it has a
  // real step in arrayPreConvertSQLVELK. Row 26 joins CHAR here.
  expectSteps<ConvPostStep>(arrayPostConvertSQLVELK,
                            {{{0, 28}, odbcConv_PostConvert_Unknown},
                             {{1, 26, 32}, odbcConv_PostConvert_SQLVELK_CHAR},
                             {{2, 3, 24, 25, 27}, odbcConv_PostConvert_SQLVELK_VARCHAR},
                             {{4}, odbcConv_PostConvert_SQLVELK_GRAPHIC},
                             {{5, 6}, odbcConv_PostConvert_SQLVELK_VARGRAPHIC},
                             {{7}, odbcConv_PostConvert_SQLVELK_SMALLINT},
                             {{8}, odbcConv_PostConvert_SQLVELK_SMALLINT_WITH_SCALE},
                             {{9}, odbcConv_PostConvert_SQLVELK_INTEGER},
                             {{10}, odbcConv_PostConvert_SQLVELK_INTEGER_WITH_SCALE},
                             {{11}, odbcConv_PostConvert_SQLVELK_BIGINT},
                             {{12}, odbcConv_PostConvert_SQLVELK_PACKED_DEC},
                             {{13}, odbcConv_PostConvert_SQLVELK_ZONED_DEC},
                             {{14}, odbcConv_PostConvert_SQLVELK_FLOAT},
                             {{15, 16}, odbcConv_PostConvert_SQLVELK_BLOB},
                             {{17, 18, 30, 31}, odbcConv_PostConvert_SQLVELK_CLOB},
                             {{19, 20}, odbcConv_PostConvert_SQLVELK_DBCLOB},
                             {{21}, odbcConv_PostConvert_SQLVELK_DATE},
                             {{22}, odbcConv_PostConvert_SQLVELK_TIME},
                             {{23}, odbcConv_PostConvert_SQLVELK_TIMESTAMP},
                             {{29}, odbcConv_PostConvert_SQLVELK_DECFLOAT}},
                            "arrayPostConvertSQLVELK");
}

// ---- Dispatch of every cell on an unconnected statement ----

using ConvDispatch = ConvTest;

// What a cell's shared member does, read back as the application sees it.
struct Outcome {
  // The return code of the dispatch call; 0 means success.
  unsigned int rc;
  // What takeStates() should return after the call: one SQLSTATE, or an empty string where nothing
  // is reported.
  std::string states;
};
// Predicts the result from the expected member name. The return value says whether a prediction
// exists: on false, out is untouched and the caller must skip the cell.
bool expectedOutcome(const std::string& name, bool plugged, Outcome& out) {
  if (name == "odbcConv_UnknownCType") {
    out = {30029, "HY003"};
  } else if (name == "odbcConv_Unknown" || name == kU || (!plugged && name.rfind("odbcConv_Swap", 0) != 0)) {
    // An unplugged family behaves like an unsupported pair. Swap names are exempt from that rule,
    // because they are shared members and work whether or not a family is plugged in. rfind with
    // position 0 tests for a prefix.
    out = {30009, "07006"};
  } else if (name.rfind("odbcConv_Swap", 0) == 0) {
    out = {0, ""};
  } else {
    return false;  // a family member: its own tests
  }
  return true;
}

TEST_F(ConvDispatch, EveryHostToCCellReportsOnceWithItsSqlstate) {
  unsigned char source[64] = {0x00, 0x04, 0x00, 0x04, 1, 2, 3, 4};
  for (int row = 0; row < kHostRows; ++row) {
    for (int column = 0; column < kCColumns; ++column) {
      const odbcconv::Cell cell = odbcconv::sqlToCCell(row, column);
      Outcome want;
      // Cells served by a plugged-in family are skipped, so this test covers fewer cells as
      // families are added.
      if (!expectedOutcome(expectedSqlToC(row, column), odbcconv::pluggedSQLtoC(cell.host, cell.c) != odbcConv_Unsupported, want)) {
        continue;
      }
      COLUMN_INFO host;
      COLUMN_INFO app;
      // Rows 8 and 10 have the same type codes as 7 and 9 in kRowCode, so only the scale steers
      // the call to them. Without it the call would land in the swap row and the expectation would
      // not match.
      host.scale = (row == 8 || row == 10) ? 2 : 0;
      host.length = 16;
      unsigned char target[64] = {};
      SQLLEN out = -7;
      const unsigned int rc = odbcConvSQLtoC(stmt(), static_cast<std::int16_t>(kRowCode[row]),
                                             static_cast<std::int16_t>(kColumnCode[column]), source, target,
                                             sizeof source, sizeof target, host, app, out);
      EXPECT_EQ(rc, want.rc) << "row " << row << " column " << column;
      // The records are taken after each call, so one reported twice, or left over from an earlier
      // cell, shows up as a wrong string.
      EXPECT_EQ(takeStates(), want.states) << "row " << row << " column " << column;
    }
  }
}

TEST_F(ConvDispatch, EveryCToHostCellReportsOnceWithItsSqlstate) {
  unsigned char source[64] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int column = 0; column < kCColumns; ++column) {
    for (int row = 0; row < kHostRows; ++row) {
      const odbcconv::Cell cell = odbcconv::cToSqlCell(column, row);
      Outcome want;
      // The lookup takes the C type first and the host type second, the reverse of pluggedSQLtoC.
      if (!expectedOutcome(expectedCtoSql(column, row), odbcconv::pluggedCtoSQL(cell.c, cell.host) != odbcConv_Unsupported, want)) {
        continue;
      }
      COLUMN_INFO host;
      COLUMN_INFO app;
      // As in the other direction, the scale selects rows 8 and 10, but here it sits on the
      // target's description.
      host.scale = (row == 8 || row == 10) ? 2 : 0;
      host.precision = 5;
      unsigned char target[64] = {};
      SQLLEN out = 0;
      // The lengths 8 and 32 are enough for the widest swap, so the swap cells are expected to
      // succeed with 0 and no record.
      const unsigned int rc = odbcConvCtoSQL(stmt(), static_cast<std::int16_t>(kColumnCode[column]),
                                             static_cast<std::int16_t>(kRowCode[row]), source, target, 8, 32, app,
                                             host, out);
      EXPECT_EQ(rc, want.rc) << "column " << column << " row " << row;
      EXPECT_EQ(takeStates(), want.states) << "column " << column << " row " << row;
    }
  }
}

TEST_F(ConvDispatch, UnknownTypesAreReportedOnceWithHy003OrThe07006OfAnUnknownHostType) {
  // The same expectation serves both directions, as an unknown type gives the same code and
  // SQLSTATE whether it is the source or the target. Codes 3996 (999 * 4) and 2 have no base code
  // in the row table.
  struct Case {
    int host;
    int ctype;
    unsigned int rc;
    const char* state;
  } cases[] = {
      {496, SQL_C_DEFAULT, 30029, "HY003"},  // SQL_C_DEFAULT is resolved before the dispatch
      {496, SQL_C_DATE, 30029, "HY003"},     // ODBC 2 date code
      {999 * 4, SQL_C_CHAR, 30009, "07006"},
      {2, SQL_C_SLONG, 30009, "07006"},
      {2, SQL_C_DEFAULT, 30029, "HY003"},    // both unknown: one record
  };
  for (const Case& c : cases) {
    COLUMN_INFO host, app;
    unsigned char source[8] = {}, target[8] = {};
    SQLLEN out = 0;
    EXPECT_EQ(odbcConvSQLtoC(stmt(), static_cast<std::int16_t>(c.host), static_cast<std::int16_t>(c.ctype), source,
                             target, 8, 8, host, app, out),
              c.rc);
    const std::vector<Diag> d = takeDiags();
    // ASSERT is needed because d[0] is read next; with no record that access would be out of
    // bounds.
    ASSERT_EQ(d.size(), 1u) << c.host << "/" << c.ctype;
    EXPECT_EQ(d[0].state, c.state);
    // The native error of the record must equal the returned code, so an application sees the same
    // number either way.
    EXPECT_EQ(d[0].native, static_cast<SQLINTEGER>(c.rc));
    EXPECT_EQ(odbcConvCtoSQL(stmt(), static_cast<std::int16_t>(c.ctype), static_cast<std::int16_t>(c.host), source,
                             target, 8, 8, app, host, out),
              c.rc);
    EXPECT_EQ(takeStates(), c.state);
  }
}

TEST_F(ConvDispatch, VarGraphicFakeIsNeverAParameterTarget) {
  COLUMN_INFO host, app;
  unsigned char source[4] = {'A'}, target[8] = {};
  SQLLEN out = 0;
  // Code 100 is row 28, which has readable cells as a source. With SQL_C_CHAR, a source that has a
  // member for the other known rows, the refusal can only come from the target type.
  EXPECT_EQ(odbcConvCtoSQL(stmt(), SQL_C_CHAR, 100, source, target, 1, 8, app, host, out), 30009u);
  EXPECT_EQ(takeStates(), "07006");
}

// ---- Byte swaps ----

TEST_F(ConvDispatch, SameWidthIntegersAreByteSwappedAndGetTheirFixedLengths) {
  // Host codes 501 and 497 are the odd twins of 500 and 496, and SQL_C_SHORT and SQL_C_LONG are
  // the plain forms of the signed types. The cases thus reach the swaps through the alternative
  // codes too.
  struct Case {
    int host;
    int ctype;
    std::vector<unsigned char> bigEndian;
    SQLLEN cLength;
  } cases[] = {
      {500, SQL_C_SSHORT, {0xFF, 0xFE}, 2},
      {501, SQL_C_SHORT, {0x12, 0x34}, 2},
      {496, SQL_C_SLONG, {0x80, 0x00, 0x00, 0x01}, 4},
      {497, SQL_C_LONG, {0x01, 0x02, 0x03, 0x04}, 4},
      {492, SQL_C_SBIGINT, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 8},
  };
  for (const Case& c : cases) {
    COLUMN_INFO host, app;
    unsigned char target[8] = {};
    SQLLEN out = 0;
    const SQLLEN n = static_cast<SQLLEN>(c.bigEndian.size());
    ASSERT_EQ(odbcConvSQLtoC(stmt(), static_cast<std::int16_t>(c.host), static_cast<std::int16_t>(c.ctype),
                             c.bigEndian.data(), target, n, c.cLength, host, app, out),
              0u);
    EXPECT_EQ(out, c.cLength);
    EXPECT_TRUE(host.deliveredWhole) << "fixed rows are delivered in one piece";
    EXPECT_EQ(host.bytesReturned, 0u) << "the counter counts bytes only";
    std::uint64_t expected = 0;
    // Rebuilds the number from its big-endian bytes: 0x12, 0x34 becomes 0x12 << 8 | 0x34 = 0x1234.
    // There is no sign extension, so 0xFF, 0xFE counts as 0xFFFE, not as -2.
    for (unsigned char b : c.bigEndian) expected = (expected << 8) | b;
    std::uint64_t got = 0;
    // Only n bytes are copied into a zeroed 64-bit value, so they land in its low part on a
    // little-endian client, which this comparison assumes. The upper bytes stay zero and match the
    // unsigned expected value.
    std::memcpy(&got, target, static_cast<std::size_t>(n));
    EXPECT_EQ(got, expected) << c.host;

    // And back: the client's value to the host's big-endian form.
    unsigned char back[8] = {};
    SQLLEN backOut = 0;
    ASSERT_EQ(odbcConvCtoSQL(stmt(), static_cast<std::int16_t>(c.ctype), static_cast<std::int16_t>(c.host), target,
                             back, c.cLength, n, app, host, backOut),
              0u);
    // The round trip must restore the original bytes exactly. The input is the target of the first
    // call, so an error there would show here as well.
    EXPECT_EQ(hexOf(back, static_cast<std::size_t>(n)), hexOf(c.bigEndian.data(), c.bigEndian.size()));
    EXPECT_EQ(backOut, n);
    // Checked after both calls, so neither direction may leave a record behind.
    EXPECT_EQ(takeStates(), "");
  }
}

// The swap members are called directly, so the lengths reach them as given. In each case just one
// side is too short, which shows that both are checked, and the target lengths include 0 and -1.
TEST_F(ConvDispatch, SwapRefusesASourceOrTargetShorterThanItsWidth) {
  struct Case {
    ConvMember swap;
    SQLLEN source;
    SQLLEN target;
  } cases[] = {{odbcConv_Swap2, 1, 2}, {odbcConv_Swap2, 2, 1}, {odbcConv_Swap4, 3, 4}, {odbcConv_Swap4, 4, 0},
               {odbcConv_Swap8, 7, 8}, {odbcConv_Swap8, 8, -1}};
  for (const Case& c : cases) {
    COLUMN_INFO a, b;
    // Exactly sized buffers: a read or write past them fails under AddressSanitizer.
    std::vector<unsigned char> source(static_cast<std::size_t>(c.source), 0x11);
    // A negative length cannot size a vector, so the buffer is empty in that case while the call
    // still receives -1.
    std::vector<unsigned char> target(static_cast<std::size_t>(c.target > 0 ? c.target : 0), 0xEE);
    SQLLEN out = 0;
    EXPECT_EQ(c.swap(stmt(), source.data(), target.data(), c.source, c.target, a, b, out), 30204u);
    EXPECT_EQ(takeStates(), "HY000");
    // The fill value 0xEE differs from the source's 0x11, so even a partial copy would be noticed.
    // For the empty targets the loop has nothing to check.
    for (unsigned char byte : target) EXPECT_EQ(byte, 0xEE) << "nothing written";
  }
}

// ---- DECFLOAT target length ----

TEST_F(ConvDispatch, DecFloatTargetLengthFollowsTheOptionButNeverExceedsTheBuffer) {
  // The result is the smaller of the buffer and a cap. With map 1 the caps are 24 bytes for host
  // length 8 and 43 for 16, doubled for wide text: a 100-byte SQL_C_WCHAR buffer with host length
  // 16 gives 86. With map 3 the cases show caps of 16 and 32. Maps 2 and 4, and the host length
  // 12, leave the buffer length as it is.
  struct Case {
    std::uint16_t map;
    std::uint32_t hostLength;
    int ctype;
    SQLLEN buffer;
    SQLLEN length;
    int precision;  // of the application column afterwards (0: untouched)
  } cases[] = {
      {1, 8, SQL_C_CHAR, 10, 10, 16},   {1, 8, SQL_C_CHAR, 24, 24, 16},   {1, 8, SQL_C_CHAR, 48, 24, 16},
      {1, 8, SQL_C_WCHAR, 10, 10, 16},  {1, 8, SQL_C_WCHAR, 24, 24, 16},  {1, 8, SQL_C_WCHAR, 48, 48, 16},
      {1, 16, SQL_C_CHAR, 10, 10, 34},  {1, 16, SQL_C_CHAR, 24, 24, 34},  {1, 16, SQL_C_CHAR, 48, 43, 34},
      {1, 16, SQL_C_WCHAR, 48, 48, 34}, {1, 16, SQL_C_WCHAR, 100, 86, 34}, {1, 12, SQL_C_CHAR, 48, 48, 0},
      {3, 8, SQL_C_CHAR, 10, 10, 0},    {3, 8, SQL_C_CHAR, 24, 16, 0},    {3, 16, SQL_C_WCHAR, 48, 32, 0},
      {3, 16, SQL_C_WCHAR, 24, 24, 0},  {2, 8, SQL_C_CHAR, 48, 48, 0},    {4, 16, SQL_C_WCHAR, 10, 10, 0},
  };
  for (const Case& c : cases) {
    // The option is set anew for each case, because it belongs to the fixture and would otherwise
    // carry over from the case before.
    opt().MAPDECIMALFLOATDESCRIBE = c.map;
    COLUMN_INFO host, app;
    host.length = c.hostLength;
    EXPECT_EQ(effectiveTargetLength(stmt(), 29, static_cast<std::int16_t>(c.ctype), c.buffer, host, app), c.length)
        << c.map << "/" << c.hostLength << "/" << c.ctype << "/" << c.buffer;
    // Only map 1 with host length 8 or 16 sets the precision, to 16 or 34 digits. The other cases
    // expect the 0 of a fresh COLUMN_INFO, so both descriptions are created inside the loop.
    EXPECT_EQ(app.precision, c.precision);
    // Other rows keep the caller's length.
    EXPECT_EQ(effectiveTargetLength(stmt(), 14, static_cast<std::int16_t>(c.ctype), c.buffer, host, app), c.buffer);
  }
}

TEST_F(ConvDispatch, DecFloatColumnFetchedAsWideTextSetsThePrecisionOfTheApplicationColumn) {
  opt().MAPDECIMALFLOATDESCRIBE = 1;
  COLUMN_INFO host, app;
  host.length = 8;
  unsigned char source[8] = {}, target[48] = {};
  SQLLEN out = 0;
  // Goes through the full dispatch to show that it applies effectiveTargetLength to the caller's
  // own column description. Code 996 is row 29. The return code is not checked, since the test is
  // about the side effects on app and host.
  odbcConvSQLtoC(stmt(), 996, SQL_C_WCHAR, source, target, 8, sizeof target, host, app, out);
  EXPECT_EQ(app.precision, 16);
  EXPECT_TRUE(host.deliveredWhole);
  // Discards whatever the conversion reported, as the records are not part of this test.
  takeDiags();
}

// ---- The core library's DECFLOAT codes ----

TEST_F(ConvDispatch, DecFloatCoreCodesMapToOneRecordWithAConsistentSqlstate) {
  // One core code can mean different things by direction. 31001 is a truncation warning (0, 01004)
  // towards C but an error (30127, 22001) towards the host, and 31010 maps to 30204 in one
  // direction and 30121 in the other. 31004, 31013 and 12345 give 30204 with HY000 both ways.
  struct Case {
    unsigned int core;
    unsigned int toCResult;
    const char* toCState;
    unsigned int toHostResult;
    const char* toHostState;
    bool toHostWithNumber;
  } cases[] = {
      {31001, 0, "01004", 30127, "22001", true},     {31002, 30009, "07006", 30009, "07006", false},
      {31003, 0, "01004", 30127, "22001", true},     {31005, 30019, "22018", 30019, "22018", false},
      {31007, 0, "01S07", 0, "01S07", false},        {31010, 30204, "HY000", 30121, "22008", false},
      {31011, 30125, "22001", 30125, "22001", false}, {31012, 30160, "22003", 30160, "22003", true},
      {31014, 0, "01000", 0, "01000", false},        {31020, 0, "01S07", 0, "01S07", false},
      {31021, 0, "01000", 0, "01000", false},        {31013, 30204, "HY000", 30204, "HY000", false},
      {31004, 30204, "HY000", 30204, "HY000", false}, {12345, 30204, "HY000", 30204, "HY000", false},
  };
  // Sets the number that the message texts are searched for below. It must be set before the
  // mapping functions run.
  stmt().currentColumn = 7;
  for (const Case& c : cases) {
    EXPECT_EQ(SaveDcDfltErrOrWarning_VelktoC(stmt(), c.core), c.toCResult) << c.core;
    std::vector<Diag> d = takeDiags();
    // Exactly one record is required, for warnings as well as errors, and the accesses to d[0]
    // depend on it.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].state, c.toCState) << c.core;
    // Ties the two results together: a return code of 0 must come with a class 01 SQLSTATE, and a
    // nonzero code must not. This also catches an inconsistent entry in the case table itself.
    EXPECT_EQ(c.toCResult == 0, d[0].state.compare(0, 2, "01") == 0) << "warnings and only warnings are class 01";

    EXPECT_EQ(SaveDcDfltErrOrWarning_CtoVelk(stmt(), c.core), c.toHostResult) << c.core;
    d = takeDiags();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].state, c.toHostState) << c.core;
    EXPECT_EQ(c.toHostResult == 0, d[0].state.compare(0, 2, "01") == 0) << c.core;
    if (c.toHostWithNumber) {
      // Looks for the column number 7 set above, with a leading blank so that a 7 inside a longer
      // number such as 30127 does not count. Cases with the flag off are not checked for the
      // absence of a number.
      EXPECT_NE(d[0].text.find(" 7"), std::string::npos) << d[0].text;
    }
  }
}

}  // namespace
