#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/os/picoos.hpp"
#include "base/os/recursive_lock.hpp"
#include "support/test_support.hpp"

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Switches the detail trace on so the "picoos:" lines of dTraceCO3 can be read.
class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = tqztest::makeTempDir("os") + "/detail.csv";
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, path_, tqz::trace::QueueSettings()));
    tqz::trace::startGlobalTraceObjects();
  }
  // The texts of the picoos records written so far.
  std::vector<std::string> picoosLines() const {
    std::vector<std::string> out;
    std::string content = tqztest::readFile(path_);
    std::size_t at = 0;
    while ((at = content.find("picoos:", at)) != std::string::npos) {
      std::size_t end = content.find('\n', at);
      out.push_back(content.substr(at, end - at));
      at = end;
    }
    return out;
  }
  std::string path_;
};

TEST(EventSem, PostsAreCountedAndWaitTimesOut) {
  PiCoEventSem sem;
  ASSERT_TRUE(sem.createSem());
  EXPECT_FALSE(sem.isPosted());
  sem.postSem();
  sem.postSem();
  EXPECT_TRUE(sem.isPosted());
  sem.waitSem();
  EXPECT_TRUE(sem.waitSem(0ul));
  EXPECT_FALSE(sem.isPosted());
  auto start = Clock::now();
  EXPECT_FALSE(sem.waitSem(150ul));
  EXPECT_GE(msSince(start), 140);
}

TEST(EventSem, ResetDrainsCountAndPostWakesWaiterOnOtherThread) {
  PiCoEventSem sem;
  ASSERT_TRUE(sem.createSem());
  for (int i = 0; i < 5; ++i) sem.postSem();
  sem.resetSem();
  EXPECT_FALSE(sem.isPosted());
  std::thread poster([&sem] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sem.postSem();
  });
  EXPECT_TRUE(sem.waitSem(10000ul));
  poster.join();
}

TEST(EventSem, UncreatedOrClosedEventIsInert) {
  PiCoEventSem sem;
  sem.postSem();
  EXPECT_FALSE(sem.isPosted()) << "a post is lost";
  sem.waitSem();  // returns at once
  EXPECT_FALSE(sem.waitSem(10000ul));
  ASSERT_TRUE(sem.createSem());
  sem.postSem();
  sem.closeSem();
  EXPECT_FALSE(sem.isPosted());
}

unsigned int returnArgument(void* argument) { return static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(argument)); }

unsigned int waitForFlag(void* argument) {
  auto* flag = static_cast<std::atomic<bool>*>(argument);
  while (!flag->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return 77;
}

TEST(Thread, StartsAndJoinsWithResult) {
  PiCoThread thread;
  EXPECT_EQ(thread.waitThread(PiCoThread::kInfinite), 0u) << "never started: nothing joined";
  ASSERT_TRUE(thread.createThread(returnArgument, reinterpret_cast<void*>(std::uintptr_t{0xCAFE})));
  EXPECT_TRUE(thread.isStarted());
  EXPECT_EQ(thread.waitThread(PiCoThread::kInfinite), 0xCAFEu);
  EXPECT_FALSE(thread.isStarted());
  EXPECT_EQ(thread.waitThread(PiCoThread::kInfinite), 0u);
  // The object can run another thread after a join.
  ASSERT_TRUE(thread.createThread(returnArgument, reinterpret_cast<void*>(std::uintptr_t{5})));
  EXPECT_EQ(thread.waitThread(5000), 5u);
}

TEST_F(OsTest, WaitThreadHonoursItsTimeout) {
  std::atomic<bool> release{false};
  PiCoThread thread;
  ASSERT_TRUE(thread.createThread(waitForFlag, &release));
  auto start = Clock::now();
  EXPECT_EQ(thread.waitThread(100), 0u);
  EXPECT_GE(msSince(start), 90);
  EXPECT_LT(msSince(start), 5000);
  EXPECT_TRUE(thread.isStarted()) << "a thread not joined stays joinable";
  std::vector<std::string> lines = picoosLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("picoos:pthread_join: h=", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" rc=" + std::to_string(ETIMEDOUT)), std::string::npos) << lines[0];
  release = true;
  EXPECT_EQ(thread.waitThread(PiCoThread::kInfinite), 77u);
}

TEST(Locks, SameThreadTakesLockAgainOtherThreadWaits) {
  PiCoMutexSem mutex;
  mutex.lock();
  mutex.lock();
  auto otherCanTake = [&mutex] {
    bool took = false;
    std::thread other([&] {
      took = mutex.tryLock();
      if (took) mutex.unlock();
    });
    other.join();
    return took;
  };
  EXPECT_FALSE(otherCanTake());
  mutex.unlock();
  EXPECT_FALSE(otherCanTake()) << "released once of twice: still held";
  mutex.unlock();
  EXPECT_TRUE(otherCanTake());

  pthread_mutex_t bare;
  ASSERT_EQ(PiCoBaseCritSect::initRecursive(&bare), 0);
  EXPECT_EQ(pthread_mutex_lock(&bare), 0);
  EXPECT_EQ(pthread_mutex_trylock(&bare), 0) << "a bare mutex set up by initRecursive is recursive";
  pthread_mutex_unlock(&bare);
  pthread_mutex_unlock(&bare);
  pthread_mutex_destroy(&bare);
}

// The take of the hot-path lock that a waiter gives up when told: the
// owner takes it again at once; another thread sleeps until the lock is let
// go (and gets it) or until it is nudged with its stop true (and gives up
// holding nothing); a nudge with its stop still false leaves it asleep; a
// waiter that gives up passes the wake it had on, so the others still get
// the lock; and a plain lock() waiter is woken by an unlock as before.
TEST(Locks, RecursiveLockTakenUnlessStoppedSleepsUntilLetGoOrNudged) {
  PiCoRecursiveLock lock;
  lock.lock();
  EXPECT_TRUE(lock.lock_unless([] { return true; })) << "the owner takes its lock again";
  lock.unlock();

  std::atomic<bool> stop{false};
  std::atomic<int> looks{0};
  std::atomic<int> outcome{-1};  // 1 took, 0 gave up
  std::thread waiter([&] {
    const bool took = lock.lock_unless([&] {
      ++looks;
      return stop.load();
    });
    outcome = took ? 1 : 0;
    if (took) lock.unlock();
  });
  auto until = [](auto done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  };
  ASSERT_TRUE(until([&] { return looks.load() >= 1; })) << "the waiter never looked";
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_LE(looks.load(), 2) << "the waiter looked again without being woken: it polls";
  const int before = looks.load();
  lock.nudge();  // stop still false: it looks once more and sleeps again
  ASSERT_TRUE(until([&] { return looks.load() > before; })) << "a nudge did not wake the waiter";
  EXPECT_EQ(outcome.load(), -1) << "a nudge with nothing to stop for ended the wait";
  stop = true;
  lock.nudge();
  ASSERT_TRUE(until([&] { return outcome.load() != -1; })) << "the waiter was not woken to give up";
  waiter.join();
  EXPECT_EQ(outcome.load(), 0) << "the waiter took a lock still held";

  // Two waiters asleep: the one the unlock wakes gives up; the other gets
  // the lock all the same.
  std::atomic<bool> firstStops{false};
  std::atomic<int> took{0};
  std::atomic<int> asleep{0};
  auto waitFor = [&](bool first) {
    bool counted = false;
    if (lock.lock_unless([&] {
          if (!counted) {
            counted = true;
            ++asleep;
          }
          return first && firstStops.load();
        })) {
      ++took;
      lock.unlock();
    }
  };
  std::thread one([&] { waitFor(true); });
  std::thread two([&] { waitFor(false); });
  ASSERT_TRUE(until([&] { return asleep.load() == 2; }));
  firstStops = true;
  lock.unlock();
  one.join();
  two.join();
  EXPECT_GE(took.load(), 1) << "the lock was let go with a waiter asleep and nobody took it";

  // A plain waiter beside a watchful one: both get it in turn.
  lock.lock();
  std::atomic<int> both{0};
  std::thread plain([&] {
    lock.lock();
    ++both;
    lock.unlock();
  });
  std::thread watchful([&] {
    if (lock.lock_unless([] { return false; })) {
      ++both;
      lock.unlock();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  lock.unlock();
  plain.join();
  watchful.join();
  EXPECT_EQ(both.load(), 2);
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

TEST_F(OsTest, MissingLibraryOrSymbolGives4024AndOneTraceLine) {
  PiCoLib lib;
  EXPECT_EQ(lib.loadLib("libtqz-no-such-library.so.9"), 4024u);
  EXPECT_FALSE(lib.isLoaded());
  std::vector<std::string> lines = picoosLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("picoos:LoadLibrary:libtqz-no-such-library.so.9 rc=", 0), 0u) << lines[0];

  void* address = reinterpret_cast<void*>(1);
  EXPECT_EQ(lib.getProcAddr("malloc", &address), 4024u) << "nothing loaded: the process is not searched";
  EXPECT_EQ(address, nullptr);

  ASSERT_EQ(lib.loadLibW(L"libm.so.6"), 0u);
  EXPECT_EQ(lib.getProcAddr("tqz_no_such_symbol", &address), 4024u);
  lines = picoosLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].rfind("picoos:GetProcAddress: rc=", 0), 0u) << lines[2];
  EXPECT_NE(lines[2].find("tqz_no_such_symbol"), std::string::npos) << lines[2];

  ASSERT_EQ(lib.getProcAddrW(L"cos", &address), 0u);
  auto cosine = reinterpret_cast<double (*)(double)>(address);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  lib.unloadLib();
  EXPECT_FALSE(lib.isLoaded());
}

TEST_F(OsTest, ProcessNamesFromCommandLine) {
  PiCoProcess self;
  char name[512];
  self.fullname(name, sizeof name);
  std::string cmdline = tqztest::readFile("/proc/self/cmdline");
  std::string first = cmdline.substr(0, cmdline.find('\0'));
  EXPECT_EQ(std::string(name), first.substr(0, first.find(' ')));
  self.exename(name, sizeof name);
  EXPECT_STREQ(name, program_invocation_short_name);
  char small[4];
  self.fullname(small, sizeof small);
  EXPECT_EQ(std::string(small), first.substr(0, 3));

  PiCoProcess gone(0x7FFFFFF0u);
  gone.fullname(name, sizeof name);
  EXPECT_STREQ(name, "?");
  std::vector<std::string> lines = picoosLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("picoos:fullname-open:/proc/2147483632/cmdline rc=", 0), 0u) << lines[0];
}

pid_t startChild(int lifeMs) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::usleep(static_cast<useconds_t>(lifeMs) * 1000);
    ::_exit(0);
  }
  return pid;
}

TEST(Process, WaitforHonoursTimeoutAndSeesEnd) {
  pid_t longLived = startChild(60000);
  ASSERT_GT(longLived, 0);
  PiCoProcess running(static_cast<std::uint32_t>(longLived));
  EXPECT_TRUE(running.isalive());
  auto start = Clock::now();
  EXPECT_EQ(running.waitfor(100), 2u);
  EXPECT_GE(msSince(start), 90);
  EXPECT_LT(msSince(start), 5000);
  ::kill(longLived, SIGKILL);
  EXPECT_EQ(running.waitfor(10000), 0u);
  ::waitpid(longLived, nullptr, 0);
  EXPECT_FALSE(running.isalive());
  EXPECT_EQ(running.waitfor(10000), 0u) << "a process that is gone has ended";

  pid_t shortLived = startChild(50);
  PiCoProcess child(static_cast<std::uint32_t>(shortLived));
  EXPECT_EQ(child.waitfor(PiCoThread::kInfinite), 0u);
  ::waitpid(shortLived, nullptr, 0);

  EXPECT_EQ(PiCoProcess::toWaitResult(0xFFFFFFFFul), 2u);
  EXPECT_EQ(PiCoProcess::toWaitResult(0), 0u);
}

TEST(Process, WaitforWithTheLargestTimeoutsWaitsForTheEnd) {
  // The deadline is now + time-out: the largest time-outs must not wrap it
  // round into the past and give up at once.
  for (unsigned long timeout : {0xFFFFFFFEul, 0xFFFFFFFFFFFFFFFEul, 0xFFFFFFFFFFFFFFFFul}) {
    SCOPED_TRACE(timeout);
    pid_t pid = startChild(100);
    ASSERT_GT(pid, 0);
    PiCoProcess child(static_cast<std::uint32_t>(pid));
    EXPECT_EQ(child.waitfor(timeout), 0u);
    // Asked of the kernel rather than of a clock: on a loaded machine the
    // child may have slept most of its time before the wait even began.
    int status = -1;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), pid) << "returned before the process ended";
    if (status == -1) ::waitpid(pid, nullptr, 0);
  }
}

// The processes with a folder in /proc that this process may signal, read
// here without the library.
std::set<std::uint32_t> signalableProcFolders() {
  std::set<std::uint32_t> pids;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return pids;
  while (struct dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0' && ::kill(static_cast<pid_t>(pid), 0) == 0)
      pids.insert(static_cast<std::uint32_t>(pid));
  }
  ::closedir(proc);
  return pids;
}

// Other processes start and end while the list is made, so it is compared
// with readings taken just before and just after it: a process present in
// both was there all along and must be listed; one in neither started and
// ended meanwhile, so by now it is gone.
TEST(Process, ListComesFromProcInAscendingOrder) {
  pid_t child = startChild(60000);
  ASSERT_GT(child, 0);
  pid_t ended = startChild(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

  const std::set<std::uint32_t> before = signalableProcFolders();
  PiCoProcessList list;
  const std::set<std::uint32_t> after = signalableProcFolders();
  const std::vector<std::uint32_t>& pids = list.pids();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
  EXPECT_EQ(std::adjacent_find(pids.begin(), pids.end()), pids.end()) << "a process listed twice";
  const std::set<std::uint32_t> listed(pids.begin(), pids.end());
  EXPECT_TRUE(listed.count(static_cast<std::uint32_t>(::getpid())));
  EXPECT_TRUE(listed.count(static_cast<std::uint32_t>(child)));
  EXPECT_FALSE(listed.count(static_cast<std::uint32_t>(ended))) << "a process reaped before the list";
  for (std::uint32_t pid : before) {
    if (after.count(pid)) {
      EXPECT_TRUE(listed.count(pid)) << "process " << pid << " was there throughout";
    }
  }
  for (std::uint32_t pid : listed) {
    if (!before.count(pid) && !after.count(pid)) {
      EXPECT_NE(::kill(static_cast<pid_t>(pid), 0), 0) << "process " << pid << " listed but never there";
    }
  }
}

TEST_F(OsTest, SharedMemoryCreatorAndReaders) {
  const std::string name = "/tqztest-shm-" + std::to_string(::getpid());
  {
    PiCoShrMemBase creator(PiCoShrMemBase::Creator, name.c_str(), 4096);
    ASSERT_NE(creator.address(), nullptr) << creator.lastError();
    EXPECT_TRUE(creator.isLocked());
    std::memcpy(creator.address(), "shared text", 12);
    PiCoShrMemBase reader(PiCoShrMemBase::ReaderClose, name.c_str(), 4096);
    ASSERT_NE(reader.address(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(reader.address()), "shared text");
    PiCoShrMemBase keeper(PiCoShrMemBase::ReaderKeep, name.c_str(), 4096);
    ASSERT_NE(keeper.address(), nullptr);
  }
  // The creator removed the name when it went.
  PiCoShrMemBase late(PiCoShrMemBase::ReaderClose, name.c_str(), 4096);
  EXPECT_EQ(late.address(), nullptr);
  EXPECT_EQ(late.lastError(), ENOENT);
  std::vector<std::string> lines = picoosLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "picoos:filemapping-shm_open:" + name + " rc=" + std::to_string(ENOENT));
}

TEST_F(OsTest, SharedMemoryOfZeroSizeFailsAtMapAndRemovesName) {
  const std::string name = "/tqztest-shm0-" + std::to_string(::getpid());
  PiCoShrMemBase creator(PiCoShrMemBase::Creator, name.c_str(), 0);
  EXPECT_EQ(creator.address(), nullptr);
  EXPECT_EQ(creator.lastError(), EINVAL);
  PiCoShrMemBase reader(PiCoShrMemBase::ReaderClose, name.c_str(), 16);
  EXPECT_EQ(reader.lastError(), ENOENT);
}

}  // namespace
