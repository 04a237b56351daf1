#pragma once
// A message file read from disk: mapped on the first text asked for, texts
// found by number and converted from UTF-16LE to the locale's code set. The
// caller always receives a text: when the file or the text is missing, or the
// file is damaged, the "TQZNL0202"/"TQZNL0203" texts stand in for it.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "base/service/PiNlMriFile.hpp"
#include "nls/mriPeImage.hpp"
#include "platform/lasting.hpp"

class TQZ_EXPORT PiNlStrFile : public PiNlMriFile {
 public:
  // Largest narrow text gets(id) and getw(id) return, in bytes.
  static constexpr std::size_t kMaxTextBytes = 999;

  constexpr explicit PiNlStrFile(const char* name) : PiNlMriFile(name) {}
  explicit PiNlStrFile(const PiNlString& name) : PiNlMriFile(name) {}
  PiNlStrFile(const char* name, std::size_t length) : PiNlMriFile(name, length) {}
  PiNlStrFile(const PiNlString& name, const PiNlString& other) : PiNlMriFile(name, other) {}
  // Copies take the name only; each object maps the file for itself.
  PiNlStrFile(const PiNlStrFile& other) : PiNlMriFile(other) {}
  PiNlStrFile& operator=(const PiNlStrFile& other);
  ~PiNlStrFile() override;

  // Maps the file when it is not mapped yet; safe when several threads ask at
  // once. A file that is missing or not a message file stays unmapped, and is
  // tried again on the next request.
  void loadup() const;
  // Unmaps the file.
  void cleanup();
  // The mapped file, or null when it is not loaded.
  const void* hModule() const { return image_.load(std::memory_order_acquire); }

  // Text id into buffer, NUL-terminated; returns the bytes written without
  // the terminator. Nothing is written when size is 0.
  unsigned long gets(unsigned int id, char* buffer, unsigned long size) const;
  // The same widened into at most length - 1 characters and a terminator;
  // returns the characters written times 4.
  unsigned long gets(unsigned int id, wchar_t* buffer, unsigned long length) const;
  PiNlString gets(unsigned int id) const override;
  PiNlWString getw(unsigned int id) const override;
  // The language folder, settled on the way (see languageFolder).
  PiNlString folder() const override;

  // The language folder path followed by the file name, each cut to the room
  // left, NUL-terminated (nothing written when size is 0). Returns the length.
  std::size_t full(char* buffer, std::size_t size) const;

  // The language folder all message files are read from, set on first need
  // and then kept for the process; empty until then.
  static PiNlString languageFolder();

  unsigned long getModuleNotFoundError(char* buffer, unsigned long size) const;
  // "TQZNL0202 - " with the file name and "(id)": what a text of a missing
  // file reads.
  unsigned long getModuleNotFoundError(char* buffer, unsigned long size, unsigned int id) const;
  unsigned long getMessageNotFoundError(char* buffer, unsigned long size, unsigned long code) const;

 protected:
  // Sets the language folder once per process (safe from several threads).
  static void settleLanguageFolder();

 private:
  std::string notFoundText(unsigned long code) const;
  unsigned long messageNotFound(char* buffer, unsigned long size, unsigned long code,
                                const char* codeset) const;

  // Published last (release) when the file is mapped and checked; size_ and
  // where_ are valid whenever it is not null.
  mutable std::atomic<const unsigned char*> image_{nullptr};
  mutable std::size_t size_ = 0;
  mutable tqz::nls::mri::StringTables where_{};
  mutable std::mutex loadLock_;

 public:
  // The load's lock, which a fork takes (base/os/fork_guard.hpp).
  std::mutex& lockForFork() const { return loadLock_; }

 private:
  static char path_[kMaxPathLength + 1];
  static std::atomic<std::uint32_t> pathlen_;
};

// The core library's message files, constant-initialised (usable at any
// time, opened on first use, never destroyed while the process ends; their
// storage: nls/PiNlStrFile.cpp). CO_MsgFile is exported by that name.
extern TQZ_EXPORT PiNlStrFile CO_MsgFile;  // "tqzcomsg.dll", the core message file
extern PiNlStrFile CO_DlgFile;             // "tqzmsgb.dll"

namespace tqz::nls {
// As the library loads, before the message file is used: which storage the
// library's own references to CO_MsgFile are (see platform/program_copy.hpp).
void chooseMessageFileInUse() noexcept;
extern TQZ_LIBRARY_OWN PiNlStrFile* messageFileInUse;
}  // namespace tqz::nls

#if defined(TQZ_BUILDING_CORE) && !defined(TQZ_DEFINING_EXPORTED_OBJECTS)
// Inside the core library the name is the object the library works on: its
// own, or a program's copy of it, never another library's.
#define CO_MsgFile (*::tqz::nls::messageFileInUse)
#endif
