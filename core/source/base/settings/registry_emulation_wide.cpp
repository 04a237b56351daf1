// Wide forms of the registry calls: names and string data go through the
// process code page and the narrow calls.
#include <cstring>
#include <cwchar>
#include <vector>

#include "base/settings/registry_emulation.hpp"

namespace tqz::winapi {

// Null or empty text gives an empty name and true, so a caller that must tell null from empty
// checks the pointer itself. On false, out is left empty.
bool narrowName(const wchar_t* text, std::string& out) {
  out.clear();
  if (text == nullptr || *text == L'\0') return true;
  // Key and value names are nearly always ASCII, the same in every locale's
  // multibyte form: copied as they are, without the locale's converter.
  const wchar_t* end = text;
  while (*end != L'\0' && static_cast<unsigned long>(*end) < 0x80) ++end;
  // Stopping before the terminator means a character outside ASCII was met; out is still empty
  // then, and the whole text is converted from its start.
  if (*end == L'\0') {
    out.assign(text, end);
    return true;
  }
  std::mbstate_t state{};
  const wchar_t* src = text;
  // With no destination the call only counts the bytes, terminator excluded, and returns -1 for a
  // character the locale cannot express.
  size_t needed = std::wcsrtombs(nullptr, &src, 0, &state);
  if (needed == static_cast<size_t>(-1)) return false;
  out.resize(needed);
  state = std::mbstate_t{};
  src = text;
  // The limit of needed bytes leaves no room for a terminator; the string already keeps its own
  // after the last byte.
  std::wcsrtombs(out.data(), &src, needed, &state);
  return true;
}

// The reverse of narrowName, with the same two passes: measure, then convert. Invalid multibyte
// text gives false and an empty out.
bool widenName(const char* text, std::wstring& out) {
  out.clear();
  if (text == nullptr || *text == '\0') return true;
  std::mbstate_t state{};
  const char* src = text;
  size_t needed = std::mbsrtowcs(nullptr, &src, 0, &state);
  if (needed == static_cast<size_t>(-1)) return false;
  out.resize(needed);
  state = std::mbstate_t{};
  src = text;
  std::mbsrtowcs(out.data(), &src, needed, &state);
  return true;
}

namespace {

// Copies a wide text into a caller's buffer of size characters, cut to
// size - 1 characters and terminated.
void copyWide(const std::wstring& text, wchar_t* out, unsigned long size) {
  // Also keeps size - 1 below from wrapping round to a huge count when size is 0.
  if (out == nullptr || size == 0) return;
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::wmemcpy(out, text.data(), n);
  out[n] = L'\0';
}

// narrowName turns null into an empty string; this gives the null back to the narrow call. The
// pointer belongs to n, which must outlive that call.
const char* orNull(const wchar_t* w, const std::string& n) { return w ? n.c_str() : nullptr; }

}  // namespace

long RegOpenKeyExW(const HKEY& parent, const wchar_t* subKey, unsigned long options, unsigned long access,
                   HKEY& key) {
  std::string n;
  if (!narrowName(subKey, n)) return kFailure;
  return RegOpenKeyEx(parent, orNull(subKey, n), options, access, key);
}

long RegCreateKeyExW(const HKEY& parent, const wchar_t* subKey, unsigned long reserved, const wchar_t*,
                     unsigned long options, unsigned long access, void* security, HKEY& key,
                     unsigned long* disposition) {
  std::string n;
  if (!narrowName(subKey, n)) return kFailure;
  return RegCreateKeyEx(parent, orNull(subKey, n), reserved, nullptr, options, access, security, key,
                        disposition);
}

// Strings come back widened: at most size/4 - 1 characters and a terminator;
// the size reported is the narrow length times four.
long RegQueryValueExW(HKEY& key, const wchar_t* name, unsigned long* reserved, unsigned long& type,
                      unsigned char* data, unsigned long& size) {
  std::string n;
  if (name == nullptr || !narrowName(name, n)) return kFailure;
  // The probe with no buffer learns type and length without touching the caller's type and size,
  // which matter only once the value is known to exist.
  unsigned long probeType = 0, needed = 0;
  long rc = RegQueryValueEx(key, n.c_str(), reserved, probeType, nullptr, needed);
  if (rc != kSuccess) return rc;
  if (probeType != REG_STRING_VALUE) return RegQueryValueEx(key, n.c_str(), reserved, type, data, size);
  // The narrow length leaves out the terminator, and the narrow call reports kMoreData unless
  // there is room for one, hence the extra byte.
  std::vector<unsigned char> narrow(needed + 1);
  unsigned long narrowSize = needed + 1;
  rc = RegQueryValueEx(key, n.c_str(), reserved, type, narrow.data(), narrowSize);
  if (rc != kSuccess) return rc;
  // For the ASCII text "abc" the size reported is 12. A buffer of 12 bytes holds three characters,
  // so it receives "ab" and a terminator and the result is kMoreData; 16 bytes take it whole.
  unsigned long given = size;
  size = narrowSize * 4;
  if (data == nullptr) return kSuccess;
  std::wstring wide;
  widenName(reinterpret_cast<const char*>(narrow.data()), wide);
  copyWide(wide, reinterpret_cast<wchar_t*>(data), given / 4);
  // A text cut to make room for its terminator did not fit either.
  return size > given || wide.size() + 1 > given / 4 ? kMoreData : kSuccess;
}

long RegSetValueExW(HKEY& key, const wchar_t* name, unsigned long reserved, unsigned long type,
                    const unsigned char* data, unsigned long size) {
  if (size == 0) return kMoreData;
  std::string n;
  if (name == nullptr || !narrowName(name, n)) return kFailure;
  if (type != REG_STRING_VALUE) return RegSetValueEx(key, n.c_str(), reserved, type, data, size);
  if (data == nullptr) return kFailure;
  // The size is in bytes, and a last incomplete character is dropped by the division. Terminators
  // at the end are cut off below, while text after a NUL is refused rather than silently lost.
  std::wstring text(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t));
  size_t nul = text.find(L'\0');
  if (nul != std::wstring::npos) {
    if (text.find_first_not_of(L'\0', nul) != std::wstring::npos) return kFailure;
    text.resize(nul);
  }
  std::string narrow;
  if (!narrowName(text.c_str(), narrow)) return kFailure;
  // The size passed on counts the terminator, which encodeValue strips again: "ab" goes down as 3
  // bytes and is stored as two characters.
  return RegSetValueEx(key, n.c_str(), reserved, type, reinterpret_cast<const unsigned char*>(narrow.c_str()),
                       static_cast<unsigned long>(narrow.size() + 1));
}

long RegEnumValueW(HKEY& key, unsigned long index, wchar_t* name, unsigned long& nameSize, unsigned long* reserved,
                   unsigned long& type, unsigned char* data, unsigned long& dataSize) {
  char narrowName_[1025];
  unsigned long narrowNameSize = sizeof narrowName_;
  unsigned long probeType = 0, needed = 0;
  // The index serves only to find the name; the data is then fetched by that name through
  // RegQueryValueExW, so strings are widened and sized in one place.
  long rc = RegEnumValue(key, index, narrowName_, narrowNameSize, reserved, probeType, nullptr, needed);
  if (rc != kSuccess) return rc;
  std::wstring wideName;
  widenName(narrowName_, wideName);
  copyWide(wideName, name, nameSize);
  // Reports the characters copied, without the terminator; 0 when there is no name buffer.
  nameSize = name ? std::min<unsigned long>(wideName.size(), nameSize ? nameSize - 1 : 0) : 0;
  return RegQueryValueExW(key, wideName.c_str(), reserved, type, data, dataSize);
}

long RegDeleteValueW(HKEY& key, const wchar_t* name) {
  std::string n;
  if (name == nullptr || !narrowName(name, n)) return kFailure;
  return RegDeleteValue(key, n.c_str());
}

long RegEnumKeyExW(HKEY& key, unsigned long index, wchar_t* name, unsigned long& nameSize, unsigned long* reserved,
                   wchar_t*, unsigned long*, void* time) {
  if (nameSize == 0) return kMoreData;
  // A name that does not fit is copied by the narrow call without a terminator, so the extra zero
  // byte ends it.
  std::vector<char> narrow(nameSize + 1, '\0');
  unsigned long size = nameSize;
  long rc = RegEnumKeyEx(key, index, narrow.data(), size, reserved, nullptr, nullptr, time);
  // kFailure can mean a cut name, which is still handed over: "alpha" with room for 4 arrives as
  // "alph", is stored as "alp" and nameSize becomes 3. After kNotFound, name and nameSize stay as
  // they were.
  if (rc == kSuccess || rc == kFailure) {
    std::wstring wide;
    widenName(narrow.data(), wide);
    copyWide(wide, name, nameSize);
    if (name) nameSize = std::min<unsigned long>(wide.size(), nameSize - 1);
  }
  return rc;
}

long RegDeleteKeyW(HKEY& key, const wchar_t* subKey) {
  std::string n;
  if (subKey == nullptr || !narrowName(subKey, n)) return kFailure;
  return RegDeleteKey(key, n.c_str());
}

long RegDeleteKeyZemraW(const HKEY& root, const wchar_t* path) {
  std::string n;
  if (!narrowName(path, n)) return kFailure;
  // A null path is passed on as null, so the narrow call answers kBadPath for it, as it does for
  // an empty one.
  return RegDeleteKeyZemra(root, path ? n.c_str() : nullptr);
}

}  // namespace tqz::winapi
