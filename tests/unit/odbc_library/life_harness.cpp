// The driver across a process's life, as a program that links none of our
// code meets it: loaded with dlopen and called through its exports, with a
// signal handler that cancels the running statement (a program that cancels
// on Ctrl-C). life_test.py starts the simulated host and runs each scenario
// in a process of its own, with a watchdog:
//   unload ROUNDS     load, connect, queries under a process timer's
//                     cancels, disconnect, free everything, dlclose; after
//                     the rounds the threads are the program's own again
//   dm-unload ROUNDS DRIVER
//                     the same through a driver manager (DRIVER names its
//                     library, SQL* functions come from the manager, which
//                     unloads the driver at each disconnect): a query at the
//                     host cancelled by a handler each round, so that the
//                     driver's threads run as the manager unloads it
//   exit-thread MS    threads run queries while main calls exit()
//   exit-main MS      a timer's handler cancels on main's thread, also while
//                     main returns and the process ends
//   fork CHILDREN     a thread runs queries under its own timer's cancels
//                     while main forks children that connect and query
//   process-signal    signals sent to the whole process while the program's
//                     one thread blocks them: none runs on a thread of the
//                     driver's, and the one left pending reaches the program
//   unload-heap ROUNDS CANCELLED THREADED
//                     load, connect, a query to its end (the first CANCELLED
//                     rounds under a process timer's cancels), disconnect,
//                     free, dlclose: the heap in use after the tenth round
//                     and after the last; THREADED 1: each round on a thread
//                     of its own
//   dm-unload-heap ROUNDS THREADED
//                     the same through a driver manager kept loaded, which
//                     unloads the driver at each last disconnect
//   storm MIN MAX MS  queries under a timer that cancels every MIN to MAX
//                     microseconds; the test samples threads and descriptors
//                     from outside ("ready" on stdout, then it waits for a
//                     line on stdin before and after the storm)
//   unload-held CALLS a thread holds the environment while main unloads the
//                     driver, its thread running; the thread makes CALLS
//                     more calls and frees everything
//   free-stuck        the last environment freed while a handler's cancel
//                     waits for the host's cancel port ("ready", then a
//                     line on stdin once the test has silenced the port)
//   exit-stuck        exit() while two handler's cancels are under way, one
//                     at the silenced cancel port, one behind a close
//                     ("ready" and a line on stdin, as above)
//   end-cancel        SQLCancel from an atexit function that runs after the
//                     driver's part of the end
// Prints one line of what it saw ("ok ..." or what went wrong); the exit
// status is 0 unless something failed.
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/sanitizer_heap.hpp"
#include "support/threads_now.hpp"

namespace {

using AllocFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
using FreeFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
using SetEnvFn = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
using ConnectFn = SQLRETURN (*)(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                SQLUSMALLINT);
using HandleFn = SQLRETURN (*)(SQLHANDLE);
using ExecFn = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
using GetDataFn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*);
using FreeStmtFn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT);
using DiagFn = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT,
                             SQLSMALLINT*);

const char* g_path = nullptr;
const char* g_connect = nullptr;

struct Driver {
  void* lib = nullptr;
  AllocFn alloc = nullptr;
  FreeFn release = nullptr;
  SetEnvFn setEnv = nullptr;
  ConnectFn connect = nullptr;
  HandleFn disconnect = nullptr;
  ExecFn exec = nullptr;
  HandleFn fetch = nullptr;
  GetDataFn getData = nullptr;
  FreeStmtFn freeStmt = nullptr;
  HandleFn cancel = nullptr;
  DiagFn diag = nullptr;

  template <typename F>
  void need(F& f, const char* name) {
    f = reinterpret_cast<F>(dlsym(lib, name));
    if (f == nullptr) {
      std::printf("missing export %s\n", name);
      std::exit(2);
    }
  }
  void load() {
    lib = dlopen(g_path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
      std::printf("dlopen failed: %s\n", dlerror());
      std::exit(2);
    }
    need(alloc, "SQLAllocHandle");
    need(release, "SQLFreeHandle");
    need(setEnv, "SQLSetEnvAttr");
    need(connect, "SQLDriverConnect");
    need(disconnect, "SQLDisconnect");
    need(exec, "SQLExecDirect");
    need(fetch, "SQLFetch");
    need(getData, "SQLGetData");
    need(freeStmt, "SQLFreeStmt");
    need(cancel, "SQLCancel");
    need(diag, "SQLGetDiagRec");
  }
};

Driver g_driver;

// ---- the program's handler: it cancels the target statement while asked to

std::atomic<HandleFn> g_cancelFn{nullptr};
std::atomic<SQLHSTMT> g_target{SQL_NULL_HANDLE};
std::atomic<bool> g_cancelling{false};
std::atomic<long> g_handlerThread{0};  // the thread the handler may run on; 0: any
std::atomic<unsigned long> g_cancels{0};
std::atomic<unsigned long> g_foreign{0};  // handler runs on a thread it was not meant for
std::atomic<unsigned long> g_handled{0};
std::atomic<int> g_lastCancelRc{1};
std::atomic<long> g_minMicros{200};
std::atomic<long> g_spanMicros{1};
std::atomic<bool> g_rearm{false};
unsigned long long g_seed = 88172645463325252ULL;

long threadId() { return static_cast<long>(syscall(SYS_gettid)); }

// One shot of the process timer after a random pause, set again by each
// firing, so the gaps vary as a user's Ctrl-C would.
void armProcessTimer() {
  g_seed = g_seed * 6364136223846793005ULL + 1442695040888963407ULL;
  const long micros = g_minMicros.load() + static_cast<long>((g_seed >> 33) % static_cast<unsigned long long>(g_spanMicros.load()));
  itimerval when = {};
  when.it_value.tv_sec = micros / 1000000;
  when.it_value.tv_usec = micros % 1000000;
  setitimer(ITIMER_REAL, &when, nullptr);
}

void onSignal(int) {
  const int saved = errno;
  const long wanted = g_handlerThread.load();
  if (wanted != 0 && threadId() != wanted) g_foreign.fetch_add(1);
  const HandleFn cancel = g_cancelFn.load();
  const SQLHSTMT target = g_target.load();
  g_handled.fetch_add(1);
  if (g_cancelling.load() && cancel != nullptr && target != SQL_NULL_HANDLE) {
    g_lastCancelRc = cancel(target);
    g_cancels.fetch_add(1);
  }
  if (g_rearm.load()) armProcessTimer();
  errno = saved;
}

void installHandler(int number = SIGALRM, void (*handler)(int) = &onSignal) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void startProcessTimer(long minMicros, long maxMicros) {
  g_minMicros = minMicros;
  g_spanMicros = maxMicros > minMicros ? maxMicros - minMicros : 1;
  g_rearm = true;
  armProcessTimer();
}

void stopProcessTimer() {
  g_rearm = false;
  itimerval off = {};
  setitimer(ITIMER_REAL, &off, nullptr);
}

// A timer whose signal goes to one thread only.
timer_t threadTimer(long everyMicros) {
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGALRM;
  event._sigev_un._tid = static_cast<pid_t>(threadId());
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    std::printf("timer_create failed\n");
    std::exit(2);
  }
  itimerspec when = {};
  when.it_value.tv_nsec = everyMicros * 1000;
  when.it_interval.tv_nsec = everyMicros * 1000;
  timer_settime(timer, 0, &when, nullptr);
  return timer;
}

// ---- a connection with one statement

struct Session {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;

  bool open(const Driver& d) {
    if (d.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return false;
    d.setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (d.alloc(SQL_HANDLE_DBC, env, &dbc) != SQL_SUCCESS) return false;
    auto* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(g_connect));
    const SQLRETURN rc =
        d.connect(dbc, nullptr, text, static_cast<SQLSMALLINT>(std::strlen(g_connect)), nullptr, 0, nullptr,
                  SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      SQLCHAR state[6] = {};
      SQLCHAR message[512] = {};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      d.diag(SQL_HANDLE_DBC, dbc, 1, state, &native, message, sizeof message, &length);
      std::printf("connect failed: %s %s\n", state, message);
      return false;
    }
    return d.alloc(SQL_HANDLE_STMT, dbc, &stmt) == SQL_SUCCESS;
  }
  void close(const Driver& d) {
    if (stmt != SQL_NULL_HANDLE) d.release(SQL_HANDLE_STMT, stmt);
    if (dbc != SQL_NULL_HANDLE) {
      d.disconnect(dbc);
      d.release(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HANDLE) d.release(SQL_HANDLE_ENV, env);
    stmt = dbc = env = SQL_NULL_HANDLE;
  }
};

// The first record's SQLSTATE of a statement.
std::string stateOf(const Driver& d, SQLHSTMT s) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(d.diag(SQL_HANDLE_STMT, s, 1, state, &native, nullptr, 0, &length))) return "";
  return reinterpret_cast<char*>(state);
}

// A query and its rows, then the cursor closed; no allocation on the way,
// so a handler's cancel that lands between two calls interrupts nothing of
// the program's that holds a lock. False when an answer was wrong.
bool query(const Driver& d, SQLHSTMT s, const char* sql) {
  const SQLRETURN rc = d.exec(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  bool right = rc == SQL_SUCCESS || rc == SQL_ERROR || rc == SQL_NO_DATA;
  if (rc == SQL_SUCCESS) {
    SQLINTEGER k = 0;
    SQLLEN length = 0;
    for (int row = 1; d.fetch(s) == SQL_SUCCESS; ++row) {
      if (d.getData(s, 1, SQL_C_SLONG, &k, 0, &length) == SQL_SUCCESS && k != row) right = false;
    }
  }
  d.freeStmt(s, SQL_CLOSE);
  return right;
}

const char* const kQuery = "SELECT K FROM T ORDER BY K";
// Two seconds or so at the host, which looks for a cancel between its rows.
const char* const kLongQuery =
    "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 2000) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0";

using tqztest::threadsNow;

bool loaded() {
  void* still = dlopen(g_path, RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return false;
  dlclose(still);
  return true;
}

// ---- scenarios

int unload(int rounds) {
  installHandler();
  // A sanitizer's own thread starts with the program's first thread: it is
  // there before the count, as the program's.
  std::thread([] {}).join();
  const int threadsBefore = threadsNow();
  g_handlerThread = threadId();
  bool right = true;
  for (int round = 0; round < rounds; ++round) {
    Driver d;
    d.load();
    Session session;
    if (!session.open(d)) return 1;
    g_target = session.stmt;
    g_cancelFn = d.cancel;
    startProcessTimer(100, 500);
    for (int q = 0; q < 5; ++q) {
      g_cancelling = true;
      right = query(d, session.stmt, kQuery) && right;
      g_cancelling = false;
    }
    stopProcessTimer();
    g_cancelFn = nullptr;
    g_target = SQL_NULL_HANDLE;
    session.close(d);
    if (dlclose(d.lib) != 0) {
      std::printf("dlclose failed: %s\n", dlerror());
      return 1;
    }
  }
  // The driver's threads end with its last environment; give the kernel
  // a moment to take the last of them off the list.
  int threadsAfter = threadsNow();
  for (int i = 0; i < 200 && threadsAfter != threadsBefore; ++i) {
    usleep(10000);
    threadsAfter = threadsNow();
  }
  std::printf("%s threads-before=%d threads-after=%d loaded=%d cancels=%lu foreign=%lu\n",
              right ? "ok" : "wrong-rows", threadsBefore, threadsAfter, loaded() ? 1 : 0, g_cancels.load(),
              g_foreign.load());
  // Whether the driver is unmapped is told, not required: a library whose
  // thread-local objects a thread of the program still has stays loaded
  // until that thread ends, as the loader wants.
  return right && threadsAfter == threadsBefore && g_foreign.load() == 0 ? 0 : 1;
}

// Bytes the allocator holds for the program now: the sanitizers' own count
// where their allocator serves the process, else glibc's.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

std::size_t heapInUse() {
  if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

// What an unload leaves behind: each round makes an environment, a
// connection and a statement, reads a query to its end and frees
// everything, and the driver is unloaded: by the program's own dlclose, or,
// where the library the program loads is a driver manager (kept loaded
// across the rounds), by the manager at the last disconnect. The first
// rounds of a driver loaded directly run under a process timer's cancels,
// so the driver's threads start and stop too. Heap in use after round 10
// (the first-use allocations of the loader, libc and the manager made) and
// after the last should differ by nothing that grows with the rounds.
int unloadHeap(int rounds, int cancelledRounds, bool throughManager, bool threadEach) {
  installHandler();
  Driver kept;
  if (throughManager) kept.load();
  std::size_t afterTenth = 0;
  for (int round = 1; round <= rounds; ++round) {
    Driver d = kept;
    bool done = false;
    auto work = [&] {
      g_handlerThread = threadId();
      if (!throughManager) d.load();
      Session session;
      if (!session.open(d)) return;
      const bool cancelling = !throughManager && round <= cancelledRounds;
      if (cancelling) {
        g_target = session.stmt;
        g_cancelFn = d.cancel;
        startProcessTimer(100, 1000);
      }
      for (int q = 0; q < 3; ++q) {
        g_cancelling = cancelling;
        query(d, session.stmt, kQuery);
        g_cancelling = false;
      }
      if (cancelling) {
        stopProcessTimer();
        g_cancelFn = nullptr;
        g_target = SQL_NULL_HANDLE;
      }
      session.close(d);
      done = true;
    };
    // On a thread of its own, a round's thread-local objects (the loading
    // thread's too) go with it before the unload, so nothing of the
    // program's keeps the core library loaded either: both libraries are
    // unloaded and loaded again each round.
    if (threadEach) {
      // The timer's signal goes to the round's thread only: main waits with
      // it blocked.
      sigset_t alarm;
      sigemptyset(&alarm);
      sigaddset(&alarm, SIGALRM);
      pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
      std::thread([&] {
        pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
        work();
      }).join();
      pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    } else {
      work();
    }
    if (!done) return 1;
    if (!throughManager && dlclose(d.lib) != 0) {
      std::printf("dlclose failed: %s\n", dlerror());
      return 1;
    }
    if (round == 10) afterTenth = heapInUse();
  }
  const std::size_t atEnd = heapInUse();
  const long grown = static_cast<long>(atEnd) - static_cast<long>(afterTenth);
  const long perRound = rounds > 10 ? grown / (rounds - 10) : 0;
  std::printf("%s heap-after-10=%zu heap-after-%d=%zu per-round=%ld loaded=%d cancels=%lu\n",
              perRound < 1024 ? "ok" : "grows", afterTenth, rounds, atEnd, perRound, loaded() ? 1 : 0,
              g_cancels.load());
  return perRound < 1024 ? 0 : 1;
}

// Through a driver manager: the program loads the manager, the manager the
// driver. Each round a one-shot timer's handler cancels a query while the
// host runs it (so the driver's threads start), then everything is freed
// and the manager, told not to keep drivers, unloads the driver in the
// disconnect.
int managerUnload(int rounds, const char* driverPath) {
  installHandler();
  std::thread([] {}).join();
  const int threadsBefore = threadsNow();
  g_handlerThread = threadId();
  int cancelled = 0;
  for (int round = 0; round < rounds; ++round) {
    Driver d;
    d.load();
    Session session;
    if (!session.open(d)) return 1;
    // The handler cancels through the driver's own SQLCancel, with the
    // driver's handle of the statement, as the manager forwards a cancel.
    using GetInfoFn = SQLRETURN (*)(SQLHDBC, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*);
    auto getInfo = reinterpret_cast<GetInfoFn>(dlsym(d.lib, "SQLGetInfo"));
    SQLHSTMT driverStatement = session.stmt;
    if (getInfo == nullptr ||
        !SQL_SUCCEEDED(getInfo(session.dbc, SQL_DRIVER_HSTMT, &driverStatement, sizeof driverStatement, nullptr))) {
      std::printf("no driver statement handle\n");
      return 1;
    }
    void* driver = dlopen(driverPath, RTLD_NOW | RTLD_NOLOAD);
    if (driver == nullptr) {
      std::printf("the manager did not load the driver\n");
      return 1;
    }
    g_target = driverStatement;
    g_cancelFn = reinterpret_cast<HandleFn>(dlsym(driver, "SQLCancel"));
    dlclose(driver);
    g_cancelling = true;
    itimerval once = {};
    once.it_value.tv_usec = 200000;
    setitimer(ITIMER_REAL, &once, nullptr);
    const SQLRETURN rc = d.exec(session.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kLongQuery)), SQL_NTS);
    stopProcessTimer();
    g_cancelling = false;
    if (rc == SQL_ERROR) {
      const std::string state = stateOf(d, session.stmt);
      if (state == "HY008") ++cancelled;
      else std::printf("the query answered %s\n", state.c_str());
    }
    d.freeStmt(session.stmt, SQL_CLOSE);
    g_cancelFn = nullptr;
    g_target = SQL_NULL_HANDLE;
    session.close(d);
    dlclose(d.lib);
  }
  int threadsAfter = threadsNow();
  for (int i = 0; i < 200 && threadsAfter != threadsBefore; ++i) {
    usleep(10000);
    threadsAfter = threadsNow();
  }
  void* still = dlopen(driverPath, RTLD_NOW | RTLD_NOLOAD);
  if (still != nullptr) dlclose(still);
  std::printf("%s threads-before=%d threads-after=%d cancelled=%d of %lu (last %d) driver-loaded=%d foreign=%lu\n",
              threadsAfter == threadsBefore ? "ok" : "bad", threadsBefore, threadsAfter, cancelled, g_cancels.load(),
              g_lastCancelRc.load(), still ? 1 : 0, g_foreign.load());
  return threadsAfter == threadsBefore && g_foreign.load() == 0 && cancelled > 0 ? 0 : 1;
}

// Threads inside the driver's calls while main ends the process: exit's
// status is the program's own, never a signal.
int exitFromMain(int millis) {
  g_driver.load();
  std::atomic<int> ready{0};
  for (int t = 0; t < 3; ++t) {
    std::thread([&ready] {
      Session session;
      if (!session.open(g_driver)) std::_Exit(1);
      ready.fetch_add(1);
      for (;;) query(g_driver, session.stmt, kQuery);
    }).detach();
  }
  while (ready.load() < 3) usleep(1000);
  usleep(static_cast<useconds_t>(millis) * 1000);
  std::printf("ok exiting\n");
  std::fflush(stdout);
  std::exit(0);
}

// A timer's handler cancels on main's own thread while main queries, and
// goes on while main returns and the libraries' objects would go.
int exitUnderCancels(int millis) {
  installHandler();
  g_driver.load();
  Session session;
  if (!session.open(g_driver)) return 1;
  g_target = session.stmt;
  g_cancelFn = g_driver.cancel;
  g_cancelling = true;
  (void)threadTimer(200);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (std::chrono::steady_clock::now() < until) query(g_driver, session.stmt, kQuery);
  std::printf("ok returning cancels=%lu\n", g_cancels.load());
  std::fflush(stdout);
  return 0;  // the timer still fires
}

// A thread queries under its own timer's cancels while main forks: each
// child makes its own connection and statement, queries and ends. A child
// that has not ended within the limit is counted as hung and killed, or,
// if it waits for the sanitizer's heap or other state of its own, as the
// runtime's (the test allows
// those in a sanitizer build only).
int forkChildren(int children) {
  installHandler();
  g_driver.load();
  // Main takes no SIGALRM: only the querying thread's timer sends it.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    Session session;
    if (!session.open(g_driver)) std::_Exit(1);
    g_target = session.stmt;
    g_cancelFn = g_driver.cancel;
    g_handlerThread = threadId();
    const timer_t timer = threadTimer(300);
    ready = true;
    while (!stop.load()) {
      g_cancelling = true;
      query(g_driver, session.stmt, kQuery);
      g_cancelling = false;
    }
    timer_delete(timer);
    g_cancelFn = nullptr;
    session.close(g_driver);
  });
  while (!ready.load()) usleep(1000);
  std::vector<pid_t> pids;
  for (int c = 0; c < children; ++c) {
    usleep(static_cast<useconds_t>(3000 + 7000 * (c % 5)));
    const pid_t pid = fork();
    if (pid == 0) {
      Session session;
      if (!session.open(g_driver)) std::_Exit(3);
      const bool right = query(g_driver, session.stmt, kQuery);
      session.close(g_driver);
      std::exit(right ? 0 : 4);
    }
    if (pid > 0) pids.push_back(pid);
  }
  int hung = 0;
  int runtime = 0;
  int failed = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (pid_t pid : pids) {
    int status = 0;
    for (;;) {
      const pid_t got = waitpid(pid, &status, WNOHANG);
      if (got == pid) {
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        break;
      }
      if (std::chrono::steady_clock::now() > limit) {
        const std::string stacks = tqztest::threadStacks(pid, 40);
        if (tqztest::waitsForTheSanitizersRuntime(stacks)) {
          ++runtime;
        } else {
          ++hung;
          std::fprintf(stderr, "child %d hung:\n%s\n", static_cast<int>(pid), stacks.c_str());
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(5000);
    }
  }
  stop = true;
  worker.join();
  std::printf("%s children=%d hung=%d runtime=%d failed=%d cancels=%lu foreign=%lu\n",
              hung == 0 && failed == 0 ? "ok" : "bad", children, hung, runtime, failed, g_cancels.load(),
              g_foreign.load());
  return hung == 0 && failed == 0 && g_foreign.load() == 0 ? 0 : 1;
}

// Signals sent to the whole process while its one thread of the program's
// blocks them: the kernel may only leave them pending (the driver's threads
// take none); once unblocked, one reaches the program's thread.
int processSignal() {
  installHandler();
  g_driver.load();
  Session session;
  if (!session.open(g_driver)) return 1;
  g_handlerThread = threadId();
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  for (int i = 0; i < 50; ++i) {
    kill(getpid(), SIGALRM);
    usleep(2000);
  }
  const unsigned long whileBlocked = g_handled.load();
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  session.close(g_driver);
  const bool right = g_foreign.load() == 0 && g_handled.load() >= 1;
  std::printf("%s handled-while-blocked=%lu handled=%lu foreign=%lu\n", right ? "ok" : "bad", whileBlocked,
              g_handled.load(), g_foreign.load());
  return right ? 0 : 1;
}

bool readLine() {
  char line[64];
  return std::fgets(line, sizeof line, stdin) != nullptr;
}

// Queries under a timer that cancels every MIN to MAX microseconds for a
// while; the test looks at the process from outside meanwhile.
int storm(long minMicros, long maxMicros, int millis, const char* sql) {
  installHandler();
  g_driver.load();
  Session session;
  if (!session.open(g_driver)) return 1;
  g_target = session.stmt;
  g_cancelFn = g_driver.cancel;
  g_handlerThread = threadId();
  std::printf("ready\n");
  std::fflush(stdout);
  if (!readLine()) return 1;
  bool right = true;
  startProcessTimer(minMicros, maxMicros);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  while (std::chrono::steady_clock::now() < until) {
    g_cancelling = true;
    right = query(g_driver, session.stmt, sql) && right;
    g_cancelling = false;
  }
  stopProcessTimer();
  std::printf("stormed cancels=%lu foreign=%lu\n", g_cancels.load(), g_foreign.load());
  std::fflush(stdout);
  if (!readLine()) return 1;
  session.close(g_driver);
  std::printf("%s\n", right && g_foreign.load() == 0 ? "ok" : "bad");
  return right && g_foreign.load() == 0 ? 0 : 1;
}


// ---- moments of the driver's own threads

// Now on the clock the simulated host stamps its log with, in microseconds.
long long wallMicros() {
  timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// A thread holds the driver's environment while main unloads the driver,
// with the driver's threads running (a handler's cancels of the thread's
// queries started them): the thread's later calls and its frees of the
// statement, the connection and the environment answer as ever, with the
// driver's code still mapped under them. Tells whether the loader keeps
// the driver mapped once the environment is freed, while the thread lives
// and after it ended (each look is an unload of the loader's too).
//
// One HY008 after the cancels stopped is allowed, once: a host's cancel
// sent for a request that was answered just as it went out stays at the
// host and ends the connection's next request, however long after the
// handler's last cancel a loaded machine gets the cancel there. That query
// runs again from its start. The moment the cancels stopped and the number
// of such HY008s are printed, so that the test can find in the host's log
// that the host ended that many requests with a cancel since, and no
// other: an HY008 the driver made up itself fails there.
int unloadWhileHeld(int calls) {
  installHandler();
  Driver d;
  d.load();
  std::atomic<int> phase{0};  // 1: ready for main's dlclose, 2: unloaded
  std::string failure;
  int made = 0;
  int whileAlive = -1;
  long long cancelsStopped = 0;
  int late = 0;
  std::string lateAt = "none";
  std::thread user([&] {
    const auto wrong = [&](const char* what, SQLRETURN rc) {
      failure = std::string(what) + " answered " + std::to_string(rc);
      phase = 1;
    };
    Session session;
    if (!session.open(d)) return wrong("the connect", SQL_ERROR);
    g_target = session.stmt;
    g_cancelFn = d.cancel;
    g_handlerThread = threadId();
    const timer_t timer = threadTimer(300);
    for (int q = 0; q < 5; ++q) {
      g_cancelling = true;
      query(d, session.stmt, kQuery);
      g_cancelling = false;
    }
    timer_delete(timer);
    g_cancelFn = nullptr;
    cancelsStopped = wallMicros();
    phase = 1;
    while (phase.load() != 2) usleep(1000);
    auto* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery));
    // One query, its three rows and the close: what went wrong (nothing
    // when every call answered right) and the SQLSTATE of an SQL_ERROR.
    struct Outcome {
      std::string wrong;
      std::string state;
    };
    const auto oneQuery = [&]() -> Outcome {
      const auto answered = [&](const char* call, SQLRETURN rc) {
        return Outcome{std::string(call) + " answered " + std::to_string(rc),
                       rc == SQL_ERROR ? stateOf(d, session.stmt) : ""};
      };
      SQLRETURN rc = d.exec(session.stmt, text, SQL_NTS);
      ++made;
      if (rc != SQL_SUCCESS) return answered("exec", rc);
      for (int row = 1; row <= 3; ++row, made += 2) {
        SQLINTEGER k = 0;
        SQLLEN length = 0;
        if ((rc = d.fetch(session.stmt)) != SQL_SUCCESS) return answered("fetch", rc);
        if ((rc = d.getData(session.stmt, 1, SQL_C_SLONG, &k, 0, &length)) != SQL_SUCCESS) return answered("read", rc);
        if (k != row) return Outcome{"row " + std::to_string(row) + " read as " + std::to_string(k), ""};
      }
      if ((rc = d.freeStmt(session.stmt, SQL_CLOSE)) != SQL_SUCCESS) return answered("close", rc);
      ++made;
      return Outcome{};
    };
    for (int q = 1; made < calls; ++q) {
      const Outcome outcome = oneQuery();
      if (outcome.wrong.empty()) continue;
      const bool cancelled = outcome.state == "HY008";
      if (!cancelled || late > 0) {
        failure = "query " + std::to_string(q) + " after the unload: " + outcome.wrong + " " + outcome.state +
                  (cancelled ? " (a second HY008)" : "");
        return;
      }
      ++late;
      lateAt = "query-" + std::to_string(q) + "-" + outcome.wrong.substr(0, outcome.wrong.find(' '));
      const SQLRETURN rc = d.freeStmt(session.stmt, SQL_CLOSE);
      if (rc != SQL_SUCCESS) return wrong("the close after a late cancel", rc);
    }
    SQLRETURN rc = d.release(SQL_HANDLE_STMT, session.stmt);
    if (rc != SQL_SUCCESS) return wrong("the statement's free", rc);
    if ((rc = d.disconnect(session.dbc)) != SQL_SUCCESS) return wrong("the disconnect", rc);
    if ((rc = d.release(SQL_HANDLE_DBC, session.dbc)) != SQL_SUCCESS) return wrong("the connection's free", rc);
    if ((rc = d.release(SQL_HANDLE_ENV, session.env)) != SQL_SUCCESS) return wrong("the environment's free", rc);
    whileAlive = loaded() && loaded() ? 1 : 0;
  });
  while (phase.load() == 0) usleep(1000);
  if (failure.empty() && dlclose(d.lib) != 0) failure = std::string("dlclose failed: ") + dlerror();
  phase = 2;
  user.join();
  const int afterThread = loaded() && loaded() ? 1 : 0;
  if (!failure.empty()) {
    std::printf("bad %s after %d calls\n", failure.c_str(), made);
    return 1;
  }
  std::printf("ok calls=%d cancels=%lu late-cancels=%d late-cancel-at=%s cancels-stopped=%lld.%06lld "
              "mapped-while-the-thread-lives=%d mapped-after-it=%d\n",
              made, g_cancels.load(), late, lateAt.c_str(), cancelsStopped / 1000000, cancelsStopped % 1000000,
              whileAlive, afterThread);
  return 0;
}

// A query at the host whose handler's cancel, noted 200 ms in, is still
// to begin or under way; the handler cancels `target`'s statement.
SQLRETURN queryUnderOneCancel(const Driver& d, SQLHSTMT s, const char* sql) {
  g_cancelling = true;
  itimerval once = {};
  once.it_value.tv_usec = 200000;
  setitimer(ITIMER_REAL, &once, nullptr);
  const SQLRETURN rc = d.exec(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
  stopProcessTimer();
  g_cancelling = false;
  return rc;
}

long millisSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The last environment freed, and the driver unloaded, while a handler's
// noted cancel waits for the host's cancel port, which accepts nothing (the
// test makes it so between "ready" and its line on stdin): the cancel's
// connection is given up at the free, which ends at once. Prints how long
// the free and the unload took.
int freeWhileCancelStuck() {
  installHandler();
  Driver d;
  d.load();
  Session session;
  if (!session.open(d)) return 1;
  g_target = session.stmt;
  g_cancelFn = d.cancel;
  g_handlerThread = threadId();
  std::printf("ready\n");
  if (!readLine()) return 1;
  const SQLRETURN rc = queryUnderOneCancel(d, session.stmt, kLongQuery);
  d.freeStmt(session.stmt, SQL_CLOSE);
  g_cancelFn = nullptr;
  if (g_cancels.load() != 1 || g_lastCancelRc.load() != SQL_SUCCESS) {
    std::printf("bad the handler's cancel answered %d (%lu made)\n", g_lastCancelRc.load(), g_cancels.load());
    return 1;
  }
  d.release(SQL_HANDLE_STMT, session.stmt);
  d.disconnect(session.dbc);
  d.release(SQL_HANDLE_DBC, session.dbc);
  const auto start = std::chrono::steady_clock::now();
  const SQLRETURN freed = d.release(SQL_HANDLE_ENV, session.env);
  const long freeMillis = millisSince(start);
  const int closed = dlclose(d.lib);
  std::printf("%s query=%d free=%d free-ms=%ld unload-ms=%ld\n", freed == SQL_SUCCESS && closed == 0 ? "ok" : "bad", rc,
              freed, freeMillis, millisSince(start));
  return freed == SQL_SUCCESS && closed == 0 ? 0 : 1;
}

// The handler of the scenarios below cancels two statements.
std::atomic<SQLHSTMT> g_secondTarget{SQL_NULL_HANDLE};
std::atomic<int> g_secondCancelRc{1};

void onSignalCancelTwo(int) {
  const int saved = errno;
  const HandleFn cancel = g_cancelFn.load();
  if (cancel != nullptr) {
    g_lastCancelRc = cancel(g_target.load());
    g_secondCancelRc = cancel(g_secondTarget.load());
    g_cancels.fetch_add(1);
  }
  errno = saved;
}

// The process ends while two noted cancels are under way: one waits for
// the host's cancel port, which accepts nothing (the test makes it so), to
// end S1's long query; the other waits for a close of S2 that no cancel
// ends, itself waiting behind that query for the connection. The end gives
// up the first's connection and waits for the second only a moment: exit's
// status is the program's own.
int exitWhileCancelsStuck() {
  installHandler(SIGUSR1, &onSignalCancelTwo);
  g_driver.load();
  Session session;
  if (!session.open(g_driver)) return 1;
  SQLHSTMT s2 = SQL_NULL_HANDLE;
  if (g_driver.alloc(SQL_HANDLE_STMT, session.dbc, &s2) != SQL_SUCCESS ||
      g_driver.exec(s2, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS) {
    std::printf("bad no cursor on S2\n");
    return 1;
  }
  std::printf("ready\n");
  if (!readLine()) return 1;
  g_target = session.stmt;
  g_secondTarget = s2;
  // About a minute at the host, unless the host's cancel comes.
  static const char* const kMinuteQuery =
      "WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 60000) "
      "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0";
  std::promise<pthread_t> querying;
  std::thread([&] {
    querying.set_value(pthread_self());
    g_driver.exec(session.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kMinuteQuery)), SQL_NTS);
  }).detach();
  const pthread_t queryThread = querying.get_future().get();
  usleep(300000);
  std::thread([&] { g_driver.freeStmt(s2, SQL_CLOSE); }).detach();
  usleep(300000);
  g_cancelFn = g_driver.cancel;
  pthread_kill(queryThread, SIGUSR1);
  while (g_cancels.load() == 0) usleep(1000);
  if (g_lastCancelRc.load() != SQL_SUCCESS || g_secondCancelRc.load() != SQL_SUCCESS) {
    std::printf("bad the handler's cancels answered %d and %d\n", g_lastCancelRc.load(), g_secondCancelRc.load());
    return 1;
  }
  usleep(500000);  // both cancels are under way
  std::printf("ok exiting\n");
  std::exit(7);
}

// SQLCancel once the driver's part of the process's end has run: the
// program's atexit function, registered before it loaded the driver, runs
// after the driver's. A cancel of an idle statement answers as it always
// does, SQL_SUCCESS; of a freed statement SQL_INVALID_HANDLE; of a
// statement whose call runs on another thread SQL_ERROR (no cancel is made
// any more). Nothing waits.
Session g_endSession;
SQLHSTMT g_freedStatement = SQL_NULL_HANDLE;
SQLHSTMT g_busyStatement = SQL_NULL_HANDLE;

void cancelsInTheEnd() {
  const SQLRETURN idle = g_driver.cancel(g_endSession.stmt);
  const SQLRETURN freed = g_driver.cancel(g_freedStatement);
  const SQLRETURN busy = g_driver.cancel(g_busyStatement);
  const bool right = idle == SQL_SUCCESS && freed == SQL_INVALID_HANDLE && busy == SQL_ERROR;
  std::printf("%s idle=%d freed=%d busy=%d\n", right ? "ok" : "bad", idle, freed, busy);
  std::fflush(stdout);
  if (!right) _exit(3);
}

int cancelInTheEnd() {
  std::atexit(&cancelsInTheEnd);
  g_driver.load();
  if (!g_endSession.open(g_driver)) return 1;
  if (g_driver.alloc(SQL_HANDLE_STMT, g_endSession.dbc, &g_busyStatement) != SQL_SUCCESS ||
      g_driver.alloc(SQL_HANDLE_STMT, g_endSession.dbc, &g_freedStatement) != SQL_SUCCESS ||
      g_driver.release(SQL_HANDLE_STMT, g_freedStatement) != SQL_SUCCESS) {
    return 1;
  }
  // S1 idle with an open cursor; the busy statement's query at the host.
  if (g_driver.exec(g_endSession.stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS) != SQL_SUCCESS) {
    return 1;
  }
  std::thread([] {
    g_driver.exec(g_busyStatement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kLongQuery)), SQL_NTS);
  }).detach();
  usleep(300000);
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DRIVER CONNECTION SCENARIO [ARGS]\n", argv[0]);
    return 2;
  }
  g_path = argv[1];
  g_connect = argv[2];
  const std::string scenario = argv[3];
  const auto arg = [&](int n, long fallback) { return argc > 4 + n ? std::atol(argv[4 + n]) : fallback; };
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (scenario == "unload") return unload(static_cast<int>(arg(0, 20)));
  if (scenario == "unload-heap") {
    return unloadHeap(static_cast<int>(arg(0, 200)), static_cast<int>(arg(1, 5)), false, arg(2, 0) != 0);
  }
  if (scenario == "dm-unload-heap") return unloadHeap(static_cast<int>(arg(0, 200)), 0, true, arg(1, 0) != 0);
  if (scenario == "dm-unload") return managerUnload(static_cast<int>(arg(0, 10)), argc > 5 ? argv[5] : "");
  if (scenario == "exit-thread") return exitFromMain(static_cast<int>(arg(0, 100)));
  if (scenario == "exit-main") return exitUnderCancels(static_cast<int>(arg(0, 100)));
  if (scenario == "fork") return forkChildren(static_cast<int>(arg(0, 12)));
  if (scenario == "process-signal") return processSignal();
  if (scenario == "unload-held") return unloadWhileHeld(static_cast<int>(arg(0, 1000)));
  if (scenario == "free-stuck") return freeWhileCancelStuck();
  if (scenario == "exit-stuck") return exitWhileCancelsStuck();
  if (scenario == "end-cancel") return cancelInTheEnd();
  if (scenario == "storm") {
    return storm(arg(0, 20), arg(1, 500), static_cast<int>(arg(2, 3000)), argc > 7 ? argv[7] : kQuery);
  }
  std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
  return 2;
}
