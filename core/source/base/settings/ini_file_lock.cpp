#include "base/settings/ini_file_lock.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

#include "base/os/picoos.hpp"

namespace tqz::ini {
namespace {

struct Entry {
  PiCoMutexSem owner;  // recursive; held by the thread that holds the path
  int depth = 0;
  int fd = -1;         // the descriptor whose flock is the path's lock
  int pendingFd = -1;  // the replacement file's lock during a rewrite
  unsigned long generation = 0;
};

std::mutex& tableLock() {
  static std::mutex m;
  return m;
}

Entry& entryFor(const std::string& path) {
  static std::map<std::string, std::unique_ptr<Entry>> table;
  std::lock_guard<std::mutex> hold(tableLock());
  auto& slot = table[path];
  if (!slot) slot = std::make_unique<Entry>();
  return *slot;
}

int flockRetrying(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// Locks the file at the path, again and again until the file locked is still
// the one at the path (a rewrite by the previous holder may have replaced it
// while this process waited).
int lockFileAtPath(const std::string& path, bool create, struct stat& atPath) {
  for (;;) {
    int flags = O_RDONLY | O_CLOEXEC | (create ? O_CREAT : 0);
    // A file made here is a user's own settings file: readable by its owner
    // only.
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return -1;
    if (flockRetrying(fd, LOCK_EX) != 0) {
      ::close(fd);
      return -1;
    }
    struct stat held {};
    if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &atPath) == 0 && held.st_dev == atPath.st_dev &&
        held.st_ino == atPath.st_ino) {
      return fd;
    }
    ::close(fd);  // replaced (or removed) meanwhile: lock the one there now
  }
}

}  // namespace

int FileLock::acquire(const std::string& path, bool create, struct stat* atPath, bool* fresh) {
  Entry& e = entryFor(path);
  e.owner.lock();
  if (fresh != nullptr) *fresh = false;
  if (e.depth == 0) {
    struct stat seen {};
    int fd = lockFileAtPath(path, create, seen);
    if (fd < 0) {
      e.owner.unlock();
      return -1;
    }
    e.fd = fd;
    if (atPath != nullptr) *atPath = seen;
    if (fresh != nullptr) *fresh = true;
  }
  ++e.depth;
  return 0;
}

void FileLock::release(const std::string& path) {
  Entry& e = entryFor(path);
  if (e.depth <= 0) return;
  if (--e.depth == 0 && e.fd >= 0) {
    flockRetrying(e.fd, LOCK_UN);
    ::close(e.fd);
    e.fd = -1;
  }
  e.owner.unlock();
}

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

}  // namespace tqz::ini
