/*
 * Keeps a message file's name in a buffer inside the object and gives base answers for the text,
 * its widened form and the folder, which a reading subclass overrides. A process-wide pointer to
 * the core message file lives here too. That pointer is borrowed: nothing here deletes the file it
 * names.
 */
#include "base/service/PiNlMriFile.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
std::atomic<const PiNlMriFile*> coreFile{nullptr};
}  // namespace

namespace tqz::service {
// The release store pairs with the acquire load below, so a thread that sees the pointer also sees
// the file object as it was built before the store.
void setCoreMessageFile(const PiNlMriFile* file) noexcept { coreFile.store(file, std::memory_order_release); }
const PiNlMriFile* coreMessageFile() noexcept { return coreFile.load(std::memory_order_acquire); }
}  // namespace tqz::service

PiNlMriFile::PiNlMriFile(const PiNlString& name) : PiNlMriFile(name.data(), name.size()) {}

PiNlMriFile::PiNlMriFile(const char* name, std::size_t length) {
  if (name == nullptr) return;
  // The smallest bound wins: a 280-character name with length 300 is cut to 259, which leaves the
  // last of the 260 bytes for the NUL. Because of strlen, name must be NUL-terminated even when
  // length is shorter.
  length = std::min({length, kMaxNameLength, std::strlen(name)});
  std::memcpy(name_, name, length);
  name_[length] = '\0';
  nameLength_ = static_cast<std::uint32_t>(length);
}

PiNlMriFile::PiNlMriFile(const PiNlString& name, const PiNlString&) : PiNlMriFile(name) {}

bool PiNlMriFile::operator==(const PiNlMriFile& other) const {
  return nameLength_ == other.nameLength_ && std::memcmp(name_, other.name_, nameLength_) == 0;
}

PiNlString PiNlMriFile::gets(unsigned int) const { return PiNlString("PiNlMriFile::gets() should not be called"); }

// gets() is virtual, so a subclass that overrides only gets() still has its own text widened here.
PiNlWString PiNlMriFile::getw(unsigned int id) const { return PiNlString::other(gets(id).c_str()); }

PiNlString PiNlMriFile::folder() const { return PiNlString(); }
