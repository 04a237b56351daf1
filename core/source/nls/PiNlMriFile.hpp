#pragma once
// Message files: the user-visible texts of the system, kept by number in
// resource modules outside the library, one set per national language in a
// language folder. PiNlMriFile names such a file; PiNlStrFile reads it.
#include <atomic>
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

  // The language folder path followed by the file name, each cut to the room
  // left, NUL-terminated (nothing written when size is 0). Returns the length.
  std::size_t full(char* buffer, std::size_t size) const;

  // Only the reading subclass knows texts.
  virtual PiNlString gets(unsigned int id) const;

  // The language folder all message files are read from, set on first need
  // and then kept for the process; empty until then.
  static PiNlString languageFolder();

 protected:
  // Sets the language folder once per process (safe from several threads).
  static void settleLanguageFolder();

 private:
  std::uint32_t nameLength_ = 0;
  char name_[kMaxNameLength + 1] = {};

  static char path_[kMaxPathLength + 1];
  static std::atomic<std::uint32_t> pathlen_;
};
