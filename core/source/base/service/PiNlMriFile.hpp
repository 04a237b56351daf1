#pragma once
// Message files: the user-visible texts of the system, kept by number in
// resource modules outside the library, one set per national language in a
// language folder. PiNlMriFile names such a file; the national-language
// layer's PiNlStrFile reads it. Messages take their texts through this class,
// so the service layer needs nothing of the reader.
#include <cstddef>
#include <cstdint>

#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT PiNlMriFile {
 public:
  static constexpr std::size_t kMaxNameLength = 259;
  static constexpr std::size_t kMaxPathLength = 260;

  // Usable for objects that are built before anything runs (the library's
  // global message files): it only copies the name, cut to kMaxNameLength.
  constexpr explicit PiNlMriFile(const char* name) {
    for (; name != nullptr && name[nameLength_] != '\0' && nameLength_ < kMaxNameLength; ++nameLength_)
      name_[nameLength_] = name[nameLength_];
  }
  explicit PiNlMriFile(const PiNlString& name);
  PiNlMriFile(const char* name, std::size_t length);
  // Keeps the first name.
  PiNlMriFile(const PiNlString& name, const PiNlString& other);
  PiNlMriFile(const PiNlMriFile& other) = default;
  PiNlMriFile& operator=(const PiNlMriFile& other) = default;
  virtual ~PiNlMriFile() = default;

  bool operator==(const PiNlMriFile& other) const;
  bool operator!=(const PiNlMriFile& other) const { return !(*this == other); }

  const char* name() const { return name_; }
  std::uint32_t nameLength() const { return nameLength_; }

  // Only the reading subclass knows texts and where they lie.
  virtual PiNlString gets(unsigned int id) const;
  // The text widened; the reading subclass widens it itself.
  virtual PiNlWString getw(unsigned int id) const;
  // The folder the file is read from, ending in "/"; empty while unknown.
  virtual PiNlString folder() const;

 private:
  std::uint32_t nameLength_ = 0;
  char name_[kMaxNameLength + 1] = {};
};

namespace tqz::service {

// The core message file, whose texts the banner and help-file names use. The
// national-language layer, which reads it, names it at start-up; null before.
TQZ_EXPORT void setCoreMessageFile(const PiNlMriFile* file) noexcept;
TQZ_EXPORT const PiNlMriFile* coreMessageFile() noexcept;

}  // namespace tqz::service
