// SQLEndTran on a connection and on an environment, XA registration and the
// switch, as the simulated host sees them.
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"
#include "odbcenv.hpp"
#include "odbcmts.hpp"
#include "tqzxa.h"

namespace connecttest {
namespace {

using tqztest::HostSim;

// The hold value is read from the connection at each end, not fixed when connecting: the first
// commit carries the 1 the connection came up with, and clearing cursorHold between calls makes
// the third end carry 0.
TEST_F(ConnectTest, CommitAndRollbackReachTheHostWithTheHoldByte) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK), SQL_SUCCESS);
  conn().cursorHold = 0;
  ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  auto ends = host.waitForEvents("transaction", 3);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_EQ(HostSim::text(ends[0], "kind"), "commit");
  EXPECT_EQ(HostSim::number(ends[0], "hold"), 1);
  EXPECT_EQ(HostSim::text(ends[1], "kind"), "rollback");
  EXPECT_EQ(HostSim::number(ends[2], "hold"), 0);
  for (const auto& e : ends) EXPECT_TRUE(isTrue(e, "layout_ok")) << e;
}

TEST_F(ConnectTest, EndTranOnTheEnvironmentEndsEveryOpenConnectionInTurn) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  SQLHDBC second = newConnection();
  ASSERT_EQ(driverConnect(second, baseString()), SQL_SUCCESS);
  newConnection();  // never connected: nothing to end
  // The environment handle stands for its connections: three belong to env here, two of them open,
  // so two rollbacks are expected.
  ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_ENV, env, SQL_ROLLBACK), SQL_SUCCESS)
      << firstState(SQL_HANDLE_ENV, env);
  auto ends = host.waitForEvents("transaction", 2);
  ASSERT_EQ(ends.size(), 2u);
  // Two events alone could also come from one connection ended twice, so the connection numbers
  // must differ.
  EXPECT_NE(HostSim::number(ends[0], "conn"), HostSim::number(ends[1], "conn"));
  for (const auto& e : ends) EXPECT_EQ(HostSim::text(e, "kind"), "rollback");
}

// Without cursor hold a commit closes every cursor on the host, so each
// statement of each connection must forget its own; with it they fetch on.
TEST_F(ConnectTest, EndTranOnTheEnvironmentClosesTheCursorsOfEveryConnectionUnlessHeld) {
  // The raw string needs its x delimiter because the SQL holds a parenthesis followed by a quote,
  // which would end a plain raw literal early.
  host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (A INTEGER)", "INSERT INTO T VALUES (1), (2)"])x");
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "cursor hold" : "no cursor hold");
    std::vector<SQLHDBC> connections;
    std::vector<SQLHSTMT> statements;
    for (int i = 0; i < 2; ++i) {
      SQLHDBC c = newConnection();
      ASSERT_EQ(driverConnect(c, baseString()), SQL_SUCCESS);
      // The value travels in the pointer argument itself, 1 or 0, not through an address.
      ASSERT_EQ(odbcapi::SQLSetConnectAttr(c, 1204, reinterpret_cast<SQLPOINTER>(held ? 1 : 0), 0), SQL_SUCCESS);
      SQLHSTMT s = SQL_NULL_HANDLE;
      ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, c, &s), SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT A FROM T ORDER BY A")),
                                       SQL_NTS),
                SQL_SUCCESS)
          << firstState(SQL_HANDLE_STMT, s);
      // One of the two rows is read before the commit. The second is still due, so a later fetch
      // tells an open cursor from a closed one and cannot simply run into the end of the data.
      ASSERT_EQ(odbcapi::SQLFetch(s), SQL_SUCCESS);
      connections.push_back(c);
      statements.push_back(s);
    }
    ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT), SQL_SUCCESS) << firstState(SQL_HANDLE_ENV, env);
    for (SQLHSTMT s : statements) {
      if (held) {
        EXPECT_EQ(odbcapi::SQLFetch(s), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
      } else {
        EXPECT_EQ(odbcapi::SQLFetch(s), SQL_ERROR);
        // 24000 is the invalid cursor state. A cursor merely read to its end would give
        // SQL_NO_DATA instead.
        EXPECT_EQ(firstState(SQL_HANDLE_STMT, s), "24000");
      }
      odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
    for (SQLHDBC c : connections) EXPECT_EQ(odbcapi::SQLDisconnect(c), SQL_SUCCESS);
  }
}

TEST_F(ConnectTest, EndTranOnAnEnvironmentWithoutConnectionsSucceeds) {
  // A new environment is needed because the fixture's env already owns dbc.
  SQLHENV other = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &other), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_ENV, other, SQL_COMMIT), SQL_SUCCESS);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, other);
}

// A commit the host refused ended nothing: the insert before it stays the
// host's work, and the disconnect refuses it until a commit succeeds.
TEST_F(ConnectTest, AHostRefusingTheCommitGivesItsErrorAndLeavesTheWorkPending) {
  host.command(R"x("cmd": "database", "sql": ["CREATE TABLE T (A INTEGER)"])x");
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // With autocommit on, the insert would be complete at once and the disconnect would have no
  // pending work to refuse.
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
            SQL_SUCCESS);
  SQLHSTMT s = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO T VALUES (7)")),
                                   SQL_NTS),
            SQL_SUCCESS)
      << firstState(SQL_HANDLE_STMT, s);
  // The count of 1 makes the forced answer serve a single commit, so the retry below gets the
  // host's ordinary answer.
  host.command(R"("cmd": "database", "force": {"request_id": 6151, "class": 1, "rc": -913, "count": 1})");
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_ERROR);
  // The refused disconnect must leave the connection usable, as the commit and the second
  // disconnect run on the same handle.
  EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "25000");
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
}

TEST_F(ConnectTest, AConnectionEnlistedInXaRefusesEndTranWith25S01) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  conn().xaTxnTimeout = 30;
  // A nonzero id enlists the connection and 0 takes it out again; the call returns 0 when it
  // succeeds.
  ASSERT_EQ(conn().setXArmid(7), 0u) << firstState(SQL_HANDLE_DBC, dbc);
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "25S01");
  // The activation switched the job to the XA form: branch byte 0xD5, under
  // commitment control at the default commit mode's level (CMT 2, 512).
  auto attrs = host.waitForEvents("server_attributes", 2);
  // Only the newest attributes count, and back() needs a list that is not empty.
  ASSERT_FALSE(attrs.empty());
  EXPECT_EQ(HostSim::number(attrs.back(), "autocommit_commit"), 0xD5);
  EXPECT_EQ(HostSim::number(attrs.back(), "commit_mode"), 512);
  // Cleared: the job goes back (0xE8) and transactions end again.
  ASSERT_EQ(conn().setXArmid(0), 0u);
  // Waiting for one event more than already seen keeps the check from settling for the older one,
  // which still holds 0xD5.
  attrs = host.waitForEvents("server_attributes", attrs.size() + 1);
  EXPECT_EQ(HostSim::number(attrs.back(), "autocommit_commit"), 0xE8);
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
}

TEST(XaRecord, TheDatabaseNameIsNarrowedIntoItsSlotWithTheTimeOutsAfterIt) {
  // The 42 bytes are packed: options at 0 to 3, the name slot at 4 to 22, the transaction time-out
  // at 23 to 26 and the lock time-out at 27 to 30.
  ASSERT_EQ(sizeof(tqzXA_addRMID_Options), 42u);
  SQLHENV e = SQL_NULL_HANDLE;
  SQLHDBC d = SQL_NULL_HANDLE;
  // There is no fixture here, so the test sets up the driver itself before it allocates handles.
  odbcload::initializeDriver();
  odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
  odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, e, &d);
  CONNECT_INFO* c = nullptr;
  {
    // The table lock covers only the lookup. The pointer is used after the block, which holds
    // because d is not freed until the end of the test.
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    c = static_cast<CONNECT_INFO*>(htoobj::resolve(handleValue(d), kKindDbc, rc));
  }
  // The first four fields are inputs, the last two what the record must hold. An option bit is set
  // only for a value that is not empty or zero. The slot has 19 bytes, so the 26 letters are cut
  // to 18, A to R, plus the terminator.
  struct Case {
    std::wstring name;
    std::uint32_t txn, lock;
    std::uint16_t lcs;
    std::uint32_t opts;
    std::string dbn;
  } cases[] = {
      {L"SALES", 30, 0, 0, TQZXA_OPT_DBN | TQZXA_OPT_RMTO, "SALES"},
      {L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0, 9, 1, TQZXA_OPT_DBN | TQZXA_OPT_RMLK | TQZXA_OPT_LCS, "ABCDEFGHIJKLMNOPQR"},
      {L"", 0, 0, 0, 0, ""},
  };
  for (const Case& k : cases) {
    c->databaseName = k.name;
    c->xaTxnTimeout = k.txn;
    c->xaLockTimeout = k.lock;
    c->xaLooselyCoupled = k.lcs;
    unsigned char bytes[42];
    // The fill shows any byte left unwritten: a time-out that was skipped would read 0xAAAAAAAA
    // instead of 0.
    std::memset(bytes, 0xAA, sizeof bytes);
    c->buildXaOptions(bytes);
    std::uint32_t opts, txn, lock;
    // The time-outs start at the odd offsets 23 and 27, so the numbers are copied out rather than
    // read through a cast pointer.
    std::memcpy(&opts, bytes, 4);
    std::memcpy(&txn, bytes + 23, 4);
    std::memcpy(&lock, bytes + 27, 4);
    EXPECT_EQ(opts, k.opts);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 4)), k.dbn);
    EXPECT_EQ(bytes[22], 0);  // the slot's last byte: always a terminator
    EXPECT_EQ(txn, k.txn);
    EXPECT_EQ(lock, k.lock);
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, d);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, e);
}

TEST(XaSwitch, GetXaSwitchHandsOutTheCoresSwitchAndRefusesANullOut) {
  xa_switch_t* sw = nullptr;
  EXPECT_EQ(odbcmts::GetXaSwitch(0, &sw), 0);
  // The address is compared: the caller must get the global switch itself, not a copy.
  EXPECT_EQ(sw, &g_tqzGlobalXASwitch);
  EXPECT_EQ(odbcmts::GetXaSwitch(0, nullptr), -5);
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

// While one thread's commit waits for the host, another thread's handle
// calls (which take the handle table's lock) go on.
TEST_F(ConnectTest, EndTranHoldsNoTableLockWhileTheHostAnswers) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The delay is set after the connect, so it holds up the commit and not the connecting.
  host.command(R"("cmd": "database", "delay_ms": 1500)");
  std::atomic<bool> started{false};
  // Written by the committer and read only after join(), so it needs no atomic.
  SQLRETURN ended = SQL_ERROR;
  std::thread committer([&] {
    started = true;
    ended = odbcapi::SQLEndTran(SQL_HANDLE_ENV, env, SQL_COMMIT);
  });
  while (!started) std::this_thread::yield();
  // The flag says only that the thread runs; the pause gives its commit time to reach the host.
  // About 1200 of the 1500 ms then remain, so a table lock held across the wait would push the
  // calls below past the 800 ms bound.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto before = std::chrono::steady_clock::now();
  SQLHENV other = SQL_NULL_HANDLE;
  // An ASSERT here could return while the thread is still joinable, and its destructor would then
  // end the process.
  EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &other), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, other), SQL_SUCCESS);
  const auto waited = std::chrono::steady_clock::now() - before;
  committer.join();
  EXPECT_EQ(ended, SQL_SUCCESS);
  EXPECT_LT(waited, std::chrono::milliseconds(800));
  host.command(R"("cmd": "database", "delay_ms": 0)");
}

}  // namespace
}  // namespace connecttest
