// SQLGetInfo answers beyond the first types: the whole table of information
// types, the answers that follow the connection's settings, the buffer rules
// of text answers in the three forms (guard bytes around every buffer), and
// the failures of the system object's C interface.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "connect_fixture.hpp"

namespace connecttest {
namespace {

// The three entry points differ in the unit of their text: one byte, two bytes for UTF-16, and
// four bytes for the wide form.
enum class Form { Narrow, Utf16, Wide };
const char* formName(Form f) { return f == Form::Narrow ? "narrow" : f == Form::Utf16 ? "utf16" : "wide"; }

SQLRETURN getInfo(Form form, SQLHDBC dbc, SQLUSMALLINT type, void* value, SQLSMALLINT length, SQLSMALLINT* out) {
  switch (form) {
    case Form::Narrow: return odbcapi::SQLGetInfo(dbc, type, value, length, out);
    case Form::Utf16: return odbcapi::SQLGetInfoW(dbc, type, value, length, out);
    default: return odbcapi::cow_SQLGetInfo(dbc, type, value, length, out);
  }
}

// The expected set is written out here apart from the driver: 0 to 172, 1750, 10000 to 10005,
// 10021 and 10022. A type added to the driver must be added here too, or the test of every type
// fails.
bool mapped(unsigned type) {
  return type <= 172 || type == 1750 || (type >= 10000 && type <= 10005) || type == 10021 || type == 10022;
}

// Asks with a buffer that is large enough, so anything but plain SQL_SUCCESS is a failure. The
// returned length must equal the text's own, which catches a count that includes the terminator.
std::string narrowText(SQLHDBC dbc, SQLUSMALLINT type) {
  char text[1024] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, type, text, sizeof text, &length), SQL_SUCCESS) << type;
  EXPECT_EQ(static_cast<std::size_t>(length), std::strlen(text)) << type;
  return text;
}

// The driver reports how wide its answer is, and the caller gets that width in bytes. The value
// starts at zero and a 2-byte answer is masked to 16 bits, so both widths compare as plain numbers
// on a little-endian machine.
std::uint32_t numberAnswer(SQLHDBC dbc, SQLUSMALLINT type, SQLSMALLINT& bytes) {
  std::uint32_t value = 0;
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, type, &value, sizeof value, &bytes), SQL_SUCCESS) << type;
  return bytes == 2 ? (value & 0xFFFF) : value;
}

TEST_F(ConnectTest, EveryMappedInformationTypeAnswersAndNoOtherDoes) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The range goes on past 10022, the last mapped type, so that the refusal is also tried above
  // the table.
  for (unsigned type = 0; type <= 10030; ++type) {
    SQLSMALLINT length = -1;
    // A null buffer with length 0 asks for the length alone. That must be plain success for text
    // as well, because nothing is cut.
    const SQLRETURN rc = odbcapi::cow_SQLGetInfo(dbc, static_cast<SQLUSMALLINT>(type), nullptr, 0, &length);
    if (mapped(type)) {
      ASSERT_EQ(rc, SQL_SUCCESS) << type << " " << firstState(SQL_HANDLE_DBC, dbc);
      ASSERT_GE(length, 0) << type;
    } else {
      ASSERT_EQ(rc, SQL_ERROR) << type;
      ASSERT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY096") << type;
    }
  }
}

TEST_F(ConnectTest, FixedAnswersOfTheTableKeepTheirKindAndValue) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The width is part of the expected answer. An application passes a 2-byte variable for a 2-byte
  // type, so four bytes written there would overrun it.
  struct NumberCase {
    SQLUSMALLINT type;
    SQLSMALLINT bytes;
    std::uint32_t value;
  } numbers[] = {
      {1750, 4, 0},       {10005, 2, 18},    {10001, 4, 0},       {10022, 4, 0},
      {SQL_FETCH_DIRECTION, 4, 63},          {SQL_SCROLL_OPTIONS, 4, 21},
      {SQL_MAX_COLUMNS_IN_ORDER_BY, 2, 10000}, {SQL_MAX_ROW_SIZE, 4, 32740},
      {SQL_MAX_BINARY_LITERAL_LEN, 2, 32739}, {SQL_CREATE_TABLE, 4, 9729},
      {SQL_DYNAMIC_CURSOR_ATTRIBUTES1, 4, 58311}, {SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1, 4, 58305},
      {SQL_SQL92_PREDICATES, 4, 15879},     {SQL_SQL92_REVOKE, 4, 32128},
      {SQL_STATIC_CURSOR_ATTRIBUTES1, 4, 583}, {SQL_STATIC_CURSOR_ATTRIBUTES2, 4, 4225},
      {SQL_MAX_STATEMENT_LEN, 4, 2097152},   {SQL_STRING_FUNCTIONS, 4, 0xFEFFFF},
      {SQL_TIMEDATE_FUNCTIONS, 4, 0x1FFFFF}, {SQL_OJ_CAPABILITIES, 4, 123},
      {SQL_INSERT_STATEMENT, 4, 7},         {SQL_MAX_SCHEMA_NAME_LEN, 2, 130},
      {SQL_CONVERT_VARCHAR, 4, 0},          {SQL_ODBC_INTERFACE_CONFORMANCE, 4, 2},
  };
  for (const NumberCase& c : numbers) {
    SQLSMALLINT bytes = 0;
    EXPECT_EQ(numberAnswer(dbc, c.type, bytes), c.value) << c.type;
    EXPECT_EQ(bytes, c.bytes) << c.type;
  }
  struct TextCase {
    SQLUSMALLINT type;
    std::string value;
  } texts[] = {
      {10000, ""},
      {10004, ""},
      {10002, "Y"},
      {10003, "Y"},
      {SQL_SEARCH_PATTERN_ESCAPE, "\\"},
      {SQL_SPECIAL_CHARACTERS, " \"%&'*+,|-./:;<=>?$@#"},
      {SQL_CATALOG_TERM, "Database"},
      {SQL_SCHEMA_TERM, "Schema"},
      {SQL_DM_VER, "##.##.####.####"},
      {SQL_DATA_SOURCE_READ_ONLY, "N"},
      {SQL_ORDER_BY_COLUMNS_IN_SELECT, "N"},
  };
  for (const TextCase& c : texts) EXPECT_EQ(narrowText(dbc, c.type), c.value) << c.type;
  const std::string keywords = narrowText(dbc, SQL_KEYWORDS);
  // The list is checked by its two ends and its count: 31 commas separate 32 words.
  EXPECT_EQ(keywords.substr(0, 6), "CCSID,");
  EXPECT_EQ(keywords.substr(keywords.size() - 6), ",YEARS");
  EXPECT_EQ(std::count(keywords.begin(), keywords.end(), ','), 31);
}

TEST_F(ConnectTest, AnswersFollowTheConnectionsSettings) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  CONNECT_INFO& c = conn();
  // The cases run in order on one connection and their settings stay in force, so a new case must
  // set everything its answer depends on. Each DEBUG assignment replaces the whole value, which
  // clears the bit of the case before. DEBUG 0x20 turns the first static cursor answer from 583
  // into 58311, the number also given for dynamic cursors. UTF-16 text halves the statement
  // length, from 2097152 to 1048576, as each unit takes two bytes.
  struct Case {
    const char* what;
    std::function<void()> set;
    SQLUSMALLINT type;
    std::string text;     // a text answer, or empty for a number
    std::uint32_t number;
  } cases[] = {
      {"system naming", [&] { c.opt.NAM = 1; }, SQL_CATALOG_NAME_SEPARATOR, "/", 0},
      {"SQL naming", [&] { c.opt.NAM = 0; }, SQL_CATALOG_NAME_SEPARATOR, ".", 0},
      {"DELIMITNAMES 1", [&] { c.opt.DELIMITNAMES = 1; }, SQL_IDENTIFIER_QUOTE_CHAR, " ", 0},
      {"DELIMITNAMES 0", [&] { c.opt.DELIMITNAMES = 0; }, SQL_IDENTIFIER_QUOTE_CHAR, "\"", 0},
      {"DEBUG 0x20", [&] { c.opt.DEBUG = 0x20; }, SQL_STATIC_CURSOR_ATTRIBUTES1, "", 58311},
      {"DEBUG 0x20", [&] { c.opt.DEBUG = 0x20; }, SQL_STATIC_CURSOR_ATTRIBUTES2, "", 18675},
      {"DEBUG 0x02", [&] { c.opt.DEBUG = 0x02; }, SQL_IDENTIFIER_CASE, "", SQL_IC_MIXED},
      {"DEBUG 0", [&] { c.opt.DEBUG = 0; }, SQL_IDENTIFIER_CASE, "", SQL_IC_UPPER},
      {"DEBUG 0x08", [&] { c.opt.DEBUG = 0x08; }, SQL_MAX_CATALOG_NAME_LEN, "", 0},
      {"UTF-16 SQL text", [&] { c.unicodeSql = true; }, SQL_MAX_STATEMENT_LEN, "", 1048576},
      {"job code page SQL text", [&] { c.unicodeSql = false; }, SQL_MAX_STATEMENT_LEN, "", 2097152},
      {"cursor hold off", [&] { c.cursorHold = 0; }, SQL_CURSOR_ROLLBACK_BEHAVIOR, "", SQL_CB_DELETE},
      {"CONNTYPE 2", [&] { c.opt.CONNTYPE = 2; }, SQL_DATA_SOURCE_READ_ONLY, "Y", 0},
  };
  for (const Case& k : cases) {
    k.set();
    // An empty expected text marks a numeric case, so an empty text answer cannot be tested
    // through this table.
    if (!k.text.empty()) {
      EXPECT_EQ(narrowText(dbc, k.type), k.text) << k.what;
    } else {
      SQLSMALLINT bytes = 0;
      EXPECT_EQ(numberAnswer(dbc, k.type, bytes), k.number) << k.what;
    }
  }
}

// No connect is made, since the driver answers this type without one. The name has 15 characters
// and needs 16, 32 or 64 bytes with its terminator. Sizes 0 to 72 therefore cross from cut to
// whole in each form.
TEST_F(ConnectTest, TextAnswersNeverWritePastTheBufferInAnyForm) {
  const std::u16string dbms = u"Strada/Velk SQL";
  for (Form form : {Form::Narrow, Form::Utf16, Form::Wide}) {
    const std::size_t unit = form == Form::Narrow ? 1 : form == Form::Utf16 ? 2 : 4;
    for (SQLSMALLINT size = 0; size <= 72; ++size) {
      SCOPED_TRACE(std::string(formName(form)) + " buffer " + std::to_string(size));
      // The buffer is larger than the greatest size passed, so at least 24 guard bytes follow the
      // part the driver may write.
      unsigned char buffer[96];
      std::memset(buffer, 0x55, sizeof buffer);
      SQLSMALLINT length = -1;
      const SQLRETURN rc = getInfo(form, dbc, SQL_DBMS_NAME, buffer, size, &length);
      if (form == Form::Utf16 && size % 2 != 0) {
        // An odd byte count holds no whole UTF-16 unit: HY090, nothing written.
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY090");
        for (std::size_t i = 0; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x55) << i;
        continue;
      }
      // Whole units in the buffer, less one for the terminator. A wide buffer of 10 bytes gives 10
      // / 4 - 1 = 1 character. Below one unit the test is a guard against wrapping: 0 - 1 would
      // become a huge unsigned number.
      const std::size_t fits = size >= static_cast<SQLSMALLINT>(unit) ? size / unit - 1 : 0;
      const bool cut = fits < dbms.size();
      EXPECT_EQ(rc, cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
      // The length is that of the whole text in bytes, cut or not: 15, 30 or 60. An application
      // uses it to size a second call.
      EXPECT_EQ(length, static_cast<SQLSMALLINT>(dbms.size() * unit));
      if (cut) {
        EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "01004");
      }
      // Everything from the stated size on must still hold the fill byte.
      for (std::size_t i = static_cast<std::size_t>(size); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0x55) << i;
      // Not even a terminator fits here, so there is no text to compare.
      if (size < static_cast<SQLSMALLINT>(unit)) continue;
      const std::size_t chars = std::min(fits, dbms.size());
      for (std::size_t k = 0; k < chars; ++k) {
        // Only one unit is copied into a zeroed number, which lets the same loop compare all three
        // widths on a little-endian machine.
        std::uint32_t got = 0;
        std::memcpy(&got, buffer + k * unit, unit);
        ASSERT_EQ(got, static_cast<std::uint32_t>(dbms[k])) << k;
      }
      // Starting with all bits set means that a zero can only have come from the buffer.
      std::uint32_t terminator = 0xFFFFFFFF;
      std::memcpy(&terminator, buffer + chars * unit, unit);
      EXPECT_EQ(terminator & (unit == 4 ? 0xFFFFFFFFu : unit == 2 ? 0xFFFFu : 0xFFu), 0u);
    }
  }
}

TEST_F(ConnectTest, ANegativeBufferLengthIsHY090ForTextAndIgnoredForNumbers) {
  for (Form form : {Form::Narrow, Form::Utf16, Form::Wide}) {
    SCOPED_TRACE(formName(form));
    unsigned char buffer[16];
    std::memset(buffer, 0x55, sizeof buffer);
    SQLSMALLINT length = 77;
    EXPECT_EQ(getInfo(form, dbc, SQL_DBMS_NAME, buffer, -1, &length), SQL_ERROR);
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY090");
    EXPECT_EQ(buffer[0], 0x55);
    std::uint32_t number = 0;
    // A numeric answer has a size fixed by its type, so ODBC gives the length argument no meaning
    // here, not even when it is negative.
    EXPECT_EQ(getInfo(form, dbc, SQL_MAX_ROW_SIZE, &number, -4, &length), SQL_SUCCESS);
    EXPECT_EQ(number, 32740u);
  }
}

TEST_F(ConnectTest, TheDataSourceNameIsAnsweredWholeAndCutOnlyByTheBuffer) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  const std::string name(40, 'D');
  // The name is stored directly because the test connects without a data source. Its 40 characters
  // exceed ODBC's usual limit of 32 for such names, which must not shorten the answer.
  conn().dataSourceName = name;
  EXPECT_EQ(narrowText(dbc, SQL_DATA_SOURCE_NAME), name);
  // Room for 32 characters and the terminator, while the reported length must still be 40.
  char small[33];
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, SQL_DATA_SOURCE_NAME, small, sizeof small, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::string(small), name.substr(0, 32));
  EXPECT_EQ(length, 40);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "01004");
}

TEST_F(ConnectTest, TheUtf16FormCountsUnitsAndNeverSplitsASurrogatePair) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The literal is in two parts because B is a hexadecimal digit and would otherwise be read as
  // part of the escape before it. In UTF-16 the name takes 1 + 2 + 1 = 4 units.
  conn().dataSourceName = "A\xF0\x9F\x98\x80" "B";  // A, U+1F600, B
  struct Case {
    SQLSMALLINT size;
    std::u16string expected;
    SQLRETURN rc;
  } cases[] = {{2, u"", SQL_SUCCESS_WITH_INFO},
               {4, u"A", SQL_SUCCESS_WITH_INFO},
               {6, u"A", SQL_SUCCESS_WITH_INFO},  // the pair does not fit beside the terminator
               {8, u"A\U0001F600", SQL_SUCCESS_WITH_INFO},
               {10, u"A\U0001F600B", SQL_SUCCESS}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SQLWCHAR buffer[8];
    std::memset(buffer, 0x55, sizeof buffer);
    SQLSMALLINT length = 0;
    EXPECT_EQ(odbcapi::SQLGetInfoW(dbc, SQL_DATA_SOURCE_NAME, buffer, c.size, &length), c.rc);
    // Four units of two bytes, without the terminator, whatever the buffer size. The whole text
    // therefore needs 10 bytes.
    EXPECT_EQ(length, 8);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.expected);
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
    // Where the pair is left out, bytes inside the stated size may stay unused, so the guard check
    // starts only at that size.
    for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buffer; ++i) ASSERT_EQ(bytes[i], 0x55) << i;
  }
}

TEST_F(ConnectTest, AFailingSystemObjectCallIsAnErrorAndWritesNothing) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // A handle no system object has: the C interface refuses it.
  const unsigned long own = conn().systemHandle;
  // The real handle is kept aside while this one makes the lookups fail.
  conn().systemHandle = 0x5A5A5A5A;
  for (SQLUSMALLINT type : {SQL_SERVER_NAME, SQL_USER_NAME}) {
    for (Form form : {Form::Narrow, Form::Utf16, Form::Wide}) {
      SCOPED_TRACE(std::to_string(type) + " " + formName(form));
      unsigned char buffer[64];
      std::memset(buffer, 0x55, sizeof buffer);
      // Still finding 77 after the call shows that the failure did not touch the length.
      SQLSMALLINT length = 77;
      EXPECT_EQ(getInfo(form, dbc, type, buffer, sizeof buffer, &length), SQL_ERROR);
      EXPECT_FALSE(diagnostics(SQL_HANDLE_DBC, dbc).empty());
      EXPECT_EQ(length, 77);
      EXPECT_EQ(buffer[0], 0x55);
    }
  }
  // Put back so that teardown can release the real system object. The checks in the loop are
  // EXPECT and not ASSERT, which guarantees that this line is reached.
  conn().systemHandle = own;
}

// What the open connection answers is 08003 before the connect and after the
// disconnect, never an empty text or the last connection's value; the
// driver's fixed answers need no connection.
TEST_F(ConnectTest, TypesTheOpenConnectionAnswersAre08003WhileItIsNotOpen) {
  const SQLUSMALLINT fromTheConnection[] = {
      SQL_DATA_SOURCE_NAME,       SQL_SERVER_NAME,       SQL_DATABASE_NAME,      SQL_DBMS_VER,
      SQL_USER_NAME,              SQL_DATA_SOURCE_READ_ONLY, SQL_IDENTIFIER_CASE, SQL_IDENTIFIER_QUOTE_CHAR,
      SQL_MAX_CATALOG_NAME_LEN,   SQL_CATALOG_NAME_SEPARATOR, SQL_MAX_STATEMENT_LEN,
      SQL_STATIC_CURSOR_ATTRIBUTES1, SQL_STATIC_CURSOR_ATTRIBUTES2};
  const SQLUSMALLINT fixed[] = {SQL_DBMS_NAME, SQL_DRIVER_ODBC_VER, SQL_MAX_ROW_SIZE, SQL_CURSOR_COMMIT_BEHAVIOR};
  // The stages build on each other on one handle: the last one disconnects what the middle one
  // connected, so they cannot be reordered.
  for (const char* when : {"before the connect", "connected", "after the disconnect"}) {
    const bool open = std::string(when) == "connected";
    if (open) {
      ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
    }
    if (std::string(when) == "after the disconnect") {
      ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
    }
    for (Form form : {Form::Narrow, Form::Utf16, Form::Wide}) {
      for (SQLUSMALLINT type : fromTheConnection) {
        SCOPED_TRACE(std::string(when) + " " + formName(form) + " " + std::to_string(type));
        unsigned char buffer[256];
        std::memset(buffer, 0x55, sizeof buffer);
        SQLSMALLINT length = 77;
        const SQLRETURN rc = getInfo(form, dbc, type, buffer, sizeof buffer, &length);
        if (open) {
          EXPECT_EQ(rc, SQL_SUCCESS);
          // An open connection writes its answer, so the checks for an untouched buffer and length
          // do not apply.
          continue;
        }
        EXPECT_EQ(rc, SQL_ERROR);
        EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "08003");
        EXPECT_EQ(length, 77);
        EXPECT_EQ(buffer[0], 0x55);
      }
      for (SQLUSMALLINT type : fixed) {
        unsigned char buffer[256];
        // These types must succeed in all three stages, and with a null length pointer, which ODBC
        // allows when the caller does not want the length.
        EXPECT_EQ(getInfo(form, dbc, type, buffer, sizeof buffer, nullptr), SQL_SUCCESS) << when << " " << type;
      }
    }
  }
}

TEST_F(ConnectTest, ServerAndUserNameComeFromTheSystemObjectOnceConnected) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The address given as SYSTEM must come back unchanged as the server name.
  EXPECT_EQ(narrowText(dbc, SQL_SERVER_NAME), host.address());
  EXPECT_EQ(narrowText(dbc, SQL_USER_NAME), kUser);
  SQLWCHAR utf16[32];
  SQLSMALLINT length = 0;
  ASSERT_EQ(odbcapi::SQLGetInfoW(dbc, SQL_USER_NAME, utf16, sizeof utf16, &length), SQL_SUCCESS);
  // The length is in bytes even in the UTF-16 form: the 7 characters of the user name give 14.
  EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(kUser) * 2));
}

}  // namespace
}  // namespace connecttest
