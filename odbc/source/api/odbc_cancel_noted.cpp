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
//   - at the process's end nothing is joined: the threads hold nothing the
//     end needs and go with the process;
//   - in a child after fork none of the parent's threads exist: the child
//     forgets them and begins none of the cancels noted of the parent's
//     statements.
#include <dlfcn.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

namespace odbcnoted {
namespace {

constexpr std::size_t kMostWorkers = 16;
// How long the process's end waits for the cancels under way to give up.
constexpr std::chrono::seconds kEndWait{2};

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

// A noted cancel still to begin, of a statement made in this process.
bool noteWaits(const odbcObject& object) {
  const RequestWatch& watch = static_cast<const STATEMENT_INFO&>(object).requestWatch;
  return watch.noteWaiting() && watch.bornIn() == odbcinside::generation();
}

class Beginner {
 public:
  Beginner() = default;
  Beginner(const Beginner&) = delete;
  Beginner& operator=(const Beginner&) = delete;

  void start() {
    std::lock_guard<std::mutex> hold(lock_);
    // In the process's end no cancel is begun any more: a statement made by
    // an atexit function or a static object's destructor starts no thread.
    if (odbcinside::ending()) return;
    const pid_t self = getpid();
    if (running_ && g_process.load(std::memory_order_acquire) == self) return;
    // The library is held from here until the new thread holds it itself
    // (a dlclose may come as soon as this call has returned); that thread
    // lets this reference go, never the last while it holds its own. A
    // thread that cannot start leaves it for the next start.
    if (pin_.load(std::memory_order_acquire) == nullptr) pin_.store(pinLibrary(), std::memory_order_release);
    g_stopping.store(false, std::memory_order_seq_cst);
    const int rc = spawn(&thread_, &Beginner::main, this);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "the thread of noted cancels");
    running_ = true;
    g_process.store(self, std::memory_order_release);
  }

  // Every cancel under way gives up, and the threads are joined. The caller
  // holds no lock of the driver's.
  void stop() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    if (g_applicationEnvironments.load(std::memory_order_acquire) != 0) return;  // one was made meanwhile
    if (running_) {
      g_process.store(0, std::memory_order_release);
      g_stopping.store(true, std::memory_order_seq_cst);
      ring();
      pthread_join(thread_, nullptr);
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
    if (running_ && g_process.load(std::memory_order_acquire) == getpid()) {
      g_process.store(0, std::memory_order_release);
      g_stopping.store(true, std::memory_order_seq_cst);
      ring();
      timespec until{};
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_sec += kEndWait.count();
      if (pthread_timedjoin_np(thread_, nullptr, &until) == 0) running_ = false;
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
    STATEMENT_INFO* statement = nullptr;  // referenced until the worker is done
    std::uint64_t mark = 0;               // its connections to the host go under it
    std::atomic<bool> done{false};
  };

  // The new thread takes no signal: a signal sent to the process goes to
  // the program's threads, never to one that holds the driver's locks.
  static int spawn(pthread_t* thread, void* (*body)(void*), void* argument) noexcept {
    sigset_t all;
    sigset_t was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    const int rc = pthread_create(thread, nullptr, body, argument);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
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
      syscall(SYS_futex, reinterpret_cast<int*>(&g_bell), FUTEX_WAIT_PRIVATE, bell, again ? &pause : nullptr,
              nullptr, 0);
    }
    // Stopping: each cancel under way gives up its connections, then every
    // worker is joined, those already over first (the process's end waits
    // for the others only a moment).
    for (Worker& w : workers_) tqz::comm::cutMarked(w.mark);
    reap(false);
    reap(true);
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
    if (spawn(&w->thread, &Beginner::work, w) != 0) {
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

// Run as the process ends (once), or after the driver's unload (which did
// this work already and freed what it used).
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
  std::atexit(&driverEnds);
}

void guardAcrossFork(std::mutex& lock) { listForFork(lock); }

bool unloads() noexcept {
  // The driver's code goes, whatever else is freed: no fork calls it again.
  tqz::os::offForkChild(&childAfterFork);
  if (g_ended.load(std::memory_order_acquire)) return false;
  g_unloaded.store(true, std::memory_order_release);
  // No thread of the driver's runs once the driver is unmapped; one the
  // application left an environment for would have kept it mapped.
  beginner().end();
  for (tqz::os::ForkHoldMember* hold : forkHolds()) delete hold;
  forkHolds().clear();
  return g_applicationEnvironments.load(std::memory_order_acquire) == 0;
}

void start() { beginner().start(); }

void processEnds() noexcept { driverEnds(); }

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
