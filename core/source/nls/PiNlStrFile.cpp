// The storage of the core message files and their exported name is defined
// here: this file names the objects themselves, not the ones in use.
#define TQZ_DEFINING_EXPORTED_OBJECTS 1
#include "nls/PiNlStrFile.hpp"
#include "platform/constant_init.hpp"
#include "platform/iconv_names.hpp"
#include "platform/lasting.hpp"
#include "platform/program_copy.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nls/mriLangPath.hpp"
#include "base/os/fork_guard.hpp"

char PiNlStrFile::path_[PiNlStrFile::kMaxPathLength + 1] = {};
std::atomic<std::uint32_t> PiNlStrFile::pathlen_{0};

namespace {

std::mutex pathLock;  // constant-initialised: usable before start-up has run
const tqz::os::ForkHold pathLockForFork(pathLock);

constexpr unsigned long kNoCodesetName = 91000;
constexpr unsigned long kIconvOpenFailed = 92000;
constexpr unsigned long kConversionFailed = 93000;

// Copies text, cut to size - 1 bytes, terminated; returns the bytes copied.
unsigned long copyCut(const std::string& text, char* buffer, unsigned long size) {
  if (buffer == nullptr || size == 0) return 0;
  unsigned long length = std::min<unsigned long>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

// Widens at most length - 1 characters of a narrow text and terminates.
std::size_t widen(const char* narrow, wchar_t* buffer, std::size_t length) {
  if (buffer == nullptr || length == 0) return 0;
  std::size_t count = std::mbstowcs(buffer, narrow, length - 1);
  if (count == static_cast<std::size_t>(-1)) count = 0;
  buffer[count] = L'\0';
  return count;
}

}  // namespace

PiNlStrFile& PiNlStrFile::operator=(const PiNlStrFile& other) {
  if (this != &other) {
    cleanup();
    PiNlMriFile::operator=(other);
  }
  return *this;
}

PiNlStrFile::~PiNlStrFile() { cleanup(); }

void PiNlStrFile::cleanup() {
  std::lock_guard<std::mutex> hold(loadLock_);
  const unsigned char* image = image_.exchange(nullptr, std::memory_order_acq_rel);
  if (image != nullptr) munmap(const_cast<unsigned char*>(image), size_);
  size_ = 0;
}

void PiNlStrFile::loadup() const {
  if (image_.load(std::memory_order_acquire) != nullptr) return;
  std::lock_guard<std::mutex> hold(loadLock_);
  if (image_.load(std::memory_order_relaxed) != nullptr) return;  // another thread mapped it meanwhile

  settleLanguageFolder();
  if (languageFolder().empty()) return;  // never a file name relative to the working folder
  char path[kMaxPathLength + kMaxNameLength + 1];
  full(path, sizeof path);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat status;
  void* mapped = MAP_FAILED;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    mapped = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED) return;

  const auto* image = static_cast<const unsigned char*>(mapped);
  std::size_t size = static_cast<std::size_t>(status.st_size);
  tqz::nls::mri::StringTables where;
  if (!tqz::nls::mri::locateStringTables(image, size, where)) {
    munmap(mapped, size);
    return;
  }
  size_ = size;
  where_ = where;
  image_.store(image, std::memory_order_release);
}

unsigned long PiNlStrFile::gets(unsigned int id, char* buffer, unsigned long size) const {
  if (buffer == nullptr || size == 0) return 0;
  loadup();
  const unsigned char* image = image_.load(std::memory_order_acquire);
  if (image == nullptr) return getModuleNotFoundError(buffer, size, id);

  const unsigned char* units = nullptr;
  std::size_t count = 0;
  if (!tqz::nls::mri::findText(image, size_, where_, id, &units, &count))
    return getMessageNotFoundError(buffer, size, id);

  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0') return getMessageNotFoundError(buffer, size, kNoCodesetName);
  if (std::strncmp(codeset, "ANSI", 4) == 0) codeset = "ISO-8859-1";

  iconv_t cd = tqz::platform::openIconv(codeset, "UCS-2LE");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return messageNotFound(buffer, size, kIconvOpenFailed + errno, codeset);
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(units));
  std::size_t inLeft = count * 2;
  char* out = buffer;
  std::size_t outLeft = size - 1;
  std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
  if (rc != static_cast<std::size_t>(-1))
    rc = iconv(cd, nullptr, nullptr, &out, &outLeft);  // a stateful code set ends in its initial state
  int conversionErrno = errno;
  tqz::platform::closeIconv(cd);
  if (rc == static_cast<std::size_t>(-1))
    return messageNotFound(buffer, size, kConversionFailed + conversionErrno, codeset);
  *out = '\0';
  return static_cast<unsigned long>(out - buffer);
}

unsigned long PiNlStrFile::gets(unsigned int id, wchar_t* buffer, unsigned long length) const {
  char narrow[kMaxTextBytes + 1];
  gets(id, narrow, sizeof narrow);
  return static_cast<unsigned long>(widen(narrow, buffer, length) * sizeof(wchar_t));
}

PiNlString PiNlStrFile::gets(unsigned int id) const {
  char narrow[kMaxTextBytes + 1];
  unsigned long length = gets(id, narrow, sizeof narrow);
  return PiNlString(std::string(narrow, length), 0);
}

PiNlWString PiNlStrFile::getw(unsigned int id) const {
  constexpr std::size_t kMaxWide = 4000;
  char narrow[kMaxTextBytes + 1];
  gets(id, narrow, sizeof narrow);
  std::vector<wchar_t> wide(kMaxWide + 1);
  std::size_t count = widen(narrow, wide.data(), wide.size());
  return PiNlWString(wide.data(), count);
}

unsigned long PiNlStrFile::getModuleNotFoundError(char* buffer, unsigned long size) const {
  return copyCut(std::string("TQZNL0202 - ") + name(), buffer, size);
}

// The number the text stands for goes with it: a reader of the stand-in can
// still tell which message was meant.
unsigned long PiNlStrFile::getModuleNotFoundError(char* buffer, unsigned long size, unsigned int id) const {
  return copyCut(std::string("TQZNL0202 - ") + name() + "(" + std::to_string(id) + ")", buffer, size);
}

unsigned long PiNlStrFile::getMessageNotFoundError(char* buffer, unsigned long size,
                                                   unsigned long code) const {
  return copyCut(notFoundText(code), buffer, size);
}

std::string PiNlStrFile::notFoundText(unsigned long code) const {
  return std::string("TQZNL0203 - ") + name() + "(" + std::to_string(code) + ")";
}

// The not-found text with the code set and language folder appended, so a
// broken locale or converter can be told from a missing text.
unsigned long PiNlStrFile::messageNotFound(char* buffer, unsigned long size, unsigned long code,
                                           const char* codeset) const {
  std::string text = notFoundText(code);
  text += " codeset=";
  text += codeset;
  text += " path=";
  text += languageFolder();
  return copyCut(text, buffer, size);
}

// Never destroyed while the process ends: a call may read a message then.
// Each name, of the object's own type, is an alias of storage that registers
// nothing for the end.
TQZ_NO_DESTROY TQZ_CONSTINIT TQZ_LIBRARY_OWN tqz::Lasting<PiNlStrFile> CO_MsgFileStorage("tqzcomsg.dll");
TQZ_NO_DESTROY TQZ_CONSTINIT TQZ_LIBRARY_OWN tqz::Lasting<PiNlStrFile> CO_DlgFileStorage("tqzmsgb.dll");
extern TQZ_EXPORT PiNlStrFile CO_MsgFile __attribute__((alias("CO_MsgFileStorage")));
extern PiNlStrFile CO_DlgFile __attribute__((alias("CO_DlgFileStorage")));

namespace tqz::nls {

// The library's own storage until the load has looked for a program's copy.
TQZ_CONSTINIT TQZ_LIBRARY_OWN PiNlStrFile* messageFileInUse = &CO_MsgFileStorage.get();

void chooseMessageFileInUse() noexcept {
  messageFileInUse = static_cast<PiNlStrFile*>(tqz::platform::objectInUse("CO_MsgFile", &CO_MsgFileStorage.get()));
}

}  // namespace tqz::nls

std::size_t PiNlStrFile::full(char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::size_t folderLength = pathlen_.load(std::memory_order_acquire);
  std::size_t used = std::min(folderLength, size - 1);
  std::memcpy(buffer, path_, used);
  std::size_t nameUsed = std::min<std::size_t>(nameLength(), size - 1 - used);
  std::memcpy(buffer + used, name(), nameUsed);
  used += nameUsed;
  buffer[used] = '\0';
  return used;
}


PiNlString PiNlStrFile::languageFolder() {
  std::uint32_t length = pathlen_.load(std::memory_order_acquire);
  return PiNlString(path_, length);
}

void PiNlStrFile::settleLanguageFolder() {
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

PiNlString PiNlStrFile::folder() const {
  settleLanguageFolder();
  return languageFolder();
}
