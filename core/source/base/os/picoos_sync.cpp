// Event semaphores, threads and recursive locks.
#include <errno.h>
#include <time.h>

#include <ostream>

#include "base/trace/PiSvTrcData.hpp"
#include "base/os/picoos.hpp"
#include "platform/sanitizers.hpp"
#include "platform/thread_id.hpp"

namespace {

#if TQZ_THREAD_SANITIZER
// Wraps pthread semaphores, threads and recursive mutexes, with created_ and started_ deciding
// whether the native object may be touched. Timed waits turn a relative time-out into one absolute
// deadline on kWaitClock. A thread receives its function through a heap block that it frees
// itself, and its result travels back through the join.
constexpr clockid_t kWaitClock = CLOCK_REALTIME;
#else
constexpr clockid_t kWaitClock = CLOCK_MONOTONIC;
#endif

// now + ms on the clock the timed waits use.
struct timespec waitDeadline(unsigned long ms) {
  struct timespec t;
  ::clock_gettime(kWaitClock, &t);
  t.tv_sec += static_cast<time_t>(ms / 1000);
  t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  // One carry is enough, as both parts are below a second: 1500 ms added to 700000000 ns gives
  // 1200000000 ns, which becomes one more second and 200000000 ns.
  if (t.tv_nsec >= 1000000000L) {
    t.tv_sec += 1;
    t.tv_nsec -= 1000000000L;
  }
  return t;
}

// Belongs to the new thread once pthread_create succeeded. The shared tid keeps the thread's store
// valid even if the PiCoThread is destroyed first.
struct StartBlock {
  PiCoThread::Function function;
  void* argument;
  std::shared_ptr<std::atomic<std::uint64_t>> tid;
};

void* threadStart(void* raw) {
  StartBlock* block = static_cast<StartBlock*>(raw);
  PiCoThread::Function function = block->function;
  void* argument = block->argument;
  block->tid->store(tqz::platform::currentThreadId());
  delete block;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(function(argument)));
}

}  // namespace

PiCoEventSem::~PiCoEventSem() { closeSem(); }

bool PiCoEventSem::createSem() {
  if (created_) return true;
  // Process-private with a count of 0, so the first wait blocks until a post.
  if (::sem_init(&sem_, 0, 0) != 0) {
    int error = errno;
    dTraceCO3 << "picoos:CreateEvent: rc=" << error << std::endl;
    return false;
  }
  created_ = true;
  return true;
}

void PiCoEventSem::postSem() {
  if (created_) ::sem_post(&sem_);
}

void PiCoEventSem::waitSem() {
  if (!created_) return;
  while (::sem_wait(&sem_) != 0 && errno == EINTR) {
  }
}

bool PiCoEventSem::waitSem(unsigned long timeoutMs) {
  if (!created_) return false;
  // Computed once, so a wait resumed after a signal does not start its time-out afresh.
  const struct timespec deadline = waitDeadline(timeoutMs);
  for (;;) {
#if TQZ_THREAD_SANITIZER
    if (::sem_timedwait(&sem_, &deadline) == 0) return true;
#else
    if (::sem_clockwait(&sem_, kWaitClock, &deadline) == 0) return true;
#endif
    if (errno != EINTR) return false;
  }
}

void PiCoEventSem::resetSem() {
  if (!created_) return;
  while (::sem_trywait(&sem_) == 0) {
  }
}

// Only a snapshot: another thread may take the count before the caller acts on the answer.
bool PiCoEventSem::isPosted() {
  if (!created_) return false;
  int value = 0;
  return ::sem_getvalue(&sem_, &value) == 0 && value > 0;
}

void PiCoEventSem::closeSem() {
  if (!created_) return;
  ::sem_destroy(&sem_);
  created_ = false;
}

PiCoThread::~PiCoThread() { detach(); }

bool PiCoThread::createThread(Function function, void* argument) {
  if (started_) return false;  // one thread per object at a time
  tid_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  StartBlock* block = new StartBlock{function, argument, tid_};
  int rc = ::pthread_create(&handle_, nullptr, threadStart, block);
  started_ = rc == 0;
  // threadStart never ran in this case, so the block is still ours to free.
  if (!started_) {
    delete block;
    dTraceCO3 << "picoos:" << "pthread_create: rc=" << rc << std::endl;
  }
  return started_;
}

// A result of 0 may also come from the function itself; isStarted tells the cases apart, as it
// stays true when the join failed.
unsigned int PiCoThread::waitThread(unsigned long timeoutMs) {
  if (!started_) return 0;
  void* result = nullptr;
  int rc;
  if (timeoutMs == kInfinite) {
    rc = ::pthread_join(handle_, &result);
  } else {
    const struct timespec deadline = waitDeadline(timeoutMs);
#if TQZ_THREAD_SANITIZER
    rc = ::pthread_timedjoin_np(handle_, &result, &deadline);
#else
    rc = ::pthread_clockjoin_np(handle_, &result, kWaitClock, &deadline);
#endif
  }
  if (rc != 0) {
    // The thread was not joined: it stays this object's, to wait for again
    // or to be detached.
    dTraceCO3 << "picoos:pthread_join: h=" << static_cast<unsigned long>(tid_ ? tid_->load() : 0) << " rc=" << rc
              << std::endl;
    return 0;
  }
  // A joined handle must not be used again. Clearing the flag keeps the destructor from detaching
  // it and lets createThread start another thread.
  started_ = false;
  return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(result));
}

void PiCoThread::detach() {
  if (!started_) return;
  ::pthread_detach(handle_);
  started_ = false;
}

bool PiCoThread::isCurrentThread() const { return started_ && ::pthread_equal(::pthread_self(), handle_); }

int PiCoBaseCritSect::initRecursive(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  int rc = ::pthread_mutexattr_init(&attributes);
  if (rc != 0) return rc;
  rc = ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  if (rc == 0) rc = ::pthread_mutex_init(mutex, &attributes);
  ::pthread_mutexattr_destroy(&attributes);
  return rc;
}
