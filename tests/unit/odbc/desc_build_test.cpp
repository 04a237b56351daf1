// Implementation descriptors built from the host's descriptions as the
// simulated host encodes them: types, sizes, CCSIDs, names, form flags, the
// extended column information, the package SQLDA, rows of result data, and
// descriptions that break their layout.
#include <cstring>

#include "desc_test_util.hpp"
#include "odbcds_reply.hpp"
#include "support/odbc_settings.hpp"

namespace odbctest {
namespace {

// Turns small JSON descriptions into host-encoded bytes with hostBytes, feeds them to one
// statement's build methods, and checks the column and parameter records that come out. Row
// formats mostly go through buildRows, while parameter formats, SQLDAs and extended information go
// to the statement's own methods. Builds within a test share the same statement, descriptors,
// options and error list, so a later build meets what an earlier one left. Options, server level
// and statement kind therefore have to be set before the build they should affect, and extended
// information is applied to records a format has already made. Damaged input is checked by its
// return code, and in several tests also by whether the connection survives.
struct Expect {
  const char* what;
  const char* kind;     // basic, sx, pm
  // Spliced as it stands into the "columns" array of the format, so it must be exactly one JSON
  // object for the record count of 1 to hold.
  const char* column;   // one column of the table, as JSON
  std::int16_t type;    // ODBC SQL type
  // Counted in characters for double-byte data, so it can be half of octets: VARGRAPHIC(10) has
  // length 10 and 20 octets.
  std::uint64_t length; // SQL_DESC_LENGTH of the record
  std::int16_t precision;
  std::int16_t scale;
  // Binary data shows two hex digits for a byte, so CHAR(4) with CCSID 65535 has a display size of
  // 8 and the 50-byte BLOB one of 100.
  std::uint64_t display;
  std::int64_t octets;  // the record's octet length
  std::uint16_t ccsid;
  std::uint8_t doubleByte;
};

// Field lengths in the JSON include the value's prefix, the expected ones do not: VARCHAR gives 12
// - 2 = 10, VARGRAPHIC (22 - 2) / 2 = 10 characters, and the inline BLOB 54 - 4 = 50. A DECIMAL's
// length is its digits plus two, 9 + 2 = 11, although its packed field takes 5 bytes. For
// TIMESTAMP the JSON key "scale" feeds the record's precision and "precision" its scale, so 32 and
// 12 come out in that order.
const Expect kTypes[] = {
    {"VARCHAR(10) CCSID 37", "basic", R"({"type":448,"length":12,"ccsid":37,"name":"NAME"})", SQL_VARCHAR, 10, 10, 0,
     10, 10, 37, 0},
    {"VARGRAPHIC(10) CCSID 13488", "basic", R"({"type":464,"length":22,"ccsid":13488,"name":"G"})", SQL_WVARCHAR, 10,
     20, 0, 10, 20, 13488, 1},
    {"CHAR(4) CCSID 65535 untranslated", "basic", R"({"type":452,"length":4,"ccsid":65535,"name":"B"})", SQL_BINARY,
     4, 4, 0, 8, 4, 65535, 0},
    {"DECIMAL(9,2)", "basic", R"({"type":484,"length":5,"scale":2,"precision":9,"name":"D"})", SQL_DECIMAL, 11, 9, 2,
     11, 11, 0, 0},
    {"INTEGER", "sx", R"({"type":496,"length":4,"name":"I"})", SQL_INTEGER, 4, 10, 0, 11, 4, 0, 0},
    {"BIGINT", "sx", R"({"type":492,"length":8,"name":"I"})", SQL_BIGINT, 8, 20, 0, 20, 8, 0, 0},
    {"REAL", "sx", R"({"type":480,"length":4,"name":"F"})", SQL_REAL, 4, 7, 0, 13, 4, 0, 0},
    {"DATE", "sx", R"({"type":384,"length":10,"ccsid":37,"name":"D"})", SQL_TYPE_DATE, 6, 10, 0, 10, 6, 37, 0},
    {"TIMESTAMP at level 74 takes the entry's precision and scale", "sx",
     R"({"type":392,"length":32,"scale":32,"precision":12,"name":"T"})", SQL_TYPE_TIMESTAMP, 16, 32, 12, 32, 16, 0, 0},
    {"DECFLOAT(16)", "sx", R"({"type":996,"length":8,"name":"F"})", SQL_VARCHAR, 8, 8, 0, 8, 8, 0, 0},
    {"CLOB locator doubled for DBCLOB", "sx", R"({"type":968,"length":4,"ccsid":13488,"lob_max":100,"name":"L"})",
     SQL_WLONGVARCHAR, 100, 200, 0, 100, 200, 13488, 1},
    {"BLOB(50) inline loses its 4-byte prefix", "sx", R"({"type":404,"length":54,"name":"B"})", SQL_LONGVARBINARY, 50,
     50, 0, 100, 50, 0, 0},
    // A type no table of the driver lists is character data of its field's
    // length; its CCSID stays as given.
    {"a type the driver does not know, basic", "basic", R"({"type":256,"length":6,"ccsid":37,"name":"U"})", SQL_CHAR,
     6, 6, 0, 6, 6, 37, 0},
    {"a type the driver does not know, SX", "sx", R"({"type":999,"length":9,"ccsid":500,"name":"U"})", SQL_CHAR, 9, 9,
     0, 9, 9, 500, 0},
};

// The cases run one after another on the same statement, so each build must also replace the type,
// sizes and CCSID left by the case before it. A value that is not rewritten shows up as a mismatch
// in the next row of the table.
TEST_F(DescTest, ImplementationRowDescriptorFromEachFormatHasTheHostTypesAsOdbcTypesAndSizes) {
  for (const Expect& e : kTypes) {
    SCOPED_TRACE(e.what);
    const auto format = hostBytes(std::string(R"({"kind":")") + e.kind + R"(","columns":[)" + e.column + "]}");
    ASSERT_EQ(buildRows(format), 0u);
    // Records are numbered from 1 as ODBC columns are, so a count of 1 makes records[1] the column
    // under test. The assertion stops the test before a record that was not built is read.
    ASSERT_EQ(stmt().impRowDesc.records.count, 1u);
    const COLUMN_INFO& r = stmt().impRowDesc.records[1];
    EXPECT_EQ(r.type, e.type);
    EXPECT_EQ(r.columnLength, e.length);
    EXPECT_EQ(r.precision, e.precision);
    EXPECT_EQ(r.scale, e.scale);
    EXPECT_EQ(r.displayLength, e.display);
    EXPECT_EQ(r.iOctetLength_, e.octets);
    EXPECT_EQ(r.ccsid, e.ccsid);
    EXPECT_EQ(r.doubleByte, e.doubleByte);
  }
}

// A build with zero columns still has to reset the count. Otherwise a statement that once had a
// result set would go on reporting its old columns.
TEST_F(DescTest, AFormatWithoutColumnsLeavesNoColumnOfTheEarlierDescriptionCounted) {
  ASSERT_EQ(buildRows(hostBytes(R"({"kind":"sx","columns":[{"type":496,"length":4,"name":"A"}]})")), 0u);
  // Shows that the count really was 1 beforehand, so the 0 checked below is the work of the second
  // build and not the initial value.
  ASSERT_EQ(stmt().impRowDesc.records.count, 1u);
  ASSERT_EQ(buildRows(hostBytes(R"({"kind":"sx","columns":[]})")), 0u);
  EXPECT_EQ(stmt().impRowDesc.records.count, 0u);
}

// The same entry without the option is the SQL_BINARY row of the type table. With TRANSLATE on,
// the 65535 tag is replaced by 37, and the record becomes character data.
TEST_F(DescTest, CharWithCcsid65535IsCharacterDataOfTheJobWhenTranslateIsOn) {
  opt().TRANSLATE = 1;
  tqztest::settingsChanged(*stmt().connection);
  ASSERT_EQ(buildRows(hostBytes(R"({"kind":"basic","columns":[{"type":452,"length":4,"ccsid":65535,"name":"B"}]})")), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[1].type, SQL_CHAR);
  EXPECT_EQ(stmt().impRowDesc.records[1].ccsid, 37);
}

// At level 74 the entry's own digits are taken, which here would give precision 19 and scale 0.
// Below level 72 they are ignored and the fixed 26 and 6 are reported.
TEST_F(DescTest, TimestampFromAHostBelowLevel72ReportsPrecision26AndScale6WhateverTheFormatSays) {
  stmt().serverLevel = 71;
  ASSERT_EQ(buildRows(hostBytes(R"({"kind":"sx","columns":[{"type":392,"length":26,"scale":19,"precision":0}]})")), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[1].precision, 26);
  EXPECT_EQ(stmt().impRowDesc.records[1].scale, 6);
}

// The record built for DECFLOAT(16) holds its byte length, 8, as precision, yet the field reads as
// 16, so getField works out the digits when asked. The display size adds a sign, a point, an E, an
// exponent sign and the exponent digits: 16 + 4 + 3 = 23 and 34 + 4 + 4 = 42.
TEST_F(DescTest, DecFloatReportsItsDigitsDisplaySizeAndTheMappedConciseType) {
  ASSERT_EQ(buildRows(hostBytes(
                R"({"kind":"sx","columns":[{"type":996,"length":8,"name":"A"},{"type":996,"length":16,"name":"B"}]})")),
            0u);
  // No prepare call runs in this test, so the state is set by hand before the row descriptor's
  // fields are read.
  stmt().state = STATEMENT_INFO::kPrepared;
  DESCRIPTOR_INFO& ird = stmt().impRowDesc;
  struct {
    int record, field;
    SQLLEN expected;
  } cases[] = {{1, SQL_DESC_PRECISION, 16}, {2, SQL_DESC_PRECISION, 34}, {1, SQL_DESC_DISPLAY_SIZE, 23},
               {2, SQL_DESC_DISPLAY_SIZE, 42}, {1, SQL_DESC_CONCISE_TYPE, SQL_VARCHAR}};
  for (const auto& c : cases) {
    SQLLEN value = 0;
    unsigned long out = 0;
    ASSERT_EQ(ird.getField(c.record, c.field, &value, sizeof value, out, stmt().errList), 0u);
    // getField reports in out how many bytes it wrote. A two-byte field fills just the start of
    // the zeroed value, so it is narrowed to SQLSMALLINT first; that keeps the sign of a negative
    // type code, which would otherwise read as a large positive number.
    const SQLLEN v = out == 2 ? static_cast<SQLSMALLINT>(value) : value;
    EXPECT_EQ(v, c.expected) << "record " << c.record << " field " << c.field;
  }
  // The format is not built again after this change. The new concise type therefore shows that the
  // mapping is applied when the field is read, not stored in the record.
  opt().MAPDECIMALFLOATDESCRIBE = 3;
  tqztest::settingsChanged(*stmt().connection);
  SQLSMALLINT concise = 0;
  unsigned long out = 0;
  ird.getField(1, SQL_DESC_CONCISE_TYPE, &concise, 2, out, stmt().errList);
  EXPECT_EQ(concise, SQL_DOUBLE);
}

// A length of 4 has its own code, 30206, whereas a length of 12 for the same type gives the
// general layout code 30187 further down. The INTEGER record before the bad entry stays readable.
TEST_F(DescTest, FourByteDecFloatInAnSxFormatStopsTheBuildKeepingTheRecordsBefore) {
  const auto format = hostBytes(
      R"({"kind":"sx","columns":[{"type":496,"length":4,"name":"OK"},{"type":996,"length":4,"name":"X"}]})");
  EXPECT_EQ(buildRows(format), 30206u);
  EXPECT_EQ(stmt().impRowDesc.records[1].type, SQL_INTEGER);
  EXPECT_EQ(firstState(SQL_HANDLE_STMT, stmtHandle_), "HY000");
}

TEST_F(DescTest, XmlAndType2452EntriesSetTheirFormFlags) {
  const auto format = hostBytes(R"({"kind":"sx","columns":[
      {"type":988,"length":0,"form":8},{"type":988,"length":0,"form":20},
      {"type":2452,"lob_max":10,"form":8,"ccsid":1200},{"type":2452,"lob_max":10,"form":16}]})");
  ASSERT_EQ(buildRows(format), 0u);
  // Returns the lowest flag that is set, or -1 if none is. A second flag set at a higher index
  // would go unnoticed by these checks.
  auto flagOf = [&](int n) {
    for (int f = 0; f < 8; ++f)
      if (stmt().impRowDesc.records[n].formFlags[f]) return f;
    return -1;
  };
  EXPECT_EQ(flagOf(1), 0);
  EXPECT_EQ(flagOf(2), 1);
  EXPECT_EQ(flagOf(3), 5);  // data format, UTF-16
  EXPECT_EQ(flagOf(4), 7);
  EXPECT_EQ(stmt().impRowDesc.records[1].type, -370);
  // The entry's lob_max of 10 counts characters and CCSID 1200 takes two bytes for each, so the
  // record's length is 20.
  EXPECT_EQ(stmt().impRowDesc.records[3].length, 20u);  // doubled maximum
  EXPECT_EQ(stmt().lobLocatorColumns, 2u);
  // The same 2452 entry in a parameter-marker format takes flag 4.
  ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(
                stmt().impParamDesc, hostBytes(R"({"kind":"pm","columns":[{"type":2452,"lob_max":10,"form":8,"ccsid":1200,"locator":77}]})").data(),
                nullptr),
            0u);
  // The direction of the data decides the flag: the same type, form and CCSID set flag 5 when they
  // describe a result column and flag 4 when they describe a parameter.
  EXPECT_EQ(stmt().impParamDesc.records[1].formFlags[4], 1);
  EXPECT_EQ(stmt().impParamDesc.records[1].locator, 77u);
  EXPECT_TRUE(stmt().locatorParameters);
}

// DELIMITNAMES adds quotes just where a name needs them. Trailing blanks go first, so "ABC1  "
// stays plain, while a name with a blank inside or a leading underscore is quoted. The generated
// _COLUMN_3 follows the same rule, and a name that already has its quotes does not get a second
// pair.
TEST_F(DescTest, ColumnNamesAreTrimmedNamedWhenMissingAndDelimitedOnRequest) {
  opt().DELIMITNAMES = 1;
  tqztest::settingsChanged(*stmt().connection);
  const auto format = hostBytes(R"({"kind":"sx","columns":[
      {"type":496,"length":4,"name":"ABC1  "},{"type":496,"length":4,"name":"a b"},{"type":496,"length":4},
      {"type":496,"length":4,"name":"_X"},{"type":496,"length":4,"name":"\"Q\""}]})");
  ASSERT_EQ(buildRows(format), 0u);
  const wchar_t* expected[] = {L"ABC1", L"\"a b\"", L"\"_COLUMN_3\"", L"\"_X\"", L"\"Q\""};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(stmt().impRowDesc.records[n].nameText(), expected[n - 1]) << n;
}

TEST_F(DescTest, UnnamedThirdColumnIsNamedByItsNumberFromTheFormatAndFromTheSqlda) {
  // One list serves both encodings: the basic format is given its field size in "length", the
  // SQLDA in "sqlda_length". The third column has no name in either.
  const char* cols = R"([{"type":496,"length":4,"name":"A","sqlda_length":4},{"type":496,"length":4,"name":"B","sqlda_length":4},
                        {"type":496,"length":4,"sqlda_length":4}])";
  ASSERT_EQ(buildRows(hostBytes(std::string(R"({"kind":"basic","columns":)") + cols + "}")), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[3].nameText(), L"_COLUMN_3");
  const auto sqlda = hostBytes(std::string(R"({"kind":"sqlda","columns":)") + cols + "}");
  // Puts a different name in the record first. Without it the _COLUMN_3 left by the format build
  // would satisfy the check even if the SQLDA build never wrote a name.
  stmt().impRowDesc.records[3].setName(L"X", 1);
  ASSERT_EQ(stmt().descBldColsFromCache(sqlda.data(), sqlda.size()), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[3].nameText(), L"_COLUMN_3");
  EXPECT_EQ(stmt().impRowDesc.records[1].nameText(), L"A");
  // Three INTEGER fields of 4 bytes lie one after another, which makes a row of 12.
  EXPECT_EQ(stmt().impRowDesc.rowLength, 12u);
}

// CCSID 1208 is UTF-8, where the two last characters take 2 and 3 bytes. Widening each byte would
// give 3 + 2 + 3 = 8 characters in place of the expected 5.
TEST_F(DescTest, BasicNameInTheClientCodePageIsConvertedNotWidenedByteByByte) {
  const auto format = hostBytes(
      R"({"kind":"basic","columns":[{"type":496,"length":4,"name":"caf\u00e9\u4e2d","name_ccsid":1208}]})");
  ASSERT_EQ(buildRows(format), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[1].nameText(), L"caf\u00e9\u4e2d");
}

TEST_F(DescTest, CallWithAReturnValueGetsThreeParameterRecordsTheFirstAnOutputInteger) {
  // Has to be set before the build, because it shifts the numbering: record 1 is made for the
  // return value without any entry in the format, and entry n then fills record n + 1. The VARCHAR
  // entry lands in record 2 and the INTEGER entry in record 3.
  stmt().returnValueMarker = true;
  const auto format = hostBytes(R"({"kind":"pm","columns":[
      {"type":448,"length":12,"ccsid":37,"direction":"I"},{"type":496,"length":4,"direction":"B"}]})");
  ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(stmt().impParamDesc, format.data(), nullptr), 0u);
  DESCRIPTOR_INFO& ipd = stmt().impParamDesc;
  ASSERT_EQ(ipd.records.count, 3u);
  EXPECT_EQ(ipd.records[1].type, SQL_INTEGER);
  EXPECT_EQ(ipd.records[1].parameterType, SQL_PARAM_OUTPUT);
  EXPECT_EQ(ipd.records[2].type, SQL_VARCHAR);
  EXPECT_EQ(ipd.records[2].parameterType, SQL_PARAM_INPUT);
  EXPECT_EQ(ipd.records[3].parameterType, SQL_PARAM_INPUT_OUTPUT);
  EXPECT_TRUE(stmt().hasOutputParameters);
}

// The extended entries carry no column number; they match the records by position. That is why the
// plain format is built first and why the second column needs an empty entry to keep the third in
// step.
TEST_F(DescTest, ExtendedColumnInformationGivesBaseNamesLabelsAndCodes) {
  ASSERT_EQ(buildRows(hostBytes(R"({"kind":"sx","columns":[
      {"type":496,"length":4,"name":"A"},{"type":496,"length":4,"name":"B"},{"type":2436,"length":1,"name":"C"}]})")),
            0u);
  const auto ext = hostBytes(R"({"kind":"ext","columns":[
      {"base_column":"ACOL","base_table":"T1","schema":"LIB","table":"T1","label":"Gr\u00fc\u00dfe","label_ccsid":273,
       "updatable":241,"searchable":243,"flags":128},
      {},
      {"label":"Lbl","searchable":1}]})");
  ASSERT_EQ(stmt().odbcDescBldExtColInfoDescr(ext.data()), 0u);
  const COLUMN_INFO* r = &stmt().impRowDesc.records[1];
  EXPECT_EQ(r->baseColumnName.text(), L"ACOL");
  EXPECT_EQ(r->baseTableName.text(), L"T1");
  EXPECT_EQ(r->schemaName.text(), L"LIB");
  EXPECT_EQ(r->label.text(), L"Gr\u00fc\u00dfe");
  EXPECT_EQ(r->updatableCode, 241);
  EXPECT_EQ(r->columnFlags, 128);
  // An empty entry is not the same as no information. The base name counts as present with no
  // text, so reading it below succeeds with length 0, and the column is reported as unnamed
  // although the format called it B.
  EXPECT_EQ(stmt().impRowDesc.records[2].nameUnusable, 1);
  EXPECT_TRUE(stmt().impRowDesc.records[2].baseColumnName.present());
  // The entry says 1, but the column is of type 2436, and for that type the build puts 242 in its
  // place.
  EXPECT_EQ(stmt().impRowDesc.records[3].searchableCode, 242);  // BOOLEAN
  EXPECT_EQ(stmt().impRowDesc.records[3].label.text(), L"Lbl");

  stmt().state = STATEMENT_INFO::kPrepared;
  stmt().connection->databaseName = L"DB1";
  SQLHDESC h = handleOf(stmt().impRowDesc);
  wchar_t text[64];
  SQLINTEGER len = 0;
  // The extended entry has no catalog name; the value comes from the connection's database name
  // set just above.
  ASSERT_EQ(odbcapi::cow_SQLGetDescField(h, 1, SQL_DESC_CATALOG_NAME, text, sizeof text, &len), SQL_SUCCESS);
  EXPECT_EQ(std::wstring(text), L"DB1");
  ASSERT_EQ(odbcapi::cow_SQLGetDescField(h, 2, SQL_DESC_BASE_COLUMN_NAME, text, sizeof text, &len), SQL_SUCCESS);
  EXPECT_EQ(len, 0);
  SQLSMALLINT unnamed = 0;
  odbcapi::cow_SQLGetDescField(h, 2, SQL_DESC_UNNAMED, &unnamed, 0, nullptr);
  EXPECT_EQ(unnamed, SQL_UNNAMED);
  SQLINTEGER autoUnique = 0;
  odbcapi::cow_SQLGetDescField(h, 1, SQL_DESC_AUTO_UNIQUE_VALUE, &autoUnique, 0, nullptr);
  EXPECT_EQ(autoUnique, 1);
}

// The rows hold 4 + 3 bytes of fixed-length fields, so one stride per record is enough to reach
// the same column in the next row. The records hold the address of row 1 and the caller does the
// stepping.
TEST_F(DescTest, ResultDataPointsTheRecordsAtTheFirstRowAndItsIndicators) {
  const char* cols = R"([{"type":496,"length":4,"name":"A"},{"type":452,"length":3,"ccsid":37,"name":"B"}])";
  const auto format = hostBytes(std::string(R"({"kind":"basic","columns":)") + cols + "}");
  // The records are read through pointers after the build, so this buffer has to live as long as
  // they are used.
  const auto data = hostBytes(std::string(R"({"kind":"result","columns":)") + cols +
                              R"(,"rows":[["0000002a","c1c2c3"],[null,"f1f2f3"]]})");
  ASSERT_EQ(buildRows(format, data.data()), 0u);
  const COLUMN_INFO& a = stmt().impRowDesc.records[1];
  const COLUMN_INFO& b = stmt().impRowDesc.records[2];
  ASSERT_NE(a.dataPtr, nullptr);
  EXPECT_EQ(std::memcmp(a.dataPtr, "\x00\x00\x00\x2a", 4), 0);
  EXPECT_EQ(std::memcmp(static_cast<unsigned char*>(b.dataPtr) + b.rowStride, "\xf1\xf2\xf3", 3), 0);
  ASSERT_NE(a.replyIndicator, nullptr);
  // Indicators have a stride of their own, separate from rowStride. Row 1 is at offset 0, so one
  // stride leads to row 2.
  EXPECT_EQ(a.replyIndicator[a.indicatorStride], 0xFF);  // row 2 of column 1 is NULL
  EXPECT_EQ(b.replyIndicator[b.indicatorStride], 0x00);
}

// With variable-length rows no single stride fits, so the rows are walked once and the start of
// each value is noted, row by row. Row 1 holds a 2-byte prefix, 2 characters and a 4-byte INTEGER,
// giving offsets 0 and 4. Row 2 starts at 8, and its empty VARCHAR takes the prefix alone, so its
// INTEGER is at 10.
TEST_F(DescTest, VariableLengthRowsAreWalkedIntoAnOffsetTable) {
  const char* cols = R"([{"type":448,"length":12,"ccsid":37,"name":"V"},{"type":496,"length":4,"name":"I"}])";
  ASSERT_EQ(buildRows(hostBytes(std::string(R"({"kind":"basic","columns":)") + cols + "}")), 0u);
  const auto data = hostBytes(std::string(R"({"kind":"result","variable":true,"columns":)") + cols +
                              R"(,"rows":[["0002c1c2","00000001"],["0000","00000002"]]})");
  ParameterPointers pp;
  // The block sits 40 bytes into the reply, and the reply length covers both parts. The walk needs
  // this total to know where the data ends.
  pp.replyLength = 40 + static_cast<std::uint32_t>(data.size());
  pp.reply.reset(new unsigned char[pp.replyLength]());
  pp.reply[21] = 0x01;
  std::memcpy(pp.reply.get() + 40, data.data(), data.size());
  pp.resultData = pp.reply.get() + 40;
  ASSERT_EQ(stmt().impRowDesc.updateColumnInfoForFetch(pp), 0u);
  ASSERT_NE(pp.arrays[0], nullptr);
  std::uint32_t offsets[4];
  std::memcpy(offsets, pp.arrays[0], sizeof offsets);
  EXPECT_EQ(offsets[0], 0u);
  EXPECT_EQ(offsets[1], 4u);
  EXPECT_EQ(offsets[2], 8u);
  EXPECT_EQ(offsets[3], 10u);

  // A value prefix that reaches past the block is refused.
  pp.reply[40 + data.size() - 6] = 0x7F;  // the second row's VARCHAR prefix
  // The first table is released and its pointer cleared by hand before the same structure is used
  // again, so the second call does not start with a table that belongs to the undamaged data. The
  // damaged byte is the high half of the last row's prefix, 6 bytes from the end, and makes the
  // value claim 0x7F00 bytes.
  delete[] pp.arrays[0];
  pp.arrays[0] = nullptr;
  EXPECT_EQ(stmt().impRowDesc.updateColumnInfoForFetch(pp), 30187u);
}

// The limit of 32 kilobytes is 32768 bytes. The CLOB of 100 stays inline as type 408, while 100000
// and 40000 exceed the limit and change to the locator types 964 and 960, which take 4 bytes each
// in the row.
TEST_F(DescTest, SqldaLobsComeInlineUpToTheFieldLimitAndAsLocatorsBeyond) {
  opt().MAXFIELDLEN = 32;  // kilobytes
  const auto sqlda = hostBytes(R"({"kind":"sqlda","twins":true,"columns":[
      {"type":408,"sqlda_length":100,"ccsid":37,"name":"SMALL"},
      {"type":408,"sqlda_length":100000,"ccsid":37,"name":"BIG"},
      {"type":404,"sqlda_length":40000,"name":"BLOB"},
      {"type":484,"precision":9,"scale":2,"name":"DEC"},
      {"type":464,"sqlda_length":10,"ccsid":13488,"name":"VG"}]})");
  ASSERT_EQ(stmt().descBldColsFromCache(sqlda.data(), sqlda.size()), 0u);
  const DESCRIPTOR_INFO& ird = stmt().impRowDesc;
  EXPECT_EQ(ird.records[1].sqlType, 408);
  EXPECT_EQ(ird.records[1].length, 100u);  // 104 in the row, less its prefix
  EXPECT_EQ(ird.records[1].type, SQL_LONGVARCHAR);
  EXPECT_EQ(ird.records[2].sqlType, 964);
  // The record keeps the LOB's own maximum even though the row carries a 4-byte locator for it.
  // Using this length to step through the row would overrun it.
  EXPECT_EQ(ird.records[2].length, 100000u);
  EXPECT_EQ(ird.records[3].sqlType, 960);
  EXPECT_EQ(ird.records[4].type, SQL_DECIMAL);
  EXPECT_EQ(ird.records[4].precision, 9);
  EXPECT_EQ(ird.records[4].scale, 2);
  // The decimal follows the inline CLOB with its prefix and the two locators, so it starts at 112.
  EXPECT_EQ(ird.records[4].rowOffset, 104u + 4 + 4);
  EXPECT_EQ(ird.records[5].type, SQL_WVARCHAR);
  EXPECT_EQ(ird.records[5].precision, 0);  // character types carry none from a SQLDA
  EXPECT_EQ(ird.records[5].columnLength, 10u);
  // 104 + 4 + 4 + 5 (packed 9 digits) + 22 (VARGRAPHIC(10) and its prefix)
  EXPECT_EQ(ird.rowLength, 139u);
  EXPECT_EQ(stmt().lobLocatorColumns, 2u);
}

// A block insert binds its parameters before the host's format arrives, and the build must then
// leave the type of a date or time parameter alone. The same entry normally turns the record into
// SQL_TYPE_DATE, as the second build shows.
TEST_F(DescTest, DateTimeParametersOfABlockInsertKeepTheCharacterTypeTheyWereBoundAs) {
  const auto format = hostBytes(R"({"kind":"pm","columns":[{"type":384,"length":10,"ccsid":37}]})");
  // The record has to exist before its type can be preset, since no build has made it yet.
  ASSERT_EQ(stmt().impParamDesc.records.atLeast(1, stmt().errList), 0u);
  stmt().impParamDesc.records[1].type = SQL_CHAR;
  stmt().statementKind = 50;
  stmt().parseFlags = 0x04;
  ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(stmt().impParamDesc, format.data(), nullptr), 0u);
  EXPECT_EQ(stmt().impParamDesc.records[1].type, SQL_CHAR);
  // The statement kind stays 50, so this flag alone separates the two outcomes.
  stmt().parseFlags = 0;
  ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(stmt().impParamDesc, format.data(), nullptr), 0u);
  EXPECT_EQ(stmt().impParamDesc.records[1].type, SQL_TYPE_DATE);
}

TEST_F(DescTest, CatalogShapesTakeTheRowFormatLessPrefixesAFixedListOrNothing) {
  std::vector<unsigned char> entries(64 * 3);
  // Writes one 64-byte entry with its numbers high byte first: type 448, which is 0x01C0, becomes
  // 01 C0. Only the low 16 bits of the length are stored, enough for the values used here, and the
  // other bytes stay zero from the vector.
  auto entry = [&](int i, std::uint16_t type, std::uint32_t length) {
    unsigned char* e = entries.data() + 64 * i;
    e[24] = static_cast<unsigned char>(type >> 8);
    e[25] = static_cast<unsigned char>(type);
    e[28] = static_cast<unsigned char>(length >> 8);
    e[29] = static_cast<unsigned char>(length);
    e[35] = 37;
  };
  entry(0, 448, 130);
  entry(1, 408, 104);
  entry(2, 988, 0);
  DESCRIPTOR_INFO& ird = stmt().impRowDesc;
  // The records are made here; the three calls that follow fill them in and are not asked to
  // change their number.
  ASSERT_EQ(ird.setCount(3, stmt().errList), 0u);
  ird.initColInfoFromColFmt(3, entries.data(), entries.size());
  // The prefix is taken off according to the type: 130 - 2 for the VARCHAR and 104 - 4 for the
  // CLOB. The third entry has length 0 and gets 0x7FFFFFFB, which is the largest 32-bit signed
  // value less 4.
  EXPECT_EQ(ird.records[1].length, 128u);
  EXPECT_EQ(ird.records[2].length, 100u);
  EXPECT_EQ(ird.records[3].length, 0x7FFFFFFBu);
  EXPECT_EQ(ird.records[1].ccsid, 37);
  // More entries claimed than given: only the given ones are read.
  ird.initColInfoFromColFmt(3, entries.data(), 64);
  const CONST_COL_INFO list[] = {{L"TABLE_CAT", 36, SQL_VARCHAR, 128, 0, 0, 128, 128, 1},
                                 {L"TABLE_SCHEM", 44, SQL_VARCHAR, 128, 0, 0, 128, 128, 1},
                                 {L"TABLE_NAME", 40, SQL_VARCHAR, 128, 0, 0, 128, 128, 0}};
  ird.setConstColInfo(list);
  EXPECT_EQ(ird.records[2].nameText(), L"TABLE_SCHEM");
  EXPECT_EQ(ird.records[3].nullable, 0);
  // Gives the record some address, so that the null checked after setColInfoForNoData proves that
  // the call cleared it.
  ird.records[1].dataPtr = entries.data();
  ird.setColInfoForNoData();
  EXPECT_EQ(ird.records[1].dataPtr, nullptr);
  // Without rows a column still has a host description, from its ODBC one,
  // so its type attributes answer.
  EXPECT_EQ(ird.records[1].sqlType, 448);
  EXPECT_EQ(ird.records[1].length, 128u);
  EXPECT_EQ(ird.records[1].ccsid, stmt().connection->hostCCSID);
  EXPECT_EQ(ird.records[1].nameText(), L"TABLE_CAT");
  // A description the host's reply gave is kept when asked to.
  ird.records[2].sqlType = 452;
  // Both values differ from what the call would derive by itself, 448 and the connection's CCSID.
  // Keeping and replacing can thus be told apart: passing true leaves 452 and 1208, and the later
  // call without it brings 448 back.
  ird.records[2].ccsid = 1208;
  ird.setColInfoForNoData(true);
  EXPECT_EQ(ird.records[2].sqlType, 452);
  EXPECT_EQ(ird.records[2].ccsid, 1208);
  ird.setColInfoForNoData();
  EXPECT_EQ(ird.records[2].sqlType, 448);
}

// The four header bytes 01 02 03 04 end up as date format, time format, date separator and time
// separator. The first build has the same header but an ordinary statement, and there the
// connection's options win.
TEST_F(DescTest, ACallWithResultSetsTakesItsDateAndTimeFormatsFromTheSxFormatElseFromTheConnection) {
  const auto format = hostBytes(R"({"kind":"sx","header":"01020304","columns":[{"type":384,"length":10}]})");
  ASSERT_EQ(buildRows(format), 0u);
  EXPECT_EQ(stmt().dateFormat, opt().DFT);
  EXPECT_EQ(stmt().dateSeparator, opt().DSP);
  // Both this kind and the result-set flag are set before the same bytes are built again, so the
  // difference comes from the statement and not from the format.
  stmt().statementKind = 7;
  stmt().callWithResultSets = true;
  ASSERT_EQ(buildRows(format), 0u);
  EXPECT_EQ(stmt().dateFormat, 1);
  EXPECT_EQ(stmt().timeFormat, 2);
  EXPECT_EQ(stmt().dateSeparator, 3);
  EXPECT_EQ(stmt().timeSeparator, 4);
}

TEST_F(DescTest, UnknownVariableItemsAndAnEmptyExtendedInformationAreTracedAndSkipped) {
  traceOn();
  const auto format = hostBytes(
      R"({"kind":"sx","columns":[{"type":496,"length":4,"name":"A","extra_items":[[14455,"c1c2"]]}]})");
  ASSERT_EQ(buildRows(format), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[1].nameText(), L"A");
  // The leading length of 9 is the size of the whole array and counts itself, so the block is well
  // formed but has no column entry. The build returns 0 and leaves a warning in the trace.
  const unsigned char empty[] = {0, 0, 0, 9, 0x38, 0x11, 0, 0, 0};
  ASSERT_EQ(stmt().odbcDescBldExtColInfoDescr(empty), 0u);
  const std::string t = trace();
  EXPECT_NE(t.find("SXDataFormat, Var field info - unrecognized CP: "), std::string::npos) << t;
  EXPECT_NE(t.find("Warning: Extended column information was received but contains no data"), std::string::npos);
  EXPECT_NE(t.find("odbcdesc.setCount - SQL_DESC_COUNT - value: 1"), std::string::npos);
}

// Each damage of a good format, and the code the build gives.
TEST_F(DescTest, EntriesATypeCannotHaveAreRefusedAndTheEdgesOfEveryTypeKept) {
  // Below level 72 a timestamp's digits are replaced by fixed ones. A later level makes the build
  // use the entry's own, here from 19 and 0 up to 32 and 12.
  stmt().serverLevel = 75;
  // The shortest and longest field of each type, its smallest and largest
  // digits, in each format.
  const std::string edges = R"([
      {"type":384,"length":6},{"type":384,"length":10},{"type":388,"length":8},
      {"type":392,"length":19,"scale":19,"precision":0},{"type":392,"length":32,"scale":32,"precision":12},
      {"type":396,"length":2},{"type":448,"length":32768},{"type":456,"length":2},{"type":904,"length":42},
      {"type":908,"length":32768},{"type":452,"length":1},{"type":452,"length":32766},{"type":912,"length":1},
      {"type":468,"length":2,"ccsid":1200},{"type":468,"length":32766,"ccsid":1200},
      {"type":464,"length":2,"ccsid":1200},{"type":472,"length":32768,"ccsid":1200},
      {"type":404,"length":4},{"type":408,"length":1048580},{"type":412,"length":6,"ccsid":1200},
      {"type":480,"length":4},{"type":480,"length":8},{"type":484,"length":1,"precision":1,"scale":0},
      {"type":484,"length":32,"precision":63,"scale":63},{"type":488,"length":63,"precision":63,"scale":0},
      {"type":492,"length":8},{"type":496,"length":4,"scale":10},{"type":500,"length":2,"scale":5},
      {"type":2436,"length":1},{"type":960,"length":4,"lob_max":2147483647},{"type":964,"length":4,"lob_max":1},
      {"type":968,"length":4,"lob_max":100,"ccsid":1200}])";
  const std::string sxOnly = R"(,{"type":996,"length":8},{"type":996,"length":16},
      {"type":988,"length":0,"form":8},{"type":2452,"lob_max":10,"form":16}])";
  for (const char* kind : {"basic", "sx", "pm"}) {
    SCOPED_TRACE(kind);
    // edges ends with its closing bracket, which is cut off so that the extra entries can follow;
    // sxOnly brings its own comma and bracket. This gives 32 entries for the basic format and 32 +
    // 4 = 36 for the other two.
    std::string columns = std::string(kind) == "basic" ? edges : edges.substr(0, edges.size() - 1) + sxOnly;
    const auto format = hostBytes(std::string(R"({"kind":")") + kind + R"(","columns":)" + columns + "}");
    DESCRIPTOR_INFO& desc = std::string(kind) == "pm" ? stmt().impParamDesc : stmt().impRowDesc;
    EXPECT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(desc, format.data(), nullptr), 0u)
        << (stmt().errList.count() ? stmt().errList.record(1)->text : "");
    EXPECT_EQ(desc.records.count, std::string(kind) == "basic" ? 32u : 36u);
    stmt().errList.yesclear();
  }
  // Each entry misses one rule by a little. A packed decimal needs digits / 2 + 1 bytes, so 9
  // digits in 4 bytes fail, and 64 digits fail even though 33 bytes would fit them, because 63 is
  // the limit. Double-byte data must be even once its prefix is off: 5 - 2 = 3 and 5 - 4 = 1 are
  // refused.
  const char* const refused[] = {
      R"({"type":496,"length":5})", R"({"type":496,"length":4,"scale":11})", R"({"type":500,"length":2,"scale":6})",
      R"({"type":492,"length":4})", R"({"type":480,"length":6})", R"({"type":2436,"length":2})",
      R"({"type":484,"length":5,"precision":9,"scale":10})", R"({"type":484,"length":1,"precision":0,"scale":0})",
      R"({"type":484,"length":33,"precision":64,"scale":0})", R"({"type":484,"length":4,"precision":9,"scale":2})",
      R"({"type":488,"length":10,"precision":9,"scale":2})", R"({"type":452,"length":0})",
      R"({"type":452,"length":32767})", R"({"type":448,"length":1})", R"({"type":448,"length":32769})",
      R"({"type":468,"length":3,"ccsid":1200})", R"({"type":464,"length":5,"ccsid":1200})",
      R"({"type":412,"length":5,"ccsid":1200})", R"({"type":404,"length":3})", R"({"type":384,"length":11})",
      R"({"type":388,"length":7})", R"({"type":392,"length":33})",
      R"({"type":392,"length":26,"scale":26,"precision":13})", R"({"type":996,"length":12})"};
  for (const char* column : refused) {
    for (const char* kind : {"sx", "pm"}) {
      SCOPED_TRACE(std::string(kind) + " " + column);
      const auto format = hostBytes(std::string(R"({"kind":")") + kind + R"(","columns":[)" + column + "]}");
      DESCRIPTOR_INFO& desc = std::string(kind) == "pm" ? stmt().impParamDesc : stmt().impRowDesc;
      // A refusal gives up the connection, so it is marked as connected again before each case.
      // Otherwise the check below would pass on the state the previous case left.
      stmt().connection->connected = 1;
      EXPECT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(desc, format.data(), nullptr), 30187u);
      EXPECT_FALSE(stmt().isConnected()) << "the connection is given up";
      stmt().errList.yesclear();
    }
  }
  // A package's SQLDA describing an INTEGER marker of 1280 bytes.
  const auto sqlda = hostBytes(R"({"kind":"sqlda","columns":[{"type":496,"sqlda_length":1280}]})");
  stmt().connection->connected = 1;
  EXPECT_EQ(stmt().descBldParamsFromCache(sqlda.data(), sqlda.size()), 30187u);
  EXPECT_FALSE(stmt().isConnected());
}

// A type a later host level may describe: described as character data,
// whatever its field length and digits, in every format and in a package's
// SQLDA; the connection stays. Its field still lies inside its row.
TEST_F(DescTest, EntriesOfATypeTheDriverDoesNotKnowAreCharacterDataOfTheirFieldLength) {
  struct Unknown {
    const char* column;
    std::uint32_t length;
  } const unknown[] = {{R"({"type":256,"length":4})", 4},
                       {R"({"type":999,"length":4,"scale":77,"precision":3})", 4},
                       {R"({"type":0,"length":0})", 0},
                       {R"({"type":65534,"length":32767})", 32767},
                       {R"({"type":1000,"length":2147483647})", 2147483647u}};
  for (const Unknown& u : unknown) {
    for (const char* kind : {"basic", "sx", "pm"}) {
      SCOPED_TRACE(std::string(kind) + " " + u.column);
      const auto format = hostBytes(std::string(R"({"kind":")") + kind + R"(","columns":[)" + u.column + "]}");
      DESCRIPTOR_INFO& desc = std::string(kind) == "pm" ? stmt().impParamDesc : stmt().impRowDesc;
      stmt().connection->connected = 1;
      ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(desc, format.data(), nullptr), 0u)
          << (stmt().errList.count() ? stmt().errList.record(1)->text : "");
      EXPECT_TRUE(stmt().isConnected());
      ASSERT_EQ(desc.records.count, 1u);
      const COLUMN_INFO& r = desc.records[1];
      EXPECT_EQ(r.type, SQL_CHAR);
      EXPECT_EQ(r.columnLength, u.length);
      EXPECT_EQ(r.iOctetLength_, static_cast<std::int64_t>(u.length));
      // The row length is compared for the row formats alone; a parameter format is checked by its
      // record.
      if (std::string(kind) != "pm") {
        EXPECT_EQ(desc.rowLength, u.length);
      }
      stmt().errList.yesclear();
    }
  }
  // Its field runs past the row the format gives: a layout broken.
  auto longer = hostBytes(R"({"kind":"sx","columns":[{"type":256,"length":4}]})");
  // Entries start at offset 22, and this is the low byte of the first one's field length. The
  // field grows from 4 to 5 bytes while the row length in the header stays 4.
  longer[22 + 7] = 5;
  stmt().connection->connected = 1;
  EXPECT_EQ(buildRows(longer), 30187u);
  stmt().errList.yesclear();
  // Rows shorter than the field it describes: the block is refused.
  const auto format = hostBytes(R"({"kind":"basic","columns":[{"type":256,"length":2147483647}]})");
  // The rows are 4 bytes wide, but the format claims a field of 2147483647. The format is
  // acceptable by itself, as shown above, so the refusal can come only when the two are put
  // together.
  const auto data = hostBytes(R"({"kind":"result","columns":[{"type":452,"length":4}],"rows":[["c1c2c3c4"]]})");
  stmt().connection->connected = 1;
  EXPECT_EQ(buildRows(format, data.data()), 30187u);
  stmt().errList.yesclear();
  // The package's SQLDA: a column and a marker of type 256, 7 bytes long.
  stmt().connection->connected = 1;
  const auto sqlda = hostBytes(R"({"kind":"sqlda","columns":[{"type":256,"sqlda_length":7,"name":"U"}]})");
  ASSERT_EQ(stmt().descBldColsFromCache(sqlda.data(), sqlda.size()), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[1].type, SQL_CHAR);
  EXPECT_EQ(stmt().impRowDesc.records[1].columnLength, 7u);
  EXPECT_EQ(stmt().impRowDesc.rowLength, 7u);
  // The same bytes now describe a parameter marker, and the outcome has to match that for the
  // column.
  ASSERT_EQ(stmt().descBldParamsFromCache(sqlda.data(), sqlda.size()), 0u);
  EXPECT_EQ(stmt().impParamDesc.records[1].type, SQL_CHAR);
  EXPECT_EQ(stmt().impParamDesc.records[1].columnLength, 7u);
  EXPECT_TRUE(stmt().isConnected());
}

TEST_F(DescTest, FormatsThatBreakTheirLayoutAreRefusedKeepingWhatWasBuilt) {
  const auto good = hostBytes(R"({"kind":"sx","columns":[{"type":496,"length":4,"name":"AB"},{"type":496,"length":4,"name":"CD"}]})");
  // A damage overwrites bytes of a good format in place and leaves the size alone, so each case
  // breaks one field. With two columns the item area begins 96 bytes after the entries start,
  // hence 22 + 96; a row length of 5 falls short of the two 4-byte fields, which need 8.
  struct Damage {
    const char* what;
    std::size_t at;
    std::vector<unsigned char> bytes;
  } damages[] = {
      {"count larger than the entries", 10, {0x00, 0x00, 0x10, 0x00}},
      {"items past the end", 22 + 32, {0x00, 0x00, 0xFF, 0x00}},
      {"item length below its header", 22 + 96, {0x00, 0x00, 0x00, 0x02}},
      {"item longer than its area", 22 + 96, {0x00, 0x00, 0x01, 0x00}},
      {"row length shorter than the fields", 18, {0x00, 0x00, 0x00, 0x05}},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    // Starts again from the good bytes, so damages do not add up from case to case.
    auto bad = good;
    std::memcpy(bad.data() + d.at, d.bytes.data(), d.bytes.size());
    EXPECT_EQ(buildRows(bad), 30187u);
    stmt().errList.yesclear();
  }
  // A basic name length beyond its 30 bytes reads 30 bytes only.
  auto basic = hostBytes(R"({"kind":"basic","columns":[{"type":496,"length":4,"name":"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"}]})");
  // Raises the name's length beyond the field that holds it. The name fills its 30 bytes
  // completely, so reading further would append bytes that do not belong to it.
  basic[22 + 30] = 0x7F;
  ASSERT_EQ(buildRows(basic), 0u);
  EXPECT_EQ(stmt().impRowDesc.records[1].nameText(), L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  // A SQLDA shorter than its entries.
  auto sqlda = hostBytes(R"({"kind":"sqlda","columns":[{"type":496,"sqlda_length":4}]})");
  // The bytes are intact and only the stated size is one short, so the build has to compare the
  // entries with the size it is given.
  EXPECT_EQ(stmt().descBldColsFromCache(sqlda.data(), sqlda.size() - 1), 30187u);
}

}  // namespace
}  // namespace odbctest
