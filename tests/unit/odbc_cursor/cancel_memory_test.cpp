// SQLCancel in a long-running program: the heap in use stays where it was
// after the first few cancels, however many follow, whether a cancel goes to
// the host, fails there, finds the statement idle or ends a call waiting
// behind another statement's request; and so it does while the host has no
// conversion table for the client's code pages, whose download is tried
// again by the next connection made once its retry delay has passed (each
// host cancel makes one).
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQZ_CANCEL_MEMORY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TQZ_CANCEL_MEMORY_ASAN 1
#endif
#ifdef TQZ_CANCEL_MEMORY_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include "connect_fixture.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "odbcapi_fetch.hpp"

namespace connecttest {
namespace {

// Runs in SQLite until a cancel ends it.
constexpr const char* kEndless =
    "DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C "
    "LIMIT 100000000) SELECT MAX(X) FROM C)";
constexpr const char* kEndlessMark = "LIMIT 100000000";
constexpr unsigned int kDatabasePort = 8471;

// Bytes the allocator has handed out and not had back (the sanitizer's own
// count under ASan, whose quarantine holds freed blocks a while).
std::size_t heapInUse() {
#ifdef TQZ_CANCEL_MEMORY_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

SQLRETURN execDirect(SQLHSTMT s, const char* text) {
  return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
}

// A thread of its own that runs the calls it is given, one at a time: no
// round starts a thread (whose first allocations would count as growth).
class Worker {
 public:
  Worker() : thread_([this] { run(); }) {}
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void start(std::function<SQLRETURN()> job) {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = std::move(job);
    done_ = false;
    changed_.notify_all();
  }
  SQLRETURN result() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return done_; });
    return rc_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [&] { return stop_ || job_ != nullptr; });
      if (stop_) return;
      std::function<SQLRETURN()> job = std::move(job_);
      job_ = nullptr;
      hold.unlock();
      const SQLRETURN rc = job();
      job = nullptr;
      hold.lock();
      rc_ = rc;
      done_ = true;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::function<SQLRETURN()> job_;
  bool done_ = true;
  bool stop_ = false;
  SQLRETURN rc_ = SQL_SUCCESS;
  std::thread thread_;
};

// The host's log read on from where the last look ended, so a long run
// never reads the whole log again.
class LogTail {
 public:
  explicit LogTail(std::string path) : path_(std::move(path)) {}
  // Whether a line written since the last look holds `what`.
  bool saw(const std::string& what) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    std::string line;
    bool found = false;
    while (std::getline(in, line) && !in.eof()) {  // a line still being written waits
      read_ += line.size() + 1;
      if (line.find(what) != std::string::npos) found = true;
    }
    return found;
  }

 private:
  std::string path_;
  std::size_t read_ = 0;
};

class CancelMemory : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    host.command(R"x("cmd": "database", "sql": ["CREATE TABLE SLOW (V INTEGER)", "INSERT INTO SLOW VALUES (1)", )x"
                 R"x("INSERT INTO SLOW VALUES (2)"])x");
  }
  void TearDown() override {
    tqz::nls::setTableRetryDelayForTesting(std::chrono::milliseconds(-1));
    ConnectTest::TearDown();
  }

  // The connection and its two statements (a case may first change what
  // the host answers to the connect).
  void open() {
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
  }

  // Starts the endless statement on s (from the worker) and waits until the
  // host runs it.
  void runEndless(Worker& on, SQLHSTMT s) {
    on.start([s] { return execDirect(s, kEndless); });
    ASSERT_TRUE(host.waitFor([&] { return log.saw(kEndlessMark); })) << "the host never got the statement";
  }

  // Ends the endless statement on s with a cancel that reaches the host.
  void endEndless(Worker& on, SQLHSTMT s) {
    ASSERT_EQ(odbcapi::SQLCancel(s), SQL_SUCCESS) << describe(diagnostics(SQL_HANDLE_DBC, dbc));
    ASSERT_EQ(on.result(), SQL_ERROR);
    ASSERT_EQ(firstState(SQL_HANDLE_STMT, s), "HY008");
  }

  // A round (one cancel or two, and what it ends) run warmUp times, then in
  // blocks of `measured` rounds until one leaves the heap within `allowed`
  // bytes of where it began.
  // glibc counts the blocks its per-thread caches hold as in use, and which
  // thread frees what varies with the moment a cancel comes: a block of
  // rounds can show a few hundred bytes more without anything kept. What a
  // cancel keeps shows in every block; a row fails when each of three
  // blocks grew past the bound (under ASan, whose count is exact, the first
  // one tells).
  void expectFlat(const std::function<void()>& round, int warmUp, int measured, std::size_t allowed) {
    constexpr int kBlocks = 3;
    for (int n = 0; n < warmUp && !HasFatalFailure(); ++n) round();
    std::string growth;
    bool flat = false;
    for (int block = 0; block < kBlocks && !flat; ++block) {
      const std::size_t before = heapInUse();
      for (int n = 0; n < measured && !HasFatalFailure(); ++n) round();
      const std::size_t after = heapInUse();
      ASSERT_FALSE(HasFatalFailure());
      flat = after <= before + allowed;
      growth += " " + std::to_string(static_cast<long long>(after) - static_cast<long long>(before));
    }
    EXPECT_TRUE(flat) << "the heap grew by" << growth << " bytes in blocks of " << measured << " rounds";
  }

  static std::string describe(const std::vector<Diag>& records) {
    std::string out;
    for (const Diag& d : records) out += d.state + " " + d.text + "; ";
    return out;
  }

  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLHSTMT other = SQL_NULL_HANDLE;
  LogTail log{host.logPath()};
  Worker worker, second;
};

TEST_F(CancelMemory, TheHeapStaysFlatHoweverManyCancelsComeOfEachKind) {
  ASSERT_NO_FATAL_FAILURE(open());
  struct Kind {
    const char* what;
    std::function<void()> round;  // one cancel (or two) and what it ends
  };
  const Kind kinds[] = {
      {"a cancel that reaches the host", [&] {
         runEndless(worker, stmt);
         endEndless(worker, stmt);
       }},
      // Its record goes on the connection, which a program working on its
      // statements alone never reads nor clears.
      {"a host cancel that fails, then one that ends the statement", [&] {
         runEndless(worker, stmt);
         host.refuse(kDatabasePort);  // the cancel's own connection cannot open
         EXPECT_EQ(odbcapi::SQLCancel(stmt), SQL_ERROR);
         EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY000");
         host.restore(kDatabasePort);
         endEndless(worker, stmt);
       }},
      {"a cancel of an idle statement with a cursor open", [&] {
         ASSERT_EQ(execDirect(stmt, "SELECT V FROM SLOW"), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
         ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS);
         ASSERT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS);
         ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_ERROR);  // the cursor is gone
       }},
      {"a cancel of a data-at-execution dialogue", [&] {
         SQLLEN atExecution = SQL_DATA_AT_EXEC;
         ASSERT_EQ(odbcapi::SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                                  "INSERT INTO SLOW VALUES (?)")), SQL_NTS), SQL_SUCCESS);
         ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_INTEGER, 0, 0,
                                             reinterpret_cast<SQLPOINTER>(1), 0, &atExecution), SQL_SUCCESS);
         ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA);
         SQLPOINTER token = nullptr;
         ASSERT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_NEED_DATA);
         ASSERT_EQ(odbcapi::SQLPutData(stmt, const_cast<char*>("7"), 1), SQL_SUCCESS);
         ASSERT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS);
         ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
       }},
      {"a cancel of an idle statement with nothing to end", [&] {
         ASSERT_EQ(odbcapi::SQLCancel(stmt), SQL_SUCCESS);
       }},
      // The call may be waiting for the connection's queue when the cancel
      // comes (it ends with HY008) or not yet (it runs once the other
      // statement's request is over): either way nothing may stay behind.
      {"a cancel of a call behind another statement's request", [&] {
         runEndless(second, other);
         worker.start([&] { return execDirect(stmt, "SELECT V FROM SLOW"); });
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
         odbcapi::SQLCancel(stmt);
         endEndless(second, other);
         worker.result();
         odbcapi::SQLFreeStmt(stmt, SQL_CLOSE);
       }},
  };
  // A leak of 40 bytes a cancel shows as 1280 over the measured rounds.
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    expectFlat(kind.round, 8, 32, 1024);
    ASSERT_FALSE(HasFatalFailure());
  }
}

// The host has no table for any pair the driver asks for (as for a client
// code page it does not know): each is served by iconv, and its download is
// asked for again by the first request after the retry delay that brings a
// system object, as a connect does, and so every host cancel, whose own
// connection signs on and sets up its converters. A retry that fails as the
// first one did must leave nothing behind: not the tables, converters and
// iconv descriptors it built beside those the caches hold. (With the delay
// of a minute, a program cancelling at the host all day kept a few hundred
// kilobytes more each minute.)
TEST_F(CancelMemory, HostCancelsKeepNothingWhileTheHostHasNoConversionTable) {
  host.command(R"("cmd": "tables", "refuse": [2, 259])");  // class 2, 0x0103: no table of the pair
  ASSERT_NO_FATAL_FAILURE(open());
  // The tables are the process's: one that an earlier case of this process
  // had is not asked for (ctest runs each case in a process of its own).
  if (host.events("table_request").empty()) GTEST_SKIP() << "the process had its conversion tables already";
  tqz::nls::setTableRetryDelayForTesting(std::chrono::milliseconds(30));  // passed by each next cancel
  struct Kind {
    const char* what;
    std::function<void()> round;
  };
  const Kind kinds[] = {
      // The cancel's own connection signs on and sets up its converters.
      {"a cancel that reaches the host", [&] {
         runEndless(worker, stmt);
         endEndless(worker, stmt);
       }},
      // No connection is made; the other statement's text column asks for
      // its converter once a query.
      {"a cancel of a call waiting behind a query whose text is read", [&] {
         second.start([&] { return execDirect(other, "SELECT CHAR(V) FROM SLOW WHERE TQZ_SLEEP(20) = 0"); });
         ASSERT_TRUE(host.waitFor([&] { return log.saw("TQZ_SLEEP(20)"); })) << "the host never got the query";
         worker.start([&] { return execDirect(stmt, "SELECT V FROM SLOW"); });
         std::this_thread::sleep_for(std::chrono::milliseconds(2));
         odbcapi::SQLCancel(stmt);
         ASSERT_EQ(second.result(), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, other);
         ASSERT_EQ(odbcapi::SQLFetch(other), SQL_SUCCESS);
         char text[16] = {};
         SQLLEN length = 0;
         ASSERT_EQ(odbcapi::SQLGetData(other, 1, SQL_C_CHAR, text, sizeof text, &length), SQL_SUCCESS);
         worker.result();
         odbcapi::SQLFreeStmt(stmt, SQL_CLOSE);
         odbcapi::SQLFreeStmt(other, SQL_CLOSE);
       }},
  };
  // Each retry kept a table, a converter and an iconv descriptor (tens of
  // kilobytes) for every pair it asked for again.
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.what);
    expectFlat(kind.round, 2, 6, 2048);
    ASSERT_FALSE(HasFatalFailure());
  }
}

}  // namespace
}  // namespace connecttest
