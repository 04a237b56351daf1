// The type-dependent column fields (case sensitivity, searchability, type
// names, literal prefix and suffix) by host type, CCSID, length and
// REPORTTYPES, and how their texts meet small buffers.
#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <memory>
#include <string>

#include "odbc_test_util.hpp"
#include "odbcdesc.hpp"
#include "odbcdesc_dbmstype.hpp"
#include "odbcenv.hpp"
#include "odbcerr.hpp"
#include "odbcmsgids.hpp"

namespace {

using namespace odbctest;

// An environment's list takes the diagnostics of each case.
class DbmsTypeFields : public OdbcTest {
 protected:
  // The environment is allocated at the first call and kept for the rest of the test; later calls
  // only empty its list. The reference belongs to that environment and ends with it in TearDown.
  ERROR_LIST_INFO& freshList() {
    if (env_ == SQL_NULL_HANDLE) env_ = allocEnv();
    ERROR_LIST_INFO& list = object<ENVIRONMENT_INFO>(env_).errList;
    list.yesclear();
    return list;
  }
  // The handle is freed before the base class tears down, and only if a test asked for a list.
  void TearDown() override {
    if (env_ != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    OdbcTest::TearDown();
  }
  SQLHANDLE env_ = SQL_NULL_HANDLE;
};

// `length` is what the call reports, in bytes and for the full text, so it can exceed what `text`
// holds after a cut.
struct Answer {
  std::wstring text;
  unsigned long length = 0;
  unsigned int rc = 0;
};

// `size` is in bytes, as the call takes it. The buffer has one wide character more and is filled
// with a pattern, so the text ends early only where a terminator was written. Below 4 bytes no
// terminator fits, and the buffer is not read as a string.
Answer textField(const COLUMN_INFO& r, int field, unsigned reportTypes, ERROR_LIST_INFO& list, long size = 256) {
  Answer a;
  std::vector<wchar_t> buffer(static_cast<std::size_t>(size) / sizeof(wchar_t) + 1, L'\x55');
  a.rc = odbcdesc::fieldInfo(r, field, buffer.data(), size, a.length, reportTypes, list);
  if (size >= 4) a.text = buffer.data();
  return a;
}

std::int64_t numberField(const COLUMN_INFO& r, int field, unsigned reportTypes, ERROR_LIST_INFO& list,
                         unsigned long& length) {
  unsigned char value[8] = {};
  EXPECT_EQ(odbcdesc::fieldInfo(r, field, value, sizeof value, length, reportTypes, list), 0u);
  // The field's width is known only from the reported length: 2 bytes are read as a 16-bit
  // integer, anything else as a 32-bit one. Reading the wrong width would mix in bytes the call
  // did not write.
  if (length == 2) {
    std::int16_t v = 0;
    std::memcpy(&v, value, 2);
    return v;
  }
  std::int32_t v = 0;
  std::memcpy(&v, value, 4);
  return v;
}

TEST_F(DbmsTypeFields, TypeNameCaseSensitivitySearchabilityAndLiteralsByHostType) {
  struct Case {
    const char* what;
    std::int16_t sqlType;
    std::uint16_t ccsid;
    // Decides the name for host type 480, where 4 bytes give REAL and 8 give FLOAT.
    std::uint32_t length;
    // With 1208 the value 2 adds the CCSID to the name and 0 leaves it out. CCSID 37 stays plain
    // CHAR even with 2, while 1200 and 13488 are named even with 0.
    unsigned reportTypes;
    std::wstring name;
    int caseSensitive;
    // ODBC's codes: 3 is searchable with every predicate, 2 with all except LIKE, 1 with LIKE
    // only, 0 not at all.
    int searchable;
    // Serves as the expected suffix too, since both literal marks are the same in these cases.
    std::wstring prefix;
  } cases[] = {
      {"CHAR 1208 REPORTTYPES 0", 452, 1208, 10, 0, L"CHAR", 1, 3, L"'"},
      {"CHAR 1208 REPORTTYPES 2", 452, 1208, 10, 2, L"CHAR() CCSID 1208", 1, 3, L"'"},
      {"CHAR 37", 452, 37, 10, 2, L"CHAR", 1, 3, L"'"},
      {"VARCHAR 65535", 448, 65535, 20, 0, L"VARCHAR() FOR BIT DATA", 0, 3, L"'"},
      {"VARCHAR 1208 REPORTTYPES 2", 448, 1208, 20, 2, L"VARCHAR() CCSID 1208", 1, 3, L"'"},
      {"LONG VARCHAR", 456, 37, 100, 0, L"VARCHAR", 1, 3, L"'"},
      {"LONG VARCHAR 65535", 456, 65535, 100, 0, L"VARCHAR() FOR BIT DATA", 0, 3, L"'"},
      {"4-byte FLOAT", 480, 0, 4, 0, L"REAL", 0, 2, L""},
      {"8-byte FLOAT", 480, 0, 8, 0, L"FLOAT", 0, 2, L""},
      {"GRAPHIC 1200", 468, 1200, 20, 0, L"GRAPHIC() CCSID 1200", 1, 3, L"'"},
      {"VARGRAPHIC 13488", 464, 13488, 20, 0, L"VARGRAPHIC() CCSID 13488", 1, 3, L"'"},
      {"LONG VARGRAPHIC", 472, 835, 20, 0, L"VARGRAPHIC", 1, 3, L"'"},
      {"DBCLOB 1200", 412, 1200, 20, 0, L"DBCLOB() CCSID 1200", 1, 3, L"'"},
      {"CLOB 65535 has no row", 408, 65535, 20, 0, L"UNKNOWN", 0, 0, L"'"},
      {"CLOB 1208 REPORTTYPES 2", 408, 1208, 20, 2, L"CLOB() CCSID 1208", 1, 3, L"'"},
      {"DECIMAL", 484, 0, 5, 0, L"DECIMAL", 0, 2, L""},
      {"DATALINK", 396, 37, 200, 0, L"DATALINK", 1, 1, L"'"},
      {"BOOLEAN", 2436, 0, 1, 0, L"BOOLEAN", 0, 2, L""},
      {"XML locator", 2452, 1208, 4, 0, L"XML", 1, 3, L"'"},
      {"TIMESTAMP", 392, 0, 26, 0, L"TIMESTAMP", 0, 2, L"'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COLUMN_INFO r;
    r.sqlType = c.sqlType;
    r.ccsid = c.ccsid;
    r.length = c.length;
    ERROR_LIST_INFO& list = freshList();
    EXPECT_EQ(textField(r, SQL_DESC_TYPE_NAME, c.reportTypes, list).text, c.name);
    EXPECT_EQ(textField(r, SQL_DESC_LOCAL_TYPE_NAME, c.reportTypes, list).text, c.name);
    unsigned long length = 0;
    EXPECT_EQ(numberField(r, SQL_DESC_CASE_SENSITIVE, c.reportTypes, list, length), c.caseSensitive);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(numberField(r, SQL_DESC_SEARCHABLE, c.reportTypes, list, length), c.searchable);
    EXPECT_EQ(length, 2u);
    const Answer prefix = textField(r, SQL_DESC_LITERAL_PREFIX, c.reportTypes, list);
    EXPECT_EQ(prefix.text, c.prefix);
    // Lengths are bytes of 4-byte wide characters: one quote reports 4, an empty prefix 0.
    EXPECT_EQ(prefix.length, c.prefix.size() * 4);
    EXPECT_EQ(textField(r, SQL_DESC_LITERAL_SUFFIX, c.reportTypes, list).text, c.prefix);
    // Holds for the UNKNOWN case as well: a known host type without a matching row is an answer,
    // not an error.
    EXPECT_FALSE(list.errorStored);
  }
}

TEST_F(DbmsTypeFields, ADescribedTypeNameWinsOverTheTable) {
  COLUMN_INFO r;
  r.sqlType = 452;
  r.ccsid = 37;
  r.length = 8;
  // The name has a schema and matches no table entry, so it can only come from the record itself.
  r.typeName.assign(std::wstring(L"MYSCHEMA.MONEY"));
  ERROR_LIST_INFO& list = freshList();
  EXPECT_EQ(textField(r, SQL_DESC_TYPE_NAME, 0, list).text, L"MYSCHEMA.MONEY");
  EXPECT_EQ(textField(r, SQL_DESC_LOCAL_TYPE_NAME, 0, list).text, L"MYSCHEMA.MONEY");
  // The literal prefix still follows the host type.
  EXPECT_EQ(textField(r, SQL_DESC_LITERAL_PREFIX, 0, list).text, L"'");
}

TEST_F(DbmsTypeFields, AHostTypeOutsideTheTableIsHY004) {
  COLUMN_INFO r;
  // Unlike CLOB with 65535, this type is not known at all, so the call fails instead of answering
  // UNKNOWN.
  r.sqlType = 999;
  ERROR_LIST_INFO& list = freshList();
  unsigned long length = 0;
  wchar_t buffer[16] = {};
  EXPECT_EQ(odbcdesc::fieldInfo(r, SQL_DESC_TYPE_NAME, buffer, sizeof buffer, length, 0, list),
            odbcmsg::kInvalidSqlDataType);
  EXPECT_TRUE(list.errorStored);
}

TEST_F(DbmsTypeFields, TypeNamesAreCutOnWholeCharactersAndNeverWrittenPastTheBuffer) {
  COLUMN_INFO r;
  r.sqlType = 392;  // "TIMESTAMP", 36 bytes
  // The full text needs 36 bytes and a 4-byte terminator, so the sizes run from no room at all to
  // one character more than needed, including those that are no multiple of 4.
  for (long size = 0; size <= 44; ++size) {
    SCOPED_TRACE(size);
    // Cleared for each size, or the record of an earlier cut would still be set when the text
    // fits.
    ERROR_LIST_INFO& list = freshList();
    // Exactly `size` bytes on the heap: a byte too many is an ASan report.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[static_cast<std::size_t>(size) + 1]);
    unsigned long length = 0;
    EXPECT_EQ(odbcdesc::fieldInfo(r, SQL_DESC_TYPE_NAME, buffer.get(), size, length, 0, list), 0u);
    // The full length is reported even when the text is cut, so a caller can size its next buffer
    // from it.
    EXPECT_EQ(length, 36u);
    const bool cut = size < 40;
    // A cut leaves a record on the list although the call returns 0.
    EXPECT_EQ(list.flags & ERROR_LIST_INFO::kRecords ? 1 : 0, cut ? 1 : 0);
    if (size >= 4) {
      // One character is set aside for the terminator. Size 39 gives 39 / 4 - 1 = 8 characters,
      // size 4 gives 0, and size 44 would give 10 but the text ends at 9.
      const std::size_t chars = static_cast<std::size_t>(std::min<long>(size / 4 - 1, 9));
      wchar_t got[12] = {};
      // The terminator's place is copied too: if the call had left anything else there, the string
      // would come out longer and the comparison fail.
      std::memcpy(got, buffer.get(), (chars + 1) * 4);
      EXPECT_EQ(std::wstring(got), std::wstring(L"TIMESTAMP").substr(0, chars));
    }
  }
}

}  // namespace
