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
// What the end's calls answered is one line "end name=answer ...".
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
  if (scenario == "global-query") {
    if (!openMain(g_main)) return 1;
    g_global.duty = GlobalConnection::kQuery;
    return 0;
  }
  std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
  return 2;
}
