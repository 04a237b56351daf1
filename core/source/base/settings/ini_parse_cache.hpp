#pragma once
// The parsed text of each settings file, kept per process so that a file that
// has not changed is not read and parsed again by every key that is opened.
//
// A file counts as unchanged while the file at its path has the same device,
// inode, size, modification and status-change times as when it was read.
// Every rewrite puts a new file in place by rename, so another process's
// change shows as a new identity. Timestamps are coarse (a clock tick), and a
// rewrite may get the inode number of a file removed a moment before: a file
// whose modification time was still within kRacyWindow of the moment it was
// read could be rewritten with the same identity, so such a parse is never
// served from here and the next open reads the file again.
#include <sys/stat.h>

#include <list>
#include <memory>
#include <string>

#include "base/settings/tqzINI.hpp"

namespace tqz::ini {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modifiedNs = 0;
  long long changedNs = 0;

  static FileIdentity of(const struct stat& st);
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
           changedNs == o.changedNs;
  }
};

class ParseCache {
 public:
  static constexpr long long kRacyWindowNs = 20'000'000;

  // The parse of the file when it was read with this identity and may be
  // trusted; nullptr otherwise.
  static std::shared_ptr<const ParsedFile> find(const std::string& path, const FileIdentity& id);
  // Keeps the parse of the file read with this identity (when it may be
  // trusted later) and counts the read.
  static void keep(const std::string& path, const FileIdentity& id, std::shared_ptr<const ParsedFile> parsed);
  static void forget(const std::string& path);

  // Test seam: how often the file at path was read from disk, and how often
  // this process rewrote it.
  static unsigned long readsOf(const std::string& path);
  static unsigned long writesOf(const std::string& path);
  static void countWrite(const std::string& path);
};

}  // namespace tqz::ini
