// The first information types: fixed answers, answers from the connection,
// the copy rules of text answers in the three forms, refused types.
#include <cstring>

#include "connect_fixture.hpp"

namespace connecttest {
namespace {

TEST_F(ConnectTest, InformationTypesAskedAtConnectAreAnswered) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  char text[64] = {};
  SQLSMALLINT length = 0;
  struct TextCase {
    SQLUSMALLINT type;
    std::string value;
  } texts[] = {{SQL_DRIVER_ODBC_VER, "03.51"},      {SQL_DRIVER_NAME, "libtqzodbc.so"},
               {SQL_DBMS_NAME, "Strada/Velk SQL"},  {SQL_DRIVER_VER, "07.01.027"},
               {SQL_DBMS_VER, "07.01.0010"},        {SQL_DATABASE_NAME, "HOSTDB"},
               {SQL_USER_NAME, kUser},              {SQL_SERVER_NAME, host.address()},
               {SQL_CATALOG_NAME_SEPARATOR, "."},   {SQL_IDENTIFIER_QUOTE_CHAR, "\""}};
  for (const TextCase& c : texts) {
    ASSERT_EQ(odbcapi::SQLGetInfo(dbc, c.type, text, sizeof text, &length), SQL_SUCCESS) << c.type;
    EXPECT_EQ(std::string(text), c.value) << c.type;
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(c.value.size()));
  }
  struct NumberCase {
    SQLUSMALLINT type;
    int bytes;
    std::uint32_t value;
  } numbers[] = {{SQL_GETDATA_EXTENSIONS, 4, 3}, {SQL_MAX_CONCURRENT_ACTIVITIES, 2, 0},
                 {SQL_MAX_COLUMN_NAME_LEN, 2, 128}, {SQL_MAX_CATALOG_NAME_LEN, 2, 18},
                 {SQL_CURSOR_COMMIT_BEHAVIOR, 2, SQL_CB_PRESERVE}, {SQL_TXN_CAPABLE, 2, 2},
                 {SQL_MAX_IDENTIFIER_LEN, 2, 18}};
  for (const NumberCase& c : numbers) {
    std::uint32_t value = 0xFFFFFFFF;
    ASSERT_EQ(odbcapi::SQLGetInfo(dbc, c.type, &value, sizeof value, &length), SQL_SUCCESS) << c.type;
    EXPECT_EQ(length, c.bytes);
    EXPECT_EQ(c.bytes == 2 ? (value & 0xFFFF) : value, c.value) << c.type;
  }
}

TEST_F(ConnectTest, TextAnswersAreCutOnWholeCharactersInEveryForm) {
  // Wide twin: lengths in bytes, 4 per character, terminator inside the buffer.
  wchar_t wide[8];
  std::memset(wide, 0x55, sizeof wide);
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::cow_SQLGetInfo(dbc, SQL_DBMS_NAME, wide, 12, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(length, 15 * 4);
  EXPECT_EQ(std::wstring(wide), L"St");
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "01004");
  // No buffer: the length, no warning.
  EXPECT_EQ(odbcapi::cow_SQLGetInfo(dbc, SQL_DBMS_NAME, nullptr, 0, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 60);
  // A buffer of fewer bytes than a character holds nothing, not even a terminator.
  std::memset(wide, 0x55, sizeof wide);
  EXPECT_EQ(odbcapi::cow_SQLGetInfo(dbc, SQL_DBMS_NAME, wide, 3, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(wide)[0], 0x55);
  // A negative length names no buffer: refused, nothing written.
  EXPECT_EQ(odbcapi::cow_SQLGetInfo(dbc, SQL_DBMS_NAME, wide, -8, &length), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY090");
  EXPECT_EQ(reinterpret_cast<unsigned char*>(wide)[0], 0x55);
  // UTF-16: bytes of 2-byte units.
  SQLWCHAR utf16[4];
  EXPECT_EQ(odbcapi::SQLGetInfoW(dbc, SQL_DRIVER_ODBC_VER, utf16, sizeof utf16, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(length, 10);
  EXPECT_EQ(utf16[0], u'0');
  EXPECT_EQ(utf16[3], 0);
  char narrow[6];
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, SQL_DRIVER_ODBC_VER, narrow, sizeof narrow, &length), SQL_SUCCESS);
  EXPECT_STREQ(narrow, "03.51");
}

TEST_F(ConnectTest, UnknownInformationTypesAreHY096) {
  std::uint32_t value = 0;
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, 173, &value, 4, nullptr), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY096");
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, 10006, &value, 4, nullptr), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY096");
  EXPECT_EQ(odbcapi::SQLGetInfo(dbc, 9999, &value, 4, nullptr), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY096");
}

}  // namespace
}  // namespace connecttest
