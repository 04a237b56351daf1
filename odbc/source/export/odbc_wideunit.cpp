// Which driver manager's SQLWCHAR a handle's W calls carry (see
// odbc_wideunit.hpp). A table of the handles the driver handed out, with
// the unit each took and the handles made on each; until a handle takes the
// 4-byte unit, no W call looks at the table.
#include "export/odbc_wideunit.hpp"

#include "api/odbc_cancel.hpp"
#include "platform/lasting.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace odbcexport {
namespace {

// A handle's entry keeps the handles made on it: a disconnect frees a
// connection's statements and descriptors without a call for each, and a
// driver manager that frees its own handles that way never names them
// again.
struct Entry {
  bool wchar = false;
  SQLHANDLE parent = SQL_NULL_HANDLE;
  std::vector<SQLHANDLE> children;  // in allocation order
};

std::mutex tableLock;
std::unordered_map<SQLHANDLE, Entry>& table() {
  static auto* handles = &tqz::keep<std::unordered_map<SQLHANDLE, Entry>>();  // outlives every handle
  return *handles;
}
// Libraries already asked, by their load address; the answer does not change
// while the library stays loaded.
std::vector<std::pair<void*, bool>>& libraries() {
  static auto* known = &tqz::keep<std::vector<std::pair<void*, bool>>>();
  return *known;
}
// Handles in the table that took the 4-byte unit.
std::atomic<long> wcharHandles{0};

// Whether the library holding `caller` is iODBC's: it defines iodbc_version
// itself (not through one of its dependencies). The main program and an
// address in no library are not.
bool iodbcLibrary(const Dl_info& where) {
  if (where.dli_fname == nullptr || where.dli_fname[0] == '\0') return false;
  void* library = dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return false;
  bool own = false;
  if (void* marker = dlsym(library, "iodbc_version")) {
    Dl_info at{};
    own = dladdr(marker, &at) != 0 && at.dli_fbase == where.dli_fbase;
  }
  dlclose(library);
  return own;
}

// Under tableLock.
bool libraryUsesWchar(const void* caller) {
  Dl_info where{};
  if (caller == nullptr || dladdr(caller, &where) == 0) return false;
  for (const auto& [base, wchar] : libraries()) {
    if (base == where.dli_fbase) return wchar;
  }
  const bool wchar = iodbcLibrary(where);
  libraries().emplace_back(where.dli_fbase, wchar);
  return wchar;
}

void forget(SQLHANDLE handle);

// The handles made on an entry's handle, and theirs, leave the table.
void forgetChildren(Entry& entry) {
  const std::vector<SQLHANDLE> children = std::move(entry.children);
  entry.children.clear();
  for (SQLHANDLE child : children) forget(child);
}

// The handle leaves the table with every handle made on it, and its
// parent's list. Freed last first, as the driver frees them, the one looked
// for is the parent's last.
void forget(SQLHANDLE handle) {
  const auto found = table().find(handle);
  if (found == table().end()) return;
  forgetChildren(found->second);
  const auto parent = table().find(found->second.parent);
  if (parent != table().end()) {
    auto& siblings = parent->second.children;
    const auto at = std::find(siblings.rbegin(), siblings.rend(), handle);
    if (at != siblings.rend()) siblings.erase(std::next(at).base());
  }
  if (found->second.wchar) wcharHandles.fetch_sub(1, std::memory_order_relaxed);
  table().erase(found);
}

// Under tableLock.
void noteEntry(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE handle, const void* caller) {
  Entry entry;
  if (type == SQL_HANDLE_ENV) {
    entry.wchar = libraryUsesWchar(caller);
  } else {
    const auto found = table().find(parent);
    if (found != table().end()) {
      entry.wchar = found->second.wchar;
      entry.parent = parent;
      found->second.children.push_back(handle);
    } else {
      entry.wchar = libraryUsesWchar(caller);
    }
  }
  const bool wchar = entry.wchar;
  table().emplace(handle, std::move(entry));
  if (wchar) wcharHandles.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

bool callerUsesWchar(const void* caller) {
  std::lock_guard<std::mutex> hold(tableLock);
  return libraryUsesWchar(caller);
}

// It runs outside the entry points' call boundary: out of memory leaves the
// handle out of the table (its W calls then take the unit of their caller's
// library), never an exception in the driver manager.
void noteAllocated(SQLSMALLINT type, SQLHANDLE parent, SQLHANDLE handle, const void* caller) noexcept {
  if (handle == SQL_NULL_HANDLE) return;
  std::lock_guard<std::mutex> hold(tableLock);
  forget(handle);  // a handle freed without a word and handed out again
  try {
    noteEntry(type, parent, handle, caller);
  } catch (const std::bad_alloc&) {
  }
}

void noteFreed(SQLHANDLE handle) {
  std::lock_guard<std::mutex> hold(tableLock);
  forget(handle);
}

void noteDisconnected(SQLHANDLE dbc) {
  std::lock_guard<std::mutex> hold(tableLock);
  const auto found = table().find(dbc);
  if (found != table().end()) forgetChildren(found->second);
}

bool wcharUnit(SQLHANDLE handle, const void* caller) {
  if (wcharHandles.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> hold(tableLock);
  const auto found = table().find(handle);
  if (found != table().end()) return found->second.wchar;
  return libraryUsesWchar(caller);
}

std::size_t handleCount() {
  std::lock_guard<std::mutex> hold(tableLock);
  return table().size();
}

void guardTableAcrossFork() { odbcnoted::guardAcrossFork(tableLock); }

}  // namespace odbcexport
