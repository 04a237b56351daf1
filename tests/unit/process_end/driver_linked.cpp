// A program linked to the driver (libtqzodbc.so on its link line, as a
// program that needs no driver manager is built), calling it while the
// process ends. end_test.py starts the simulated host and runs each scenario
// in a process of its own, with a watchdog:
//   threads-exit MS    three threads connect and query in a loop while main
//                      calls exit(0) after MS milliseconds
//   threads-return MS  the same while main returns
//   atexit-connect     main connects and queries; an atexit function (run
//                      before the driver's own end) connects again, queries,
//                      fetches, disconnects and frees
//   atexit-free        main connects and queries; an atexit function frees
//                      the statement, disconnects and frees main's handles
//   global-free        a global connection object, opened and queried by
//                      main, frees its statement, disconnects and frees its
//                      handles in its destructor
//   global-query       a global object whose destructor connects anew,
//                      queries and frees (main's own connection left open)
//   pthread-exit WHAT  main makes an environment, three threads connect on
//                      it, query and free their handles, and main ends with
//                      pthread_exit: WHAT env leaves the environment; WHAT
//                      atexit frees it (after the threads) and registers an
//                      atexit function that connects, queries, cancels,
//                      disconnects and frees ("end ..." and "end-done"
//                      lines); WHAT env-atexit does both
//   env-loop-exit MS   a thread makes and frees environments and connection
//                      handles in a loop while main calls exit(0) after MS
//                      milliseconds
// What the end's calls answered is one line "end name=answer ...".
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "odbc_calls.hpp"

namespace {

using endtest::Calls;
using endtest::Session;

const char* g_connect = nullptr;

Calls linkedCalls() {
  Calls c;
  c.alloc = &SQLAllocHandle;
  c.release = &SQLFreeHandle;
  c.setEnv = &SQLSetEnvAttr;
  c.connect = &SQLDriverConnect;
  c.disconnect = &SQLDisconnect;
  c.exec = &SQLExecDirect;
  c.fetch = &SQLFetch;
  c.getData = &SQLGetData;
  c.freeStmt = &SQLFreeStmt;
  c.cancel = &SQLCancel;
  c.diag = &SQLGetDiagRec;
  return c;
}

const Calls g_calls = linkedCalls();

void report(const std::string& answers) {
  std::printf("end %s\n", answers.c_str());
  std::fflush(stdout);
}

// A whole session made in the end: connect, query to the end, free.
void sessionInTheEnd() {
  Session s;
  if (s.open(g_calls, g_connect)) s.query(g_calls);
  s.close(g_calls);
  report(s.answers);
}

// Main's connection, left open for the end.
Session g_main;

void freeMainsHandles() {
  g_main.answers.clear();
  g_main.close(g_calls);
  report(g_main.answers);
}

// A program's global object: built before main, destroyed by exit, after
// the program's later atexit functions and before the driver's end.
struct GlobalConnection {
  enum Duty { kNothing, kFree, kQuery } duty = kNothing;
  Session session;

  ~GlobalConnection() {
    if (duty == kFree) {
      session.answers.clear();
      session.close(g_calls);
      report(session.answers);
    } else if (duty == kQuery) {
      sessionInTheEnd();
    }
  }
};

GlobalConnection g_global;

bool openMain(Session& s) {
  if (s.open(g_calls, g_connect) && s.query(g_calls)) return true;
  std::printf("bad main %s\n", s.answers.c_str());
  return false;
}

// Threads inside the driver's calls while main ends the process.
int threadsWhileEnding(int millis, bool viaExit) {
  for (int t = 0; t < 3; ++t) {
    std::thread([] {
      Session s;
      if (!s.open(g_calls, g_connect)) return;
      for (;;) s.query(g_calls);
    }).detach();
  }
  usleep(static_cast<useconds_t>(millis) * 1000);
  std::printf("ending\n");
  std::fflush(stdout);
  if (viaExit) std::exit(0);
  return 0;
}


// ---- main ending with pthread_exit

SQLHENV g_shared = SQL_NULL_HANDLE;

// A whole session in the end, with a cancel of its idle statement.
void sessionWithCancelInTheEnd() {
  Session s;
  if (s.open(g_calls, g_connect) && s.query(g_calls)) s.note("cancel", g_calls.cancel(s.stmt));
  s.close(g_calls);
  report(s.answers);
  std::printf("end-done\n");
  std::fflush(stdout);
}

void* connectOnShared(void*) {
  Session s;
  s.env = g_shared;
  SQLRETURN rc = g_calls.alloc(SQL_HANDLE_DBC, g_shared, &s.dbc);
  bool right = rc == SQL_SUCCESS &&
               SQL_SUCCEEDED(g_calls.connect(s.dbc, nullptr, endtest::text(g_connect), SQL_NTS, nullptr, 0, nullptr,
                                             SQL_DRIVER_NOPROMPT)) &&
               g_calls.alloc(SQL_HANDLE_STMT, s.dbc, &s.stmt) == SQL_SUCCESS && s.query(g_calls);
  // The environment is main's: it stays.
  s.env = SQL_NULL_HANDLE;
  s.close(g_calls);
  std::printf("%s\n", right ? "thread ok" : ("thread bad " + s.answers).c_str());
  std::fflush(stdout);
  return nullptr;
}

int endWithPthreadExit(const std::string& what) {
  if (g_calls.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &g_shared) != SQL_SUCCESS) return 1;
  g_calls.setEnv(g_shared, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  pthread_t threads[3];
  for (pthread_t& t : threads) pthread_create(&t, nullptr, &connectOnShared, nullptr);
  if (what == "atexit") {
    for (pthread_t& t : threads) pthread_join(t, nullptr);
    std::printf("free-env=%d\n", g_calls.release(SQL_HANDLE_ENV, g_shared));
  } else {
    for (pthread_t& t : threads) pthread_detach(t);
  }
  if (what != "env") std::atexit(&sessionWithCancelInTheEnd);
  std::printf("main ends\n");
  std::fflush(stdout);
  pthread_exit(nullptr);
}

// ---- environments made while the process ends

int envLoopWhileExiting(int millis) {
  std::atomic<long> rounds{0};
  std::thread([&rounds] {
    for (;;) {
      SQLHENV env = SQL_NULL_HANDLE;
      SQLHDBC dbc = SQL_NULL_HANDLE;
      if (g_calls.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) continue;
      g_calls.setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
      if (g_calls.alloc(SQL_HANDLE_DBC, env, &dbc) == SQL_SUCCESS) g_calls.release(SQL_HANDLE_DBC, dbc);
      g_calls.release(SQL_HANDLE_ENV, env);
      rounds.fetch_add(1);
    }
  }).detach();
  usleep(static_cast<useconds_t>(millis) * 1000);
  std::printf("ending after %ld rounds\n", rounds.load());
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CONNECTION SCENARIO [MS]\n", argv[0]);
    return 2;
  }
  g_connect = argv[1];
  const std::string scenario = argv[2];
  const int millis = argc > 3 ? std::atoi(argv[3]) : 50;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (scenario == "threads-exit") return threadsWhileEnding(millis, true);
  if (scenario == "threads-return") return threadsWhileEnding(millis, false);
  if (scenario == "atexit-connect") {
    if (!openMain(g_main)) return 1;
    std::atexit(&sessionInTheEnd);
    return 0;
  }
  if (scenario == "atexit-free") {
    if (!openMain(g_main)) return 1;
    std::atexit(&freeMainsHandles);
    return 0;
  }
  if (scenario == "global-free") {
    if (!openMain(g_global.session)) return 1;
    g_global.duty = GlobalConnection::kFree;
    return 0;
  }
  if (scenario == "pthread-exit") return endWithPthreadExit(argc > 3 ? argv[3] : "env");
  if (scenario == "env-loop-exit") return envLoopWhileExiting(millis);
  if (scenario == "global-query") {
    if (!openMain(g_main)) return 1;
    g_global.duty = GlobalConnection::kQuery;
    return 0;
  }
  std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
  return 2;
}
