/*
 * Gives each thread its own list of files already looked at, which lives as long as the outermost
 * SnapshotScope on that thread. Scopes nest by a depth count, and only the last one to close
 * clears the list. Outside a scope keep stores nothing and find answers kNotYet.
 */
#include "base/settings/ini_snapshot.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"

#include <utility>
#include <vector>

namespace tqz::ini {
namespace {

struct File {
  std::string path;
  SnapshotScope::Seen seen = SnapshotScope::Seen::kNotYet;
  std::shared_ptr<const ParsedFile> parsed;
};

// A connect sees two or three files: a short list is all it takes.
struct ThreadSnapshot {
  int depth = 0;
  unsigned long version = 0;  // never 0 inside a scope
  std::vector<File> files;
};

// Skips 0 on wrap-around, because version() returns 0 to mean that no scope is open.
void changed(ThreadSnapshot& s) {
  if (++s.version == 0) ++s.version;
}

thread_local tqz::ThreadOwn<ThreadSnapshot> t_snapshot;

ThreadSnapshot& mine() { return t_snapshot.get(); }

}  // namespace

SnapshotScope::SnapshotScope() {
  ThreadSnapshot& s = mine();
  // Only the outermost scope moves the version on; a nested one shares the files and version
  // already there.
  if (s.depth++ == 0) changed(s);
}

SnapshotScope::~SnapshotScope() {
  ThreadSnapshot& s = mine();
  if (--s.depth == 0) s.files.clear();
}

bool SnapshotScope::active() { return mine().depth > 0; }

unsigned long SnapshotScope::version() {
  const ThreadSnapshot& s = mine();
  return s.depth > 0 ? s.version : 0;
}

SnapshotScope::Seen SnapshotScope::find(const std::string& path, std::shared_ptr<const ParsedFile>& parsed) {
  const ThreadSnapshot& s = mine();
  if (s.depth > 0) {
    for (const File& f : s.files) {
      if (f.path == path) {
        parsed = f.parsed;
        return f.seen;
      }
    }
  }
  // Clears what the caller passed in, so a miss cannot leave an older parse behind.
  parsed.reset();
  return Seen::kNotYet;
}

void SnapshotScope::keep(const std::string& path, Seen seen, std::shared_ptr<const ParsedFile> parsed) {
  ThreadSnapshot& s = mine();
  if (s.depth == 0) return;
  changed(s);
  for (File& f : s.files) {
    if (f.path == path) {
      f.seen = seen;
      f.parsed = std::move(parsed);
      return;
    }
  }
  s.files.push_back(File{path, seen, std::move(parsed)});
}

}  // namespace tqz::ini
