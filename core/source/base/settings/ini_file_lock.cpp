#include "base/settings/ini_file_lock.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <thread>

#include "base/trace/PiSvTrcData.hpp"
#include "base/trace/trace_format.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace tqz::ini {
namespace {

using Clock = std::chrono::steady_clock;

// The pauses between tries of a lock another process holds grow from the
// first to the longest, which is what a waiter may lose after the lock was
// let go.
constexpr std::chrono::microseconds kFirstPause{200};
constexpr std::chrono::microseconds kLongestPause{10000};

struct Entry {
  // Which thread of this process holds the path, and how often it took it.
  std::mutex guard;
  tqz::os::ForkHoldMember guardForFork{guard};
  std::condition_variable freed;
  std::thread::id holder;
  int depth = 0;
  // The holder's alone.
  int fd = -1;         // the descriptor whose flock is the path's lock
  int pendingFd = -1;  // the replacement file's lock during a rewrite
  unsigned long generation = 0;
  // A wait for the path ran out, and nobody of this process has taken its
  // lock since.
  std::atomic<bool> gaveUp{false};
};

std::mutex& tableLock() {
  static std::mutex m;
  static const tqz::os::ForkHold forFork(m);
  return m;
}

using Table = std::map<std::string, std::unique_ptr<Entry>>;

// In a child after fork no thread of the parent's holds a path: the child's
// own is the only thread there, and it held none as it forked. The locks of
// other processes (the parent's among them) stay theirs, on the files.
void noHoldersAfterFork();

Table& table() {
  static Table& t = tqz::keep<Table>();
  static const bool childWork = (tqz::os::onForkChild(&noHoldersAfterFork), true);
  (void)childWork;
  return t;
}

void noHoldersAfterFork() {
  for (auto& [path, e] : table()) {
    (void)path;
    // The child's copies of the holder's descriptors are closed, never
    // unlocked: the lock on the file is the parent thread's still.
    if (e->fd >= 0) ::close(e->fd);
    if (e->pendingFd >= 0) ::close(e->pendingFd);
    new (&e->freed) std::condition_variable;
    e->holder = std::thread::id();
    e->depth = 0;
    e->fd = -1;
    e->pendingFd = -1;
  }
}

Entry& entryFor(const std::string& path) {
  std::lock_guard<std::mutex> hold(tableLock());
  auto& slot = table()[path];
  if (!slot) slot = std::make_unique<Entry>();
  return *slot;
}

std::atomic<long long> waitLimitMs{0};
std::atomic<FileLock::TimeoutReporter> timeoutReporter{nullptr};

std::chrono::milliseconds waitLimit() {
  const long long ms = waitLimitMs.load(std::memory_order_relaxed);
  return ms > 0 ? std::chrono::milliseconds(ms) : FileLock::kWaitLimit;
}

// The end of one caller's wait, fixed when it first has to wait: a lock that
// is free costs no look at the clock. A caller that may not wait gets a
// deadline that has passed.
class Deadline {
 public:
  explicit Deadline(bool mayWait) : limit_(mayWait ? waitLimit() : std::chrono::milliseconds(0)) {}
  Clock::time_point get() {
    if (!set_) {
      at_ = Clock::now() + limit_;
      set_ = true;
    }
    return at_;
  }
  std::chrono::milliseconds limit() const { return limit_; }

 private:
  std::chrono::milliseconds limit_;
  Clock::time_point at_{};
  bool set_ = false;
};

int flockRetrying(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// flock has no time-out: the lock is tried without waiting, and again after
// pauses that grow to kLongestPause, until the deadline. 0, ETIMEDOUT, or
// flock's error.
int lockBefore(int fd, Deadline& deadline) {
  std::chrono::microseconds pause = kFirstPause;
  for (;;) {
    if (flockRetrying(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EWOULDBLOCK) return errno;
    const Clock::time_point now = Clock::now();
    const Clock::time_point end = deadline.get();
    if (now >= end) return ETIMEDOUT;
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

// Locks the file at the path, again and again until the file locked is still
// the one at the path (a rewrite by the previous holder may have replaced it
// while this process waited). 0 with the descriptor in fd, or the error.
int lockFileAtPath(const std::string& path, bool create, Deadline& deadline, int& fd, struct stat& atPath) {
  for (;;) {
    int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0);
    // A file made here is a user's own settings file: readable by its owner
    // only.
    fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return errno;
    const int error = lockBefore(fd, deadline);
    if (error != 0) {
      ::close(fd);
      fd = -1;
      return error;
    }
    struct stat held {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &atPath) == 0 && held.st_dev == atPath.st_dev &&
        held.st_ino == atPath.st_ino) {
      return 0;
    }
    ::close(fd);  // replaced (or removed) meanwhile: lock the one there now
  }
}

// Makes this thread the path's holder within the process, waiting for
// another thread that holds it until the deadline. The depth of this
// thread's hold, or 0 when the deadline came first.
int enter(Entry& e, Deadline& deadline) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> hold(e.guard);
  if (e.depth > 0 && e.holder != self &&
      !e.freed.wait_until(hold, deadline.get(), [&e] { return e.depth == 0; }))
    return 0;
  e.holder = self;
  return ++e.depth;
}

// One hold ends (the file's lock let go with the last). A key closed on
// another thread than the one that opened it ends its hold all the same.
void leave(Entry& e) {
  {
    std::lock_guard<std::mutex> hold(e.guard);
    if (e.depth <= 0) return;
    if (--e.depth > 0) return;
    if (e.fd >= 0) {
      flockRetrying(e.fd, LOCK_UN);
      ::close(e.fd);
      e.fd = -1;
    }
    e.holder = std::thread::id();
  }
  e.freed.notify_one();
}

// A caller that waited in vain makes the next ones try once and tells the
// reporter; each leaves a line in the configuration trace.
void gaveUp(Entry& e, const std::string& path, const Deadline& deadline) {
  const bool waited = deadline.limit().count() != 0;
  if (PiSvTrcData::isTraceActive()) {
    PiSvTrcData::ScopedRecord record(dTraceCF);
    if (waited)
      record << "settings file locked elsewhere, gave up after " << toDec(static_cast<long long>(deadline.limit().count())) << " ms: ";
    else
      record << "settings file still locked elsewhere, not waited for: ";
    record << path.c_str() << std::endl;
  }
  if (!waited) return;
  e.gaveUp.store(true, std::memory_order_relaxed);
  if (FileLock::TimeoutReporter report = timeoutReporter.load(std::memory_order_acquire)) report(path, deadline.limit());
}

}  // namespace

int FileLock::acquire(const std::string& path, bool create, struct stat* atPath, bool* fresh) {
  Entry& e = entryFor(path);
  Deadline deadline(!e.gaveUp.load(std::memory_order_relaxed));
  if (fresh != nullptr) *fresh = false;
  const int depth = enter(e, deadline);
  int error = depth == 0 ? ETIMEDOUT : 0;
  if (depth == 1) {
    struct stat seen {};
    int fd = -1;
    error = lockFileAtPath(path, create, deadline, fd, seen);
    if (error == 0) {
      e.fd = fd;
      if (e.gaveUp.load(std::memory_order_relaxed)) e.gaveUp.store(false, std::memory_order_relaxed);
      if (atPath != nullptr) *atPath = seen;
      if (fresh != nullptr) *fresh = true;
    } else {
      leave(e);
    }
  }
  if (error == ETIMEDOUT) gaveUp(e, path, deadline);
  return error;
}

void FileLock::release(const std::string& path) { leave(entryFor(path)); }

int FileLock::prepareReplacement(const std::string& path, int fd) {
  Entry& e = entryFor(path);
  int dupFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (dupFd < 0) return -1;
  // Nobody else can know the new file yet, so this never waits.
  if (flockRetrying(dupFd, LOCK_EX | LOCK_NB) != 0) {
    ::close(dupFd);
    return -1;
  }
  e.pendingFd = dupFd;
  return 0;
}

void FileLock::commitReplacement(const std::string& path) {
  Entry& e = entryFor(path);
  if (e.pendingFd < 0) return;
  int old = e.fd;
  e.fd = e.pendingFd;
  e.pendingFd = -1;
  ++e.generation;
  if (old >= 0) {
    flockRetrying(old, LOCK_UN);
    ::close(old);
  }
}

void FileLock::abandonReplacement(const std::string& path) {
  Entry& e = entryFor(path);
  if (e.pendingFd < 0) return;
  ::close(e.pendingFd);
  e.pendingFd = -1;
}

unsigned long FileLock::generation(const std::string& path) { return entryFor(path).generation; }

void FileLock::setTimeoutReporter(TimeoutReporter reporter) {
  timeoutReporter.store(reporter, std::memory_order_release);
}

void FileLock::setWaitLimitForTesting(std::chrono::milliseconds limit) {
  waitLimitMs.store(limit.count(), std::memory_order_relaxed);
}

}  // namespace tqz::ini
