#pragma once
// The one way the library reads and writes files: whole reads with a size
// limit, writes that go on after short writes and interruptions, atomic
// replacement, owner-only creation, and the small reads of the process list.
//
// The system calls underneath sit behind FileCalls, so a test can make an
// open, read, write, fsync or rename fail and check what a caller makes of it.
// Nothing here is exported from the shared library: the tests link the static
// one.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tqz::platform {

// The calls the operations below are made of. The plain ones are the system's.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual int open(const char* path, int flags, mode_t mode);
  // mkostemp on the template (ending in "XXXXXX"), which becomes the name
  // made; the descriptor or -1.
  virtual int createTemp(std::string& pathTemplate, int flags);
  virtual ssize_t read(int fd, void* buffer, std::size_t length);
  virtual ssize_t write(int fd, const void* data, std::size_t length);
  virtual ssize_t pwrite(int fd, const void* data, std::size_t length, off_t offset);
  virtual int fsync(int fd);
  virtual int rename(const char* from, const char* to);
};

// The calls in force.
FileCalls& fileCalls();
// Test seam, not a user setting: puts other calls in force; nullptr goes back
// to the system's. The caller keeps the object alive while it is installed.
void setFileCallsForTesting(FileCalls* calls);

// Which step of an operation failed.
enum class FileStep { kNone, kOpen, kRead, kTooLarge, kWrite, kSync, kRename };

struct FileResult {
  int error = 0;  // the errno of the failed step (EFBIG for kTooLarge); 0 when it worked
  FileStep step = FileStep::kNone;
  bool ok() const { return step == FileStep::kNone; }
};

// Reads the whole file into out. A file of more than limit bytes is refused
// (kTooLarge) and out is left empty.
FileResult readWholeFile(const std::string& path, std::size_t limit, std::string& out);

struct ReadOptions {
  bool noFollow = false;  // a symbolic link at the path is refused (kOpen)
  // Asked about the opened file before anything is read; false refuses it
  // (kOpen with EPERM).
  std::function<bool(const struct stat&)> accept;
};
FileResult readWholeFile(const std::string& path, std::size_t limit, std::string& out,
                         const ReadOptions& options);

// Reads the first bytes of a file, at most limit, into out: for files such as
// those of /proc whose size is not known ahead. After a failed read out holds
// what was read before it.
FileResult readFilePrefix(const std::string& path, std::size_t limit, std::string& out);

// The names in a folder, "." and ".." left out, in the order the system gives.
FileResult listFolder(const std::string& path, std::vector<std::string>& names);

// Writes all bytes, going on after short writes and interruptions. A write
// that makes no progress fails with EIO.
FileResult writeAll(int fd, const void* data, std::size_t length);
// The same at a file offset (pwrite), leaving the descriptor's position alone.
FileResult writeAllAt(int fd, const void* data, std::size_t length, std::uint64_t offset);

// Opens the file for writing, creating it with mode (less the umask) when it
// is missing; flags are added to O_WRONLY | O_CREAT | O_CLOEXEC. With fd the
// descriptor is handed over, else the file is closed at once.
FileResult createFile(const std::string& path, int flags, mode_t mode, int* fd = nullptr);

// Opens a new, empty file that only its owner may read or write (0600 even
// when an earlier file is truncated), never through a symbolic link.
FileResult createOwnerOnly(const std::string& path, int& fd);

struct ReplaceOptions {
  mode_t mode = 0600;             // of the new file, exactly (no umask)
  bool keepExistingMode = false;  // take the mode of the file being replaced when there is one
  // Called with the complete temporary file, written and synced, just before
  // the rename; false stops the replacement (reported as kRename with EAGAIN).
  std::function<bool(int fd)> beforeRename;
  // Called once the rename was tried, when beforeRename was called and agreed.
  std::function<void(bool renamed)> afterRename;
};

// Puts the bytes in place of the file at path so that any reader, and the
// disk after a crash, sees either the old file whole or the new one whole: a
// temporary file beside it (O_CLOEXEC, O_NOFOLLOW, created owner-only, then
// given the mode) is written, synced, and renamed over the path, and the
// folder is synced. On failure the temporary file is removed and the old file
// is as it was. The folder's sync comes after the rename has put the new file
// in place; its failure is not reported, as the old file is gone by then.
FileResult replaceFile(const std::string& path, const void* data, std::size_t length,
                       const ReplaceOptions& options = ReplaceOptions());

}  // namespace tqz::platform
