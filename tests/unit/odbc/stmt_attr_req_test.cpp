// Statement attributes reach what the statement requests send (the
// statement's request record), for attributes set on the statement and for
// options set on its connection, open statements and new ones alike; and
// the trace names of the driver's constants.
#include "desc_test_util.hpp"
#include "odbcattrnames.hpp"
#include "odbcmsgids.hpp"

namespace odbctest {
namespace {

// Integer attributes travel in the pointer argument itself; nothing is pointed to. The 64-bit
// source lets a case pass a value wider than the request field.
SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

class StmtAttrReq : public DescTest {};

// The request fields a statement attribute can change here. The expected values below are listed
// in this order, with scrollable last, so a reordered field would silently shift them.
struct Seen {
  std::uint32_t concurrency, sensitivity, maxRows, queryTimeout, prefetch, blockRows;
  bool scrollable;
};

Seen seen(const STATEMENT_INFO& s) {
  return {s.req.concurrency, s.req.sensitivity, s.req.maxRows, s.req.queryTimeout,
          s.req.prefetchSetting, s.req.blockRowsAttribute, s.req.scrollable};
}

// The cases form a chain and cannot be reordered alone. One attribute may change several fields:
// SQL_INSENSITIVE also takes the concurrency from 2 to 1, and a forward-only cursor type turns
// scrollable off again.
TEST_F(StmtAttrReq, AttributesSetOnTheStatementReachItsRequests) {
  struct Case {
    SQLINTEGER attribute;
    std::uint64_t value;
    Seen want;
  } cases[] = {
      // (each case starts from the record the previous ones left)
      {SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK, {2, 0, 0, 0, 0, 0, false}},
      {SQL_ATTR_CURSOR_SCROLLABLE, SQL_SCROLLABLE, {2, 0, 0, 0, 0, 0, true}},
      {SQL_ATTR_CURSOR_SENSITIVITY, SQL_INSENSITIVE, {1, 1, 0, 0, 0, 0, true}},
      {SQL_ATTR_MAX_ROWS, 500, {1, 1, 500, 0, 0, 0, true}},
      {SQL_ATTR_MAX_ROWS, 0x1FFFFFFFFull, {1, 1, 0xFFFFFFFFu, 0, 0, 0, true}},
      {SQL_ATTR_QUERY_TIMEOUT, 30, {1, 1, 0xFFFFFFFFu, 30, 0, 0, true}},
      {2118, 2, {1, 1, 0xFFFFFFFFu, 30, 2, 0, true}},
      {2459, 64, {1, 1, 0xFFFFFFFFu, 30, 2, 64, true}},
      {SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY, {1, 1, 0xFFFFFFFFu, 30, 2, 64, false}},
      // refused: the record keeps what it had
      {2118, 3, {1, 1, 0xFFFFFFFFu, 30, 2, 64, false}},
  };
  for (const Case& c : cases) {
    // Names only the attribute. Two attributes occur twice, so the compared values tell which case
    // failed.
    SCOPED_TRACE(c.attribute);
    // The return code is not checked, because the last case is meant to be refused; the record
    // alone decides.
    odbcapi::SQLSetStmtAttr(stmtHandle_, c.attribute, num(c.value), 0);
    const Seen got = seen(stmt());
    EXPECT_EQ(got.concurrency, c.want.concurrency);
    EXPECT_EQ(got.sensitivity, c.want.sensitivity);
    EXPECT_EQ(got.scrollable, c.want.scrollable);
    EXPECT_EQ(got.maxRows, c.want.maxRows);
    EXPECT_EQ(got.queryTimeout, c.want.queryTimeout);
    EXPECT_EQ(got.prefetch, c.want.prefetch);
    EXPECT_EQ(got.blockRows, c.want.blockRows);
  }
}

TEST_F(StmtAttrReq, OptionsSetOnTheConnectionReachOpenAndNewStatements) {
  // Statement options set on the connection. SQL_BIND_TYPE is the older name of
  // SQL_ATTR_ROW_BIND_TYPE, which is read back below.
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_MAX_ROWS, num(77), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_ATTR_CONCURRENCY, num(SQL_CONCUR_LOCK), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc_, SQL_BIND_TYPE, num(48), 0), SQL_SUCCESS);
  // Allocated after the options were set, so it must take them from the connection, while the
  // fixture's statement was already open and must be updated.
  SQLHANDLE second = alloc(SQL_HANDLE_STMT, dbc_);
  for (SQLHANDLE h : {stmtHandle_, second}) {
    const STATEMENT_INFO& s = object<STATEMENT_INFO>(h);
    EXPECT_EQ(s.req.maxRows, 77u);
    EXPECT_EQ(s.req.concurrency, static_cast<std::uint32_t>(SQL_CONCUR_LOCK));
    // The attribute is written as a full 8-byte integer, so the variable must be that wide.
    std::uint64_t bind = 0;
    ASSERT_EQ(odbcapi::SQLGetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, &bind, 8, nullptr), SQL_SUCCESS);
    EXPECT_EQ(bind, 48u);
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second);
}

// A value without a name gives a fixed mark, never a null pointer. The indicator lookup's mark has
// no angle brackets.
TEST(AttrNames, ConstantsHaveTheirOdbcNamesAndUnknownOnesAMark) {
  using namespace odbcattrnames;
  EXPECT_STREQ(getStringForOdbcAttrType(SQL_ATTR_AUTOCOMMIT), "SQL_ATTR_AUTOCOMMIT");
  EXPECT_STREQ(getStringForOdbcAttrType(SQL_ATTR_CURSOR_SENSITIVITY), "SQL_ATTR_CURSOR_SENSITIVITY");
  EXPECT_STREQ(getStringForOdbcAttrType(987654), "<UNKNOWN>");
  EXPECT_STREQ(getStringForOdbcCType(SQL_C_WCHAR), "SQL_C_WCHAR");
  EXPECT_STREQ(getStringForOdbcSQLType(SQL_TYPE_TIMESTAMP), "SQL_TYPE_TIMESTAMP");
  EXPECT_STREQ(getStringForOdbcSQLType(-360), "TQZ_DECFLOAT");
  EXPECT_STREQ(getStringForOdbcSQLType(-370), "TQZ_XML");
  EXPECT_STREQ(getStringForOdbcSQLType(4242), "<UNKNOWN>");
  EXPECT_STREQ(getStringForOdbcFetchOrientation(SQL_FETCH_ABSOLUTE), "SQL_FETCH_ABSOLUTE");
  EXPECT_STREQ(getStringForOdbcParamType(SQL_PARAM_INPUT), "SQL_PARAM_INPUT");
  EXPECT_STREQ(getStringForIndicatorOctetLength(SQL_NTS), "SQL_NTS");
  // The macro folds the length into a negative number, here -120, so a range of values shares this
  // name and the length is not shown.
  EXPECT_STREQ(getStringForIndicatorOctetLength(SQL_LEN_DATA_AT_EXEC(20)), "SQL_LEN_DATA_AT_EXEC()");
  EXPECT_STREQ(getStringForIndicatorOctetLength(17), "UNKNOWN");
}

}  // namespace
}  // namespace odbctest
