// The cancels signal handlers note (SQLCancel on Ctrl-C), begun by a thread
// of the driver's own. A handler that interrupted the driver rings a bell
// (a futex word); the driver's thread wakes, finds the statements with a
// noted cancel and runs each on a thread of its own, as a cancel from
// another thread: one that waits (for a call it cannot end, for the
// connection's queue) never holds up the cancel of another statement.
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <mutex>
#include <system_error>
#include <vector>

#include "api/odbc_cancel.hpp"
#include "frame/odbc_boundary.hpp"
#include "frame/odbc_inside.hpp"
#include "frame/odbchandle.hpp"

namespace odbcnoted {
namespace {

std::atomic<unsigned> g_bell{0};
std::atomic<bool> g_paused{false};
// The process the driver's thread runs in: a child after fork has none
// until its next statement starts one.
std::atomic<pid_t> g_process{0};

void ring() noexcept {
  g_bell.fetch_add(1, std::memory_order_seq_cst);
  syscall(SYS_futex, reinterpret_cast<int*>(&g_bell), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

bool noteWaits(const odbcObject& object) {
  return static_cast<const STATEMENT_INFO&>(object).requestWatch.noteWaiting();
}

class Beginner {
 public:
  Beginner() = default;
  Beginner(const Beginner&) = delete;
  Beginner& operator=(const Beginner&) = delete;
  ~Beginner() { stop(); }

  void start() {
    std::lock_guard<std::mutex> hold(lock_);
    const pid_t self = getpid();
    if (running_ && g_process.load(std::memory_order_acquire) == self) return;
    // After a fork the parent's threads are not in this process.
    workers_.clear();
    running_ = false;
    stopping_.store(false, std::memory_order_relaxed);
    const int rc = spawn(&thread_, &Beginner::main, this);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "the thread of noted cancels");
    running_ = true;
    g_process.store(self, std::memory_order_release);
  }

  void stop() noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    if (!running_ || g_process.load(std::memory_order_acquire) != getpid()) return;
    g_process.store(0, std::memory_order_release);
    stopping_.store(true, std::memory_order_seq_cst);
    ring();
    pthread_join(thread_, nullptr);
    running_ = false;
  }

 private:
  struct Worker {
    pthread_t thread{};
    STATEMENT_INFO* statement = nullptr;  // referenced until the worker is done
    std::atomic<bool> begun{false};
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

  static void* main(void* self) {
    static_cast<Beginner*>(self)->loop();
    return nullptr;
  }

  static void runNoted(STATEMENT_INFO& s) noexcept {
    odbcboundary::guarded("odbcapi.SQLCancel(noted)", SQL_NULL_HANDLE, kKindNone,
                          [&] { return odbccancel::run(s, /*noted=*/true); });
  }

  static void* work(void* argument) {
    auto* w = static_cast<Worker*>(argument);
    w->begun.store(true, std::memory_order_seq_cst);
    runNoted(*w->statement);
    odbcObject::release(w->statement);
    w->done.store(true, std::memory_order_seq_cst);
    ring();
    return nullptr;
  }

  void loop() {
    for (;;) {
      const unsigned bell = g_bell.load(std::memory_order_seq_cst);
      if (stopping_.load(std::memory_order_seq_cst)) break;
      const bool missed = !g_paused.load(std::memory_order_seq_cst) && !beginNoted();
      reap(false);
      // Short of memory for the list: look again in a while.
      const timespec again{0, 20 * 1000 * 1000};
      syscall(SYS_futex, reinterpret_cast<int*>(&g_bell), FUTEX_WAIT_PRIVATE, bell, missed ? &again : nullptr,
              nullptr, 0);
    }
    reap(true);
  }

  // Every statement with a noted cancel gets a thread that begins it,
  // unless one is already on its way to begin it. False when the list of
  // them could not be made.
  bool beginNoted() noexcept {
    std::vector<odbcObject*> found;
    try {
      found = htoobj::referenceWhere(kKindStmt, &noteWaits);
    } catch (const std::bad_alloc&) {
      return false;
    }
    for (odbcObject* object : found) {
      auto* s = static_cast<STATEMENT_INFO*>(object);
      if (onItsWay(s)) {
        odbcObject::release(object);
        continue;
      }
      Worker* w = nullptr;
      try {
        w = &workers_.emplace_back();
      } catch (const std::bad_alloc&) {
        runNoted(*s);  // here, then: it may wait, but it is made
        odbcObject::release(object);
        continue;
      }
      w->statement = s;
      if (spawn(&w->thread, &Beginner::work, w) != 0) {
        workers_.pop_back();
        runNoted(*s);
        odbcObject::release(object);
      }
    }
    return true;
  }

  bool onItsWay(const STATEMENT_INFO* s) const noexcept {
    for (const Worker& w : workers_) {
      if (w.statement == s && !w.begun.load(std::memory_order_seq_cst)) return true;
    }
    return false;
  }

  void reap(bool all) noexcept {
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (all || it->done.load(std::memory_order_seq_cst)) {
        pthread_join(it->thread, nullptr);
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex lock_;  // start and stop
  pthread_t thread_{};
  bool running_ = false;
  std::atomic<bool> stopping_{false};
  std::list<Worker> workers_;  // the driver's thread's own
};

// Made at the first start, after the handle table, so it goes before it.
Beginner& beginner() {
  static Beginner b;
  return b;
}

}  // namespace

void start() { beginner().start(); }

void setPausedForTesting(bool paused) noexcept {
  g_paused.store(paused, std::memory_order_seq_cst);
  ring();
}

SQLRETURN note(SQLHSTMT stmt) noexcept {
  const odbcinside::HandlerReads reading;
  odbcObject* object = htoobj::resolveInHandler(handleValue(stmt), kKindStmt);
  if (object == nullptr) return SQL_INVALID_HANDLE;
  auto& s = static_cast<STATEMENT_INFO&>(*object);
  if (s.freed.load(std::memory_order_acquire)) return SQL_INVALID_HANDLE;
  if (g_process.load(std::memory_order_acquire) != getpid()) return SQL_ERROR;
  s.requestWatch.cancelNoted();
  ring();
  return SQL_SUCCESS;
}

}  // namespace odbcnoted
