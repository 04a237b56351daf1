/*
 * Reads, lists, writes and atomically replaces files, and reports each failure as an errno with
 * the step that met it. Opens, reads, writes, syncs and renames go through the installed FileCalls
 * object, while stat, chmod, close, unlink and the folder listing go straight to the system. The
 * public operations share the retrying helpers: whole and prefix reads use one read loop, and a
 * replacement uses writeAll on a temporary file before it renames it. Descriptors opened here are
 * closed here, except those handed to the caller on success.
 */
#include "platform/file_env.hpp"
#include "platform/lasting.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tqz::platform {

int FileCalls::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

int FileCalls::createTemp(std::string& pathTemplate, int flags) {
  // mkostemp writes the name into its argument, so it gets a writable, terminated copy; on failure
  // the caller's template stays as it was.
  std::vector<char> name(pathTemplate.begin(), pathTemplate.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), flags);
  if (fd >= 0) pathTemplate.assign(name.data());
  return fd;
}

ssize_t FileCalls::read(int fd, void* buffer, std::size_t length) { return ::read(fd, buffer, length); }

ssize_t FileCalls::write(int fd, const void* data, std::size_t length) { return ::write(fd, data, length); }

ssize_t FileCalls::pwrite(int fd, const void* data, std::size_t length, off_t offset) {
  return ::pwrite(fd, data, length, offset);
}

int FileCalls::fsync(int fd) { return ::fsync(fd); }

int FileCalls::rename(const char* from, const char* to) { return ::rename(from, to); }

namespace {

FileCalls& systemCalls() {
  static FileCalls& calls = tqz::keep<FileCalls>();
  return calls;
}

std::atomic<FileCalls*>& installedCalls() {
  static std::atomic<FileCalls*> calls{nullptr};
  return calls;
}

FileResult failed(FileStep step, int error) { return FileResult{error, step}; }

// open, again after an interruption (a FIFO or a slow device may be one).
int openRetrying(FileCalls& calls, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    // O_CLOEXEC is added here for every caller, so no descriptor leaks into a program started by
    // another thread.
    fd = calls.open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Reads until the end of the file or until out holds most bytes.
FileResult readUpTo(FileCalls& calls, int fd, std::size_t most, std::string& out) {
  char buffer[65536];
  while (out.size() < most) {
    std::size_t room = most - out.size();
    // With most at 100000 and 65536 bytes held, the next read asks for 34464, so out never grows
    // past most.
    ssize_t n = calls.read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(FileStep::kRead, errno);
    // End of file is a success, even with fewer than most bytes read.
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return FileResult{};
}

void syncFolderOf(FileCalls& calls, const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  // "a/b" gives "a" and "b" gives "."; "/b" needs its own case, as the text before its slash is
  // empty.
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  int fd = openRetrying(calls, folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  (void)calls.fsync(fd);
  ::close(fd);
}

}  // namespace

FileCalls& fileCalls() {
  FileCalls* calls = installedCalls().load();
  return calls ? *calls : systemCalls();
}

void setFileCallsForTesting(FileCalls* calls) { installedCalls().store(calls); }

FileResult readWholeFile(const std::string& path, std::size_t limit, std::string& out) {
  return readWholeFile(path, limit, out, ReadOptions());
}

FileResult readWholeFile(const std::string& path, std::size_t limit, std::string& out, const ReadOptions& options) {
  out.clear();
  FileCalls& calls = fileCalls();
  int fd = openRetrying(calls, path, O_RDONLY | (options.noFollow ? O_NOFOLLOW : 0), 0);
  if (fd < 0) return failed(FileStep::kOpen, errno);
  struct stat st {};
  const bool statted = ::fstat(fd, &st) == 0;
  // When there is an accept check, a failed fstat refuses the file too; without one it only means
  // that the size is unknown.
  if (options.accept && (!statted || !options.accept(st))) {
    ::close(fd);
    return failed(FileStep::kOpen, EPERM);
  }
  const bool regular = statted && S_ISREG(st.st_mode);
  FileResult result;
  // A regular file already known to be too large is refused before any byte is read or memory
  // reserved.
  if (regular && static_cast<std::uint64_t>(st.st_size) > limit) {
    result = failed(FileStep::kTooLarge, EFBIG);
  } else {
    if (regular) out.reserve(static_cast<std::size_t>(st.st_size));
    // One byte past the limit is asked for, so a file that grew, or one
    // whose size is not known ahead, shows itself as too large.
    result = readUpTo(calls, fd, limit < SIZE_MAX ? limit + 1 : limit, out);
    // With limit 10, a file of 10 bytes passes, while an 11th byte makes out.size() 11 and is
    // refused.
    if (result.ok() && out.size() > limit) result = failed(FileStep::kTooLarge, EFBIG);
  }
  ::close(fd);
  // The swap gives the reserved memory back as well, which clear() need not do.
  if (!result.ok()) std::string().swap(out);
  return result;
}

FileResult readFilePrefix(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  FileCalls& calls = fileCalls();
  int fd = openRetrying(calls, path, O_RDONLY, 0);
  if (fd < 0) return failed(FileStep::kOpen, errno);
  // Reaching the limit counts as success, so the result does not tell a cut file from a complete
  // one.
  FileResult result = readUpTo(calls, fd, limit, out);
  ::close(fd);
  return result;
}

FileResult listFolder(const std::string& path, std::vector<std::string>& names) {
  names.clear();
  DIR* folder = ::opendir(path.c_str());
  if (folder == nullptr) return failed(FileStep::kOpen, errno);
  // readdir returns null both at the end and on an error; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (struct dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
  }
  // Saved before closedir, which may change errno.
  int error = errno;
  ::closedir(folder);
  return error == 0 ? FileResult{} : failed(FileStep::kRead, error);
}

FileResult writeAll(int fd, const void* data, std::size_t length) {
  FileCalls& calls = fileCalls();
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < length) {
    // After 4 of 10 bytes the next call starts at bytes + 4 and asks for 6. A length of 0 succeeds
    // without a call.
    ssize_t n = calls.write(fd, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(FileStep::kWrite, errno);
    // Without this, a write that keeps returning 0 would loop for ever.
    if (n == 0) return failed(FileStep::kWrite, EIO);
    done += static_cast<std::size_t>(n);
  }
  return FileResult{};
}

FileResult writeAllAt(int fd, const void* data, std::size_t length, std::uint64_t offset) {
  FileCalls& calls = fileCalls();
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < length) {
    // The file offset moves on together with the data: offset 100 with 4 bytes done continues at
    // 104.
    ssize_t n = calls.pwrite(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(FileStep::kWrite, errno);
    if (n == 0) return failed(FileStep::kWrite, EIO);
    done += static_cast<std::size_t>(n);
  }
  return FileResult{};
}

FileResult createFile(const std::string& path, int flags, mode_t mode, int* fd) {
  int opened = openRetrying(fileCalls(), path, O_WRONLY | O_CREAT | flags, mode);
  if (opened < 0) return failed(FileStep::kOpen, errno);
  if (fd != nullptr)
    *fd = opened;
  else
    ::close(opened);
  return FileResult{};
}

FileResult createOwnerOnly(const std::string& path, int& fd) {
  // Stays -1 until the mode is set too, so a failed call never hands over a descriptor that was
  // closed.
  fd = -1;
  int opened = -1;
  FileResult result = createFile(path, O_TRUNC | O_NOFOLLOW, 0600, &opened);
  if (!result.ok()) return result;
  // A file left from earlier keeps its mode on open; it is emptied and
  // refilled now, so it becomes owner-only too.
  if (::fchmod(opened, 0600) != 0) {
    // Kept before close can overwrite errno.
    int error = errno;
    ::close(opened);
    return failed(FileStep::kOpen, error);
  }
  fd = opened;
  return result;
}

FileResult replaceFile(const std::string& path, const void* data, std::size_t length,
                       const ReplaceOptions& options) {
  FileCalls& calls = fileCalls();
  mode_t mode = options.mode;
  struct stat old {};
  // The mask keeps the permission, set-id and sticky bits and drops the file type. If stat fails,
  // options.mode stands.
  if (options.keepExistingMode && ::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;

  // The temporary file lies in the target's own folder because rename cannot cross file systems.
  std::string tempPath = path + ".tmpXXXXXX";
  int fd = calls.createTemp(tempPath, O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return failed(FileStep::kOpen, errno);

  FileResult result;
  // fchmod ignores the umask, so the file gets exactly this mode, and it does so before any data
  // is written.
  if (::fchmod(fd, mode) != 0) result = failed(FileStep::kOpen, errno);
  if (result.ok()) result = writeAll(fd, data, length);
  // The data must be on disk before the rename, or a crash could leave the new name on incomplete
  // content.
  if (result.ok() && calls.fsync(fd) != 0) result = failed(FileStep::kSync, errno);
  bool hooked = false;
  if (result.ok() && options.beforeRename) {
    hooked = options.beforeRename(fd);
    if (!hooked) result = failed(FileStep::kRename, EAGAIN);
  }
  // A failed close can be the first news of a write that did not reach the disk.
  if (::close(fd) != 0 && result.ok()) result = failed(FileStep::kWrite, errno);
  if (result.ok() && calls.rename(tempPath.c_str(), path.c_str()) != 0) result = failed(FileStep::kRename, errno);
  // Runs only after beforeRename agreed, so the two calls pair up. It gets false when the close
  // failed as well, in which case no rename was tried.
  if (hooked && options.afterRename) options.afterRename(result.ok());
  if (!result.ok()) {
    ::unlink(tempPath.c_str());
    return result;
  }
  syncFolderOf(calls, path);
  return result;
}

}  // namespace tqz::platform
