#pragma once
// The exclusive lock of a settings file, shared by every open of that file in
// this process.
//
// Between processes the lock is a flock on the settings file itself, so any
// program that locks the file by name (the tools, older processes, `flock`)
// keeps out while a key is open. A rewrite puts a new file in place with
// rename; the holder locks the new file before the rename and lets go of the
// old one after it, and a waiter that wakes up holding the lock of a file that
// is no longer at the path drops it and locks the file that is. So whoever
// holds the lock always holds it on the file at the path.
//
// Within the process, one thread holds a path at a time; the same thread may
// take it again (a second key of the same file) without waiting for itself.
//
// No wait is without end: a process that hangs with the file locked must not
// stop every other program of the user. A caller that has not got the lock
// within the wait limit (counted from its call, the wait for another thread
// of this process included) gives up, and the reporter is told. After that
// the path's lock is tried once, without waiting, until this process has
// taken it again: a connect opens a hundred keys, and a holder that hung
// costs one wait, not one for each.
#include <sys/stat.h>

#include <chrono>
#include <string>

namespace tqz::ini {

class FileLock {
 public:
  // How long acquire waits for a lock that someone else holds.
  static constexpr std::chrono::milliseconds kWaitLimit{30000};

  // Waits until this thread holds the path's lock, at most the wait limit.
  // The file is created (owner-only) when create is set and it is missing.
  // 0; ETIMEDOUT when the lock was still held elsewhere at the limit (or at
  // the one try after an earlier wait ran out); else the error that kept the
  // file from being opened or locked. When this call took the lock and
  // atPath is given, it receives the status of the file locked (the one at
  // the path) and true comes back in *fresh.
  static int acquire(const std::string& path, bool create, struct stat* atPath = nullptr, bool* fresh = nullptr);
  static void release(const std::string& path);

  // For the holder about to rename the file behind fd over the path: locks
  // that file too. 0 or -1; on success exactly one of commitReplacement and
  // abandonReplacement must follow.
  static int prepareReplacement(const std::string& path, int fd);
  // After the rename: the new file's lock becomes the path's lock, the old
  // file's lock is let go.
  static void commitReplacement(const std::string& path);
  static void abandonReplacement(const std::string& path);

  // Counts the rewrites of the path made in this process. A holder whose file
  // was rewritten by a second, nested holder since it read it would put the
  // older text back; it compares this count instead and refuses.
  static unsigned long generation(const std::string& path);

  // Called with the path and the time waited when a wait ran out (not for
  // the single tries after it). Installed at start-up by the layer that
  // raises messages; none before.
  using TimeoutReporter = void (*)(const std::string& path, std::chrono::milliseconds waited);
  static void setTimeoutReporter(TimeoutReporter reporter);

  // Test seam, not a user setting: another wait limit; zero goes back to
  // kWaitLimit.
  static void setWaitLimitForTesting(std::chrono::milliseconds limit);
};

}  // namespace tqz::ini
