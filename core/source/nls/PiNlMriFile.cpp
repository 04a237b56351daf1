/*
 * Holds a message file's name in a fixed buffer and joins it to one language folder shared by the
 * whole process. settleLanguageFolder writes path_ under pathLock and then publishes its length in
 * pathlen_; full and languageFolder load that length first and read path_ without the lock.
 */
#include "nls/PiNlMriFile.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "nls/mriLangPath.hpp"

char PiNlMriFile::path_[PiNlMriFile::kMaxPathLength + 1] = {};
std::atomic<std::uint32_t> PiNlMriFile::pathlen_{0};

namespace {
std::mutex pathLock;  // constant-initialised: usable before start-up has run
}  // namespace

PiNlMriFile::PiNlMriFile(const PiNlString& name) : PiNlMriFile(name.data(), name.size()) {}

PiNlMriFile::PiNlMriFile(const char* name, std::size_t length) {
  if (name == nullptr) return;
  // strlen is applied even when a length is given, so name must be NUL-terminated; a length beyond
  // its end is cut back.
  length = std::min({length, kMaxNameLength, std::strlen(name)});
  std::memcpy(name_, name, length);
  name_[length] = '\0';
  nameLength_ = static_cast<std::uint32_t>(length);
}

PiNlMriFile::PiNlMriFile(const PiNlString& name, const PiNlString&) : PiNlMriFile(name) {}

bool PiNlMriFile::operator==(const PiNlMriFile& other) const {
  return nameLength_ == other.nameLength_ && std::memcmp(name_, other.name_, nameLength_) == 0;
}

std::size_t PiNlMriFile::full(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::size_t folderLength = pathlen_.load(std::memory_order_acquire);
  std::size_t used = std::min(folderLength, size - 1);
  std::memcpy(buffer, path_, used);
  // With size 10, a folder of 6 and a name of 5, 9 - 6 = 3 name characters fit and 9 is returned.
  // No separator is added, so the folder must end with its own.
  std::size_t nameUsed = std::min<std::size_t>(nameLength_, size - 1 - used);
  std::memcpy(buffer + used, name_, nameUsed);
  used += nameUsed;
  buffer[used] = '\0';
  return used;
}

PiNlString PiNlMriFile::gets(unsigned int) const { return PiNlString("PiNlMriFile::gets() should not be called"); }

PiNlString PiNlMriFile::languageFolder() {
  std::uint32_t length = pathlen_.load(std::memory_order_acquire);
  return PiNlString(path_, length);
}

void PiNlMriFile::settleLanguageFolder() {
  // Length 0 means not settled, so an empty folder result is tried again on the next call.
  if (pathlen_.load(std::memory_order_acquire) != 0) return;
  std::lock_guard<std::mutex> hold(pathLock);
  if (pathlen_.load(std::memory_order_relaxed) != 0) return;
  char folder[kMaxPathLength + 1] = {};
  tqz::nls::messageFolderPath(folder, sizeof folder);
  folder[kMaxPathLength] = '\0';
  std::size_t length = std::strlen(folder);
  std::memcpy(path_, folder, length + 1);
  // Readers take the folder without the lock once its length is published.
  pathlen_.store(static_cast<std::uint32_t>(length), std::memory_order_release);
}
