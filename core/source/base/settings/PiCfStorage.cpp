/*
 * Reads, writes, lists and removes values and keys of a registry-like settings store, using narrow
 * strings. A call turns its target into a root key, opens the key path below that root into a
 * KeyGuard, does its work and returns a status code, 0 for success. Reads use a plain open, while
 * writes go through writeValue and openKeyCreateIfNeeded, which can create the key. Calls that
 * change an open key also report the result of closing it. The two C functions at the end do not
 * use the store: they copy out the install directory.
 */
#include "base/settings/PiCfStorage.hpp"

#include <strings.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/build_config.hpp"
#include "platform/c_boundary.hpp"

using namespace tqz::winapi;

namespace {

// Access arguments for openKeyCreateIfNeeded: writeValue passes the first because it sets a value
// in the opened key, forceKeyExistence the second because it only needs the key to be there.
constexpr unsigned long kAccessWrite = 4150;
constexpr unsigned long kAccessCreate = 4149;
constexpr const char kKeyClass[] = "ZemraRegTree_Key";

// Closes the key record on every way out of a storage call.
struct KeyGuard {
  // Both close() and the destructor test key.open, so a guard whose open failed closes nothing,
  // and after close() the destructor acts only if the flag is still set.
  HKEY key;
  ~KeyGuard() {
    if (key.open) RegCloseKey(key);
  }
  // The close's own result: a rewrite that failed is reported, not dropped.
  long close() { return key.open ? RegCloseKey(key) : kSuccess; }
};

// Reads a value into a buffer sized from the value itself, with room for a
// string's terminator: a fixed buffer would cut a string that fills it
// exactly and refuse a longer binary value without telling its length.
long queryWhole(HKEY& key, const char* name, unsigned long& type, std::vector<unsigned char>& buf,
                unsigned long& size) {
  // The first query passes no buffer and only learns the length. For a length of 3 the buffer gets
  // 4 zeroed bytes, so a string ends in a null even if the second query writes just its 3
  // characters.
  unsigned long needed = 0;
  long rc = RegQueryValueEx(key, name, nullptr, type, nullptr, needed);
  if (rc != kSuccess) return rc;
  buf.assign(static_cast<std::size_t>(needed) + 1, 0);
  size = static_cast<unsigned long>(buf.size());
  return RegQueryValueEx(key, name, nullptr, type, buf.data(), size);
}

}  // namespace

PiCfStorage::~PiCfStorage() = default;

// Targets not named in the switch, the current user among them, fall to the per-user root. The
// writable all-users target shares the machine root and differs only in openKeyCreateIfNeeded.
HKEY PiCfStorage::mapTargetToHKEY(TQZCF_TARGET target) {
  switch (target) {
    case TQZCF_TARGET_ALL_USERS:
    case TQZCF_TARGET_ALL_USERS_WRITABLE:
      return HKEY(kRootMachine, "TQZ_MACHINE");
    case TQZCF_TARGET_NAMED_USER:
      return HKEY(kRootAllUsers, "TQZ_USERS");
    default:
      return HKEY(kRootCurrentUser, "TQZ_CURRUSER");
  }
}

unsigned long PiCfStorage::readStringFromStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                                 PiNlString& out) {
  KeyGuard g;
  long rc = RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key);
  if (rc != kSuccess) return rc;
  std::vector<unsigned char> buf;
  unsigned long type = 0, size = 0;
  rc = queryWhole(g.key, name, type, buf, size);
  g.close();
  if (rc != kSuccess) return rc;
  // A value of another type is refused, not converted. On this and the other failing paths out
  // keeps what it held.
  if (type != REG_STRING_VALUE || size == 0) return tqz::rc::kGeneralFailure;
  out = PiNlString(reinterpret_cast<const char*>(buf.data()));
  return 0;
}

unsigned long PiCfStorage::readIntFromStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                              unsigned long& out) {
  KeyGuard g;
  long rc = RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key);
  if (rc != kSuccess) return rc;
  unsigned char buf[4] = {};
  unsigned long type = 0, size = sizeof buf;
  // Four bytes are enough for a number, so no length query is made. The type is checked before the
  // return code below, so a long string gives kGeneralFailure and not kMoreData.
  rc = RegQueryValueEx(g.key, name, nullptr, type, buf, size);
  g.close();
  // A text too long for the number's four bytes is still not a number.
  if ((rc == kSuccess || rc == kMoreData) && type != REG_DWORD_VALUE) return tqz::rc::kGeneralFailure;
  if (rc != kSuccess) return rc;
  std::uint32_t v;
  std::memcpy(&v, buf, 4);
  out = v;
  return 0;
}

unsigned long PiCfStorage::readBinFromStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                              unsigned char* buffer, unsigned long& length) {
  KeyGuard g;
  long rc = RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key);
  if (rc != kSuccess) return rc;
  std::vector<unsigned char> buf;
  unsigned long type = 0, size = 0;
  rc = queryWhole(g.key, name, type, buf, size);
  g.close();
  if (rc != kSuccess) return rc;
  if (type != REG_BINARY_VALUE) return tqz::rc::kGeneralFailure;
  // A null buffer works as a length query. With a 10-byte value and length 4, length becomes 10,
  // kMoreData is returned and the buffer stays untouched.
  if (buffer == nullptr || size > length) {
    length = size;
    return kMoreData;
  }
  if (size != 0) std::memcpy(buffer, buf.data(), size);
  length = size;
  return 0;
}

unsigned long PiCfStorage::valInfoInStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                            unsigned long& type, unsigned long& size) {
  KeyGuard g;
  long rc = RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key);
  if (rc != kSuccess) return rc;
  unsigned long t = 0, s = 0;
  rc = RegQueryValueEx(g.key, name, nullptr, t, nullptr, s);
  g.close();
  if (rc != kSuccess) return rc;
  type = t;
  size = s;
  return 0;
}

namespace {

// Shared end of the three typed writers. The key is closed even when setting the value failed, and
// the error from setting wins over the one from closing.
unsigned long writeValue(PiCfStorage& storage, TQZCF_TARGET target, const PiNlString& key, const char* name,
                         unsigned long type, const unsigned char* data, unsigned long size,
                         TQZCF_VOLATILITY volatility) {
  KeyGuard g;
  unsigned long rc = storage.openKeyCreateIfNeeded(target, PiCfStorage::mapTargetToHKEY(target), key,
                                                   kAccessWrite, g.key, volatility);
  if (rc != 0) return rc;
  long set = RegSetValueEx(g.key, name, 0, type, data, size);
  long closed = g.close();
  return set != kSuccess ? set : closed;
}

}  // namespace

unsigned long PiCfStorage::writeStringToStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                                const char* text, TQZCF_VOLATILITY volatility) {
  // Null is stored as an empty string. The length counts the terminator, so "on" is written as 3
  // bytes.
  if (text == nullptr) text = "";
  return writeValue(*this, target, key, name, REG_STRING_VALUE, reinterpret_cast<const unsigned char*>(text),
                    static_cast<unsigned long>(std::strlen(text) + 1), volatility);
}

unsigned long PiCfStorage::writeIntToStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                             unsigned long value, TQZCF_VOLATILITY volatility) {
  std::uint32_t v = static_cast<std::uint32_t>(value);
  unsigned char bytes[4];
  std::memcpy(bytes, &v, 4);
  return writeValue(*this, target, key, name, REG_DWORD_VALUE, bytes, 4, volatility);
}

unsigned long PiCfStorage::writeBinToStorage(TQZCF_TARGET target, const PiNlString& key, const char* name,
                                             const unsigned char* bytes, unsigned long length,
                                             TQZCF_VOLATILITY volatility) {
  return writeValue(*this, target, key, name, REG_BINARY_VALUE, bytes, length, volatility);
}

// Failures to open, delete or close are folded into kGeneralFailure, so a caller can't tell a
// missing key from a failed delete.
unsigned long PiCfStorage::removeValue(TQZCF_TARGET target, const PiNlString& key, const char* name) {
  KeyGuard g;
  if (RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key) != kSuccess) return tqz::rc::kGeneralFailure;
  long rc = RegDeleteValue(g.key, name);
  long closed = g.close();
  return rc != kSuccess || closed != kSuccess ? tqz::rc::kGeneralFailure : 0;
}

bool PiCfStorage::verifyKeyExistence(TQZCF_TARGET target, const PiNlString& key) {
  KeyGuard g;
  return RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key) == kSuccess;
}

unsigned long PiCfStorage::forceKeyExistence(TQZCF_TARGET target, const PiNlString& key,
                                             TQZCF_VOLATILITY volatility) {
  KeyGuard g;
  unsigned long rc = openKeyCreateIfNeeded(target, mapTargetToHKEY(target), key, kAccessCreate, g.key, volatility);
  if (rc != 0) return rc;
  return g.close();
}

unsigned long PiCfStorage::getSubKeysFromStorage(std::vector<PiNlString>& list, TQZCF_TARGET target,
                                                 const PiNlString& key) {
  list.clear();
  return mergeSubKeysFromStorage(list, target, key);
}

// Adds to what list already holds, so several keys can be gathered into one list. Names are
// compared without regard to case and the first spelling stays: with "Alpha" held, "ALPHA" is not
// added. Names added before an enumeration error remain in the list.
unsigned long PiCfStorage::mergeSubKeysFromStorage(std::vector<PiNlString>& list, TQZCF_TARGET target,
                                                   const PiNlString& key) {
  KeyGuard g;
  long rc = RegOpenKeyEx(mapTargetToHKEY(target), key.c_str(), 0, 0, g.key);
  if (rc != kSuccess) return rc;
  for (unsigned long i = 0;; ++i) {
    char name[1025];
    unsigned long size = sizeof name;
    rc = RegEnumKeyEx(g.key, i, name, size, nullptr, nullptr, nullptr, nullptr);
    if (rc == kNotFound) return 0;
    if (rc != kSuccess) return rc;
    bool held = false;
    for (const PiNlString& s : list) held = held || ::strcasecmp(s.c_str(), name) == 0;
    if (!held) list.emplace_back(std::string(name), 0);
  }
}

unsigned long PiCfStorage::removeKeyAndSubKeys(TQZCF_TARGET target, const PiNlString& key) {
  return RegDeleteKeyZemra(mapTargetToHKEY(target), key.c_str());
}

unsigned long PiCfStorage::openKeyCreateIfNeeded(TQZCF_TARGET target, const HKEY& root, const PiNlString& key,
                                                 unsigned long access, HKEY& out, TQZCF_VOLATILITY volatility) {
  // Anything but TQZCF_VOLATILE counts as non-volatile, so a caller holding an "as the object
  // says" marker must resolve it first.
  unsigned long option = volatility == TQZCF_VOLATILE ? kOptionVolatile : kOptionNonVolatile;
  // For this target an existing key is opened as it is, and creation is tried only after
  // kNotFound. Other errors are returned at once, so a refused open is not followed by an attempt
  // to create.
  if (target == TQZCF_TARGET_ALL_USERS_WRITABLE) {
    long rc = RegOpenKeyEx(root, key.c_str(), 0, access, out);
    if (rc != kNotFound) return rc;
  }
  return RegCreateKeyEx(root, key.c_str(), 0, kKeyClass, option, access, nullptr, out, nullptr);
}

namespace {

// The needed size is stored before the check, so a caller whose buffer is too small learns it: for
// a 6-character path and *size 4, *size becomes 7 and kBufferOverflow is returned. A null buffer
// is refused, not taken as a size query.
unsigned long installPathNarrow(char* buffer, unsigned long* size) {
  if (buffer == nullptr || size == nullptr) return tqz::rc::kNullPointer;
  std::string path = tqz::platform::installDir();
  unsigned long given = *size;
  *size = static_cast<unsigned long>(path.size() + 1);
  if (given < *size) return tqz::rc::kBufferOverflow;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

// Here *size counts bytes, not characters: a 6-character path needs 7 * sizeof(wchar_t), which is
// 28 where wchar_t has 4 bytes. A path that is empty or can't be widened leaves *size unchanged.
unsigned long installPathWide(wchar_t* buffer, unsigned long* size) {
  if (buffer == nullptr || size == nullptr) return tqz::rc::kNullPointer;
  std::wstring path;
  if (!widenName(tqz::platform::installDir().c_str(), path) || path.empty()) return tqz::rc::kInstallPathEmpty;
  unsigned long given = *size;
  *size = static_cast<unsigned long>((path.size() + 1) * sizeof(wchar_t));
  if (given < *size) return tqz::rc::kBufferOverflow;
  std::wmemcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

}  // namespace

// Building the path allocates and so can throw, which a C caller can't handle. The work therefore
// runs inside the boundary guard, which is given a code for lack of memory and one for other
// failures.
extern "C" unsigned long tqzCF_GetInstallPath(char* buffer, unsigned long* size) {
  return tqz::boundary::guardedOr<unsigned long>("tqzCF_GetInstallPath", tqz::rc::kNotEnoughMemory,
                                                 tqz::rc::kGeneralFailure,
                                                 [&] { return installPathNarrow(buffer, size); });
}

extern "C" unsigned long tqzCF_GetInstallPathW(wchar_t* buffer, unsigned long* size) {
  return tqz::boundary::guardedOr<unsigned long>("tqzCF_GetInstallPathW", tqz::rc::kNotEnoughMemory,
                                                 tqz::rc::kGeneralFailure,
                                                 [&] { return installPathWide(buffer, size); });
}
