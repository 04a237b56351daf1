// A program that links none of our code and loads the libraries with
// dlopen, as a driver manager or a plug-in host does: the process ends,
// forks or unloads while it holds them. end_test.py starts the simulated
// host and runs each scenario in a process of its own, with a watchdog.
// Arguments: LIBRARY CONNECTION SCENARIO [ARGS]; LIBRARY is the driver, a
// driver manager (libodbc.so.2) or, for two-copies, the core library.
//   load-exit WHAT MICROS
//                     a thread loads LIBRARY (WHAT load), and also connects,
//                     queries and frees everything (WHAT connect; through a
//                     driver manager, WHAT manager) while main calls exit(7)
//                     MICROS microseconds after the thread began; MICROS -1:
//                     main waits for the thread, says how long it took and
//                     what its calls answered, then calls exit(7)
//   end-cancel ORDER  a thread's long query at the host while main calls
//                     exit(0); an atexit function cancels it, registered
//                     before the driver is loaded (ORDER before: it runs
//                     after the driver's own end) or after (ORDER after)
//   two-copies FLAGS FOLDER
//                     copies A and B of the core library under two names in
//                     FOLDER, A loaded with FLAGS (local or global), B local
//                     on a thread that ends; B unloaded, then a record
//                     written through A's dTraceCO and a text read through
//                     A's CO_MsgFile (dlsym; read once before too), then A
//                     unloaded
//   fork-unload CYCLES
//                     a thread forks again and again (children end at once
//                     or after a little work) while each cycle loads the
//                     driver on a new thread, connects, queries, frees
//                     everything and unloads it
//   unmapped-after-free WHERE
//                     load, a statement (the driver's thread starts), every
//                     handle freed, unload: on main (WHERE main) or on a
//                     thread that ends before main unloads (WHERE thread);
//                     then whether the driver is still mapped
//   unload-with-env   a thread connects and queries, then ends, leaving its
//                     handles; main unloads the driver while the driver's
//                     thread runs, waits, frees the handles through the
//                     pointers it kept and looks whether the driver went
//   unload-exit PHASE MICROS
//                     main loads the driver, makes and frees an environment
//                     and a connection handle, and unloads it (PHASE close),
//                     or also loads it again and makes and frees them again
//                     (PHASE open); a thread calls exit(7) MICROS
//                     microseconds after that last step began; MICROS -1:
//                     the step's time is printed ("took=") and main calls
//                     exit(7) itself
//   manager-unload-exit MICROS
//                     the same through a driver manager (LIBRARY) that
//                     unloads the driver at the last disconnect: exit(7)
//                     MICROS microseconds after main's SQLDisconnect began
//   key-disconnect THREADS CORE
//                     threads one after another, each connecting on main's
//                     environment and querying, keep their connection in a
//                     pthread_key value whose destructor queries once more
//                     (reading text), disconnects and frees it; then main
//                     frees the environment and unloads the driver: the heap
//                     after the 100th thread and after the last, and whether
//                     the driver and the core library (CORE) are still mapped
//   child-after-unload CORE
//                     main holds the core library (CORE) with a dlopen of
//                     its own while a thread loads the driver, connects,
//                     queries and frees everything, and main unloads the
//                     driver; then main forks: the child's status
//   fork-connect HOLD CYCLES
//                     two threads load the driver, connect, query, free
//                     everything and unload it again and again (one for
//                     CYCLES rounds, the other until then), while a third
//                     forks; each child connects, queries and
//                     frees everything itself, through the driver main holds
//                     loaded all along (HOLD held), or through a dlopen of
//                     its own of that driver (HOLD held-dlopen) or of one
//                     main does not hold (HOLD none: the cycles' loads and
//                     unloads are then whole ones); counts how the
//                     children ended ("ok ... children=N right=N refused=N
//                     loader=N wrong=N crashed=N hung=N runtime=N"; loader:
//                     hung in the loader's own dlopen)
//   exit-statement-threads ORDER
//                     main connects, queries and frees everything, then calls
//                     exit(0); an atexit function (registered before the load,
//                     ORDER before: it runs after the driver's end; or after,
//                     ORDER after: before it) connects and queries, counting
//                     the process's threads before and after its statement;
//                     ORDER other: the function, registered before the load,
//                     has a thread of the program's do that and waits for it
// Prints one line of what it saw ("ok ..." or what went wrong); exit status
// 0 (7 for load-exit) unless something failed.
#include <dlfcn.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "odbc_calls.hpp"
#include "support/forked_children.hpp"
#include "support/sanitizer_heap.hpp"
#include "support/threads_now.hpp"

namespace {

using endtest::Calls;
using endtest::Session;
using tqztest::threadsNow;

const char* g_path = nullptr;
const char* g_connect = nullptr;

void* load(const char* path, int flags = RTLD_LOCAL) {
  void* lib = dlopen(path, RTLD_NOW | flags);
  if (lib == nullptr) {
    std::printf("bad dlopen: %s\n", dlerror());
    std::fflush(stdout);
    std::_Exit(2);
  }
  return lib;
}

// Whether the loader still has the library; the look is itself an unload
// when it finds it (the loader's sweep may then unmap what nothing holds).
bool mapped(const char* path) {
  void* still = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return false;
  dlclose(still);
  return true;
}

long microsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count());
}

// ---- exit while another thread loads

int loadExit(const std::string& what, long micros) {
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::string answers;
  std::thread([&] {
    void* lib = load(g_path);
    if (what != "load") {
      Calls c;
      c.from(lib);
      Session s;
      if (s.open(c, g_connect)) s.query(c);
      s.close(c);
      answers = s.answers;
    }
    done = true;
  }).detach();
  if (micros < 0) {
    while (!done.load()) usleep(100);
    std::printf("took=%ld answers %s\n", microsSince(start), answers.c_str());
    std::fflush(stdout);
  } else {
    usleep(static_cast<useconds_t>(micros));
  }
  std::exit(7);
}

// ---- SQLCancel in the end

Calls g_calls;
SQLHSTMT g_busy = SQL_NULL_HANDLE;

void cancelInTheEnd() {
  const SQLRETURN rc = g_calls.cancel(g_busy);
  std::printf("end cancel=%d\n", rc);
  std::fflush(stdout);
}

int endCancel(const std::string& order) {
  if (order == "before") std::atexit(&cancelInTheEnd);
  g_calls.from(load(g_path));
  if (order == "after") std::atexit(&cancelInTheEnd);
  static Session s;
  if (!s.open(g_calls, g_connect)) {
    std::printf("bad %s\n", s.answers.c_str());
    return 1;
  }
  g_busy = s.stmt;
  std::thread([] { g_calls.exec(g_busy, endtest::text(endtest::kLongQuery), SQL_NTS); }).detach();
  usleep(300000);  // the query is at the host
  std::printf("ok exiting\n");
  std::fflush(stdout);
  std::exit(0);
}

// ---- two copies of the core library

bool copyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return in.good() && out.good();
}

template <typename F>
F symbol(void* lib, const char* name) {
  void* found = dlsym(lib, name);
  if (found == nullptr) {
    std::printf("bad missing %s\n", name);
    std::fflush(stdout);
    std::_Exit(2);
  }
  return reinterpret_cast<F>(found);
}

// The exported objects and members are reached through dlsym, as a program
// that links nothing reaches them; a member takes its object first.
int twoCopies(const std::string& flags, const char* folder) {
  const std::string pid = std::to_string(getpid());
  const std::string a = std::string(folder) + "/libtqzcore-a-" + pid + ".so";
  const std::string b = std::string(folder) + "/libtqzcore-b-" + pid + ".so";
  if (!copyFile(g_path, a) || !copyFile(g_path, b)) {
    std::printf("bad could not copy %s\n", g_path);
    return 2;
  }
  void* first = load(a.c_str(), flags == "global" ? RTLD_GLOBAL : RTLD_LOCAL);
  void* trace = symbol<void*>(first, "dTraceCO");
  auto setData = symbol<void (*)(void*, const char*)>(first, "_ZN11PiSvTrcData7setDataEPKc");
  auto write = symbol<void (*)(void*)>(first, "_ZN11PiSvTrcData5writeEv");
  void* messages = symbol<void*>(first, "CO_MsgFile");
  auto gets = symbol<unsigned long (*)(const void*, unsigned int, char*, unsigned long)>(
      first, "_ZNK11PiNlStrFile4getsEjPcm");
  char before[256] = {};
  gets(messages, 4011, before, sizeof before);
  // Loaded on a thread that then ends: the thread-local objects its load
  // made go with it, so nothing holds B at its unload.
  void* second = nullptr;
  std::thread([&] { second = load(b.c_str()); }).join();
  const int closedSecond = dlclose(second);
  const int secondMapped = mapped(b.c_str()) ? 1 : 0;
  unlink(b.c_str());
  std::printf("unloaded-second=%d second-mapped=%d\n", closedSecond, secondMapped);
  std::fflush(stdout);

  setData(trace, "record through the first copy after the second went");
  write(trace);
  char text[256] = {};
  gets(messages, 4011, text, sizeof text);
  std::printf("text=%s\n", text);
  if (std::strcmp(text, before) != 0) std::printf("bad the text read before B was %s\n", before);
  std::fflush(stdout);
  const int closedFirst = dlclose(first);
  unlink(a.c_str());
  std::printf("ok unloaded-first=%d\n", closedFirst);
  return 0;
}

// ---- fork beside the unload

int forkUnload(int cycles) {
  std::atomic<bool> stop{false};
  int children = 0, hung = 0, runtime = 0, failed = 0;
  std::thread forker([&] {
    // The children not yet ended, reaped as they end; a few at most, so the
    // forks come back to back without piling up.
    tqztest::ForkedChildren alive(std::chrono::seconds(20), 8);
    const auto ended = [&](const tqztest::ChildEnd& end) {
      if (end.kind == tqztest::ChildEnd::kEnded) {
        if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) ++failed;
      } else {
        ++(end.kind == tqztest::ChildEnd::kHungInTheRuntime ? runtime : hung);
      }
    };
    while (!stop.load()) {
      const bool work = children % 2 == 1;
      const pid_t pid = fork();
      if (pid == 0) {
        if (work) {
          // A little of what a child does before it execs: an allocation
          // and a system call.
          void* volatile block = std::malloc(64);
          std::free(block);
          (void)getppid();
        }
        _exit(0);
      }
      if (pid < 0) {
        ++failed;
        break;
      }
      ++children;
      alive.add(pid, ended);
    }
    alive.reapAll(ended);
  });
  std::string wrong;
  const auto start = std::chrono::steady_clock::now();
  int coreUnloads = 0;
  for (int cycle = 0; cycle < cycles && wrong.empty(); ++cycle) {
    void* lib = nullptr;
    std::thread([&] {
      lib = load(g_path);
      Calls c;
      c.from(lib);
      Session s;
      const bool right = s.open(c, g_connect) && s.query(c);
      s.close(c);
      if (!right) wrong = s.answers;
    }).join();
    // The thread that loaded and called the libraries has ended: nothing
    // holds the core library any more, and it goes with the driver.
    if (dlclose(lib) != 0) wrong = std::string("dlclose: ") + dlerror();
    if (!mapped("libtqzcore.so")) ++coreUnloads;
  }
  const long took = microsSince(start) / 1000;
  stop = true;
  forker.join();
  const bool right = wrong.empty() && hung == 0 && failed == 0;
  std::printf("%s cycles=%d core-unloads=%d ms=%ld children=%d hung=%d runtime=%d failed=%d %s\n", right ? "ok" : "bad",
              cycles, coreUnloads, took, children, hung, runtime, failed, wrong.c_str());
  return right ? 0 : 1;
}

// ---- the driver unmapped, or kept mapped

int unmappedAfterFree(const std::string& where) {
  void* lib = load(g_path);
  Calls c;
  c.from(lib);
  Session s;
  bool right = true;
  auto work = [&] {
    right = s.open(c, g_connect) && s.query(c);
    s.close(c);
  };
  if (where == "thread") {
    std::thread(work).join();
  } else {
    work();
  }
  const int closed = dlclose(lib);
  // The first look must not find it: the free ended every thread of the
  // driver's, so nothing held it at the unload.
  const int first = mapped(g_path) ? 1 : 0;
  const int second = mapped(g_path) ? 1 : 0;
  std::printf("%s unloaded=%d mapped=%d mapped-at-the-next-look=%d %s\n", right && closed == 0 ? "ok" : "bad", closed,
              first, second, s.answers.c_str());
  return right && closed == 0 ? 0 : 1;
}

int unloadWithEnv() {
  void* lib = load(g_path);
  Calls c;
  c.from(lib);
  Session s;
  bool right = true;
  // The thread's statement starts the driver's thread; the thread ends
  // with its handles still allocated.
  std::thread([&] { right = s.open(c, g_connect) && s.query(c); }).join();
  if (!right) {
    std::printf("bad %s\n", s.answers.c_str());
    return 1;
  }
  const int closed = dlclose(lib);
  // Each look is an unload of the loader's too, while the driver's thread
  // runs in the driver's code.
  int whileHeld = 1;
  for (int i = 0; i < 6; ++i) {
    usleep(50000);
    whileHeld &= mapped(g_path) ? 1 : 0;
  }
  s.answers.clear();
  s.close(c);
  const int afterFree = mapped(g_path) ? 1 : 0;
  const int afterNext = mapped(g_path) ? 1 : 0;
  std::printf("ok unloaded=%d mapped-while-held=%d mapped-after-the-free=%d mapped-at-the-next-look=%d %s\n", closed,
              whileHeld, afterFree, afterNext, s.answers.c_str());
  return 0;
}


// ---- exit beside an unload

// An environment and a connection handle, made and freed.
bool makeAndFree(const Calls& c) {
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  if (c.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) return false;
  c.setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  const bool made = c.alloc(SQL_HANDLE_DBC, env, &dbc) == SQL_SUCCESS;
  if (made) c.release(SQL_HANDLE_DBC, dbc);
  return c.release(SQL_HANDLE_ENV, env) == SQL_SUCCESS && made;
}

// A thread that calls exit(7) `micros` microseconds after `go`; with micros
// -1 it does nothing.
void exitAfter(std::atomic<bool>& go, long micros) {
  if (micros < 0) return;
  std::thread([&go, micros] {
    while (!go.load()) sched_yield();
    if (micros > 0) usleep(static_cast<useconds_t>(micros));
    std::exit(7);
  }).detach();
}

// The last step's time, or the wait for exit(7).
[[noreturn]] void stepDone(long micros, std::chrono::steady_clock::time_point start, bool right) {
  const long took = microsSince(start);
  if (!right) {
    std::printf("bad the step failed\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
  if (micros < 0) {
    std::printf("took=%ld\n", took);
    std::fflush(stdout);
    std::exit(7);
  }
  for (;;) pause();
}

int unloadExit(const std::string& phase, long micros) {
  void* lib = load(g_path);
  Calls c;
  c.from(lib);
  bool right = makeAndFree(c);
  if (phase == "open" && dlclose(lib) != 0) right = false;
  std::atomic<bool> go{false};
  exitAfter(go, micros);
  const auto start = std::chrono::steady_clock::now();
  go = true;
  if (phase == "open") {
    lib = load(g_path);
    c.from(lib);
    right = makeAndFree(c) && right;
  } else {
    right = dlclose(lib) == 0 && right;
  }
  stepDone(micros, start, right);
}

int managerUnloadExit(long micros) {
  Calls c;
  c.from(load(g_path));
  Session s;
  if (!s.open(c, g_connect) || !s.query(c)) {
    std::printf("bad %s\n", s.answers.c_str());
    return 1;
  }
  c.release(SQL_HANDLE_STMT, s.stmt);
  std::atomic<bool> go{false};
  exitAfter(go, micros);
  const auto start = std::chrono::steady_clock::now();
  go = true;
  // The connection's last disconnect: the driver manager unloads the driver.
  const bool right = c.disconnect(s.dbc) == SQL_SUCCESS;
  stepDone(micros, start, right);
}

// ---- calls from a pthread_key destructor

extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();

std::size_t heapInUse() {
  if (__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

Calls g_keyCalls;
std::atomic<int> g_keyWrong{0};

// What a thread keeps for its end: its connection and statement.
struct Kept {
  SQLHDBC dbc;
  SQLHSTMT stmt;
};

// The thread's key destructor: a last query, its value read as text, then
// the connection closed, as a program keeping a connection a thread does.
void closeAtThreadEnd(void* value) {
  auto* kept = static_cast<Kept*>(value);
  const Calls& c = g_keyCalls;
  char text[16] = {};
  SQLLEN length = 0;
  bool right = c.exec(kept->stmt, endtest::text(endtest::kQuery), SQL_NTS) == SQL_SUCCESS &&
               c.fetch(kept->stmt) == SQL_SUCCESS &&
               c.getData(kept->stmt, 1, SQL_C_CHAR, text, sizeof text, &length) == SQL_SUCCESS &&
               std::strcmp(text, "1") == 0;
  right = c.release(SQL_HANDLE_STMT, kept->stmt) == SQL_SUCCESS && right;
  right = c.disconnect(kept->dbc) == SQL_SUCCESS && right;
  right = c.release(SQL_HANDLE_DBC, kept->dbc) == SQL_SUCCESS && right;
  if (!right) g_keyWrong.fetch_add(1);
  delete kept;
}

int keyDisconnect(int threads, const char* corePath) {
  // Loaded, and the environment made and freed, on threads that end: main
  // holds no thread-local object of the libraries, and only the threads'
  // ends can keep them loaded.
  void* lib = nullptr;
  SQLHENV env = SQL_NULL_HANDLE;
  const Calls& c = g_keyCalls;
  std::thread([&] {
    lib = load(g_path);
    g_keyCalls.from(lib);
    if (c.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) == SQL_SUCCESS) {
      c.setEnv(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
  }).join();
  pthread_key_t key;
  if (env == SQL_NULL_HANDLE || pthread_key_create(&key, &closeAtThreadEnd) != 0) {
    std::printf("bad no environment or key\n");
    return 1;
  }
  std::size_t after100 = 0;
  for (int t = 1; t <= threads && g_keyWrong.load() == 0; ++t) {
    std::thread([&] {
      auto* kept = new Kept{SQL_NULL_HANDLE, SQL_NULL_HANDLE};
      const bool made =
          c.alloc(SQL_HANDLE_DBC, env, &kept->dbc) == SQL_SUCCESS &&
          SQL_SUCCEEDED(c.connect(kept->dbc, nullptr, endtest::text(g_connect), SQL_NTS, nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT)) &&
          c.alloc(SQL_HANDLE_STMT, kept->dbc, &kept->stmt) == SQL_SUCCESS;
      Session probe;
      probe.stmt = kept->stmt;
      if (!made || !probe.query(c)) {
        std::printf("thread %s\n", probe.answers.c_str());
        g_keyWrong.fetch_add(1);
        return;
      }
      pthread_setspecific(key, kept);
    }).join();
    if (t == 100) after100 = heapInUse();
  }
  const std::size_t atEnd = heapInUse();
  bool freed = false;
  std::thread([&] { freed = c.release(SQL_HANDLE_ENV, env) == SQL_SUCCESS; }).join();
  const int closed = dlclose(lib);
  const int driverMapped = mapped(g_path) ? 1 : 0;
  const int coreMapped = mapped(corePath) ? 1 : 0;
  const bool right = g_keyWrong.load() == 0 && freed && closed == 0;
  std::printf("%s threads=%d heap-after-100=%zu heap-at-end=%zu driver-mapped=%d core-mapped=%d wrong=%d\n",
              right ? "ok" : "bad", threads, after100, atEnd, driverMapped, coreMapped, g_keyWrong.load());
  return right ? 0 : 1;
}

// ---- a fork after the driver went and the core library stayed

int childAfterUnload(const char* corePath) {
  void* core = load(corePath);
  void* lib = load(g_path);
  std::string wrong;
  std::thread([&] {
    Calls c;
    c.from(lib);
    Session s;
    if (!s.open(c, g_connect) || !s.query(c)) wrong = s.answers;
    s.close(c);
  }).join();
  const int closed = dlclose(lib);
  const int driverMapped = mapped(g_path) ? 1 : 0;
  const int coreMapped = mapped(corePath) ? 1 : 0;
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string how = WIFEXITED(status) ? "status-" + std::to_string(WEXITSTATUS(status))
                                            : "signal-" + std::to_string(WTERMSIG(status));
  dlclose(core);
  const bool right = wrong.empty() && closed == 0;
  std::printf("%s driver-mapped=%d core-mapped=%d child=%s %s\n", right ? "ok" : "bad", driverMapped, coreMapped,
              how.c_str(), wrong.c_str());
  return right ? 0 : 1;
}


// ---- children connecting beside loads, unloads and connects

// A crashed child's stack, on standard error.
void showCrash(int signal) {
  void* frames[64];
  const int n = backtrace(frames, 64);
  char text[64];
  const int length = std::snprintf(text, sizeof text, "child crashed with signal %d:\n", signal);
  (void)!write(2, text, static_cast<std::size_t>(length));
  backtrace_symbols_fd(frames, n, 2);
  _exit(128 + signal);
}

// What a child answers by its status.
enum ChildEnd { kChildRight = 0, kChildWrong = 1, kChildRefused = 3 };

// In a child: a whole session through `lib` (or, where null, a driver it
// loads itself), its text read; the status says how it went.
[[noreturn]] void childSession(void* lib) {
  signal(SIGSEGV, &showCrash);
  signal(SIGBUS, &showCrash);
  signal(SIGABRT, &showCrash);
  if (lib == nullptr) lib = dlopen(g_path, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) _exit(kChildWrong);
  Calls c;
  c.from(lib);
  Session s;
  SQLHENV probe = SQL_NULL_HANDLE;
  // A driver the child finds half built or freed (its parent's thread was
  // inside the loader's dlopen or dlclose of it at the fork) makes no
  // environment: refused, the documented edge.
  if (c.alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &probe) != SQL_SUCCESS) _exit(kChildRefused);
  c.release(SQL_HANDLE_ENV, probe);
  const bool right = s.open(c, g_connect) && s.query(c);
  s.close(c);
  if (!right) std::fprintf(stderr, "child %d: %s\n", static_cast<int>(getpid()), s.answers.c_str());
  _exit(right ? kChildRight : kChildWrong);
}

int forkConnect(const std::string& hold, int cycles) {
  void* held = hold == "none" ? nullptr : load(g_path);
  std::atomic<bool> stop{false};
  std::atomic<int> children{0}, right{0}, refused{0}, wrong{0}, crashed{0}, hung{0}, runtime{0}, loader{0};
  std::string firstWrong;
  std::thread forker([&] {
    tqztest::ForkedChildren alive(std::chrono::seconds(60), 4, 14);
    const auto ended = [&](const tqztest::ChildEnd& end) {
      if (end.kind == tqztest::ChildEnd::kHungInTheRuntime) {
        ++runtime;
      } else if (end.kind == tqztest::ChildEnd::kHung) {
        // Its own dlopen found the loader's state as a thread of the
        // parent's left it inside dlopen or dlclose: the C library's.
        if (end.stacks.find("_dl_open") != std::string::npos || end.stacks.find("_dl_close") != std::string::npos) {
          ++loader;
        } else if (hung++ == 0) {
          std::fprintf(stderr, "hung child %d:\n%s\n", static_cast<int>(end.pid), end.stacks.c_str());
        }
      } else if (WIFSIGNALED(end.status) || WEXITSTATUS(end.status) >= 128) {
        ++crashed;
      } else if (WEXITSTATUS(end.status) == kChildRight) {
        ++right;
      } else if (WEXITSTATUS(end.status) == kChildRefused) {
        ++refused;
      } else {
        ++wrong;
      }
    };
    while (!stop.load()) {
      const pid_t pid = fork();
      if (pid == 0) childSession(hold == "held" ? held : nullptr);
      if (pid < 0) break;
      ++children;
      alive.add(pid, ended);
    }
    alive.reapAll(ended);
  });
  std::string wrongInParent;
  std::mutex wrongLock;
  const auto session = [&](void* lib) {
    Calls c;
    c.from(lib);
    Session s;
    const bool ok = s.open(c, g_connect) && s.query(c);
    s.close(c);
    if (!ok) {
      std::lock_guard<std::mutex> noted(wrongLock);
      if (wrongInParent.empty()) wrongInParent = s.answers;
    }
  };
  std::atomic<bool> cyclesDone{false};
  // Connects again and again, loading the driver for each round: with HOLD
  // none, its loads and unloads and the cycles' are whole ones where they
  // do not overlap.
  std::thread connecting([&] {
    while (!cyclesDone.load()) {
      void* lib = load(g_path);
      session(lib);
      dlclose(lib);
    }
  });
  for (int cycle = 0; cycle < cycles; ++cycle) {
    std::thread([&] {
      void* lib = load(g_path);
      session(lib);
      dlclose(lib);
    }).join();
  }
  cyclesDone = true;
  connecting.join();
  stop = true;
  forker.join();
  if (held != nullptr) dlclose(held);
  const bool fine = wrongInParent.empty() && crashed == 0 && hung == 0 && wrong == 0 &&
                    (hold == "none" || refused + loader == 0);
  std::printf("%s cycles=%d children=%d right=%d refused=%d loader=%d wrong=%d crashed=%d hung=%d runtime=%d %s\n",
              fine ? "ok" : "bad", cycles, children.load(), right.load(), refused.load(), loader.load(),
              wrong.load(), crashed.load(), hung.load(), runtime.load(), wrongInParent.c_str());
  return fine ? 0 : 1;
}

// ---- statements made inside exit start no thread of the driver's

void sessionCountingThreads() {
  Session s;
  const int before = threadsNow();
  const bool opened = s.open(g_calls, g_connect);
  const int after = threadsNow();
  if (opened) s.query(g_calls);
  s.close(g_calls);
  std::printf("end threads-before=%d threads-after=%d %s\n", before, after, s.answers.c_str());
  std::fflush(stdout);
}

// A thread of the program's, not inside exit, whose session the end asks for.
std::atomic<int> g_sessionStep{0};

void sessionOnAnotherThread() {
  g_sessionStep = 1;
  while (g_sessionStep.load() != 2) usleep(1000);
}

int exitStatementThreads(const std::string& order) {
  if (order == "other") {
    std::thread([] {
      while (g_sessionStep.load() != 1) usleep(1000);
      sessionCountingThreads();
      g_sessionStep = 2;
    }).detach();
    std::atexit(&sessionOnAnotherThread);
  }
  if (order == "before") std::atexit(&sessionCountingThreads);
  g_calls.from(load(g_path));
  if (order == "after") std::atexit(&sessionCountingThreads);
  Session s;
  const bool right = s.open(g_calls, g_connect) && s.query(g_calls);
  s.close(g_calls);
  if (!right) {
    std::printf("bad %s\n", s.answers.c_str());
    return 1;
  }
  std::printf("ok exiting\n");
  std::fflush(stdout);
  std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIBRARY CONNECTION SCENARIO [ARGS]\n", argv[0]);
    return 2;
  }
  g_path = argv[1];
  g_connect = argv[2];
  const std::string scenario = argv[3];
  const char* first = argc > 4 ? argv[4] : "";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (scenario == "load-exit" && argc > 5) return loadExit(first, std::atol(argv[5]));
  if (scenario == "end-cancel") return endCancel(first);
  if (scenario == "two-copies" && argc > 5) return twoCopies(first, argv[5]);
  if (scenario == "fork-unload") return forkUnload(std::atoi(first));
  if (scenario == "unmapped-after-free") return unmappedAfterFree(first);
  if (scenario == "unload-with-env") return unloadWithEnv();
  if (scenario == "unload-exit" && argc > 5) return unloadExit(first, std::atol(argv[5]));
  if (scenario == "manager-unload-exit") return managerUnloadExit(std::atol(first));
  if (scenario == "key-disconnect" && argc > 5) return keyDisconnect(std::atoi(first), argv[5]);
  if (scenario == "child-after-unload") return childAfterUnload(first);
  if (scenario == "exit-statement-threads") return exitStatementThreads(first);
  if (scenario == "fork-connect" && argc > 5) return forkConnect(first, std::atoi(argv[5]));
  std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
  return 2;
}
