#pragma once
// The settings files as one piece of work (a connect) sees them.
//
// While a SnapshotScope lives on a thread, the first open of a settings file
// looks at the file once (its status, and its text when the parse cache does
// not hold it) and every later open on that thread reads the same parse
// without touching the disk: no lock, no status, no read. A connect opens a
// hundred and more keys; it costs one look per file instead of an open, a
// lock and a status for each key.
//
// A key opened for change under a scope takes the file's lock only before its
// first change, and then reads the file again as it is under the lock, so a
// change made meanwhile by another process is kept (see
// tqzINI::lockForChange). What the scope's work writes becomes the parse the
// rest of the work reads. Another process's change made during the work is
// seen by the next piece of work; a change made before it began is seen by it.
//
// Scopes nest (the outermost one decides when the snapshot is let go) and
// belong to their thread: other threads keep their own snapshots or none.
#include <memory>
#include <string>

#include "base/settings/tqzINI.hpp"

namespace tqz::ini {

class TQZ_EXPORT SnapshotScope {
 public:
  SnapshotScope();
  ~SnapshotScope();
  SnapshotScope(const SnapshotScope&) = delete;
  SnapshotScope& operator=(const SnapshotScope&) = delete;

  // What the scope knows of a file.
  enum class Seen {
    kNotYet,     // not looked at in this scope
    kParsed,     // read (or written) as the parse given
    kMissing,    // no file at the path
    kUnreadable  // there, but it could not be read
  };

  static bool active();
  // Changes whenever what this thread's scope holds may have changed (a file
  // looked at, written or read again under its lock; a new scope); 0 outside
  // a scope. Something worked out from the settings under a scope holds while
  // the version does.
  static unsigned long version();
  static Seen find(const std::string& path, std::shared_ptr<const ParsedFile>& parsed);
  // Does nothing outside a scope.
  static void keep(const std::string& path, Seen seen, std::shared_ptr<const ParsedFile> parsed);
};

}  // namespace tqz::ini
