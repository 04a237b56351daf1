// Connection attributes on a connection that is not open: stored values,
// limits with their warnings, refusals, text in the three forms, and the
// statement options a connection hands its statements.
#include <cstring>

#include "odbc_test_util.hpp"
#include "odbcconn.hpp"
#include "odbcstmt.hpp"

namespace odbctest {
namespace {

// Integer attributes travel in the pointer argument itself, not in memory it points to. The step
// through uintptr_t gives the integer the width of a pointer.
SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

// Gives each test its own environment and a connection that is allocated but never connected, so
// what one test stores cannot reach the next.
class ConnAttr : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    // The environment comes first because the connection is allocated under it.
    env_ = allocEnv();
    dbc_ = alloc(SQL_HANDLE_DBC, env_);
  }
  void TearDown() override {
    // Child before parent: ODBC refuses to free an environment that still has a connection.
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    OdbcTest::TearDown();
  }
  // Call this straight after the call being checked, since the next ODBC call on the handle
  // replaces its diagnostics.
  std::string state() { return firstState(SQL_HANDLE_DBC, dbc_); }
  std::uint32_t get(SQLINTEGER attribute) {
    // The fill pattern makes a call that reports success without writing the value, or writes only
    // part of it, show up as a wrong number.
    std::uint32_t v = 0xAAAAAAAAu;
    EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc_, attribute, &v, 4, nullptr), SQL_SUCCESS) << attribute;
    return v;
  }
  SQLHANDLE env_ = SQL_NULL_HANDLE;
  SQLHANDLE dbc_ = SQL_NULL_HANDLE;
};

TEST_F(ConnAttr, NumbersAreStoredCutOrRefused) {
  // The rows run in order on one connection, so each starts from what the rows before it left.
  // Isolation 3 is refused and still reads 1 from the row above, and 2145 reads 7 until 6 is
  // accepted.
  const struct {
    SQLINTEGER attribute;
    std::uint64_t value;
    SQLRETURN rc;
    const char* sqlState;  // of a warning or error
    // Read back after refusals too, where it must be the old value. A success need not store the
    // number either: 2108 accepts 5 and reads 0.
    std::uint32_t reads;
  } cases[] = {
      {SQL_ATTR_CONNECTION_TIMEOUT, 5000000, SQL_SUCCESS_WITH_INFO, "01S02", 4294967},
      {SQL_ATTR_CONNECTION_TIMEOUT, 0xFFFFFFFFu, SQL_SUCCESS_WITH_INFO, "01S02", 0},
      {SQL_ATTR_CONNECTION_TIMEOUT, 4294967, SQL_SUCCESS, "", 4294967},
      {SQL_ATTR_LOGIN_TIMEOUT, 17, SQL_SUCCESS, "", 17},
      {SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY, SQL_SUCCESS, "", SQL_MODE_READ_ONLY},
      {SQL_ATTR_TXN_ISOLATION, 0, SQL_SUCCESS, "", 1},
      {SQL_ATTR_TXN_ISOLATION, 3, SQL_ERROR, "HY009", 1},
      {SQL_ATTR_TXN_ISOLATION, 8, SQL_SUCCESS, "", 8},
      {2145, 4, SQL_ERROR, "HY009", 7},
      {2145, 6, SQL_SUCCESS, "", 6},
      {2146, 2, SQL_ERROR, "HY009", 0},
      {2595, 4, SQL_ERROR, "HY009", 0},
      {2595, 3, SQL_SUCCESS, "", 3},
      {2149, 8, SQL_ERROR, "HY009", 0},
      {2108, 5, SQL_SUCCESS, "", 0},
      {2108, 1, SQL_SUCCESS, "", 1},
      {SQL_ATTR_AUTOCOMMIT, 0, SQL_SUCCESS, "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, c.attribute, num(c.value), 0), c.rc) << c.attribute << " " << c.value;
    // A warning leaves a state just as an error does, so the state is checked for both.
    if (c.rc != SQL_SUCCESS) {
      EXPECT_EQ(state(), c.sqlState) << c.attribute;
    }
    EXPECT_EQ(get(c.attribute), c.reads) << c.attribute << " " << c.value;
  }
  // Isolation 0 reads 1 through 108 and 0 through 2139.
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, num(0), 0), SQL_SUCCESS);
  // The loop left the isolation at 8, so a 1 here can only come from the set just made.
  EXPECT_EQ(get(SQL_ATTR_TXN_ISOLATION), 1u);
  EXPECT_EQ(get(2139), 0u);
}

TEST_F(ConnAttr, UnsupportedAndClosedConnectionAttributesAreRefused) {
  // The state tells the reasons apart: async value 1 is valid but not supported (HYC00), value 2
  // is no valid value at all (HY024), and 2106 needs an open connection (08003).
  const struct {
    SQLINTEGER attribute;
    std::uint64_t value;
    const char* sqlState;
  } sets[] = {{SQL_ATTR_ASYNC_ENABLE, 1, "HYC00"}, {SQL_ATTR_ASYNC_ENABLE, 2, "HY024"},
              {SQL_ATTR_PACKET_SIZE, 4096, "HYC00"}, {2106, 1, "08003"}};
  for (const auto& c : sets) {
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, c.attribute, num(c.value), 0), SQL_ERROR) << c.attribute;
    EXPECT_EQ(state(), c.sqlState) << c.attribute;
  }
  // A text attribute passes a real pointer, with SQL_NTS for a length taken from the terminator,
  // unlike the numbers packed by num().
  SQLCHAR text[8] = "USER";
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, 1281, text, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(state(), "08003");
  std::uint32_t v = 0;
  // Reading separates the same cases: unsupported, unknown number, and known but only available on
  // an open connection.
  const struct {
    SQLINTEGER attribute;
    const char* sqlState;
  } gets[] = {{SQL_ATTR_ASYNC_ENABLE, "HYC00"}, {SQL_ATTR_PACKET_SIZE, "HYC00"}, {987654, "HY092"},
              {1281, "08003"}, {2103, "08003"}};
  for (const auto& c : gets) {
    EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc_, c.attribute, &v, 4, nullptr), SQL_ERROR) << c.attribute;
    EXPECT_EQ(state(), c.sqlState) << c.attribute;
  }
  // Numbers nobody defines are refused by set; those ODBC or the driver
  // define without a rule of their own are accepted and ignored.
  for (SQLINTEGER unknown : {987654, 124, 1206, 2112, 2120, 16384}) {
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, unknown, num(1), 0), SQL_ERROR) << unknown;
    EXPECT_EQ(state(), "HY092") << unknown;
  }
  for (SQLINTEGER known : {13, 14, 28, 100, 104, 105, 110, 114, 117, 123, 1208, 1209, 10001, 2139, 2118}) {
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, known, num(1), 0), SQL_SUCCESS) << known;
  }
}

// The database name: byte lengths of each form, 72 bytes (18 characters) at
// most; text results cut on whole characters and terminated inside the
// buffer, with the full length and 01004.
TEST_F(ConnAttr, CatalogTextInEveryFormWithGuardBytes) {
  // One character over the limit of 18. The name is refused whole, not cut with a warning as a
  // long timeout is.
  SQLCHAR longName[] = "ABCDEFGHIJKLMNOPQRS";  // 19 characters
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, longName, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(state(), "HYC00");
  // "é" and U+1F600 in UTF-8.
  SQLCHAR name[] = "DB\xC3\xA9\xF0\x9F\x98\x80";
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, name, SQL_NTS), SQL_SUCCESS);
  // The name is kept as wide text, where the four UTF-8 bytes of the emoji are one wchar_t.
  EXPECT_EQ(object<CONNECT_INFO>(dbc_).databaseName, std::wstring(L"DB\u00E9\U0001F600"));
  // The name is 2 + 2 + 4 = 8 bytes. With its terminator, size 4 ends inside the two-byte letter,
  // 7 and 8 end inside the emoji, and 9 is the first size that holds it all. Size 0 must still
  // report the length.
  for (SQLINTEGER size : {0, 1, 3, 4, 5, 7, 8, 9, 20}) {
    unsigned char buf[32];
    std::memset(buf, 0x5A, sizeof buf);
    SQLINTEGER length = 0;
    // The target starts four bytes into the buffer, so a write before it or after its size lands
    // on the 0x5A fill.
    const SQLRETURN rc = odbcapi::SQLGetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, buf + 4, size, &length);
    EXPECT_EQ(length, 8) << size;
    EXPECT_EQ(rc, size > 8 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO) << size;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buf[i], 0x5A) << size;
    for (std::size_t i = 4 + static_cast<std::size_t>(size); i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0x5A) << size;
    if (size > 0) {
      const std::string got(reinterpret_cast<char*>(buf + 4));
      const std::string whole(reinterpret_cast<char*>(name));
      EXPECT_EQ(whole.compare(0, got.size(), got), 0) << size;
      // Strictly shorter than the size means the terminator itself lies inside the space given.
      EXPECT_LT(got.size(), static_cast<std::size_t>(size)) << size;
    }
  }
  // UTF-16: the emoji is a surrogate pair, never split.
  for (SQLINTEGER size : {6, 8, 10, 12, 14}) {
    SQLWCHAR buf[12];
    std::memset(buf, 0x5A, sizeof buf);
    SQLINTEGER length = 0;
    odbcapi::SQLGetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, buf + 1, size, &length);
    EXPECT_EQ(length, 10) << size;
    EXPECT_EQ(buf[0], 0x5A5A);
    const std::size_t units = static_cast<std::size_t>(size) / 2;
    std::size_t n = 0;
    while (buf[1 + n] != 0) ++n;
    EXPECT_LT(n, units) << size;
    if (n > 0) {
      // The text starts at buf[1], so with n units buf[n] is the last one.
      EXPECT_FALSE(buf[n] >= 0xD800 && buf[n] <= 0xDBFF) << size;  // no lone high surrogate at the end
    }
  }
  // The wide twin: 4-byte characters, lengths in bytes.
  wchar_t wide[8];
  SQLINTEGER length = 0;
  ASSERT_EQ(odbcapi::cow_SQLGetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, wide, sizeof wide, &length), SQL_SUCCESS);
  // Four characters of four bytes each; the terminator is not counted.
  EXPECT_EQ(length, 16);
  EXPECT_EQ(std::wstring(wide), L"DB\u00E9\U0001F600");
  // W form input: byte lengths of UTF-16.
  const SQLWCHAR w[] = {'X', 'Y', 0xD83D, 0xDE00, 0};
  // 8 bytes are the four units without the terminator, and the surrogate pair becomes one wide
  // character. The const_cast is there because the ODBC signature takes a pointer to non-const.
  ASSERT_EQ(odbcapi::SQLSetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, const_cast<SQLWCHAR*>(w), 8), SQL_SUCCESS);
  EXPECT_EQ(object<CONNECT_INFO>(dbc_).databaseName, std::wstring(L"XY\U0001F600"));
}

TEST_F(ConnAttr, CoreLibraryNameIsNarrowForOdbc2AndWideOtherwise) {
  wchar_t wide[32];
  SQLINTEGER length = 0;
  ASSERT_EQ(odbcapi::cow_SQLGetConnectAttr(dbc_, 2143, wide, sizeof wide, &length), SQL_SUCCESS);
  EXPECT_EQ(std::wstring(wide), L"libtqzcore.so");
  EXPECT_EQ(length, 13 * 4);
  // The version flag is changed in the object itself, since the connection already exists. The
  // same entry point then returns one-byte text, so a caller has to pick its buffer by ODBC
  // version.
  object<CONNECT_INFO>(dbc_).errList.odbcVersion3 = 0;
  char narrow[32];
  ASSERT_EQ(odbcapi::cow_SQLGetConnectAttr(dbc_, 2143, narrow, sizeof narrow, &length), SQL_SUCCESS);
  EXPECT_STREQ(narrow, "libtqzcore.so");
  EXPECT_EQ(length, 13);
}

TEST_F(ConnAttr, StatementOptionsReachOpenAndNewStatements) {
  // Allocated before the options are set, while the second statement comes after them. Both must
  // end with the same values, one by being updated and one by starting from the connection's.
  SQLHANDLE first = alloc(SQL_HANDLE_STMT, dbc_);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ROWSET_SIZE, num(50000), 0), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ATTR_CURSOR_TYPE, num(SQL_CURSOR_STATIC), 0), SQL_SUCCESS);
  SQLHANDLE second = alloc(SQL_HANDLE_STMT, dbc_);
  for (SQLHANDLE s : {first, second}) {
    std::uint64_t v = 0;
    ASSERT_EQ(odbcapi::SQLGetStmtAttr(s, SQL_ROWSET_SIZE, &v, 8, nullptr), SQL_SUCCESS);
    EXPECT_EQ(v, 32767u);
    // Cleared so that the rowset size from the read above cannot pass for a cursor type.
    v = 0;
    ASSERT_EQ(odbcapi::SQLGetStmtAttr(s, SQL_ATTR_CURSOR_TYPE, &v, 8, nullptr), SQL_SUCCESS);
    EXPECT_EQ(v, static_cast<std::uint64_t>(SQL_CURSOR_STATIC));
  }
  // A statement that refuses (a prepared one) stops the connection's set.
  object<STATEMENT_INFO>(first).state = STATEMENT_INFO::kPrepared;
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ATTR_CONCURRENCY, num(SQL_CONCUR_LOCK), 0), SQL_ERROR);
  // The statement's refusal is reported on the connection handle, where the caller made the call.
  EXPECT_EQ(state(), "HY011");
  // Statements go before TearDown frees the connection they belong to.
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, first);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second);
}

TEST_F(ConnAttr, ClientCodePageWithoutConvertersKeepsTheOldOnes) {
  auto& c = object<CONNECT_INFO>(dbc_);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc_, 2147, num(819), 0), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc_, 2147, num(987654), 0), SQL_ERROR);
  EXPECT_EQ(state(), "HY024");
  // Both the number and a converter must survive the refused set, or the stored code page and the
  // conversion would no longer fit together.
  EXPECT_EQ(get(2147), 819u);
  EXPECT_NE(c.convClientToWide, nullptr);
}

}  // namespace
}  // namespace odbctest
