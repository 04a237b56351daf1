// Two threads on one connection under manual commit: one inserts and commits
// in turn, the other inserts and never commits. A commit ends only the work
// that reached the host before it, so a row the host still holds uncommitted
// keeps SQLDisconnect refusing (25000) until a rollback or a commit ends it,
// however the two threads' calls meet; a row whose commit succeeded is there
// for another connection to read.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "datastream/odbcds_exclusive.hpp"
#include "odbctxn.hpp"
#include "shared_connection.hpp"

namespace connecttest {
namespace {

using Pairs = std::set<std::pair<int, int>>;

SQLRETURN insert(SQLHSTMT s, int t, int i) {
  std::string text = "INSERT INTO W (T, I) VALUES (" + std::to_string(t) + ", " + std::to_string(i) + ")";
  return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
}

bool busy(SQLHDBC h) { return firstState(SQL_HANDLE_DBC, h) == "25S02"; }

// Commits, again while another statement's call keeps the connection busy.
SQLRETURN commitWhenFree(SQLHDBC h) {
  for (;;) {
    const SQLRETURN rc = odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT);
    if (rc != SQL_ERROR || !busy(h)) return rc;
    std::this_thread::yield();
  }
}

// Parametrised by TRUEAUTOCOMMIT: 0, and 2 (whose commit is followed by the
// isolation's own exchange).
class ManualCommit : public SharedConnection, public ::testing::WithParamInterface<int> {
 protected:
  // Under commitment control with autocommit off.
  SQLHDBC manualCommitConnection() {
    SQLHDBC h = newConnection();
    const std::string text = baseString() + "CMT=2;TRUEAUTOCOMMIT=" + std::to_string(GetParam()) + ";";
    EXPECT_EQ(driverConnect(h, text), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_SUCCESS)
        << allDiagnostics(SQL_HANDLE_DBC, h);
    return h;
  }

  static SQLHSTMT statementOf(SQLHDBC h) {
    SQLHSTMT s = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, h, &s), SQL_SUCCESS);
    return s;
  }
};

// What the seam runs: an insert by another thread, once the commit is done
// with the host and before its end is complete.
struct LateInsert {
  SQLHSTMT statement = SQL_NULL_HANDLE;
  SQLRETURN result = SQL_ERROR;
  std::string why;
};
LateInsert g_late;

void insertOnAnotherThread(CONNECT_INFO&) {
  std::thread([] {
    g_late.result = insert(g_late.statement, 1, 1);
    if (g_late.result != SQL_SUCCESS) g_late.why = allDiagnostics(SQL_HANDLE_STMT, g_late.statement);
  }).join();
}

TEST_P(ManualCommit, AnInsertThatReachesTheHostAfterTheCommitKeepsTheDisconnectRefusedUntilEnded) {
  struct Case {
    SQLSMALLINT end;
    Pairs after;
  };
  const Case cases[] = {{SQL_ROLLBACK, {{0, 1}}}, {SQL_COMMIT, {{0, 1}, {1, 1}}}};
  SQLHDBC reader = connected("");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.end == SQL_COMMIT ? "ended by a commit" : "ended by a rollback");
    host.command(R"("cmd": "database", "sql": ["DELETE FROM W"])");
    SQLHDBC h = manualCommitConnection();
    SQLHSTMT committer = statementOf(h);
    g_late = LateInsert{statementOf(h), SQL_ERROR, {}};
    ASSERT_EQ(insert(committer, 0, 1), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, committer);
    odbctxn::setEndedHookForTesting(&insertOnAnotherThread);
    const SQLRETURN committed = odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT);
    odbctxn::setEndedHookForTesting(nullptr);
    ASSERT_EQ(committed, SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    ASSERT_EQ(g_late.result, SQL_SUCCESS) << g_late.why;
    EXPECT_EQ(pairsInW(reader), (Pairs{{0, 1}})) << "the commit covered the first insert, not the one after it";

    EXPECT_EQ(odbcapi::SQLDisconnect(h), SQL_ERROR) << "the host holds an insert no commit covered";
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, h), "25000");
    ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, k.end), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    // A commit after the end makes whatever the host still holds readable:
    // after the rollback, the late insert is gone.
    ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    EXPECT_EQ(pairsInW(reader), k.after);
    EXPECT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
  }
}

// A commit that got past SQLEndTran's busy check before an insert's call
// began (a call in progress on the connection makes it answer 25S02), and
// waits for the queue while the insert is under way. The insert's thread
// keeps the commit waiting by holding the queue from outside any call; the
// seam, once the insert's request has its ticket, gives that hold up and
// lets the commit try for a while. A request that holds the queue before it
// takes its ticket keeps the commit out until the insert is sent, so the
// commit covers it; one that takes its ticket first lets the commit end the
// transaction with a later ticket than the insert's before the insert
// reaches the host.
struct ParkedCommit {
  const odbcObject* inserter = nullptr;   // the statement whose ticket the seam acts on
  std::optional<ExclusiveAccess> parking;  // the insert thread's own hold
  std::mutex lock;
  std::condition_variable changed;
  bool parked = false;  // the insert thread holds the queue
  bool ended = false;   // SQLEndTran returned
};
ParkedCommit* g_parked = nullptr;
constexpr auto kCommitChance = std::chrono::milliseconds(300);

void letTheParkedCommitTry(odbcComm& comm) {
  ParkedCommit& p = *g_parked;
  if (static_cast<const odbcObject*>(&comm) != p.inserter || !p.parking) return;
  p.parking.reset();
  std::unique_lock<std::mutex> hold(p.lock);
  p.changed.wait_for(hold, kCommitChance, [&] { return p.ended; });
}

TEST_P(ManualCommit, ACommitWaitingForTheQueueCoversAnInsertTicketedBeforeIt) {
  constexpr int kAttempts = 5;
  SQLHDBC reader = connected("");
  bool staged = false;
  for (int attempt = 0; attempt < kAttempts && !staged; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    host.command(R"("cmd": "database", "sql": ["DELETE FROM W"])");
    SQLHDBC h = manualCommitConnection();
    SQLHSTMT s = statementOf(h);
    // Prepared and run once before, so the execute is a single request: the
    // one that carries the work.
    SQLINTEGER values[2] = {1, 1};
    ASSERT_EQ(prepare(s, kInsert), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, s);
    for (SQLUSMALLINT n = 1; n <= 2; ++n) {
      ASSERT_EQ(odbcapi::SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &values[n - 1], 0,
                                          nullptr),
                SQL_SUCCESS);
    }
    ASSERT_EQ(odbcapi::SQLExecute(s), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, s);
    ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_ROLLBACK), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);

    CONNECT_INFO& c = conn(h);
    ParkedCommit p;
    {
      std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
      int rc = 0;
      p.inserter = htoobj::resolve(handleValue(s), kKindStmt, rc);
    }
    g_parked = &p;
    odbcComm::setTicketTakenHookForTesting(&letTheParkedCommitTry);
    SQLRETURN inserted = SQL_ERROR, committed = SQL_ERROR;
    std::string commitDiagnostics;
    std::thread inserting([&] {
      p.parking.emplace(c);
      std::unique_lock<std::mutex> hold(p.lock);
      p.parked = true;
      p.changed.notify_all();
      // The commit holds the connection's lock from its entry on; between
      // it and the queue there is only its busy check: a moment after the
      // lock is seen held, the commit waits for the queue.
      while (!p.ended && c.ownLock.try_lock()) {
        c.ownLock.unlock();
        p.changed.wait_for(hold, std::chrono::milliseconds(1));
      }
      hold.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      inserted = odbcapi::SQLExecute(s);
      p.parking.reset();
    });
    std::thread committing([&] {
      {
        std::unique_lock<std::mutex> hold(p.lock);
        p.changed.wait(hold, [&] { return p.parked; });
      }
      committed = odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT);
      if (committed != SQL_SUCCESS) commitDiagnostics = allDiagnostics(SQL_HANDLE_DBC, h);
      std::lock_guard<std::mutex> hold(p.lock);
      p.ended = true;
      p.changed.notify_all();
    });
    inserting.join();
    committing.join();
    odbcComm::setTicketTakenHookForTesting(nullptr);
    g_parked = nullptr;
    ASSERT_EQ(inserted, SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, s);
    // Busy: the insert's call began before the commit's check, which is not
    // the meeting this test is after. Again.
    staged = committed != SQL_ERROR || commitDiagnostics.rfind("25S02", 0) != 0;
    if (staged) {
      ASSERT_EQ(committed, SQL_SUCCESS) << commitDiagnostics;
      // What another connection reads and what the disconnect answers agree.
      const bool rowCommitted = pairsInW(reader).count({1, 1}) == 1;
      const SQLRETURN disconnected = odbcapi::SQLDisconnect(h);
      if (rowCommitted) {
        EXPECT_EQ(disconnected, SQL_SUCCESS) << "the insert is committed; " << allDiagnostics(SQL_HANDLE_DBC, h);
        continue;
      }
      EXPECT_EQ(disconnected, SQL_ERROR) << "the host holds an insert no commit covered";
      if (disconnected != SQL_ERROR) continue;
      EXPECT_EQ(firstState(SQL_HANDLE_DBC, h), "25000");
    }
    ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_ROLLBACK), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    EXPECT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
  }
  EXPECT_TRUE(staged) << "each time the insert's call began before the commit's busy check";
}

// Rounds of the two threads: the committing one inserts and commits; the
// other reads, then inserts while the commit may be under way. Whichever
// reached the host first, the disconnect agrees with what another
// connection reads: the other's row committed and the disconnect goes
// through, or the row not there and the disconnect refused.
TEST_P(ManualCommit, AnInsertBesideACommitIsEitherCommittedOrRefusesTheDisconnect) {
  constexpr int kRounds = 60;
  SQLHDBC reader = connected("");
  SQLHDBC h = manualCommitConnection();
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    SQLHSTMT committer = statementOf(h), other = statementOf(h);
    StartLine line(2);
    SQLRETURN committerInserted = SQL_ERROR, commit = SQL_ERROR, otherRead = SQL_ERROR, otherInserted = SQL_ERROR;
    std::thread committing([&] {
      line.arriveAndWait();
      committerInserted = insert(committer, 0, round);
      commit = commitWhenFree(h);
    });
    std::thread inserting([&] {
      line.arriveAndWait();
      SQLCHAR read[] = "SELECT COUNT(*) FROM R";
      otherRead = odbcapi::SQLExecDirect(other, read, SQL_NTS);
      odbcapi::SQLFreeStmt(other, SQL_CLOSE);
      otherInserted = insert(other, 1, round);
    });
    committing.join();
    inserting.join();
    ASSERT_EQ(committerInserted, SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, committer);
    ASSERT_EQ(commit, SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
    ASSERT_EQ(otherRead, SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, other);
    ASSERT_EQ(otherInserted, SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_STMT, other);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, committer);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);

    const Pairs inW = pairsInW(reader);
    EXPECT_EQ(inW.count({0, round}), 1u) << "a row whose commit succeeded is missing";
    if (inW.count({1, round}) == 1) {
      ASSERT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS) << "nothing is left uncommitted; "
                                                        << allDiagnostics(SQL_HANDLE_DBC, h);
      h = manualCommitConnection();
      continue;
    }
    ASSERT_EQ(odbcapi::SQLDisconnect(h), SQL_ERROR) << "the host holds an insert no commit covered";
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, h), "25000");
    ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, h, SQL_ROLLBACK), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
  }
}

// Autocommit switched on and off, kSwitches times, while another thread
// calls work(i) as often on a statement of the same connection; every call
// of both goes through (switched on, autocommit may first commit the work
// before it: 01000).
constexpr int kSwitches = 20;
void switchAutocommitBeside(SQLHDBC h, SQLHSTMT s, const std::function<SQLRETURN(int)>& work) {
  std::vector<SQLRETURN> worked(kSwitches, SQL_ERROR), switched(kSwitches, SQL_ERROR);
  StartLine line(2);
  std::thread working([&] {
    line.arriveAndWait();
    for (int i = 0; i < kSwitches; ++i) worked[i] = work(i);
  });
  line.arriveAndWait();
  for (int i = 0; i < kSwitches; ++i) {
    const auto mode = static_cast<std::uintptr_t>(i % 2 == 0 ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
    switched[i] = odbcapi::SQLSetConnectAttr(h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(mode), 0);
  }
  working.join();
  for (int i = 0; i < kSwitches; ++i) {
    EXPECT_TRUE(SQL_SUCCEEDED(worked[i])) << i << ": " << allDiagnostics(SQL_HANDLE_STMT, s);
    EXPECT_TRUE(SQL_SUCCEEDED(switched[i])) << i << ": " << allDiagnostics(SQL_HANDLE_DBC, h);
  }
}

// Inserts: the statement reads the switch as it notes its work.
TEST_P(ManualCommit, AutocommitSwitchedBesideAStatementsInserts) {
  SQLHDBC h = manualCommitConnection();
  SQLHSTMT s = statementOf(h);
  switchAutocommitBeside(h, s, [&](int i) { return insert(s, 2, i); });
  ASSERT_EQ(commitWhenFree(h), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
  EXPECT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
}

// Prepares of statements that go to the package, from the connection's
// first on: switching the commit level gives the package a new name while
// the prepares read it (for the package's creation, then for every
// statement that goes to it).
TEST_P(ManualCommit, AutocommitSwitchedBesidePreparesThatNameThePackage) {
  SQLHDBC h = manualCommitConnection();
  SQLHSTMT s = statementOf(h);
  switchAutocommitBeside(h, s, [&](int) { return prepare(s, kInsert); });
  EXPECT_EQ(odbcapi::SQLDisconnect(h), SQL_SUCCESS) << allDiagnostics(SQL_HANDLE_DBC, h);
}

INSTANTIATE_TEST_SUITE_P(TrueAutocommit, ManualCommit, ::testing::Values(0, 2),
                         [](const ::testing::TestParamInfo<int>& param) { return std::to_string(param.param); });

}  // namespace
}  // namespace connecttest

