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
// Prints one line of what it saw ("ok ..." or what went wrong); exit status
// 0 (7 for load-exit) unless something failed.
#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "odbc_calls.hpp"
#include "support/sanitizer_heap.hpp"

namespace {

using endtest::Calls;
using endtest::Session;
using tqztest::waitsForTheSanitizersHeap;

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
    struct Child {
      pid_t pid;
      std::chrono::steady_clock::time_point born;
    };
    std::vector<Child> alive;
    const auto reap = [&](bool all) {
      for (std::size_t i = 0; i < alive.size();) {
        int status = 0;
        const pid_t got = waitpid(alive[i].pid, &status, WNOHANG);
        if (got == alive[i].pid) {
          if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        } else if (std::chrono::steady_clock::now() - alive[i].born > std::chrono::seconds(20)) {
          ++(waitsForTheSanitizersHeap(alive[i].pid) ? runtime : hung);
          kill(alive[i].pid, SIGKILL);
          waitpid(alive[i].pid, &status, 0);
        } else {
          ++i;
          continue;
        }
        alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(i));
      }
      if (all && !alive.empty()) usleep(1000);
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
      alive.push_back({pid, std::chrono::steady_clock::now()});
      reap(false);
      while (alive.size() >= 8) reap(true);
    }
    while (!alive.empty()) reap(true);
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
  std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
  return 2;
}
