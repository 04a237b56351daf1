// SQLEndTran on an environment while a call runs below it: the refusal
// (25S02) is a record of the environment's list, which other threads read
// (SQLGetDiagRec, SQLGetDiagField) and clear (SQLAllocHandle on the
// environment) at the same time. Run under ThreadSanitizer too.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "odbc_test_util.hpp"

namespace odbctest {
namespace {

class EnvEndTran : public OdbcTest {};

TEST_F(EnvEndTran, ARefusalWhileACallRunsBelowIsStoredBesideReadersAndAllocations) {
  SQLHANDLE env = allocEnv();
  SQLHANDLE dbc = alloc(SQL_HANDLE_DBC, env);
  SQLHANDLE stmt = alloc(SQL_HANDLE_STMT, dbc);
  constexpr int kRounds = 300;
  {
    // A call in progress on a statement of the environment's connection.
    int resolved = 0;
    const LockDownObj running(stmt, kKindStmt, resolved);
    ASSERT_TRUE(running.valid());

    std::atomic<bool> ending{true};
    std::atomic<int> notRefused{0};
    std::thread ender([&] {
      for (int i = 0; i < kRounds; ++i) {
        if (odbcapi::SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT) != SQL_ERROR) ++notRefused;
      }
      ending = false;
    });
    std::vector<std::string> states;
    std::thread reader([&] {
      while (ending.load()) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[256] = {};
        SQLSMALLINT length = 0;
        if (odbcapi::SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, state, &native, text, sizeof text, &length) ==
            SQL_SUCCESS) {
          states.emplace_back(reinterpret_cast<char*>(state));
        }
        SQLINTEGER count = 0;
        odbcapi::SQLGetDiagField(SQL_HANDLE_ENV, env, 0, SQL_DIAG_NUMBER, &count, 0, nullptr);
      }
    });
    std::thread allocator([&] {
      while (ending.load()) {
        SQLHANDLE more = SQL_NULL_HANDLE;
        if (odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &more) == SQL_SUCCESS) {
          odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, more);
        }
      }
    });
    ender.join();
    reader.join();
    allocator.join();
    EXPECT_EQ(notRefused.load(), 0) << "a transaction was ended while a call ran below the environment";
    for (const std::string& state : states) EXPECT_EQ(state, "25S02");
  }
  // Nothing runs any more: the connection, never opened, is passed over.
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT), SQL_SUCCESS);
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace
}  // namespace odbctest
