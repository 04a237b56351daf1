// The cancels signal handlers note (SQLCancel on Ctrl-C), begun by a thread
// of the driver's own. A handler that interrupted the driver rings a bell
// (a futex word); the driver's thread wakes, finds the statements with a
// noted cancel and gives each a worker thread that makes it as a cancel
// from another thread: one that waits (for a call it cannot end, for the
// connection's queue, for the host's cancel port) never holds up the cancel
// of another statement.
//
// Bounds, whatever rate a handler cancels at: a statement has at most one
// worker, which makes the cancels noted of it one after another (a note
// made while one runs waits for it to end, and the calls it keeps outside
// with it); at most kMostWorkers run at once, the other statements' notes
// waiting for a worker to end. So threads, descriptors and the internal
// connections of host cancels stay few, and a cancel opens its connection
// only on its way to the host, as one from another thread does.
//
// Across the process's life:
//   - the driver's thread starts with the first statement of the process
//     (of the child, after fork); while a thread of the driver's runs, the
//     driver stays loaded: a dlclose then leaves its code mapped
//     (holdLibrary below);
//   - the last environment the application frees (through the exports)
//     stops it: the cancels under way give up their connections to the host
//     (socket_cut.hpp), every thread is joined there, outside any lock, and
//     the driver may then be unloaded (the loader unmaps it at its next
//     unload, never under code of its own that still runs);
//   - once every thread of the program's has ended (a main that ended with
//     pthread_exit, the program's threads returned), the driver's thread
//     ends too, its workers first: the process's last thread then ends it,
//     as the C library ends a process after its last thread (exit(0), on
//     that thread). Nothing else tells a thread when the others are gone, so
//     the idle thread looks once a second (kLookForTheProgram);
//   - at the process's end nothing is joined but for a moment (kEndWait):
//     the threads hold nothing the end needs and go with the process; a
//     statement made inside exit starts none (a thread started then and
//     stopped by the end would, when the end came from the program's last
//     thread, end as the process's last thread and make the C library call
//     exit a second time, cutting the first short);
//   - in a child after fork none of the parent's threads exist: the child
//     forgets them and begins none of the cancels noted of the parent's
//     statements.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "api/odbc_cancel.hpp"
#include "base/os/fork_guard.hpp"
#include "catalog/odbctypeinfo.hpp"
#include "comm/socket_cut.hpp"
#include "frame/odbc_boundary.hpp"
#include "frame/odbc_inside.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcutil.hpp"
#include "connection/odbckwd.hpp"
#include "platform/lasting.hpp"
#include "platform/sanitizers.hpp"
#include "platform/library_end.hpp"
#include "tqz_fork_handlers.h"

namespace odbcnoted {
namespace {

constexpr std::size_t kMostWorkers = 16;
// How long the process's end waits for the cancels under way to give up.
constexpr std::chrono::seconds kEndWait{2};
// How often the idle driver's thread looks whether the program's threads
// have all ended.
constexpr std::chrono::seconds kLookForTheProgram{1};

std::atomic<unsigned> g_bell{0};
std::atomic<bool> g_paused{false};
// The process the driver's thread runs in: none in a child after fork until
// its first statement starts one, none once the last environment is freed.
std::atomic<pid_t> g_process{0};
// The driver's thread and its workers are being stopped: no cancel begins.
std::atomic<bool> g_stopping{false};
// Which of the two ran first: the process's end (driverEnds, from exit's
// atexit functions or from the driver's destructor as the process ends) or
// the driver's unload (a dlclose, which runs driverEnds after it, once the
// objects it would use are gone).
std::atomic<bool> g_ended{false};
std::atomic<bool> g_unloaded{false};
// Whether the driver's part of the end is attached to the fork guard's.
std::atomic<bool> g_endAttached{false};
std::atomic<std::size_t> g_applicationEnvironments{0};
std::atomic<void (*)(Moment, unsigned)> g_momentHook{nullptr};

void moment(Moment at, unsigned bell) noexcept {
  if (auto* hook = g_momentHook.load(std::memory_order_acquire)) hook(at, bell);
}

// A thread-local object with a destructor keeps the library that defines it
// loaded until its thread has run that destructor: the C library counts
// such destructors still to run per library (glibc: l_tls_dtor_count), and
// the loader unmaps no library whose count is not zero, whatever dlclose
// the application made. Each thread of the driver's makes one first thing,
// so the driver's code stays mapped while any of them runs; the count goes
// once the thread's start routine has returned, and the thread then runs
// only the C library's code to its end. A dlclose made meanwhile unmaps
// nothing: the driver goes at the loader's next unload of a library, if
// nothing else holds it then.
struct HoldsLibrary {
  HoldsLibrary() noexcept = default;
  HoldsLibrary(const HoldsLibrary&) = delete;
  HoldsLibrary& operator=(const HoldsLibrary&) = delete;
  // Not trivial: a trivial destructor is never counted.
  ~HoldsLibrary() { std::atomic_signal_fence(std::memory_order_seq_cst); }
};

void holdLibrary() noexcept {
  TQZ_THREAD_OWN_BEGIN
  static thread_local HoldsLibrary held;
  TQZ_THREAD_OWN_END
  (void)held;
}

void ring() noexcept {
  g_bell.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<int*>(&g_bell), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// A number read from a /proc file of this process: the digits after `key`
// (of `file`'s text); -1 where it cannot be read.
long readProcNumber(const char* file, const char* key) noexcept {
  char text[4096];
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* at = std::strstr(text, key);
  if (at == nullptr) return -1;
  at += std::strlen(key);
  while (*at == ' ' || *at == '\t') ++at;
  if (*at < '0' || *at > '9') return -1;
  long value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return value;
}

// The state letter of the process's first thread (main's), from
// /proc/self/stat; 0 where it cannot be read.
char firstThreadState() noexcept {
  char text[1024];
  const int fd = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = '\0';
  // The name in parentheses may hold anything: the state follows the last ')'.
  const char* close = std::strrchr(text, ')');
  return close != nullptr && close[1] == ' ' ? close[2] : 0;
}

// Whether every thread of the process but the driver's own (`ours` of them)
// has ended. The kernel counts the first thread while it waits, ended, for
// the others (a zombie): with one thread more than ours, that one must be it.
// False where /proc cannot tell.
bool programThreadsGone(std::size_t ours) noexcept {
  const long threads = readProcNumber("/proc/self/status", "\nThreads:");
  if (threads < 0 || static_cast<std::size_t>(threads) > ours + 1) return false;
  if (static_cast<std::size_t>(threads) <= ours) return true;
  const char state = firstThreadState();
  return state == 'Z' || state == 'X';
}

// A noted cancel still to begin, of a statement made in this process.
bool noteWaits(const odbcObject& object) {
  const RequestWatch& watch = static_cast<const STATEMENT_INFO&>(object).requestWatch;
  return watch.noteWaiting() && watch.bornIn() == odbcinside::generation();
}

// A stack for a thread of the driver's, of the size a thread gets by
// default, with a guard page below it. glibc keeps the stacks of ended
// threads for new ones, and frees a kept stack's old thread-local blocks
// only as it hands it out again: a child forked while a thread of its
// parent was handing one out finds it kept again, half freed, and its next
// pthread_create frees those blocks once more (glibc 2.36). A thread made
// on a stack of the driver's never takes one from there, so the thread a
// child's first statement starts is safe from what its parent's threads
// were doing.
class ThreadStack {
 public:
  ThreadStack() = default;
  ThreadStack(const ThreadStack&) = delete;
  ThreadStack& operator=(const ThreadStack&) = delete;
  ~ThreadStack() { free(); }

  bool make() noexcept {
    free();
    pthread_attr_t defaults;
    std::size_t size = 0;
    if (pthread_attr_init(&defaults) == 0) {
      pthread_attr_getstacksize(&defaults, &size);
      pthread_attr_destroy(&defaults);
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    size = std::max<std::size_t>(size, std::size_t{1} << 20);
    size = (size + page - 1) / page * page;
    void* base = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return false;
    mprotect(base, page, PROT_NONE);
    base_ = base;
    guard_ = page;
    size_ = size;
    return true;
  }

  // Only once no thread runs on it (joined, or never started).
  void free() noexcept {
    if (base_ != nullptr) munmap(base_, size_ + guard_);
    forget();
  }

  void forget() noexcept {
    base_ = nullptr;
    size_ = guard_ = 0;
  }

  void* top() const noexcept { return static_cast<char*>(base_) + guard_; }
  std::size_t size() const noexcept { return size_; }

 private:
  void* base_ = nullptr;
  std::size_t guard_ = 0;
  std::size_t size_ = 0;
};

// A program's thread that joins one of ours holds its signals back in a
// thread sanitizer's build, until the join returns. That runtime hands a
// signal that comes during a call it takes for blocking to the handler at
// once, and the join of a thread on a stack of its own frees the thread's
// thread-local blocks inside the call, under a lock of the runtime's that
// the handler's bookkeeping takes again: the thread would wait on itself.
// The driver's threads hold every signal back anyway.
class SignalsHeldForJoin {
 public:
  SignalsHeldForJoin() noexcept {
    if (TQZ_THREAD_SANITIZER) {
      sigset_t all;
      sigfillset(&all);
      held_ = pthread_sigmask(SIG_BLOCK, &all, &was_) == 0;
    }
  }
  ~SignalsHeldForJoin() {
    if (held_) pthread_sigmask(SIG_SETMASK, &was_, nullptr);
  }
  SignalsHeldForJoin(const SignalsHeldForJoin&) = delete;
  SignalsHeldForJoin& operator=(const SignalsHeldForJoin&) = delete;

 private:
  sigset_t was_{};
  bool held_ = false;
};

class Beginner {
 public:
  Beginner() = default;
  Beginner(const Beginner&) = delete;
  Beginner& operator=(const Beginner&) = delete;

  void start() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // In the process's end no cancel is begun any more: a statement made by
      // an atexit function or a static object's destructor starts no thread.
      if (odbcinside::ending()) return;
      if (running_ && g_process.load(std::memory_order_acquire) == getpid()) return;
    }
    // Nor does one made inside exit before the driver's end (rarely asked:
    // only where no thread of the driver's runs).
    if (tqz::ending::exitRunsHere()) return;
    std::lock_guard<std::mutex> hold(lock_);
    if (odbcinside::ending()) return;
    const pid_t self = getpid();
    if (running_ && g_process.load(std::memory_order_acquire) == self) return;
    // The library is held from here until the new thread holds it itself
    // (a dlclose may come as soon as this call has returned); that thread
    // lets this reference go, never the last while it holds its own. A
    // thread that cannot start leaves it for the next start.
    if (pin_.load(std::memory_order_acquire) == nullptr) pin_.store(pinLibrary(), std::memory_order_release);
    g_stopping.store(false, std::memory_order_seq_cst);
    const int rc = spawn(&thread_, stack_, &Beginner::main, this);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "the thread of noted cancels");
    running_ = true;
    g_process.store(self, std::memory_order_release);
  }

  // Every cancel under way gives up, and the threads are joined. The caller
  // holds no lock of the driver's.
  void stop() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    if (g_applicationEnvironments.load(std::memory_order_acquire) != 0) return;  // one was made meanwhile
    if (running_ && !pthread_equal(thread_, pthread_self())) {
      g_process.store(0, std::memory_order_release);
      g_stopping.store(true, std::memory_order_seq_cst);
      ring();
      {
        SignalsHeldForJoin held;
        pthread_join(thread_, nullptr);
      }
      stack_.free();
      running_ = false;
    }
    // The driver may go now that none of its threads runs; the caller still
    // runs its code, so nothing here lets a reference on it go.
  }

  // The process ends: no cancel begins any more, those under way give up
  // their connections to the host, and the end waits for them a moment
  // (kEndWait at most), so that none still works as the libraries' own ends
  // run. One held back by something else (a statement another thread's call
  // still holds) is left to go with the process.
  void end() noexcept {
    if (!lock_.try_lock()) return;  // a start, stop or fork is under way: nothing is waited for
    if (running_ && g_process.load(std::memory_order_acquire) == getpid() && !pthread_equal(thread_, pthread_self())) {
      g_process.store(0, std::memory_order_release);
      g_stopping.store(true, std::memory_order_seq_cst);
      ring();
      timespec until{};
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_sec += kEndWait.count();
      int joined = -1;
      {
        SignalsHeldForJoin held;
        joined = pthread_timedjoin_np(thread_, nullptr, &until);
      }
      if (joined == 0) {
        stack_.free();
        running_ = false;
      }
    }
    lock_.unlock();
  }

  // In the child after fork, on the one thread there: the parent's threads
  // are not here, and whatever they held (this lock too) is let go. A
  // reference of start()'s not yet taken over is the child's, for its own
  // first thread; the parent's threads' holds on the library are counted
  // in the child too, where they never go: a child keeps the driver loaded
  // to its end.
  void afterFork() noexcept {
    new (&lock_) std::mutex;
    running_ = false;
    // The parent's thread runs on it there: the child leaves it be.
    stack_.forget();
    g_process.store(0, std::memory_order_release);
    g_stopping.store(false, std::memory_order_seq_cst);
    // The parent's workers and what they referenced stay the parent's:
    // their list is dropped unread.
    new (&workers_) std::list<Worker>;
  }

  void listLocksForFork();

 private:
  struct Worker {
    pthread_t thread{};
    ThreadStack stack;
    STATEMENT_INFO* statement = nullptr;  // referenced until the worker is done
    std::uint64_t mark = 0;               // its connections to the host go under it
    std::atomic<bool> done{false};
  };

  // The new thread takes no signal: a signal sent to the process goes to
  // the program's threads, never to one that holds the driver's locks. It
  // runs on a stack of the driver's own (ThreadStack), freed once the thread
  // is joined.
  static int spawn(pthread_t* thread, ThreadStack& stack, void* (*body)(void*), void* argument) noexcept {
    if (!stack.make()) return ENOMEM;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack.top(), stack.size());
    sigset_t all;
    sigset_t was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    const int rc = pthread_create(thread, &attributes, body, argument);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    pthread_attr_destroy(&attributes);
    if (rc != 0) stack.free();
    return rc;
  }

  // One more reference on the library this code is in, from the thread's
  // start until the thread holds the library itself. Null where it is no
  // library of its own (a program linking the driver).
  static void* pinLibrary() noexcept {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ring), &info) == 0 || info.dli_fname == nullptr) return nullptr;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  }

  static void* main(void* self) {
    holdLibrary();
    auto& beginner = *static_cast<Beginner*>(self);
    {
      // Under a lock a fork takes: no child is forked in the middle of this
      // unload, where the loader's state (and a sanitizer's) is half done.
      std::lock_guard<std::mutex> hold(beginner.pinLock_);
      if (void* pin = beginner.pin_.exchange(nullptr, std::memory_order_acq_rel)) dlclose(pin);
    }
    beginner.loop();
    return nullptr;
  }

  static void runNoted(STATEMENT_INFO& s) noexcept {
    odbcboundary::guarded("odbcapi.SQLCancel(noted)", SQL_NULL_HANDLE, kKindNone,
                          [&] { return odbccancel::run(s, /*noted=*/true); });
  }

  // The cancels noted of one statement, one after another, while any waits.
  static void* work(void* argument) {
    holdLibrary();
    auto* w = static_cast<Worker*>(argument);
    {
      const tqz::comm::CutScope scope(w->mark);
      while (!g_stopping.load(std::memory_order_seq_cst) && noteWaits(*w->statement)) runNoted(*w->statement);
    }
    moment(Moment::kWorkerLeaves, g_bell.load(std::memory_order_seq_cst));
    odbcObject::release(w->statement);
    w->done.store(true, std::memory_order_seq_cst);
    // The driver's thread looks again: a note made since the last look
    // found this worker still on it and waits for the next.
    ring();
    return nullptr;
  }

  void loop() {
    bool alone = false;
    for (;;) {
      const unsigned bell = g_bell.load(std::memory_order_seq_cst);
      if (g_stopping.load(std::memory_order_seq_cst)) break;
      reap(false);
      const bool missed = !g_paused.load(std::memory_order_seq_cst) && !beginNoted();
      moment(Moment::kLooked, bell);
      // Short of memory or of threads: look again in a while. A worker
      // still on its way out is joined at the next look.
      const bool again = missed || unjoined_;
      const timespec pause{0, 20 * 1000 * 1000};
      const timespec look{kLookForTheProgram.count(), 0};
      const long waited = syscall(SYS_futex, reinterpret_cast<int*>(&g_bell), FUTEX_WAIT_PRIVATE, bell,
                                  again ? &pause : &look, nullptr, 0);
      if (!again && waited != 0 && errno == ETIMEDOUT && programThreadsGone(workers_.size() + 1)) {
        alone = true;
        break;
      }
    }
    // Stopping: each cancel under way gives up its connections, then every
    // worker is joined, those already over first (the process's end waits
    // for the others only a moment).
    for (Worker& w : workers_) tqz::comm::cutMarked(w.mark);
    reap(false);
    reap(true);
    if (alone) leaveLast();
  }

  // The program's threads have all ended and this one will be the process's
  // last: nothing joins it, and the exit the C library makes as it ends runs
  // here, its atexit functions free to call the driver (which then stops and
  // joins no thread, and starts none).
  void leaveLast() noexcept {
    {
      std::lock_guard<std::mutex> hold(lock_);
      running_ = false;
      g_process.store(0, std::memory_order_release);
      // This thread runs on it to the process's end.
      stack_.forget();
    }
    pthread_detach(pthread_self());
  }

  // Every statement with a noted cancel gets a worker, unless it has one
  // (whose loop makes the cancel next) or kMostWorkers are busy. False when
  // a statement waits for want of memory or a thread.
  bool beginNoted() noexcept {
    std::vector<odbcObject*> found;
    try {
      found = htoobj::referenceWhere(kKindStmt, &noteWaits);
    } catch (const std::bad_alloc&) {
      return false;
    }
    bool allBegun = true;
    for (odbcObject* object : found) {
      auto* s = static_cast<STATEMENT_INFO*>(object);
      if (hasWorker(s)) {
        odbcObject::release(object);
        continue;
      }
      if (busy() >= kMostWorkers || !startWorker(s)) {
        odbcObject::release(object);
        allBegun = false;
      }
    }
    return allBegun;
  }

  // The statement's reference goes to the worker.
  bool startWorker(STATEMENT_INFO* s) noexcept {
    Worker* w = nullptr;
    try {
      w = &workers_.emplace_back();
    } catch (const std::bad_alloc&) {
      return false;
    }
    w->statement = s;
    w->mark = tqz::comm::newCutMark();
    if (spawn(&w->thread, w->stack, &Beginner::work, w) != 0) {
      tqz::comm::forgetCutMark(w->mark);
      workers_.pop_back();
      return false;
    }
    return true;
  }

  bool hasWorker(const STATEMENT_INFO* s) const noexcept {
    for (const Worker& w : workers_) {
      if (w.statement == s && !w.done.load(std::memory_order_seq_cst)) return true;
    }
    return false;
  }

  std::size_t busy() const noexcept {
    std::size_t n = 0;
    for (const Worker& w : workers_) n += w.done.load(std::memory_order_seq_cst) ? 0 : 1;
    return n;
  }

  // Finished workers are joined without waiting for one still on its way
  // out (its thread's own objects going): that one is left for the next
  // look. all: every worker, waiting for each.
  void reap(bool all) noexcept {
    unjoined_ = false;
    for (auto it = workers_.begin(); it != workers_.end();) {
      const bool joined = all ? pthread_join(it->thread, nullptr) == 0
                              : it->done.load(std::memory_order_seq_cst) && pthread_tryjoin_np(it->thread, nullptr) == 0;
      if (joined) {
        it->stack.free();
        tqz::comm::forgetCutMark(it->mark);
        it = workers_.erase(it);
        continue;
      }
      if (it->done.load(std::memory_order_seq_cst)) unjoined_ = true;
      ++it;
    }
  }

  std::mutex lock_;  // start, stop and fork
  pthread_t thread_{};
  ThreadStack stack_;
  bool running_ = false;
  std::atomic<void*> pin_{nullptr};
  std::mutex pinLock_;  // the new thread's letting go of pin_
  // The driver's thread's own.
  std::list<Worker> workers_;
  bool unjoined_ = false;
};

// Made as the driver loads, and never destroyed while the process ends: its
// threads go with the process then, and a handler may still ring. Freed by
// the driver's unload, when none of its threads runs.
Beginner& beginner() {
  static Beginner& b = tqz::keep<Beginner>();
  return b;
}

// The driver's process-wide locks, which a fork takes with the core's
// (base/os/fork_guard.hpp): listed while the driver is loaded, and taken
// off the list as it goes (or as the process ends), so that the list never
// names a lock of code that is gone.
std::vector<tqz::os::ForkHoldMember*>& forkHolds() {
  static auto& holds = tqz::keep<std::vector<tqz::os::ForkHoldMember*>>();
  return holds;
}

template <class Lock>
void listForFork(Lock& lock) {
  try {
    forkHolds().push_back(new tqz::os::ForkHoldMember(lock));
  } catch (const std::bad_alloc&) {
    // As the driver loads: this lock goes unguarded.
  }
}

// In the child, after the core made its locks new: what the parent's
// threads were doing in the driver is not the child's.
void childAfterFork() {
  if (g_unloaded.load(std::memory_order_acquire)) return;  // a fork beside the unload
  beginner().afterFork();
  odbcinside::afterForkInChild();
  tqz::comm::forgetCutMarksAfterFork();
}

// Run as the process ends, once: by the fork guard's atexit function or by
// the driver's destructor, whichever comes first; never after the driver's
// unload (which took it back from exit first).
void driverEnds() {
  if (g_unloaded.load(std::memory_order_acquire)) return;
  if (g_ended.exchange(true, std::memory_order_acq_rel)) return;
  odbcinside::processEnds();
  beginner().end();
  for (tqz::os::ForkHoldMember* hold : forkHolds()) delete hold;
  forkHolds().clear();
}

}  // namespace

void Beginner::listLocksForFork() {
  listForFork(lock_);
  listForFork(pinLock_);
}

void installProcessHooks() {
  Beginner& b = beginner();
  b.listLocksForFork();
  listForFork(htoobj::fast_());
  listForFork(odbctypeinfo::DataContainer::fast_());
  listForFork(OD_MsgFile.lockForFork());
  listForFork(odbckwd::configModeLockForFork());
  // Through the core library's fork guard, which stays loaded longer than
  // the driver and takes this off at the driver's unload with a fork under
  // way ended first: the C library's own list of handlers cannot lose one
  // safely while another thread forks.
  tqz::os::onForkChild(&childAfterFork);
}

void attachEnd() noexcept { g_endAttached.store(tqzBB_AttachEnd(&driverEnds) == 0, std::memory_order_release); }

void guardAcrossFork(std::mutex& lock) { listForFork(lock); }

bool unloads() noexcept {
  // The driver's code goes, whatever else is freed: no fork calls it again,
  // and no exit (one running it now is waited for).
  tqz::os::offForkChild(&childAfterFork);
  const bool endRan = g_endAttached.load(std::memory_order_acquire) && tqzBB_ClaimEnd(&driverEnds) == 0;
  if (endRan || g_ended.load(std::memory_order_acquire)) return false;
  g_unloaded.store(true, std::memory_order_release);
  // No thread of the driver's runs once the driver is unmapped; one the
  // application left an environment for would have kept it mapped.
  beginner().end();
  for (tqz::os::ForkHoldMember* hold : forkHolds()) delete hold;
  forkHolds().clear();
  return g_applicationEnvironments.load(std::memory_order_acquire) == 0;
}

void start() { beginner().start(); }

void processEnds() noexcept {
  // Taken back from exit (waited for, if it runs it now): once, either way.
  if (g_endAttached.load(std::memory_order_acquire)) (void)tqzBB_ClaimEnd(&driverEnds);
  driverEnds();
}

void applicationEnvironmentMade() noexcept { g_applicationEnvironments.fetch_add(1, std::memory_order_acq_rel); }

void applicationEnvironmentFreed() noexcept {
  if (g_applicationEnvironments.fetch_sub(1, std::memory_order_acq_rel) == 1) beginner().stop();
}

void setPausedForTesting(bool paused) noexcept {
  g_paused.store(paused, std::memory_order_seq_cst);
  ring();
}

void setMomentHookForTesting(void (*hook)(Moment moment, unsigned bell)) noexcept {
  g_momentHook.store(hook, std::memory_order_release);
}

unsigned bellForTesting() noexcept { return g_bell.load(std::memory_order_seq_cst); }

SQLRETURN note(SQLHSTMT stmt) noexcept {
  const odbcinside::HandlerReads reading;
  odbcObject* object = htoobj::resolveInHandler(handleValue(stmt), kKindStmt);
  if (object == nullptr) return SQL_INVALID_HANDLE;
  auto& s = static_cast<STATEMENT_INFO&>(*object);
  if (s.freed.load(std::memory_order_acquire)) return SQL_INVALID_HANDLE;
  // The process's end: no cancel is made any more. A statement that holds
  // no reference but its own has no call running or waiting: its cancel
  // answers as one of an idle statement does (and leaves its cursor or
  // dialogue, which go with the process's connections). One that would
  // have a call to end cannot, and says so.
  if (odbcinside::ending()) return s.refCount.load(std::memory_order_acquire) == 1 ? SQL_SUCCESS : SQL_ERROR;
  // No thread of the driver's runs here to begin it, or the statement is
  // one a parent process made (this is its child after fork).
  if (g_process.load(std::memory_order_acquire) != getpid() || g_stopping.load(std::memory_order_seq_cst) ||
      s.requestWatch.bornIn() != odbcinside::generation()) {
    return SQL_ERROR;
  }
  s.requestWatch.cancelNoted();
  ring();
  return SQL_SUCCESS;
}

}  // namespace odbcnoted
