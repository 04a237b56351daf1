/*
 * Keeps one slot per path, holding the last parse, the identity it was read with and two counters.
 * A reader asks find first and, after a miss, hands its own parse to keep; forget and countWrite
 * drop the parse so that the next find misses. One mutex guards the slots, and parses are shared
 * as const, so a caller may go on using one after its slot has moved on.
 */
#include "base/settings/ini_parse_cache.hpp"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

#include <time.h>

#include <map>
#include <mutex>

namespace tqz::ini {
namespace {

struct Slot {
  FileIdentity identity;
  std::shared_ptr<const ParsedFile> parsed;  // nullptr: nothing to trust
  unsigned long reads = 0;
  unsigned long writes = 0;
};

std::mutex& cacheLock() {
  static std::mutex m;
  static const tqz::os::ForkHold forFork(m);
  return m;
}

// Freed when the library is unloaded or the process ends; a key opened by a
// destructor after that reads its file without the cache.
bool g_gone = false;
struct Table {
  std::map<std::string, Slot> slots;
  ~Table() { g_gone = true; }
};
// Call with cacheLock held and g_gone checked: the map is unguarded here and unusable once its
// Table is destroyed.
std::map<std::string, Slot>& slots() {
  static Table& table = tqz::keep<Table>();
  return table.slots;
}

long long nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

long long nowNs() {
  struct timespec t {};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanoseconds(t);
}

}  // namespace

FileIdentity FileIdentity::of(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.modifiedNs = nanoseconds(st.st_mtim);
  id.changedNs = nanoseconds(st.st_ctim);
  return id;
}

std::shared_ptr<const ParsedFile> ParseCache::find(const std::string& path, const FileIdentity& id) {
  std::lock_guard<std::mutex> hold(cacheLock());
  if (g_gone) return nullptr;
  auto it = slots().find(path);
  if (it == slots().end() || !it->second.parsed || !(it->second.identity == id)) return nullptr;
  return it->second.parsed;
}

void ParseCache::keep(const std::string& path, const FileIdentity& id, std::shared_ptr<const ParsedFile> parsed) {
  // Taken before the lock, so that waiting for it cannot make a fresh file look old enough to
  // keep.
  const long long readAt = nowNs();
  const long long latest = id.modifiedNs > id.changedNs ? id.modifiedNs : id.changedNs;
  std::lock_guard<std::mutex> hold(cacheLock());
  if (g_gone) return;
  Slot& slot = slots()[path];
  ++slot.reads;
  slot.identity = id;
  // A file changed 5 ms ago gives 5,000,000, not above 20,000,000, so the slot gets nullptr; at 50
  // ms the parse is kept. A timestamp ahead of the clock gives a negative difference and is not
  // kept either.
  slot.parsed = readAt - latest > kRacyWindowNs ? std::move(parsed) : nullptr;
}

void ParseCache::forget(const std::string& path) {
  std::lock_guard<std::mutex> hold(cacheLock());
  if (g_gone) return;
  auto it = slots().find(path);
  // The slot itself stays, as erasing it would lose its counts.
  if (it != slots().end()) it->second.parsed = nullptr;
}

unsigned long ParseCache::readsOf(const std::string& path) {
  std::lock_guard<std::mutex> hold(cacheLock());
  if (g_gone) return 0;
  auto it = slots().find(path);
  return it == slots().end() ? 0 : it->second.reads;
}

unsigned long ParseCache::writesOf(const std::string& path) {
  std::lock_guard<std::mutex> hold(cacheLock());
  if (g_gone) return 0;
  auto it = slots().find(path);
  return it == slots().end() ? 0 : it->second.writes;
}

void ParseCache::countWrite(const std::string& path) {
  std::lock_guard<std::mutex> hold(cacheLock());
  if (g_gone) return;
  Slot& slot = slots()[path];
  ++slot.writes;
  slot.parsed = nullptr;
}

}  // namespace tqz::ini
