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
#include <sys/stat.h>

#include <string>

namespace tqz::ini {

class FileLock {
 public:
  // Blocks until this thread holds the path's lock. The file is created
  // (mode 0666 less the umask) when create is set and it is missing. 0, or -1
  // when the file cannot be opened or locked. When this call took the lock
  // and atPath is given, it receives the status of the file locked (the one
  // at the path) and true comes back in *fresh.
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
};

}  // namespace tqz::ini
