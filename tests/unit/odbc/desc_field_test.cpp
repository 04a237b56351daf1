// Descriptor fields through the entry points: which field each kind of
// descriptor answers or takes, records past the count, the rules of single
// fields, and text fields written into buffers of every size in the three
// text forms.
#include <cstring>

#include "desc_test_util.hpp"

namespace odbctest {
namespace {

// Exercises ODBC descriptor reads and writes against the four descriptors of one statement: the
// application and implementation row and parameter descriptors. The fixture seeds them with a
// small known layout, and the tests then go through the ODBC entry points by handle, or call
// bindCol and bindParam directly, and compare return codes, diagnostic states and the descriptor
// records themselves. The entry points report SQLSTATEs, while the direct bind calls return
// internal error numbers, with 0 for success. Reads of the row implementation descriptor depend on
// the statement state, so tests that need them set kPrepared first. Integer attributes travel in
// the pointer argument of the set call, which is why values are cast to SQLPOINTER.
SQLPOINTER asValue(SQLLEN v) { return reinterpret_cast<SQLPOINTER>(v); }

// Gives each test the same starting layout, which the expected values in the tables rely on: two
// records in the ARD, with only column 2 bound, one in the IRD and two in the IPD. Changing a
// count here shifts which record numbers yield SQL_NO_DATA.
class DescFieldTest : public DescTest {
 protected:
  void SetUp() override {
    DescTest::SetUp();
    // Two bound columns, one described column, two described parameters.
    ASSERT_EQ(stmt().appRowDesc.bindCol(2, SQL_C_CHAR, buffer_, sizeof buffer_, &indicator_, 0, stmt().errList), 0u);
    // The format text passes through hostBytes before it is parsed. Type 464 with CCSID 13488
    // makes IRD record 1 an SQL_WVARCHAR, which the ODBC 2 test depends on.
    ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(
                  stmt().impRowDesc, hostBytes(R"({"kind":"sx","columns":[{"type":464,"length":22,"ccsid":13488,"name":"G"}]})").data(),
                  nullptr),
              0u);
    ASSERT_EQ(stmt().odbcDescBldDescrFromDtaFmtStrm(
                  stmt().impParamDesc, hostBytes(R"({"kind":"pm","columns":[{"type":496,"length":4},{"type":496,"length":4}]})").data(),
                  nullptr),
              0u);
    // Binding parameter 1 fills records in both parameter descriptors, whereas IPD record 2 comes
    // from the format above alone.
    ASSERT_EQ(stmt().bindParam(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, buffer_, 4, &indicator_), 0u);
    ard_ = handleOf(stmt().appRowDesc);
    apd_ = handleOf(stmt().appParamDesc);
    ird_ = handleOf(stmt().impRowDesc);
    ipd_ = handleOf(stmt().impParamDesc);
  }
  // Maps the letters of the case tables to handles; a letter other than A, P or R falls through to
  // the IPD.
  SQLHDESC byName(char c) { return c == 'A' ? ard_ : c == 'P' ? apd_ : c == 'R' ? ird_ : ipd_; }

  // The descriptors keep the addresses of this buffer and the indicator, so both are members that
  // outlive SetUp rather than locals.
  char buffer_[16] = {};
  SQLLEN indicator_ = 0;
  SQLHDESC ard_, apd_, ird_, ipd_;
};

// Which fields each kind answers: A ARD, P APD, R IRD, I IPD.
TEST_F(DescFieldTest, ReadingAFieldTheKindDoesNotHaveOrARecordItDoesNotHaveIsRefused) {
  // The IRD answers only once the statement is prepared; the end of this test goes back to
  // kAllocated and expects HY007 for the same kind of read.
  stmt().state = STATEMENT_INFO::kPrepared;
  // An unknown field, or one the kind lacks, gives HY091. Record 0 with a record field gives
  // 07009, while a record past the count or below zero gives SQL_NO_DATA with no diagnostic: the
  // ARD holds 2 records, so 3 is past the end. Header fields ignore the record number, so COUNT
  // succeeds even with record 99.
  struct Case {
    char desc;
    SQLSMALLINT record, field;
    SQLRETURN rc;
    const char* state;
  } cases[] = {
      {'A', 0, SQL_DESC_ROWS_PROCESSED_PTR, SQL_ERROR, "HY091"},
      {'R', 0, SQL_DESC_ARRAY_SIZE, SQL_ERROR, "HY091"},
      {'R', 0, SQL_DESC_BIND_TYPE, SQL_ERROR, "HY091"},
      {'A', 1, SQL_DESC_DISPLAY_SIZE, SQL_ERROR, "HY091"},
      {'R', 1, SQL_DESC_OCTET_LENGTH_PTR, SQL_ERROR, "HY091"},
      {'R', 1, SQL_DESC_INDICATOR_PTR, SQL_ERROR, "HY091"},
      {'R', 1, SQL_DESC_DATA_PTR, SQL_ERROR, "HY091"},
      {'I', 1, SQL_DESC_DATA_PTR, SQL_ERROR, "HY091"},
      {'P', 1, SQL_DESC_PARAMETER_TYPE, SQL_ERROR, "HY091"},
      {'A', 1, 7, SQL_ERROR, "HY091"},
      {'A', 1, 9999, SQL_ERROR, "HY091"},
      {'A', 0, SQL_DESC_TYPE, SQL_ERROR, "07009"},
      {'A', 3, SQL_DESC_TYPE, SQL_NO_DATA, ""},
      {'A', -1, SQL_DESC_TYPE, SQL_NO_DATA, ""},
      {'R', 2, SQL_DESC_NAME, SQL_NO_DATA, ""},
      {'A', 99, SQL_DESC_COUNT, SQL_SUCCESS, ""},
      {'I', 2, SQL_DESC_PARAMETER_TYPE, SQL_SUCCESS, ""},
      {'R', 1, SQL_DESC_SEARCHABLE, SQL_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    char value[64] = {};
    SQLINTEGER length = 0;
    const SQLRETURN rc = odbcapi::cow_SQLGetDescField(byName(c.desc), c.record, c.field, value, sizeof value, &length);
    EXPECT_EQ(rc, c.rc) << c.desc << " record " << c.record << " field " << c.field;
    EXPECT_EQ(states(SQL_HANDLE_DESC, byName(c.desc)), c.state) << c.desc << " field " << c.field;
  }
  stmt().state = STATEMENT_INFO::kAllocated;
  SQLSMALLINT type = 0;
  EXPECT_EQ(odbcapi::cow_SQLGetDescField(ird_, 1, SQL_DESC_TYPE, &type, 0, nullptr), SQL_ERROR);
  EXPECT_EQ(states(SQL_HANDLE_DESC, ird_), "HY007");
}

TEST_F(DescFieldTest, WritingAFieldFollowsTheRulesOfItsKind) {
  // Unlike a read, a write to a negative record is an error (07009), and a write past the count is
  // accepted and grows the descriptor. The IRD refuses a type with HY016 yet takes its array
  // status pointer.
  struct Case {
    char desc;
    SQLSMALLINT record, field;
    SQLLEN value;
    SQLRETURN rc;
    const char* state;
  } cases[] = {
      {'A', 0, SQL_DESC_ALLOC_TYPE, 1, SQL_ERROR, "HY091"},
      {'A', 0, SQL_DESC_COUNT, -1, SQL_ERROR, "07009"},
      {'A', 0, SQL_DESC_ARRAY_SIZE, 0, SQL_ERROR, "HY092"},
      {'A', 0, SQL_DESC_ARRAY_SIZE, 50000, SQL_SUCCESS_WITH_INFO, "01S02"},
      {'I', 0, SQL_DESC_ARRAY_SIZE, 5, SQL_ERROR, "HY091"},
      {'P', 0, SQL_DESC_TYPE, SQL_C_CHAR, SQL_ERROR, "07009"},
      {'A', -2, SQL_DESC_TYPE, SQL_C_CHAR, SQL_ERROR, "07009"},
      {'A', 1, SQL_DESC_CONCISE_TYPE, 12345, SQL_ERROR, "HY021"},
      {'A', 1, SQL_DESC_TYPE, SQL_TYPE_DATE, SQL_ERROR, "HY021"},
      {'I', 1, SQL_DESC_TYPE, 12345, SQL_ERROR, "HY021"},
      {'I', 1, SQL_DESC_PARAMETER_TYPE, 3, SQL_ERROR, "HY105"},
      {'A', 1, SQL_DESC_PARAMETER_TYPE, 1, SQL_ERROR, "HY091"},
      {'A', 1, SQL_DESC_DATETIME_INTERVAL_CODE, 5, SQL_ERROR, "HY092"},
      {'A', 1, SQL_DESC_NULLABLE, 1, SQL_ERROR, "HY091"},
      {'I', 1, SQL_DESC_NAME, 0, SQL_SUCCESS_WITH_INFO, "01S02"},
      {'A', 1, SQL_DESC_NUM_PREC_RADIX, 10, SQL_SUCCESS_WITH_INFO, "01S02"},
      {'R', 1, SQL_DESC_TYPE, SQL_INTEGER, SQL_ERROR, "HY016"},
      {'R', 0, SQL_DESC_ARRAY_STATUS_PTR, 0, SQL_SUCCESS, ""},
      {'A', 4, SQL_DESC_LENGTH, 9, SQL_SUCCESS, ""},
  };
  // The cases run in order on the same descriptors, so earlier writes stay in effect for later
  // rows. The write to ARD record 4 comes last, and the checks after the loop depend on its
  // effect.
  for (const Case& c : cases) {
    const SQLRETURN rc = odbcapi::cow_SQLSetDescField(byName(c.desc), c.record, c.field, asValue(c.value), 0);
    EXPECT_EQ(rc, c.rc) << c.desc << " record " << c.record << " field " << c.field;
    EXPECT_EQ(states(SQL_HANDLE_DESC, byName(c.desc)), c.state) << c.desc << " field " << c.field;
  }
  // The requested 50000 was replaced by 32767, which is what the 01S02 warning in the table
  // reports.
  EXPECT_EQ(stmt().appRowDesc.arraySize, 32767u);
  EXPECT_EQ(stmt().appRowDesc.records.count, 4u);  // grown by the write to record 4
}

// Record 2 is used because its number differs from both the initial 0 and the diagnostic record
// number 1, so a mix-up of the two numbers shows. The column is kept in the statement only while
// the call runs and must be kNone again afterwards, or later diagnostics would carry it.
TEST_F(DescFieldTest, AnInconsistentTypeNamesItsRecordAsTheDiagnosticsColumn) {
  ASSERT_EQ(odbcapi::cow_SQLSetDescField(ard_, 2, SQL_DESC_CONCISE_TYPE, asValue(12345), 0), SQL_ERROR);
  SQLLEN column = 0;
  ASSERT_EQ(odbcapi::cow_SQLGetDiagField(SQL_HANDLE_DESC, ard_, 1, SQL_DIAG_COLUMN_NUMBER, &column, 0, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(stmt().currentColumn, STATEMENT_INFO::kNone);
}

TEST_F(DescFieldTest, AnUnbindingFieldClearsTheDataPointerEvenWhenItIsRefused) {
  ASSERT_NE(stmt().appRowDesc.records[2].dataPtr, nullptr);
  // NULLABLE is not a field of an ARD, so the call fails, yet the binding is already gone when it
  // returns. A caller cannot assume that a refused write left the record as it was.
  EXPECT_EQ(odbcapi::cow_SQLSetDescField(ard_, 2, SQL_DESC_NULLABLE, asValue(1), 0), SQL_ERROR);
  EXPECT_EQ(stmt().appRowDesc.records[2].dataPtr, nullptr);
  // The pointer fields do not unbind.
  stmt().appRowDesc.records[2].dataPtr = buffer_;
  EXPECT_EQ(odbcapi::cow_SQLSetDescField(ard_, 2, SQL_DESC_INDICATOR_PTR, &indicator_, 0), SQL_SUCCESS);
  EXPECT_EQ(stmt().appRowDesc.records[2].dataPtr, buffer_);
  EXPECT_EQ(odbcapi::cow_SQLSetDescField(ard_, 2, SQL_DESC_SCALE, asValue(2), 0), SQL_SUCCESS);
  EXPECT_EQ(stmt().appRowDesc.records[2].dataPtr, nullptr);
}

TEST_F(DescFieldTest, SettingTheTypeBringsItsDefaultsSettingTheConciseTypeDoesNot) {
  // The concise type alone leaves the precision at 0. Scale is then set to 4 so that the later
  // write of SQL_DESC_TYPE has something to reset: it brings precision 63 and scale 0.
  ASSERT_EQ(odbcapi::cow_SQLSetDescField(ard_, 1, SQL_DESC_CONCISE_TYPE, asValue(SQL_C_NUMERIC), 0), SQL_SUCCESS);
  EXPECT_EQ(stmt().appRowDesc.records[1].precision, 0);
  ASSERT_EQ(odbcapi::cow_SQLSetDescField(ard_, 1, SQL_DESC_SCALE, asValue(4), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::cow_SQLSetDescField(ard_, 1, SQL_DESC_TYPE, asValue(SQL_C_NUMERIC), 0), SQL_SUCCESS);
  EXPECT_EQ(stmt().appRowDesc.records[1].precision, 63);
  EXPECT_EQ(stmt().appRowDesc.records[1].scale, 0);
  // SQL_DATETIME with interval code: the type and its defaults.
  ASSERT_EQ(odbcapi::SQLSetDescRec(ard_, 1, SQL_DATETIME, SQL_CODE_TIMESTAMP, 16, 0, 0, buffer_, &indicator_,
                                   &indicator_),
            SQL_SUCCESS);
  // The outputs start at values the call should not produce, so a field that is skipped can be
  // told from one that is written: nullable keeps its 7, while the name length must change from 9
  // to 0.
  SQLSMALLINT type = 0, sub = 0, precision = 0, scale = 0, nullable = 7, nameLength = 9;
  SQLLEN length = 0;
  wchar_t name[8] = {L'x'};
  ASSERT_EQ(odbcapi::cow_SQLGetDescRec(ard_, 1, name, 8, &nameLength, &type, &sub, &length, &precision, &scale,
                                       &nullable),
            SQL_SUCCESS);
  EXPECT_EQ(type, SQL_DATETIME);
  EXPECT_EQ(sub, SQL_CODE_TIMESTAMP);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(name[0], L'\0');
  EXPECT_EQ(nameLength, 0);
  EXPECT_EQ(nullable, 7);  // not written for an application descriptor
  EXPECT_EQ(stmt().appRowDesc.records[1].dataPtr, buffer_);
}

TEST_F(DescFieldTest, AnOdbc2ApplicationReadsWideTypesAsTheirNarrowTypes) {
  stmt().state = STATEMENT_INFO::kPrepared;
  SQLSMALLINT type = 0;
  ASSERT_EQ(odbcapi::cow_SQLGetDescField(ird_, 1, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_WVARCHAR);
  // Clearing the version flag in the diagnostics area changes only the reported type. The record
  // still holds the wide type; the conversion happens on reading.
  stmt().impRowDesc.diagnostics->odbcVersion3 = 0;
  ASSERT_EQ(odbcapi::cow_SQLGetDescField(ird_, 1, SQL_DESC_CONCISE_TYPE, &type, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(type, SQL_VARCHAR);
}

TEST_F(DescFieldTest, UpdatableAndSearchableFollowTheHostCodesAndTheStatementKind) {
  stmt().state = STATEMENT_INFO::kPrepared;
  COLUMN_INFO& r = stmt().impRowDesc.records[1];
  struct Case {
    int code, kind;
    bool readOnly;
    SQLSMALLINT updatable;
  } updatable[] = {{0, 85, false, 1}, {0, 85, true, 0}, {0, 7, false, 1}, {240, 85, false, 1}, {240, 85, true, 0},
                   {240, 50, false, 0}, {241, 85, true, 1}, {242, 7, false, 2}, {99, 85, false, 0}};
  // Codes 241 and 242 give 1 and 2 directly, even on a read-only statement. Codes 0 and 240 leave
  // the decision to the statement: 240 with kind 85 gives 1 when writable and 0 when read-only,
  // and with kind 50 gives 0. An unknown code such as 99 gives 0.
  for (const Case& c : updatable) {
    r.updatableCode = static_cast<std::uint8_t>(c.code);
    stmt().statementKind = c.kind;
    stmt().readOnly = c.readOnly;
    SQLSMALLINT v = -1;
    ASSERT_EQ(odbcapi::cow_SQLGetDescField(ird_, 1, SQL_DESC_UPDATABLE, &v, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(v, c.updatable) << "code " << c.code << " kind " << c.kind;
  }
  struct SCase {
    int code, kind, resultKind;
    SQLSMALLINT searchable;
  } searchable[] = {{243, 85, 0, 3}, {242, 85, 0, 2}, {241, 7, 0, 1}, {0, 85, 2, 0}, {240, 85, 2, 0},
                    {0, 7, 0, 0},    {240, 50, 0, 0}, {17, 85, 0, 0}};
  // Codes 241 to 243 map to 1 to 3, so the value is the code less 240. The other codes in the
  // table give 0. The -1 in v exposes a call that succeeds without writing.
  for (const SCase& c : searchable) {
    r.searchableCode = static_cast<std::uint8_t>(c.code);
    stmt().statementKind = c.kind;
    stmt().resultKind = static_cast<std::uint16_t>(c.resultKind);
    SQLSMALLINT v = -1;
    ASSERT_EQ(odbcapi::cow_SQLGetDescField(ird_, 1, SQL_DESC_SEARCHABLE, &v, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(v, c.searchable) << "code " << c.code << " kind " << c.kind;
  }
}

// A name of é, 中 and U+1F600 read into buffers of every interesting size
// in each form; the bytes past the given length stay untouched.
TEST_F(DescFieldTest, TextFieldsAreCutOnWholeCharactersAndTerminatedInEachForm) {
  stmt().state = STATEMENT_INFO::kPrepared;
  // The three characters take 2, 3 and 4 bytes in UTF-8, and the last needs a surrogate pair in
  // UTF-16. A cut in the wrong place therefore shows in both forms. The last value needs a 4-byte
  // wchar_t.
  const wchar_t name[] = {0xE9, 0x4E2D, 0x1F600};
  stmt().impRowDesc.records[1].setName(name, 3);
  // Boundaries are cumulative unit counts. UTF-8 gives 0, 2, 5, 9; UTF-16 gives 0, 1, 2, 4, with 3
  // left out because it would split the surrogate pair. The UTF-16 text is built with an explicit
  // length of 8, since its zero bytes would otherwise end it early.
  struct Form {
    const char* what;
    std::size_t unit;
    std::vector<std::size_t> boundaries;  // whole-character prefixes, in units
    std::string full;                     // the whole text's bytes
  } forms[] = {
      {"wide", 4, {0, 1, 2, 3}, std::string(reinterpret_cast<const char*>(name), sizeof name)},
      {"narrow", 1, {0, 2, 5, 9}, "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80"},
      {"utf16", 2, {0, 1, 2, 4}, std::string("\xe9\x00\x2d\x4e\x3d\xd8\x00\xde", 8)},
  };
  for (const Form& f : forms) {
    const std::size_t fullBytes = f.full.size();
    // The full size without a terminator must still truncate, and one unit more is the first size
    // that holds everything. Sizes such as 1, 3 and 5 also give the wider forms a buffer that is
    // not a whole number of units.
    std::vector<SQLINTEGER> sizes = {0, 1, 2, 3, 4, 5, static_cast<SQLINTEGER>(fullBytes),
                                     static_cast<SQLINTEGER>(fullBytes + f.unit)};
    for (SQLINTEGER size : sizes) {
      SCOPED_TRACE(std::string(f.what) + " buffer " + std::to_string(size));
      unsigned char buffer[64];
      std::memset(buffer, 0xAB, sizeof buffer);
      SQLINTEGER length = -1;
      SQLRETURN rc;
      // The unit size picks the entry point: the cow_ form takes wchar_t text, the plain one UTF-8
      // and the W one UTF-16. The buffer size and the returned length are in bytes for all three.
      if (f.unit == 4) {
        rc = odbcapi::cow_SQLGetDescField(ird_, 1, SQL_DESC_NAME, buffer, size, &length);
      } else if (f.unit == 1) {
        rc = odbcapi::SQLGetDescField(ird_, 1, SQL_DESC_NAME, buffer, size, &length);
      } else {
        rc = odbcapi::SQLGetDescFieldW(ird_, 1, SQL_DESC_NAME, buffer, size, &length);
      }
      // The length reports the full text without its terminator, however much was cut.
      EXPECT_EQ(length, static_cast<SQLINTEGER>(fullBytes));
      // The longest whole-character prefix that leaves room for the terminator.
      std::size_t keep = 0;
      bool room = false;
      // Boundaries ascend, so the last one that fits wins. For UTF-16 with 8 bytes, boundary 2
      // needs (2 + 1) * 2 = 6 and fits, while 4 needs 10 and does not, so 4 bytes of text and a
      // terminator are expected. With size 0 not even the terminator fits, and room stays false.
      for (std::size_t b : f.boundaries) {
        if ((b + 1) * f.unit <= static_cast<std::size_t>(size)) {
          keep = b;
          room = true;
        }
      }
      const bool whole = room && keep * f.unit == fullBytes;
      EXPECT_EQ(rc, whole ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO);
      if (!whole) {
        EXPECT_EQ(states(SQL_HANDLE_DESC, ird_), "01004");
      }
      std::size_t written = 0;
      if (room) {
        EXPECT_EQ(std::memcmp(buffer, f.full.data(), keep * f.unit), 0);
        for (std::size_t i = 0; i < f.unit; ++i) EXPECT_EQ(buffer[keep * f.unit + i], 0) << "terminator";
        written = (keep + 1) * f.unit;
      }
      // When there was no room, written is 0 and the whole buffer must still hold the fill
      // pattern. Otherwise the check starts right after the terminator, which also covers unused
      // bytes inside the stated size.
      for (std::size_t i = written; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAB) << "byte " << i;
    }
  }
  // A null buffer only reports the length, in each form's bytes.
  SQLINTEGER length = 0;
  // This succeeds without a warning, whereas a real buffer of size 0 in the loop above gives
  // 01004.
  EXPECT_EQ(odbcapi::SQLGetDescFieldW(ird_, 1, SQL_DESC_NAME, nullptr, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 8);
  // SQLGetDescRec's name in each form.
  SQLCHAR narrow[16];
  SQLSMALLINT nameLength = 0;
  ASSERT_EQ(odbcapi::SQLGetDescRec(ird_, 1, narrow, sizeof narrow, &nameLength, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
            SQL_SUCCESS);
  EXPECT_EQ(nameLength, 9);
  EXPECT_STREQ(reinterpret_cast<char*>(narrow), forms[1].full.c_str());
  // SQLGetDescRec counts characters, not bytes: the length is 4 units here against 8 bytes from
  // SQLGetDescFieldW. Three units hold two characters and the terminator, as the surrogate pair
  // would need five in all.
  SQLWCHAR utf16[3];
  ASSERT_EQ(odbcapi::SQLGetDescRecW(ird_, 1, utf16, 3, &nameLength, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(nameLength, 4);
  EXPECT_EQ(utf16[0], 0xE9);
  EXPECT_EQ(utf16[1], 0x4E2D);
  EXPECT_EQ(utf16[2], 0);
}

TEST_F(DescFieldTest, BindColKeepsTheCountAtTheHighestBoundColumnAndSizesRecordsInOneStep) {
  DESCRIPTOR_INFO& ard = stmt().appRowDesc;
  ERROR_LIST_INFO& list = stmt().errList;
  EXPECT_EQ(ard.bindCol(0, SQL_C_CHAR, buffer_, 4, nullptr, 0, list), 30042u);  // 07009: no bookmarks
  EXPECT_EQ(ard.bindCol(1, 12345, buffer_, 4, nullptr, 0, list), 30029u);
  // The ODBC 2 type code SQL_DATE is accepted and stored as its ODBC 3 equivalent.
  ASSERT_EQ(ard.bindCol(1, SQL_DATE, buffer_, 6, nullptr, 0, list), 0u);
  EXPECT_EQ(ard.records[1].type, SQL_TYPE_DATE);
  EXPECT_EQ(ard.records[1].precision, 0);
  ASSERT_EQ(ard.bindCol(3, SQL_C_WCHAR, buffer_, 8, &indicator_, 0, list), 0u);
  EXPECT_EQ(ard.records[3].ccsid, 1202);
  EXPECT_EQ(ard.records[3].columnLength, 8u);
  // A null data pointer unbinds. Column 2 goes first, so unbinding 3 has to step over the gap and
  // bring the count from 3 down to 1, not to 2.
  ard.bindCol(2, SQL_C_CHAR, nullptr, 0, nullptr, 0, list);
  ard.bindCol(3, SQL_C_CHAR, nullptr, 0, nullptr, 0, list);
  EXPECT_EQ(ard.records.count, 1u);
  ard.bindCol(1, SQL_C_CHAR, nullptr, 0, nullptr, 0, list);
  EXPECT_EQ(ard.records.count, 0u);
  DESCRIPTOR_INFO& apd = stmt().appParamDesc;
  (void)apd;
  DESCRIPTOR_INFO_USER fresh(stmt().connection);
  // The argument 10 sizes the records ahead of need: 11 are allocated so that index 10 exists,
  // while the count follows the bound column, 5.
  ASSERT_EQ(fresh.bindCol(5, SQL_C_SLONG, buffer_, 4, nullptr, 10, fresh.errList), 0u);
  EXPECT_EQ(fresh.records.allocated(), 11u);
  EXPECT_EQ(fresh.records.count, 5u);
}

TEST_F(DescFieldTest, BindParamChecksItsTypesAndDirectionAndFillsBothDescriptors) {
  // Each call has one bad argument, so each number identifies one check: SQL type, C type,
  // direction, then parameter number. Refused binds must also leave currentColumn at kNone.
  EXPECT_EQ(stmt().bindParam(1, SQL_PARAM_INPUT, SQL_C_CHAR, 12345, 10, 0, buffer_, 4, nullptr), 30030u);
  EXPECT_EQ(stmt().bindParam(1, SQL_PARAM_INPUT, 12345, SQL_CHAR, 10, 0, buffer_, 4, nullptr), 30029u);
  EXPECT_EQ(stmt().bindParam(1, 3, SQL_C_CHAR, SQL_CHAR, 10, 0, buffer_, 4, nullptr), 30149u);
  EXPECT_EQ(stmt().bindParam(0, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 10, 0, buffer_, 4, nullptr), 30077u);
  EXPECT_EQ(stmt().currentColumn, STATEMENT_INFO::kNone);
  // Set by hand so that the successful bind can be seen to clear it; a bind changes the parameter
  // descriptors, so a format already sent no longer counts.
  stmt().paramFormatSent = true;
  // Size 9 and buffer length 12 differ on purpose of the check below: the application record must
  // take its length from the column size. Parameter 3 lies past the records the fixture made, so
  // both descriptors have to grow.
  ASSERT_EQ(stmt().bindParam(3, SQL_PARAM_OUTPUT, SQL_C_DEFAULT, SQL_DECIMAL, 9, 2, buffer_, 12, &indicator_), 0u);
  const COLUMN_INFO& a = stmt().appParamDesc.records[3];
  const COLUMN_INFO& i = stmt().impParamDesc.records[3];
  EXPECT_EQ(a.type, SQL_C_CHAR);  // the default C type of DECIMAL
  EXPECT_EQ(a.columnLength, 9u);  // the column size, after the defaults of SQL_C_CHAR
  EXPECT_EQ(a.parameterType, SQL_PARAM_OUTPUT);
  EXPECT_NE(a.flags & COLUMN_INFO::kBound, 0u);
  EXPECT_EQ(i.type, SQL_DECIMAL);
  EXPECT_FALSE(stmt().paramFormatSent);
  EXPECT_EQ(stmt().appParamDesc.records.count, 3u);
}

}  // namespace
}  // namespace odbctest
