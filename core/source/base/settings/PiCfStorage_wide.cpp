// Wide forms of the storage calls: key paths, names and texts go to the
// process code page and through the narrow calls. A text that has no narrow
// form is refused (22) rather than turned into another name.
#include <strings.h>

#include <cwctype>

#include "base/settings/PiCfStorage.hpp"

using namespace tqz::winapi;

namespace {

// Single way from wide to narrow for the calls below. False means the text can't be expressed, and
// the caller must stop before it touches the store.
bool narrow(const wchar_t* in, std::string& out) { return narrowName(in, out); }

// The lengths are compared first, which also keeps b[i] in range. Letters are matched one to one
// under the current locale, so "straße" with 6 characters never equals "STRASSE" with 7.
bool sameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

}  // namespace

// Declares var in the calling function and returns from that function on failure. It expands to
// two statements, so it can't be the body of an if without braces, and each use in one function
// needs its own variable name.
#define TQZ_NARROW_OR_FAIL(var, text) \
  std::string var;                    \
  if (!narrow(text, var)) return kFailure

// A null name is passed on as null and not as the empty text in n, so the narrow call can tell the
// two apart.
unsigned long PiCfStorage::readStringFromStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                                  PiNlWString& out) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  PiNlString text;
  unsigned long rc = readStringFromStorage(target, PiNlString(k), name ? n.c_str() : nullptr, text);
  if (rc != 0) return rc;
  std::wstring wide;
  // Stored text that can't be widened counts as a failed read, and out keeps its old content.
  if (!widenName(text.c_str(), wide)) return kFailure;
  out = PiNlWString(wide);
  return 0;
}

unsigned long PiCfStorage::readIntFromStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                               unsigned long& out) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  return readIntFromStorage(target, PiNlString(k), name ? n.c_str() : nullptr, out);
}

// Only the key and name are converted. The bytes and the in-and-out meaning of length are those of
// the narrow call.
unsigned long PiCfStorage::readBinFromStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                               unsigned char* buffer, unsigned long& length) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  return readBinFromStorage(target, PiNlString(k), name ? n.c_str() : nullptr, buffer, length);
}

unsigned long PiCfStorage::valInfoInStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                             unsigned long& type, unsigned long& size) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  return valInfoInStorage(target, PiNlString(k), name ? n.c_str() : nullptr, type, size);
}

// All three texts are converted before the write, so a text without a narrow form leaves the
// stored value as it was.
unsigned long PiCfStorage::writeStringToStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                                 const wchar_t* text, TQZCF_VOLATILITY volatility) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  TQZ_NARROW_OR_FAIL(t, text);
  return writeStringToStorage(target, PiNlString(k), name ? n.c_str() : nullptr, t.c_str(), volatility);
}

unsigned long PiCfStorage::writeIntToStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                              unsigned long value, TQZCF_VOLATILITY volatility) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  return writeIntToStorage(target, PiNlString(k), name ? n.c_str() : nullptr, value, volatility);
}

// The length is in bytes and the data goes through unchanged, even if it happens to hold wide
// text.
unsigned long PiCfStorage::writeBinToStorageW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name,
                                              const unsigned char* bytes, unsigned long length,
                                              TQZCF_VOLATILITY volatility) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  TQZ_NARROW_OR_FAIL(n, name);
  return writeBinToStorage(target, PiNlString(k), name ? n.c_str() : nullptr, bytes, length, volatility);
}

// Written without the macro so that a name that can't be narrowed gives kGeneralFailure, the same
// code removeValue uses for its own failures.
unsigned long PiCfStorage::removeValueW(TQZCF_TARGET target, const PiNlWString& key, const wchar_t* name) {
  std::string k, n;
  if (!narrow(key.c_str(), k) || !narrow(name, n)) return tqz::rc::kGeneralFailure;
  return removeValue(target, PiNlString(k), name ? n.c_str() : nullptr);
}

// The macro can't be used in a bool function: its non-zero kFailure would convert to true and
// report a key that was never looked for.
bool PiCfStorage::verifyKeyExistenceW(TQZCF_TARGET target, const PiNlWString& key) {
  std::string k;
  return narrow(key.c_str(), k) && verifyKeyExistence(target, PiNlString(k));
}

unsigned long PiCfStorage::forceKeyExistenceW(TQZCF_TARGET target, const PiNlWString& key,
                                              TQZCF_VOLATILITY volatility) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  return forceKeyExistence(target, PiNlString(k), volatility);
}

// The list is emptied before the key is converted, so a refused key leaves it empty.
unsigned long PiCfStorage::getSubKeysFromStorageW(std::vector<PiNlWString>& list, TQZCF_TARGET target,
                                                  const PiNlWString& key) {
  list.clear();
  return mergeSubKeysFromStorageW(list, target, key);
}

// Names are first gathered in a local narrow list and then merged into the caller's. They are
// compared again in wide form, since list may hold entries from earlier calls. Names read before
// an error are still merged, and rc is returned afterwards.
unsigned long PiCfStorage::mergeSubKeysFromStorageW(std::vector<PiNlWString>& list, TQZCF_TARGET target,
                                                    const PiNlWString& key) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  std::vector<PiNlString> names;
  unsigned long rc = getSubKeysFromStorage(names, target, PiNlString(k));
  for (const PiNlString& name : names) {
    std::wstring wide;
    // A name without a wide form is left out, and the return code doesn't show it.
    if (!widenName(name.c_str(), wide)) continue;
    bool held = false;
    for (const PiNlWString& s : list) held = held || sameIgnoringCase(s, wide);
    if (!held) list.emplace_back(wide);
  }
  return rc;
}

unsigned long PiCfStorage::removeKeyAndSubKeysW(TQZCF_TARGET target, const PiNlWString& key) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  return removeKeyAndSubKeys(target, PiNlString(k));
}

// Both paths are converted before the copy starts, so a destination that can't be narrowed costs
// no reading and no writing.
unsigned long PiCfStorage::copyKeyAndSubKeysW(TQZCF_TARGET sourceTarget, const PiNlWString& sourceKey,
                                              TQZCF_TARGET destinationTarget, const PiNlWString& destinationKey,
                                              TQZCF_VOLATILITY volatility) {
  TQZ_NARROW_OR_FAIL(s, sourceKey.c_str());
  TQZ_NARROW_OR_FAIL(d, destinationKey.c_str());
  return copyKeyAndSubKeys(sourceTarget, PiNlString(s), destinationTarget, PiNlString(d), volatility);
}

// Only the key path needs converting, as root is already a handle. The opened key in out is the
// caller's to close, as with the narrow form.
unsigned long PiCfStorage::openKeyCreateIfNeededW(TQZCF_TARGET target, const HKEY& root, const PiNlWString& key,
                                                  unsigned long access, HKEY& out, TQZCF_VOLATILITY volatility) {
  TQZ_NARROW_OR_FAIL(k, key.c_str());
  return openKeyCreateIfNeeded(target, root, PiNlString(k), access, out, volatility);
}
