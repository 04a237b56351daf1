// The export layer's table of the handles it handed out (which text unit
// each one's W calls take) as the driver manager leaves it: a handle the
// driver freed is gone from the table whichever call freed it, the
// statements and descriptors an application leaves to the disconnect too,
// and a disconnect that frees nothing drops nothing.
#include <functional>
#include <string>

#include "connect_fixture.hpp"
#include "export/odbc_wideunit.hpp"

namespace connecttest {
namespace {

SQLCHAR* sqlText(const char* text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)); }

// Two statements and a descriptor of the application's, the descriptor
// attached to the first statement when `attach`.
struct Children {
  SQLHSTMT first = SQL_NULL_HANDLE;
  SQLHSTMT second = SQL_NULL_HANDLE;
  SQLHDESC desc = SQL_NULL_HANDLE;
};
Children allocateChildren(SQLHDBC h, bool attach) {
  Children c;
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h, &c.first), SQL_SUCCESS);
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_STMT, h, &c.second), SQL_SUCCESS);
  EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DESC, h, &c.desc), SQL_SUCCESS);
  if (attach) {
    EXPECT_EQ(SQLSetStmtAttr(c.first, SQL_ATTR_APP_ROW_DESC, c.desc, 0), SQL_SUCCESS);
  }
  return c;
}

class ExportTableTest : public ConnectTest {
 protected:
  // Every call below is the exported one, as the driver manager makes it.
  SQLHDBC connectedThroughExports(SQLHENV environment) {
    SQLHDBC h = SQL_NULL_HANDLE;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_DBC, environment, &h), SQL_SUCCESS);
    std::string text = baseString();
    EXPECT_EQ(SQLDriverConnect(h, nullptr, sqlText(text.c_str()), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              SQL_SUCCESS)
        << firstState(SQL_HANDLE_DBC, h);
    return h;
  }

  SQLHENV environmentThroughExports() {
    SQLHENV h = SQL_NULL_HANDLE;
    EXPECT_EQ(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h), SQL_SUCCESS);
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return h;
  }
};

// What the application frees itself before the disconnect; the rest is
// the disconnect's.
struct Ending {
  const char* name;
  int rounds;
  std::function<void(const Children&)> freeOwn;
};

TEST_F(ExportTableTest, StatementsAndDescriptorsLeaveTheTableHoweverTheyAreFreed) {
  const Ending endings[] = {
      {"all left to the disconnect", 200, [](const auto&) {}},
      {"a statement freed, the others left", 20,
       [](const auto& c) { EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, c.second), SQL_SUCCESS); }},
      {"every one freed, a statement by SQLFreeStmt(SQL_DROP)", 20,
       [](const auto& c) {
         EXPECT_EQ(SQLFreeStmt(c.first, SQL_DROP), SQL_SUCCESS);
         EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, c.second), SQL_SUCCESS);
         EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_DESC, c.desc), SQL_SUCCESS);
       }},
  };
  const std::size_t before = odbcexport::handleCount();
  SQLHENV environment = environmentThroughExports();
  ASSERT_EQ(odbcexport::handleCount(), before + 1);
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    for (int round = 0; round < ending.rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      SQLHDBC h = connectedThroughExports(environment);
      const Children children = allocateChildren(h, round % 2 == 0);
      ASSERT_EQ(odbcexport::handleCount(), before + 5);  // the environment, the connection and its three
      ending.freeOwn(children);
      ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
      ASSERT_EQ(odbcexport::handleCount(), before + 2);
      ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, h), SQL_SUCCESS);
      ASSERT_EQ(odbcexport::handleCount(), before + 1);
    }
  }
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, environment), SQL_SUCCESS);
  EXPECT_EQ(odbcexport::handleCount(), before);
}

// A disconnect that fails frees nothing, and its handles stay in the table
// and keep working; one that succeeds with a warning freed them.
struct Outcome {
  const char* name;
  std::function<void(SQLHDBC, const Children&)> before;
  SQLRETURN rc;
  const char* state;
  bool frees;
};

TEST_F(ExportTableTest, ADisconnectDropsTheHandlesItFreedAndNoOthers) {
  host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (A INTEGER)"])x");
  const Outcome outcomes[] = {
      {"work in progress",
       [](SQLHDBC h, const auto& c) {
         ASSERT_EQ(SQLSetConnectAttr(h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
                   SQL_SUCCESS);
         ASSERT_EQ(SQLExecDirect(c.first, sqlText("INSERT INTO T VALUES (7)"), SQL_NTS), SQL_SUCCESS)
             << firstState(SQL_HANDLE_STMT, c.first);
       },
       SQL_ERROR, "25000", false},
      {"host link already lost", [this](SQLHDBC h, const auto&) { conn(h).markDisconnected(); },
       SQL_SUCCESS_WITH_INFO, "01002", true},
      {"nothing pending", [](SQLHDBC, const auto&) {}, SQL_SUCCESS, "", true},
  };
  const std::size_t before = odbcexport::handleCount();
  SQLHENV environment = environmentThroughExports();
  for (const Outcome& outcome : outcomes) {
    SCOPED_TRACE(outcome.name);
    SQLHDBC h = connectedThroughExports(environment);
    const Children children = allocateChildren(h, true);
    outcome.before(h, children);
    ASSERT_EQ(SQLDisconnect(h), outcome.rc);
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, h), outcome.state);
    if (outcome.frees) {
      EXPECT_EQ(odbcexport::handleCount(), before + 2);
      // The driver let them go too.
      EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_STMT, children.second), SQL_INVALID_HANDLE);
    } else {
      EXPECT_EQ(odbcexport::handleCount(), before + 5);
      ASSERT_EQ(SQLExecDirect(children.second, sqlText("SELECT A FROM T"), SQL_NTS), SQL_SUCCESS)
          << firstState(SQL_HANDLE_STMT, children.second);
      SQLINTEGER count = -1;
      EXPECT_EQ(SQLGetDescField(children.desc, 0, SQL_DESC_COUNT, &count, sizeof count, nullptr), SQL_SUCCESS);
      EXPECT_EQ(SQLFreeStmt(children.second, SQL_CLOSE), SQL_SUCCESS);
      ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT), SQL_SUCCESS);
      ASSERT_EQ(SQLDisconnect(h), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, h);
      EXPECT_EQ(odbcexport::handleCount(), before + 2);
    }
    ASSERT_EQ(SQLFreeHandle(SQL_HANDLE_DBC, h), SQL_SUCCESS);
    EXPECT_EQ(odbcexport::handleCount(), before + 1);
  }
  EXPECT_EQ(SQLFreeHandle(SQL_HANDLE_ENV, environment), SQL_SUCCESS);
  EXPECT_EQ(odbcexport::handleCount(), before);
}

}  // namespace
}  // namespace connecttest
