// Type rules: validity, lengths and the default types on the other side,
// against ODBC's documented default C types and the driver's own rules
// (CCSID 65535, FLOAT by length, DATETIMETOCHAR, wide text).
#include <sqlext.h>

#include <map>
#include <set>

#include "odbcconv_types.hpp"
#include "odbcdesc.hpp"
#include "gtest/gtest.h"

namespace {

using namespace odbcconv;

// ODBC's default C type of each SQL type (the signed forms where ODBC
// leaves the sign to the column), wide character types with a wide
// application.
const std::map<int, int>& odbcDocumentedDefaults() {
  static const std::map<int, int> m = {
      {SQL_CHAR, SQL_C_CHAR},         {SQL_VARCHAR, SQL_C_CHAR},           {SQL_LONGVARCHAR, SQL_C_CHAR},
      {SQL_WCHAR, SQL_C_WCHAR},       {SQL_WVARCHAR, SQL_C_WCHAR},         {SQL_WLONGVARCHAR, SQL_C_WCHAR},
      {SQL_DECIMAL, SQL_C_CHAR},      {SQL_NUMERIC, SQL_C_CHAR},           {SQL_BIT, SQL_C_BIT},
      {SQL_TINYINT, SQL_C_STINYINT},  {SQL_SMALLINT, SQL_C_SSHORT},        {SQL_INTEGER, SQL_C_SLONG},
      {SQL_BIGINT, SQL_C_SBIGINT},    {SQL_REAL, SQL_C_FLOAT},             {SQL_FLOAT, SQL_C_DOUBLE},
      {SQL_DOUBLE, SQL_C_DOUBLE},     {SQL_BINARY, SQL_C_BINARY},          {SQL_VARBINARY, SQL_C_BINARY},
      {SQL_LONGVARBINARY, SQL_C_BINARY}, {SQL_TYPE_DATE, SQL_C_TYPE_DATE}, {SQL_TYPE_TIME, SQL_C_TYPE_TIME},
      {SQL_TYPE_TIMESTAMP, SQL_C_TYPE_TIMESTAMP}};
  return m;
}

// Asks both forms of getDefaultCType: the one that takes an SQL type code, and the one that takes
// a column record, where SQL_ARD_TYPE makes it read the type from secondType.
TEST(ConvTypeDefaults, OdbcSqlTypesDefaultToOdbcsDocumentedCTypes) {
  for (const auto& [sqlType, cType] : odbcDocumentedDefaults()) {
    EXPECT_EQ(getDefaultCType(static_cast<std::int16_t>(sqlType), true, 0), cType) << sqlType;
    // Through a column record and SQL_ARD_TYPE the same (character data of a
    // text CCSID).
    COLUMN_INFO column;
    column.secondType = static_cast<std::int16_t>(sqlType);
    // A text CCSID is needed because 65535 would turn the character types into binary.
    column.ccsid = 37;
    column.precision = 10;
    // The default of a DECIMAL column also depends on precision, scale and the width of the
    // application, which ColumnRecordsRefineTextDecimalAndGraphicDefaults goes through.
    if (sqlType != SQL_DECIMAL) {
      EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, true, 0), cType) << sqlType;
    }
  }
  // A narrow application gets narrow text for wide types; ODBC 2 date codes
  // take the ODBC 3 structures.
  EXPECT_EQ(getDefaultCType(SQL_WVARCHAR, false, 0), SQL_C_CHAR);
  EXPECT_EQ(getDefaultCType(SQL_DATE, false, 0), SQL_C_TYPE_DATE);
  EXPECT_EQ(getDefaultCType(SQL_TIMESTAMP, false, 0), SQL_C_TYPE_TIMESTAMP);
  EXPECT_EQ(getDefaultCType(-370, true, 0), SQL_C_CHAR);  // XML as an ODBC type
  // Neither -11 nor 94 passes isValidSQLType, yet the lookup doesn't fail on them: unknown codes
  // fall back to narrow text, even for a wide application.
  EXPECT_EQ(getDefaultCType(-11, true, 0), SQL_C_CHAR);
  EXPECT_EQ(getDefaultCType(94, true, 0), SQL_C_CHAR);
}

// Each bit of the mask acts on its own type alone. A timestamp therefore stays a structure when
// the date and time bits are both set, and turns to text only with its own bit.
TEST(ConvTypeDefaults, DateTimeToCharMaskTurnsEachDateTimeTypeToText) {
  EXPECT_EQ(getDefaultCType(SQL_TYPE_TIME, true, kTimeToChar), SQL_C_CHAR);
  EXPECT_EQ(getDefaultCType(SQL_TYPE_DATE, true, kTimeToChar), SQL_C_TYPE_DATE);
  EXPECT_EQ(getDefaultCType(SQL_TYPE_DATE, true, kDateToChar), SQL_C_CHAR);
  EXPECT_EQ(getDefaultCType(SQL_TYPE_TIMESTAMP, true, kDateToChar | kTimeToChar), SQL_C_TYPE_TIMESTAMP);
  EXPECT_EQ(getDefaultCType(SQL_TYPE_TIMESTAMP, true, kTimestampToChar), SQL_C_CHAR);
  // The same through a column record with host type codes: 388 is TIME, 384 DATE and 392
  // TIMESTAMP. Mask 2 turns the time to text and leaves the date alone, and mask 4 turns the
  // timestamp.
  COLUMN_INFO time;
  time.sqlType = 388;
  EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, time, true, 2), SQL_C_CHAR);
  time.sqlType = 384;
  EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, time, true, 2), SQL_C_TYPE_DATE);
  time.sqlType = 392;
  EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, time, true, 4), SQL_C_CHAR);
}

// One host column and the C type expected for it. Not every field matters in every row: length
// decides for FLOAT, the CCSID for text, and wide for Unicode graphic columns.
struct HostCase {
  int hostType;
  std::uint16_t ccsid;
  std::uint32_t length;
  bool wide;
  int expected;
};

TEST(ConvTypeDefaults, HostColumnsDefaultByTypeCcsidAndLengthAndTheirNullableTwinsAlike) {
  // Type 480 with length 4 is a float and with 8 a double. Text of CCSID 65535 is binary whatever
  // the width. Graphic columns of CCSID 1200 or 13488 follow the application's width, while the
  // one of CCSID 300 stays narrow text even for a wide application.
  const HostCase cases[] = {
      {452, 37, 10, false, SQL_C_CHAR},     {452, 65535, 10, false, SQL_C_BINARY}, {448, 65535, 10, true, SQL_C_BINARY},
      {456, 1208, 10, true, SQL_C_CHAR},    {408, 65535, 10, false, SQL_C_BINARY}, {964, 37, 4, false, SQL_C_CHAR},
      {468, 1200, 10, true, SQL_C_WCHAR},   {468, 1200, 10, false, SQL_C_CHAR},    {464, 13488, 10, true, SQL_C_WCHAR},
      {472, 300, 10, true, SQL_C_CHAR},     {412, 1200, 10, true, SQL_C_WCHAR},    {968, 13488, 4, true, SQL_C_WCHAR},
      {480, 0, 4, false, SQL_C_FLOAT},      {480, 0, 8, false, SQL_C_DOUBLE},      {492, 0, 8, false, SQL_C_SBIGINT},
      {496, 0, 4, false, SQL_C_SLONG},      {500, 0, 2, false, SQL_C_SSHORT},      {2436, 0, 1, false, SQL_C_BIT},
      {404, 0, 10, false, SQL_C_BINARY},    {960, 0, 4, false, SQL_C_BINARY},      {904, 0, 40, false, SQL_C_BINARY},
      {912, 65535, 8, false, SQL_C_BINARY}, {908, 65535, 8, false, SQL_C_BINARY}, {484, 0, 8, false, SQL_C_CHAR},
      {488, 0, 8, false, SQL_C_CHAR},       {996, 0, 16, true, SQL_C_CHAR},        {396, 37, 40, false, SQL_C_CHAR},
      {384, 37, 10, false, SQL_C_TYPE_DATE}, {388, 37, 8, false, SQL_C_TYPE_TIME}, {392, 37, 26, false, SQL_C_TYPE_TIMESTAMP},
  };
  for (const HostCase& c : cases) {
    // A nullable host type is the base code plus one, such as 453 for 452, and has to give the
    // same default.
    for (int nullable = 0; nullable <= 1; ++nullable) {
      COLUMN_INFO column;
      column.sqlType = static_cast<std::int16_t>(c.hostType + nullable);
      column.ccsid = c.ccsid;
      column.length = c.length;
      EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, column, c.wide, 0), c.expected)
          << "host type " << column.sqlType << " CCSID " << c.ccsid;
    }
  }
}

// The marks add up on one record, which shows their rank: with both set, a wide application gets
// wide text, and a narrow one falls back to binary, not to narrow text. Without any mark the
// default is narrow text.
TEST(ConvTypeDefaults, XmlColumnsDefaultByTheirKind) {
  for (int type : {988, 2452}) {
    COLUMN_INFO column;
    column.sqlType = static_cast<std::int16_t>(type);
    EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, column, true, 0), SQL_C_CHAR);
    column.xmlBinaryKinds = 0x02;
    EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, column, true, 0), SQL_C_BINARY);
    column.xmlWideKinds = 0x08;
    EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, column, true, 0), SQL_C_WCHAR);
    EXPECT_EQ(getDefaultCType(SQL_C_DEFAULT, column, false, 0), SQL_C_BINARY);
  }
}

// One record is changed step by step, so each check also rests on the fields set before it. Moving
// or removing a step changes what the later ones test.
TEST(ConvTypeDefaults, ColumnRecordsRefineTextDecimalAndGraphicDefaults) {
  COLUMN_INFO column;
  column.secondType = SQL_VARCHAR;
  column.ccsid = 65535;
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, false, 0), SQL_C_BINARY);
  column.secondType = SQL_DECIMAL;
  column.ccsid = 37;
  // With precision 0 a DECIMAL stays text.
  column.precision = 0;
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, false, 0), SQL_C_CHAR);
  column.precision = 10;
  column.scale = 2;
  // The numeric structure comes only when all of this meets: SQL_DECIMAL, a precision, a scale
  // other than 0 and a narrow application. DECIMAL(10,2) gets it; the checks below change the
  // width, the scale and the type in turn, and each falls back to text.
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, false, 0), SQL_C_NUMERIC);
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, true, 0), SQL_C_CHAR);
  column.scale = 0;
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, false, 0), SQL_C_CHAR);
  column.secondType = SQL_NUMERIC;
  column.scale = 2;
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, false, 0), SQL_C_CHAR);
  column.secondType = 100;
  column.ccsid = 1200;
  // With CCSID 1200 this column counts as wide text, but the application still has to be wide to
  // get it so.
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, true, 0), SQL_C_WCHAR);
  EXPECT_EQ(getDefaultCType(SQL_ARD_TYPE, column, false, 0), SQL_C_CHAR);
  // An explicit C type stays whatever the column.
  column.sqlType = 452;
  // The mask 7 holds the time and timestamp bits and more, yet it changes nothing once the
  // application has named a C type; even the ODBC 2 code SQL_C_DATE comes back as it is.
  EXPECT_EQ(getDefaultCType(SQL_C_SLONG, column, true, 7), SQL_C_SLONG);
  EXPECT_EQ(getDefaultCType(SQL_C_DATE, column, true, 7), SQL_C_DATE);
}

TEST(ConvTypeRules, ValidityAndPositions) {
  // The order is part of the rule: internalSQLtype returns the place in this list counted from 1,
  // and 0 for a code that is not in it. -9 is the fifth entry and gives 5. A new type needs its
  // place here and a higher bound in the loop below.
  const int documentedOrder[] = {1, 12, -1, -8, -9, -10, 3, 2, -7, -6, 5, 4, -5, 7, 6, 8, -2, -3, -4, 91, 92, 93, -370};
  // The counter is an int because a 16-bit one could not pass 32767 and the loop would not end.
  // ASSERT stops at the first wrong code instead of reporting up to 65536 of them.
  for (int code = -32768; code <= 32767; ++code) {
    int position = 0;
    for (int i = 0; i < 23; ++i) {
      if (documentedOrder[i] == code) position = i + 1;
    }
    ASSERT_EQ(internalSQLtype(static_cast<std::int16_t>(code)), position) << code;
    ASSERT_EQ(isValidSQLType(static_cast<std::int16_t>(code)), position != 0) << code;
  }
  EXPECT_EQ(internalSQLtype(-370), 23);
  // 9 is the ODBC 2 code SQL_DATE. It is not valid as a type, although getDefaultCType above still
  // gives it a default.
  EXPECT_FALSE(isValidSQLType(9));
  // SQL_C_DEFAULT and SQL_ARD_TYPE are missing on purpose of the rule: they ask for a lookup and
  // are no types themselves, so a validity check belongs after getDefaultCType has resolved them.
  const std::set<int> validC = {1, -8, -7, 2, -26, -28, -6, -15, -17, 5, -16, -18, 4, -25, -27, 7, 8, -2, 91, 92, 93};
  for (int code = -32768; code <= 32767; ++code) {
    ASSERT_EQ(isValidCType(static_cast<std::int16_t>(code)), validC.count(code) == 1) << code;
  }
}

TEST(ConvTypeRules, FixedLengthsAndLengthTables) {
  const std::map<int, std::uint32_t> cLengths = {
      {SQL_C_UTINYINT, 1}, {SQL_C_STINYINT, 1}, {SQL_C_BIT, 1},    {SQL_C_TINYINT, 1},   {SQL_C_USHORT, 2},
      {SQL_C_SSHORT, 2},   {SQL_C_SHORT, 2},    {SQL_C_ULONG, 4},  {SQL_C_SLONG, 4},     {SQL_C_LONG, 4},
      {SQL_C_FLOAT, 4},    {SQL_C_UBIGINT, 8},  {SQL_C_SBIGINT, 8}, {SQL_C_DOUBLE, 8},   {SQL_C_NUMERIC, 19},
      {SQL_C_TYPE_DATE, 6}, {SQL_C_TYPE_TIME, 6}, {SQL_C_TYPE_TIMESTAMP, 16}};
  // In this range a C type is fixed exactly when it has a length in the table; the others, text
  // and binary among them, give kUnbounded.
  for (int code = -100; code <= 100; ++code) {
    const auto it = cLengths.find(code);
    EXPECT_EQ(getCTypeLength(static_cast<std::int16_t>(code)), it == cLengths.end() ? kUnbounded : it->second) << code;
    EXPECT_EQ(isCTypeFixedLength(static_cast<std::int16_t>(code)), it != cLengths.end()) << code;
    // The structure sizes of the ODBC headers.
  }
  // Ties the numbers in the table to the headers: 19 is precision, scale and sign with one byte
  // each and 16 bytes of magnitude.
  EXPECT_EQ(getCTypeLength(SQL_C_NUMERIC), sizeof(SQL_NUMERIC_STRUCT));
  EXPECT_EQ(getCTypeLength(SQL_C_TYPE_DATE), sizeof(SQL_DATE_STRUCT));
  EXPECT_EQ(getCTypeLength(SQL_C_TYPE_TIMESTAMP), sizeof(SQL_TIMESTAMP_STRUCT));
  EXPECT_FALSE(isCTypeFixedLength(SQL_C_DATE));
  EXPECT_FALSE(isCTypeFixedLength(SQL_C_CHAR));

  const std::map<int, std::uint32_t> sqlLengths = {
      {-10, 2147483646u}, {-9, 32740}, {-3, 32740}, {12, 32740}, {-8, 32766}, {-2, 32766}, {1, 32766},
      {-7, 1},  {-6, 1},  {5, 2},      {4, 4},      {7, 4},      {-5, 8},     {6, 8},      {8, 8},
      {92, 8},  {91, 10}, {93, 32},    {2, 63},     {3, 63}};
  for (int code = -400; code <= 400; ++code) {
    const auto it = sqlLengths.find(code);
    EXPECT_EQ(getSQLTypeLength(static_cast<std::int16_t>(code)), it == sqlLengths.end() ? kUnbounded : it->second)
        << code;
  }
  // Unlike with the C types, a length here doesn't make a type fixed. For 93 the table gives 32,
  // and for 2 and 3 it gives 63, yet none of them counts as fixed.
  const std::set<int> fixedSql = {-7, -6, -5, 4, 5, 6, 7, 8};
  for (int code = -400; code <= 400; ++code) {
    EXPECT_EQ(isSQLTypeFixedLength(static_cast<std::int16_t>(code)), fixedSql.count(code) == 1) << code;
  }

  const std::map<int, std::uint32_t> hostLengths = {{500, 2},     {496, 4},     {492, 8},     {480, 8},
                                                    {388, 8},     {384, 10},    {484, 16},    {488, 31},
                                                    {392, 32},    {396, 32718}, {448, 32740}, {464, 32740},
                                                    {100, 32740}, {452, 32766}, {468, 32766}};
  for (int code = 0; code <= 3000; ++code) {
    const auto it = hostLengths.find(code);
    EXPECT_EQ(getSQLVELKTypeLength(static_cast<std::int16_t>(code)), it == hostLengths.end() ? kUnbounded : it->second)
        << code;
    // Far fewer codes are fixed than have a length. FLOAT, 480, has 8 in the table but also comes
    // with 4 bytes, and of the three date and time types only 392 is fixed.
    const bool fixed = code == 492 || code == 496 || code == 500 || code == 392;
    EXPECT_EQ(isSQLVELKTypeFixedLength(static_cast<std::int16_t>(code)), fixed) << code;
  }
  // A caller with a nullable code has to pass the base code, 496, to get the length 4;
  // getDefaultCType differs and accepts both.
  EXPECT_EQ(getSQLVELKTypeLength(497), kUnbounded);  // nullable codes are not folded here

  // The terminator is counted in bytes, so a wide one takes 2.
  EXPECT_EQ(getNullTerminatorLength(SQL_C_CHAR), 1u);
  EXPECT_EQ(getNullTerminatorLength(SQL_C_WCHAR), 2u);
  EXPECT_EQ(getNullTerminatorLength(SQL_C_BINARY), 0u);
  EXPECT_EQ(getNullTerminatorLength(SQL_C_SLONG), 0u);
}

TEST(ConvTypeRules, DefaultHostAndSqlTypesOfCTypes) {
  // Each C type with its host type and then its SQL type. The two are looked up separately and
  // need not agree: SQL_C_BINARY has the character host type 452 but the SQL type SQL_BINARY.
  // Signed and unsigned forms share a row's values, and the one-byte integers and BIT go to the
  // two-byte host type 500.
  const std::map<int, std::pair<int, int>> m = {
      {SQL_C_STINYINT, {500, SQL_TINYINT}},  {SQL_C_UTINYINT, {500, SQL_TINYINT}},  {SQL_C_TINYINT, {500, SQL_TINYINT}},
      {SQL_C_BIT, {500, SQL_BIT}},           {SQL_C_SSHORT, {500, SQL_SMALLINT}},   {SQL_C_USHORT, {500, SQL_SMALLINT}},
      {SQL_C_SHORT, {500, SQL_SMALLINT}},    {SQL_C_SLONG, {496, SQL_INTEGER}},     {SQL_C_ULONG, {496, SQL_INTEGER}},
      {SQL_C_LONG, {496, SQL_INTEGER}},      {SQL_C_SBIGINT, {492, SQL_BIGINT}},    {SQL_C_UBIGINT, {492, SQL_BIGINT}},
      {SQL_C_NUMERIC, {488, SQL_NUMERIC}},   {SQL_C_FLOAT, {480, SQL_REAL}},        {SQL_C_DOUBLE, {480, SQL_DOUBLE}},
      {SQL_C_WCHAR, {468, SQL_WCHAR}},       {SQL_C_TYPE_DATE, {384, SQL_TYPE_DATE}},
      {SQL_C_TYPE_TIME, {388, SQL_TYPE_TIME}}, {SQL_C_TYPE_TIMESTAMP, {392, SQL_TYPE_TIMESTAMP}},
      {SQL_C_BINARY, {452, SQL_BINARY}},     {SQL_C_CHAR, {452, SQL_CHAR}}};
  for (int code = -100; code <= 100; ++code) {
    const auto it = m.find(code);
    // Codes that are not in the table, such as 0, are expected as character data on both sides, so
    // neither function reports an error for an unknown C type.
    const std::pair<int, int> expected = it == m.end() ? std::make_pair(452, static_cast<int>(SQL_CHAR)) : it->second;
    EXPECT_EQ(getDefaultSQLVELKType(static_cast<std::int16_t>(code)), expected.first) << code;
    EXPECT_EQ(getDefaultSQLType(static_cast<std::int16_t>(code)), expected.second) << code;
  }
}

}  // namespace
