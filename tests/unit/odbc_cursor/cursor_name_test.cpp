// Cursor names through the entry points in their three forms: what is
// stored, what is refused, and how the name comes back into buffers of
// every size.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "support/message_files.hpp"
#include "support/odbc_unopened.hpp"

namespace {

// Drives the set and get cursor-name calls on statements whose connections are never connected
// here, so no host takes part. A test stores a name through set or an entry point directly, then
// reads it back with nameOf and checks refusals with state. Diagnostics belong to the last call on
// a statement, so state has to come before nameOf or another set on the same handle. Names must be
// unique within one connection, which is why the fixture holds two statements on one connection
// and a third on another.
std::string state(SQLHSTMT stmt, int record = 1) {
  SQLCHAR s[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  // The null message buffer asks for no text. Any answer but SQL_SUCCESS, such as no record at
  // that number, becomes the empty string, which the tests read as "no diagnostic".
  if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, stmt, static_cast<SQLSMALLINT>(record), s, &native, nullptr, 0,
                             &length) != SQL_SUCCESS)
    return "";
  return reinterpret_cast<char*>(s);
}

std::string nameOf(SQLHSTMT stmt) {
  SQLCHAR buffer[300] = {};
  // Starting at -1 makes a length that was never written fail the comparison below, since -1 cast
  // to size_t is huge.
  SQLSMALLINT length = -1;
  EXPECT_EQ(odbcapi::SQLGetCursorName(stmt, buffer, sizeof buffer, &length), SQL_SUCCESS);
  EXPECT_EQ(static_cast<std::size_t>(length), std::string(reinterpret_cast<char*>(buffer)).size());
  return reinterpret_cast<char*>(buffer);
}

class CursorNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the driver starts, because narrow names here hold UTF-8. The locale is
    // process-wide, so TearDown puts "C" back for the tests that follow.
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    // ODBC wants the version set on the environment before any connection is allocated from it.
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    for (SQLHDBC* d : {&dbc, &other}) ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, d), SQL_SUCCESS);
    for (SQLHSTMT* s : {&first, &second}) ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, s), SQL_SUCCESS);
    ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, other, &elsewhere), SQL_SUCCESS);
  }
  void TearDown() override {
    // Children go before parents: statements, then connections, then the environment. This also
    // runs when an ASSERT in SetUp fails, so handles not yet allocated must still be null.
    for (SQLHSTMT s : {first, second, elsewhere}) {
      if (s != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, other);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::setlocale(LC_ALL, "C");
  }
  SQLRETURN set(SQLHSTMT stmt, const std::string& name, SQLSMALLINT length = SQL_NTS) {
    // The entry point takes a non-const pointer, hence the copy. The added terminator serves
    // SQL_NTS and also keeps data() non-null for an empty name, so that case tests empty text and
    // not a null pointer.
    std::vector<SQLCHAR> text(name.begin(), name.end());
    text.push_back(0);
    return odbcapi::SQLSetCursorName(stmt, text.data(), length);
  }
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE, other = SQL_NULL_HANDLE;
  SQLHSTMT first = SQL_NULL_HANDLE, second = SQL_NULL_HANDLE, elsewhere = SQL_NULL_HANDLE;
};

TEST_F(CursorNames, NamesAreStoredUpperCasedQuotedKeptCutOrRefused) {
  struct Case {
    std::string given;
    SQLRETURN rc;
    std::string state;
    std::string stored;  // empty: the statement keeps its generated name
  };
  // Two characters over the 128 that are kept: the cut name is still stored, with 01004 as a
  // warning.
  const std::string longName(130, 'q');
  // The reserved prefixes SQL_CUR and SQLCUR are refused in either case and inside quotes too.
  // Quotes around nothing count as an empty name.
  const std::vector<Case> cases = {
      {"abc", SQL_SUCCESS, "", "ABC"},
      {"\"abc\"", SQL_SUCCESS, "", "abc"},
      {"\"Mixed Case\"", SQL_SUCCESS, "", "Mixed Case"},
      {"c\xc3\xa9", SQL_SUCCESS, "", "C\xc3\x89"},
      {longName, SQL_SUCCESS_WITH_INFO, "01004", std::string(128, 'Q')},
      {"SQL_CUR9", SQL_ERROR, "34000", ""},
      {"sql_cur00000001", SQL_ERROR, "34000", ""},
      {"SQLCUR1", SQL_ERROR, "34000", ""},
      {"\"SQL_CURx\"", SQL_ERROR, "34000", ""},
      {"", SQL_ERROR, "34000", ""},
      {"\"\"", SQL_ERROR, "34000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // A fresh statement for each case still has its generated name, which a refused set must leave
    // in place.
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    const std::string before = nameOf(stmt);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(before.rfind("SQL_CUR", 0), 0u) << before;
    EXPECT_EQ(set(stmt, c.given), c.rc);
    EXPECT_EQ(state(stmt), c.state);
    EXPECT_EQ(nameOf(stmt), c.stored.empty() ? before : c.stored);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
}

TEST_F(CursorNames, ANameInUseOnTheConnectionIsRefusedButAnotherConnectionMayUseIt) {
  ASSERT_EQ(set(first, "abc"), SQL_SUCCESS);
  const std::string kept = nameOf(second);
  EXPECT_EQ(set(second, "ABC"), SQL_ERROR);
  EXPECT_EQ(state(second), "3C000");
  EXPECT_EQ(nameOf(second), kept);
  // Unquoted abc was stored as ABC, so the quoted upper-case spelling is the same name and
  // clashes.
  EXPECT_EQ(set(second, "\"ABC\""), SQL_ERROR);
  // A different case under quotes is a different name.
  EXPECT_EQ(set(second, "\"abc\""), SQL_SUCCESS);
  EXPECT_EQ(set(elsewhere, "abc"), SQL_SUCCESS);
  EXPECT_EQ(nameOf(elsewhere), "ABC");
  // Setting a statement's own name again is no clash.
  EXPECT_EQ(set(first, "abc"), SQL_SUCCESS);
  // Once freed, the name is free again.
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, first);
  // Keeps TearDown from freeing the handle a second time.
  first = SQL_NULL_HANDLE;
  EXPECT_EQ(set(second, "abc"), SQL_SUCCESS);
}

TEST_F(CursorNames, GeneratedNamesDifferAndAreNotTakenFromTheAddress) {
  EXPECT_NE(nameOf(first), nameOf(second));
  // SQL_CUR takes 7 characters, which leaves 8 for the part that differs.
  EXPECT_EQ(nameOf(first).size(), 15u);
}

TEST_F(CursorNames, LengthsAndBadArgumentsOfTheNarrowForm) {
  SQLCHAR text[] = "abcdef";
  EXPECT_EQ(odbcapi::SQLSetCursorName(first, text, 3), SQL_SUCCESS);
  EXPECT_EQ(nameOf(first), "ABC");
  EXPECT_EQ(odbcapi::SQLSetCursorName(first, nullptr, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(state(first), "HY009");
  // SQL_NTS is the one negative length with a meaning; -7 is not it.
  EXPECT_EQ(odbcapi::SQLSetCursorName(first, text, -7), SQL_ERROR);
  EXPECT_EQ(state(first), "HY090");
  // SQL_NULL_DATA names no text either: refused like any negative length.
  EXPECT_EQ(odbcapi::SQLSetCursorName(first, text, -1), SQL_ERROR);
  EXPECT_EQ(state(first), "HY090");
  // None of the refused calls above touched the stored name.
  EXPECT_EQ(nameOf(first), "ABC");
  EXPECT_EQ(odbcapi::SQLSetCursorName(SQL_NULL_HSTMT, text, SQL_NTS), SQL_INVALID_HANDLE);
  SQLCHAR out[8];
  EXPECT_EQ(odbcapi::SQLGetCursorName(first, out, -1, nullptr), SQL_ERROR);
  EXPECT_EQ(state(first), "HY090");
}

// The name read back into buffers of every size, in each form, with guard
// bytes after the buffer: the first size - 1 characters and a terminator,
// the whole length, 01004 when cut.
TEST_F(CursorNames, TheNameComesBackCutToTheBufferInEachForm) {
  ASSERT_EQ(set(first, "curs1"), SQL_SUCCESS);
  const std::string whole = "CURS1";
  // The name needs 6 elements with its terminator: size 5 gives "CURS" and 01004, size 6 is the
  // first to fit, and 7 and 8 leave room to spare.
  for (SQLSMALLINT size = 0; size <= 8; ++size) {
    SCOPED_TRACE(size);
    // Size 0 needs its own branch: size - 1 would turn into a huge unsigned value and the minimum
    // would come out as 5.
    const std::size_t keep = size == 0 ? 0 : std::min<std::size_t>(whole.size(), size - 1);
    // A buffer of 0 characters holds not even the terminator: 01004 too.
    const SQLRETURN expected = size > static_cast<SQLSMALLINT>(whole.size()) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
    {
      std::vector<SQLCHAR> buffer(size + 4, 0xEE);
      SQLSMALLINT length = -1;
      EXPECT_EQ(odbcapi::SQLGetCursorName(first, buffer.data(), size, &length), expected);
      EXPECT_EQ(length, 5);
      // With size 0 nothing is terminated, and building a string would run on through the guard
      // bytes.
      if (size > 0) {
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), whole.substr(0, keep));
      }
      for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << i;
    }
    {
      // The size counts SQLWCHAR units here, not bytes, so a driver counting bytes would write
      // into the guards or cut at the wrong place.
      std::vector<SQLWCHAR> buffer(size + 4, 0xEEEE);
      SQLSMALLINT length = -1;
      EXPECT_EQ(odbcapi::SQLGetCursorNameW(first, buffer.data(), size, &length), expected);
      EXPECT_EQ(length, 5);
      for (std::size_t i = 0; i < keep; ++i) EXPECT_EQ(buffer[i], static_cast<SQLWCHAR>(whole[i]));
      if (size > 0) {
        EXPECT_EQ(buffer[keep], 0);
      }
      for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEEEE) << i;
    }
    {
      std::vector<wchar_t> buffer(size + 4, L'\x2222');
      SQLSMALLINT length = -1;
      EXPECT_EQ(odbcapi::cow_SQLGetCursorName(first, buffer.data(), size, &length),
                expected);
      EXPECT_EQ(length, 5);
      if (size > 0) {
        EXPECT_EQ(std::wstring(buffer.data()), std::wstring(whole.begin(), whole.begin() + keep));
      }
      for (std::size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], L'\x2222') << i;
    }
  }
  // A null buffer reports the length only.
  SQLSMALLINT length = 0;
  // Without a buffer nothing is cut, so the answer is SQL_SUCCESS and not 01004.
  EXPECT_EQ(odbcapi::SQLGetCursorName(first, nullptr, 10, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 5);
}

TEST_F(CursorNames, TheUtf16AndWideFormsSetTheSameNames) {
  // The surrogate pair D83D DE00 is one character, U+1F600: 0x10000 + (0x3D << 10) + 0x200. The
  // quotes keep the x in lower case and are not stored.
  const SQLWCHAR utf16[] = {'"', 'x', 0xD83D, 0xDE00, '"', 0};
  EXPECT_EQ(odbcapi::SQLSetCursorNameW(first, const_cast<SQLWCHAR*>(utf16), SQL_NTS), SQL_SUCCESS);
  SQLWCHAR back[8] = {};
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLGetCursorNameW(first, back, 8, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 3);  // UTF-16 units
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(back)), u"x\U0001F600");
  wchar_t wide[] = L"wide";
  EXPECT_EQ(odbcapi::cow_SQLSetCursorName(second, wide, SQL_NTS), SQL_SUCCESS);
  EXPECT_EQ(nameOf(second), "WIDE");
  // An explicit length of 2 takes "wi" and ignores the rest of the text.
  EXPECT_EQ(odbcapi::cow_SQLSetCursorName(first, wide, 2), SQL_SUCCESS);
  EXPECT_EQ(nameOf(first), "WI");
}

}  // namespace
