// Environment attributes: the ODBC version, and everything else.
#include "odbc_test_util.hpp"

namespace {

using namespace odbctest;

class EnvAttr : public OdbcTest {};

SQLPOINTER value(std::intptr_t v) { return reinterpret_cast<SQLPOINTER>(v); }

TEST_F(EnvAttr, TheOdbcVersionIsSetAndReadBack) {
  struct Case {
    std::intptr_t set;
    SQLRETURN rc;
    SQLINTEGER reads;
    const char* state;
  } cases[] = {
      {SQL_OV_ODBC2, SQL_SUCCESS, SQL_OV_ODBC2, ""},
      {SQL_OV_ODBC3, SQL_SUCCESS, SQL_OV_ODBC3, ""},
      {SQL_OV_ODBC3_80, SQL_SUCCESS, SQL_OV_ODBC3, ""},  // counts as ODBC 3
      {5, SQL_ERROR, SQL_OV_ODBC3, "HY092"},
      {0, SQL_ERROR, SQL_OV_ODBC3, "HY092"},
      {-1, SQL_ERROR, SQL_OV_ODBC3, "HY092"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    SQLHANDLE env = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, value(c.set), 0), c.rc);
    EXPECT_EQ(firstState(SQL_HANDLE_ENV, env), c.state);
    SQLINTEGER version = 0, length = 0;
    EXPECT_EQ(odbcapi::SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &version, sizeof version, &length), SQL_SUCCESS);
    EXPECT_EQ(version, c.reads);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
  }
}

TEST_F(EnvAttr, OtherAttributesAreAcceptedBySetAndRefusedByGet) {
  SQLHANDLE env = allocEnv();
  for (SQLINTEGER attribute : {SQL_ATTR_CONNECTION_POOLING, SQL_ATTR_CP_MATCH, SQL_ATTR_OUTPUT_NTS, 12345}) {
    SCOPED_TRACE(attribute);
    EXPECT_EQ(odbcapi::SQLSetEnvAttr(env, attribute, value(1), 0), SQL_SUCCESS);
    SQLINTEGER out = 0;
    EXPECT_EQ(odbcapi::SQLGetEnvAttr(env, attribute, &out, sizeof out, nullptr), SQL_ERROR);
    EXPECT_EQ(firstState(SQL_HANDLE_ENV, env), "HY011");
  }
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env), SQL_SUCCESS);
}

}  // namespace
