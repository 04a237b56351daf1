#pragma once
// Small wrappers of the POSIX services the library needs: event semaphores,
// threads, recursive locks, dynamic libraries, process queries and shared
// memory. None throws; each failure of the underlying call is traced as one
// "picoos:" line to dTraceCO3 and turned into the wrapper's result.
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/export.hpp"

// An unnamed, process-private counting semaphore. Until createSem succeeded
// every operation does nothing (a post is lost, a wait returns at once).
class TQZ_EXPORT PiCoEventSem {
 public:
  PiCoEventSem() = default;
  PiCoEventSem(const PiCoEventSem&) = delete;
  PiCoEventSem& operator=(const PiCoEventSem&) = delete;
  ~PiCoEventSem();

  bool createSem();
  void postSem();
  void waitSem();
  // Waits at most timeoutMs milliseconds (measured on the monotonic clock);
  // true when the count was taken, false on time-out.
  bool waitSem(unsigned long timeoutMs);
  // Takes the count down to 0 without waiting.
  void resetSem();
  bool isPosted();
  void closeSem();
  bool isCreated() const { return created_; }

 private:
  sem_t sem_{};
  bool created_ = false;
};

// One thread running a function of one pointer argument that returns an
// unsigned 32-bit result.
class TQZ_EXPORT PiCoThread {
 public:
  using Function = unsigned int (*)(void*);
  // The time-out that never ends.
  static constexpr unsigned long kInfinite = 0xFFFFFFFFul;

  PiCoThread() = default;
  PiCoThread(const PiCoThread&) = delete;
  PiCoThread& operator=(const PiCoThread&) = delete;
  // A thread still running is detached, not joined.
  ~PiCoThread();

  bool createThread(Function function, void* argument);
  // Joins the thread, waiting at most timeoutMs (kInfinite: no limit); the
  // function's result, or 0 when nothing was joined (never started, or the
  // time-out passed: the thread then stays joinable).
  unsigned int waitThread(unsigned long timeoutMs);
  // Lets the thread end on its own; nothing can join it afterwards.
  void detach();
  bool isStarted() const { return started_; }
  // Whether the calling thread is this object's thread.
  bool isCurrentThread() const;

 private:
  pthread_t handle_{};
  bool started_ = false;
  // The thread's system-wide ID, stored by the thread itself once running.
  std::shared_ptr<std::atomic<std::uint64_t>> tid_;
};

// A recursive mutex: a thread may take it again while it holds it, and must
// release it as often as it took it.
class TQZ_EXPORT PiCoBaseCritSect {
 public:
  PiCoBaseCritSect() { initRecursive(&mutex_); }
  PiCoBaseCritSect(const PiCoBaseCritSect&) = delete;
  PiCoBaseCritSect& operator=(const PiCoBaseCritSect&) = delete;
  ~PiCoBaseCritSect() { pthread_mutex_destroy(&mutex_); }

  void lock() { pthread_mutex_lock(&mutex_); }
  void unlock() { pthread_mutex_unlock(&mutex_); }
  bool tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }
  pthread_mutex_t* native() { return &mutex_; }

  // Initialises a mutex of the caller's own as recursive; for code that
  // keeps a bare pthread mutex (handle tables and the like). 0 or the error.
  static int initRecursive(pthread_mutex_t* mutex);

 private:
  pthread_mutex_t mutex_;
};

class TQZ_EXPORT PiCoMutexSem : public PiCoBaseCritSect {};

// A dynamic library, opened with lazy binding.
class TQZ_EXPORT PiCoLib {
 public:
  static constexpr unsigned int kFailure = 4024;

  PiCoLib() = default;
  PiCoLib(const PiCoLib&) = delete;
  PiCoLib& operator=(const PiCoLib&) = delete;
  ~PiCoLib() = default;  // a loaded library stays loaded until unloadLib

  unsigned int loadLib(const char* name);
  unsigned int loadLibW(const wchar_t* name);
  // Looks a symbol up in this library only (never in the global scope): 4024
  // when the library is not loaded or has no such symbol.
  unsigned int getProcAddr(const char* symbol, void** address);
  unsigned int getProcAddrW(const wchar_t* symbol, void** address);
  void unloadLib();
  bool isLoaded() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;
};

class TQZ_EXPORT PiCoProcess {
 public:
  // The current process.
  PiCoProcess();
  // Another process, by ID.
  explicit PiCoProcess(std::uint32_t pid) : pid_(pid) {}

  // The command of the process (from /proc, cut at its first blank), "?" when
  // unknown; at most size - 1 bytes and a terminator.
  void fullname(char* buffer, std::size_t size);
  // The part of fullname after the last "/".
  void exename(char* buffer, std::size_t size);
  bool isalive();
  // Waits at most timeoutMs (PiCoThread::kInfinite: no limit) for the process
  // to end: 0 when it ended, 2 when the wait failed or timed out.
  unsigned int waitfor(unsigned long timeoutMs);
  static unsigned int toWaitResult(unsigned long value) { return value == 0xFFFFFFFFul ? 2 : 0; }
  std::uint32_t pid() const { return pid_; }

 private:
  std::uint32_t pid_;
};

// A named POSIX shared-memory segment, mapped for the object's life.
class TQZ_EXPORT PiCoShrMemBase {
 public:
  // 0 reader that closes its descriptor at once, 1 reader that keeps it,
  // 2 creator (read-write, created 0600, exclusively locked).
  enum ROLE { ReaderClose = 0, ReaderKeep = 1, Creator = 2 };
  static constexpr std::size_t kMaxName = 100;

  PiCoShrMemBase(ROLE role, const char* name, std::uint32_t size);
  PiCoShrMemBase(const PiCoShrMemBase&) = delete;
  PiCoShrMemBase& operator=(const PiCoShrMemBase&) = delete;
  ~PiCoShrMemBase();

  void* address() const { return address_; }
  int lastError() const { return lastError_; }
  bool isLocked() const { return locked_; }
  std::uint32_t size() const { return size_; }
  const char* name() const { return name_; }

 private:
  void fail(const char* step);
  void closeAndForget();

  int lastError_ = 0;
  void* address_ = nullptr;
  bool locked_ = false;
  std::uint32_t size_ = 0;
  ROLE role_;
  int fd_ = -1;
  char name_[kMaxName + 1] = {};
};

// The IDs of the processes this process may signal, ascending.
class TQZ_EXPORT PiCoProcessList {
 public:
  PiCoProcessList();
  const std::vector<std::uint32_t>& pids() const { return pids_; }

 private:
  std::vector<std::uint32_t> pids_;
};
