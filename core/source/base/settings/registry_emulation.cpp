#include "base/settings/registry_emulation.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "base/settings/PiBbProduct.hpp"
#include "platform/build_config.hpp"

namespace tqz::winapi {
namespace {

constexpr const char kStrPrefix[] = "attr_str:";
constexpr const char kDwdPrefix[] = "attr_dwd:";
constexpr const char kBinPrefix[] = "attr_bin:";
constexpr size_t kPrefixLength = 9;
// The value text, with its prefix and a terminator, fits 1024 bytes, as every
// reader of the file has always assumed.
constexpr size_t kMaxValueText = 1023;

bool isRoot(const HKEY& k) {
  return k.kind == kRootCurrentUser || k.kind == kRootMachine || k.kind == kRootAllUsers;
}

bool isOpenRecord(const HKEY& k) { return k.kind == kKeyRecord && k.open; }

std::string categoryName(const HKEY& parent, const char* subKey) {
  const std::size_t length = subKey != nullptr ? std::strlen(subKey) : 0;
  std::string name;
  name.reserve(parent.rootName.size() + 1 + length);
  name = parent.rootName;
  if (length != 0) name.append(1, '\\').append(subKey, length);
  return name;
}

// The per-user folder's two files, worked out again (on each thread) only
// when HOME changes: a connect opens a hundred and more keys.
struct UserFiles {
  std::string home, settings, session;
};

thread_local tqz::ThreadOwn<UserFiles> t_userFiles;

const UserFiles& userFiles() {
  UserFiles& files = t_userFiles.get();
  const char* home = ::getenv("HOME");
  const bool known = home != nullptr && *home != '\0';
  if (!known || files.settings.empty() || files.home != home) {
    const std::string folder(PiBbProduct::getUserProductPath());
    files.settings = folder + "/tqz_userprefs.ini";
    files.session = folder + "/tqz_uservolatile.ini";
    files.home = known ? home : "";
  }
  return files;
}

// The current user's volatile section: the run-time state (which systems are
// connected, whether an address lookup was saved) that every process of the
// user shares while the machine runs, and no longer.
constexpr const char kVolatileSection[] = "Software\\QEV\\Quenlar Express\\CurrentVersion\\Volatile";
constexpr const char kSessionCategory[] = "TQZ_SESSION";
constexpr const char kSessionBootValue[] = "Boot";

bool inVolatileSection(std::uint32_t rootKind, const char* subKey) {
  if (rootKind != kRootCurrentUser || subKey == nullptr) return false;
  const size_t n = sizeof kVolatileSection - 1;
  return ::strncasecmp(subKey, kVolatileSection, n) == 0 && (subKey[n] == '\0' || subKey[n] == '\\');
}

// The machine's boot: the volatile section of an earlier boot is gone.
const std::string& bootIdentity() {
  static const std::string& id = tqz::keep<std::string>([] {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string line;
    std::getline(in, line);
    return line.empty() ? std::string("unknown") : line;
  }());
  return id;
}

// A session file left from another boot is read as empty; the marker of
// this boot goes in, and reaches the disk with the first change.
void startSession(tqzINI& file) {
  const std::string marker = std::string(kStrPrefix) + bootIdentity();
  std::string stored;
  if (file.FindCategory(kSessionCategory) == 0 && file.FindValue(kSessionBootValue, stored) == 0 &&
      stored == marker)
    return;
  std::string name;
  while (file.FirstCategory(name) == 0) file.DeleteCategory();
  file.CreateCategory(kSessionCategory, false);
  file.CreateValue(kSessionBootValue, marker.c_str(), false);
}

bool lockedFile(const std::string& path) {
  return path == userFiles().settings || path == userFiles().session;
}

// Before the first change to a key's file that was opened from a settings
// snapshot: the file's lock is taken and the file read again as it is now,
// so that a change another process made since the snapshot is not lost. The
// cursor is then on the file's first category: the caller finds its own
// again.
long lockForChange(HKEY& key) {
  if (!key.file.awaitsLock()) return kSuccess;
  if (key.file.lockForChange() != 0) return kFailure;
  if (key.file.getFileName() == userFiles().session) startSession(key.file);
  return kSuccess;
}

// lockForChange, and the cursor back on the key's own category.
long lockKeyForChange(HKEY& key) {
  const bool relock = key.file.awaitsLock();
  if (lockForChange(key) != kSuccess) return kFailure;
  if (relock && key.file.FindCategory(key.keyName.c_str()) != 0) return kNotFound;
  return kSuccess;
}

// Opens the key's file as its root kind and key ask: the per-user file
// writable and locked, the machine file read only, the volatile section's
// own file like the per-user one. Keys of the volatile section are written
// back to their file; other keys created volatile never are.
long openFileFor(const HKEY& parent, HKEY& key, bool makeVolatile, const char* subKey) {
  const bool session = inVolatileSection(parent.kind, subKey);
  if (makeVolatile && !session) key.isVolatile = true;
  if (key.file.isOpen()) return kSuccess;
  if (session)
    key.file.setFileName(userFiles().session.c_str());
  else if (parent.kind == kRootCurrentUser)
    key.file.setFileName(userFiles().settings.c_str());
  else
    key.file.setFileName(settingsFileFor(parent.kind).c_str());
  bool perUser = parent.kind == kRootCurrentUser;
  if (key.file.Open(perUser, !perUser) != 0) return kFailure;
  if (session) startSession(key.file);
  return kSuccess;
}

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 0xF0 && c <= 0xF9) return c - 0xF0;
  if (c >= 0xB0 && c <= 0xB9) return c - 0xB0;
  return 255;
}

bool hasPrefix(const std::string& text, const char* prefix) {
  return ::strncasecmp(text.c_str(), prefix, kPrefixLength) == 0;
}

long decodeValue(const std::string& text, unsigned long& type, unsigned char* data, unsigned long& size) {
  if (hasPrefix(text, kBinPrefix)) {
    const std::string digits = text.substr(kPrefixLength);
    unsigned long needed = digits.size() / 2;
    type = REG_BINARY_VALUE;
    if (data == nullptr) {
      size = needed;
      return kSuccess;
    }
    unsigned long done = 0;
    for (; done < needed && done < size; ++done) {
      int hi = hexDigit(static_cast<unsigned char>(digits[2 * done]));
      int lo = hexDigit(static_cast<unsigned char>(digits[2 * done + 1]));
      data[done] = static_cast<unsigned char>((hi * 16 + lo) % 256);
    }
    size = needed;
    return done < needed ? kMoreData : kSuccess;
  }
  if (hasPrefix(text, kStrPrefix)) {
    const std::string s = text.substr(kPrefixLength);
    type = REG_STRING_VALUE;
    if (data == nullptr) {
      size = s.size();
      return kSuccess;
    }
    unsigned long given = size;
    if (given != 0) {
      size_t n = std::min<size_t>(s.size(), given - 1);
      std::memcpy(data, s.data(), n);
      data[n] = '\0';
    }
    size = s.size();
    return given <= s.size() ? kMoreData : kSuccess;  // no room for the terminator is too small
  }
  if (hasPrefix(text, kDwdPrefix)) {
    std::uint32_t v = static_cast<std::uint32_t>(std::strtoul(text.c_str() + kPrefixLength, nullptr, 0));
    type = REG_DWORD_VALUE;
    unsigned long given = size;
    size = 4;
    if (data == nullptr) return kSuccess;
    unsigned char bytes[4];
    std::memcpy(bytes, &v, 4);
    std::memcpy(data, bytes, std::min<unsigned long>(given, 4));
    return given < 4 ? kMoreData : kSuccess;
  }
  return kSuccess;
}

// The entry text of a value, or false when the value cannot be stored whole
// and as one line.
bool encodeValue(unsigned long type, const unsigned char* data, unsigned long size, std::string& text) {
  static const char digits[] = "0123456789abcdef";
  if (type == REG_STRING_VALUE) {
    std::string s(reinterpret_cast<const char*>(data), data ? size : 0);
    size_t nul = s.find('\0');
    if (nul != std::string::npos) {
      if (s.find_first_not_of('\0', nul) != std::string::npos) return false;  // NUL inside the text
      s.resize(nul);
    }
    text = kStrPrefix + s;
  } else if (type == REG_DWORD_VALUE) {
    if (data == nullptr || size < 4) return false;
    std::uint32_t v;
    std::memcpy(&v, data, 4);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8.8x", v);
    text = std::string(kDwdPrefix) + "0x" + buf;
  } else if (type == REG_BINARY_VALUE) {
    if (data == nullptr && size != 0) return false;
    text = kBinPrefix;
    for (unsigned long i = 0; i < size; ++i) {
      text += digits[data[i] >> 4];
      text += digits[data[i] & 15];
    }
  } else {
    text.clear();
  }
  return text.size() <= kMaxValueText && tqzINI::isSafeValueData(text);
}

// Every category at or below the key name, in file order.
std::vector<std::string> treeBelow(tqzINI& file, const std::string& keyName) {
  std::vector<std::string> names;
  std::string cat;
  for (int rc = file.FirstCategory(cat); rc == 0; rc = file.NextCategory(cat)) {
    if (cat.size() >= keyName.size() && ::strncasecmp(cat.c_str(), keyName.c_str(), keyName.size()) == 0 &&
        (cat.size() == keyName.size() || cat[keyName.size()] == '\\')) {
      names.push_back(cat);
    }
  }
  return names;
}

}  // namespace

std::string volatileSectionFile() { return userFiles().session; }

std::string settingsFileFor(std::uint32_t rootKind) {
  if (rootKind == kRootCurrentUser) return userFiles().settings;
  if (rootKind == kRootMachine || rootKind == kRootAllUsers)
    return tqz::platform::installDir() + "/etc/tqz_defaultprefs.ini";
  return std::string();
}

long RegOpenKeyEx(const HKEY& parent, const char* subKey, unsigned long, unsigned long, HKEY& key) {
  if (!isRoot(parent)) return kFailure;
  if (key.open) RegCloseKey(key);
  if (openFileFor(parent, key, false, subKey) != kSuccess) return kFailure;
  std::string name = categoryName(parent, subKey);
  if (key.file.FindCategory(name.c_str()) != 0) {
    key.file.Close(false);
    return kNotFound;
  }
  key.open = true;
  key.dirty = false;
  key.keyName = name;
  return kSuccess;
}

long RegCreateKeyEx(const HKEY& parent, const char* subKey, unsigned long, const char*, unsigned long options,
                    unsigned long, void*, HKEY& key, unsigned long*) {
  if (!isRoot(parent)) return kFailure;
  if (key.open) RegCloseKey(key);
  std::string name = categoryName(parent, subKey);
  if (!tqzINI::isSafeCategoryName(name)) return kFailure;
  if (openFileFor(parent, key, options == kOptionVolatile, subKey) != kSuccess) return kFailure;
  // Nothing may be created in the read-only machine file: it would be lost.
  if (key.file.FindCategory(name.c_str()) != 0 &&
      (key.file.isReadOnly() || lockForChange(key) != kSuccess)) {
    key.file.Close(false);
    return kFailure;
  }
  if (key.file.FindCategory(name.c_str()) != 0) {
    if (key.file.CreateCategory(name.c_str(), false) != 0) {
      key.file.Close(false);
      return kFailure;
    }
    std::string chain = name;
    for (;;) {
      std::string::size_type cut = chain.rfind('\\');
      if (cut == std::string::npos) break;
      chain.resize(cut);
      // A miss leaves the cursor on the category just created, so each
      // missing parent goes in front of its child.
      if (key.file.FindCategory(chain.c_str()) == 0) break;
      key.file.CreateCategory(chain.c_str(), false);
    }
    if (key.file.FindCategory(name.c_str()) != 0) {
      key.file.Close(false);
      return kFailure;
    }
  }
  key.open = true;
  key.dirty = true;
  key.keyName = name;
  return kSuccess;
}

long RegCloseKey(HKEY& key) {
  if (!isOpenRecord(key)) return kFailure;
  // A key opened for writing that ends as it was read leaves the file alone:
  // no rewrite, no new modification time for every other process to notice.
  // A key still waiting for its file's lock has made no change of its own.
  bool write = key.dirty && !key.isVolatile && !key.file.isReadOnly() && !key.file.awaitsLock() &&
               key.file.changedSinceOpen();
  int rc = key.file.Close(write);
  key.open = false;
  key.dirty = false;
  return rc == 0 ? kSuccess : kFailure;
}

long RegQueryValueEx(HKEY& key, const char* name, unsigned long*, unsigned long& type, unsigned char* data,
                     unsigned long& size) {
  if (!isOpenRecord(key) || name == nullptr) return kFailure;
  std::string text;
  if (key.file.FindValue(name, text) != 0) return kFailure;
  return decodeValue(text, type, data, size);
}

long RegSetValueEx(HKEY& key, const char* name, unsigned long, unsigned long type, const unsigned char* data,
                   unsigned long size) {
  if (!isOpenRecord(key) || name == nullptr || key.file.isReadOnly()) return kFailure;
  std::string current;
  bool exists = key.file.FindValue(name, current) == 0;
  std::string text;
  if (!encodeValue(type, data, size, text)) return kFailure;
  bool known = type == REG_STRING_VALUE || type == REG_DWORD_VALUE || type == REG_BINARY_VALUE;
  // The value the snapshot holds already needs neither the lock nor a write:
  // the set counts as made when the snapshot was taken.
  if (exists && (current == text || !known)) {
    key.dirty = true;
    return kSuccess;
  }
  if (key.file.awaitsLock()) {
    if (lockKeyForChange(key) != kSuccess) return kFailure;
    exists = key.file.FindValue(name, current) == 0;
  }
  int rc = 0;
  if (exists) {
    if (known) rc = key.file.ChangeValueData(text.c_str());
  } else {
    rc = key.file.CreateValue(name, text.c_str(), false);
  }
  if (rc != 0) return kFailure;
  key.dirty = true;
  return kSuccess;
}

long RegEnumValue(HKEY& key, unsigned long index, char* name, unsigned long& nameSize, unsigned long*,
                  unsigned long& type, unsigned char* data, unsigned long& dataSize) {
  if (!isOpenRecord(key)) return kFailure;
  std::string n, text;
  int rc = key.file.FirstValue(n, text);
  for (unsigned long i = 0; rc == 0 && i < index; ++i) rc = key.file.NextValue(n, text);
  if (rc != 0) return kFailure;
  if (name != nullptr && nameSize != 0) {
    size_t copied = std::min<size_t>(n.size(), nameSize - 1);
    std::memcpy(name, n.data(), copied);
    name[copied] = '\0';
    nameSize = copied;
  } else {
    nameSize = 0;
  }
  return decodeValue(text, type, data, dataSize);
}

long RegDeleteValue(HKEY& key, const char* name) {
  if (!isOpenRecord(key) || name == nullptr || key.file.isReadOnly()) return kFailure;
  std::string text;
  if (key.file.FindValue(name, text) != 0) return kFailure;
  if (key.file.awaitsLock() && (lockKeyForChange(key) != kSuccess || key.file.FindValue(name, text) != 0))
    return kFailure;
  if (key.file.DeleteValue() != 0) return kFailure;
  key.dirty = true;
  return kSuccess;
}

long RegEnumKeyEx(HKEY& key, unsigned long index, char* name, unsigned long& nameSize, unsigned long*, char*,
                  unsigned long*, void*) {
  if (!isOpenRecord(key)) return kFailure;
  const std::string& self = key.keyName;
  std::string found;
  bool have = false;
  unsigned long count = 0;
  std::string cat;
  for (int rc = key.file.FirstCategory(cat); rc == 0 && !have; rc = key.file.NextCategory(cat)) {
    if (cat.size() > self.size() + 1 && ::strncasecmp(cat.c_str(), self.c_str(), self.size()) == 0 &&
        cat[self.size()] == '\\' && cat.find('\\', self.size() + 1) == std::string::npos) {
      if (count++ == index) {
        found = cat.substr(self.size() + 1);
        have = true;
      }
    }
  }
  key.file.FindCategory(self.c_str());
  if (!have) return kNotFound;
  unsigned long given = nameSize;
  nameSize = found.size();
  if (name == nullptr) return kFailure;
  if (found.size() + 1 > given) {
    std::memcpy(name, found.data(), given);
    return kFailure;
  }
  std::memcpy(name, found.c_str(), found.size() + 1);
  return kSuccess;
}

long RegDeleteKey(HKEY& key, const char* subKey) {
  if (key.kind != kKeyRecord || subKey == nullptr || key.keyName.empty()) return kFailure;
  std::string self = key.keyName;
  if (!key.file.isOpen()) {
    const std::string path = key.file.getFileName();
    const bool perUser = lockedFile(path);
    if (path.empty() || key.file.Open(perUser, !perUser) != 0) return kFailure;
  }
  long result = kFailure;
  std::string target = self + "\\" + subKey;
  if (!key.file.isReadOnly() && lockForChange(key) == kSuccess && key.file.FindCategory(target.c_str()) == 0 &&
      key.file.DeleteCategory() == 0)
    result = kSuccess;
  bool write = result == kSuccess && !key.isVolatile;
  if (key.file.Close(write) != 0) result = kFailure;
  key.open = false;
  key.dirty = false;
  return result;
}

// The whole tree goes in one open of the file: the key and every category
// below it are removed and the file is written once.
long RegDeleteKeyZemra(const HKEY& root, const char* path) {
  if (path == nullptr || *path == '\0') return kBadPath;
  HKEY key;
  long rc = RegOpenKeyEx(root, path, 0, 0, key);
  if (rc != kSuccess) return rc;
  if (key.file.isReadOnly()) {
    RegCloseKey(key);
    return kFailure;
  }
  if ((rc = lockKeyForChange(key)) != kSuccess) {
    RegCloseKey(key);
    return rc;
  }
  for (const std::string& name : treeBelow(key.file, key.keyName)) {
    if (key.file.FindCategory(name.c_str()) == 0) key.file.DeleteCategory();
  }
  key.dirty = true;
  return RegCloseKey(key);
}

}  // namespace tqz::winapi
