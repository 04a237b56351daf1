/*
 * Stores and fetches passwords, dates, numbers and short texts under keys built from a system name
 * and, for user data, a user name. The objects keep no state: all of them work on the one
 * SignonCacheStore, so a value set through one object is seen by the next. Narrow methods widen
 * their arguments and call the wide ones, which check names, build the key and reach the store.
 * Passwords alone are scrambled, in two layers that must be undone in reverse order. User
 * passwords also obey the caching setting, while the calls that take a ready key name do not.
 */
#include "security/PiSyVolatilePwdCache.hpp"

#include <cstring>
#include <cwchar>
#include <vector>

#include "base/settings/signon_cache_store.hpp"
#include "base/util/winapi.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/password_convert.hpp"
#include "security/tqzSY_scramble.hpp"

namespace {

using tqz::config::SignonCacheStore;

constexpr unsigned long kNull = tqz::rc::kNullPointer;
// What setters return for an empty system or user name; the password, date, number and text
// getters answer kNoEntry in that case.
constexpr unsigned long kEmpty = tqz::rc::kInvalidParameter;
constexpr unsigned long kTooLong = tqz::rc::kPasswordTooLong;
constexpr unsigned long kNoUser = tqz::rc::kSignonUserUnknown;
constexpr std::size_t kPasswordChars = 65;  // 64 and the terminator: 260 bytes
// Whatever its wording suggests, the value of this name holds the scrambled password record.
// Storing, reading and removing must all use it, or old passwords would stay behind.
constexpr wchar_t kPasswordValue[] = L"Function Admin Timestamp";
// Longest ID handed out; callers' buffers need one more element for the terminator.
constexpr std::size_t kMaxIDChars = 10;

// The single store shared by all cache objects.
SignonCacheStore& store() { return SignonCacheStore::instance(); }

bool empty(const wchar_t* s) { return s == nullptr || *s == L'\0'; }

// Null becomes empty text here, so methods that report null separately must test for it before
// widening.
PiNlWString widen(const char* s) { return PiNlString::other(s != nullptr ? s : ""); }

// Copies in the machine's own byte order and without alignment demands; the reader uses memcpy the
// same way.
void put32(unsigned char* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// The record keys of one stored password.
void recordKeys(std::uint32_t stamp, std::uint32_t tick, unsigned char mask[8], unsigned char adder[8]) {
  // The two halves are swapped between mask and adder: stamp then tick in one, tick then stamp in
  // the other. Both numbers are also kept in the record's first 8 bytes, which lets the reader
  // rebuild these keys.
  put32(mask, stamp);
  put32(mask + 4, tick);
  put32(adder, tick);
  put32(adder + 4, stamp);
}

// Cuts longer text without an error: a 12-character text gives its first 10 characters and a
// terminator in out[10], so out needs 11 elements.
void copyID(const std::wstring& text, wchar_t* out) {
  std::size_t n = text.size() < kMaxIDChars ? text.size() : kMaxIDChars;
  std::wmemcpy(out, text.data(), n);
  out[n] = L'\0';
}

}  // namespace

PiSyVolatilePwdCache::PiSyVolatilePwdCache() = default;
PiSyVolatilePwdCache::~PiSyVolatilePwdCache() = default;

// ---- passwords

unsigned long PiSyVolatilePwdCache::setPasswordW(const wchar_t* system, const wchar_t* user, const wchar_t* password,
                                                 void* ignored, int persistent) {
  if (system == nullptr || user == nullptr || password == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kEmpty;
  const PiNlWString key = buildKeyNameW(system, user);
  // With caching turned off no password is kept, and none kept before stays.
  if (!PiSySecurityConfig().isPasswordCacheEnabled()) {
    store().removeValue(key, kPasswordValue);
    return 0;
  }
  // The length limit is tested in this call, so with caching off even a password over 64
  // characters returns 0 instead of kTooLong.
  return setPasswordKeyNameW(key.c_str(), password, ignored, persistent);
}

unsigned long PiSyVolatilePwdCache::setPassword(const char* system, const char* user, const char* password,
                                                int persistent) {
  if (system == nullptr || user == nullptr || password == nullptr) return kNull;
  PiNlWString s = widen(system), u = widen(user);
  // The widened copy is a second plain password in memory, which is why it is wiped once the wide
  // method has stored its own scrambled record.
  std::wstring p = A2W_password(password);
  unsigned long rc = setPasswordW(s.c_str(), u.c_str(), p.c_str(), nullptr, persistent);
  tqz::platform::wipeSecret(p);
  return rc;
}

// Builds a fixed-size record: 4 bytes stamp, 4 bytes tick, then 260 bytes of password text padded
// with zeros. An empty password deletes the entry. The caching setting is not looked at here, so
// callers that need it must check first, as setPasswordW does.
unsigned long PiSyVolatilePwdCache::setPasswordKeyNameW(const wchar_t* key, const wchar_t* password, void*,
                                                        int persistent) {
  if (key == nullptr || password == nullptr) return kNull;
  const std::size_t length = std::wcslen(password);
  if (length == 0) {
    store().removeValue(key, kPasswordValue);
    return 0;
  }
  // Must come before the copy: 64 characters of 4 bytes fill bytes 8 to 263 of the 268, leaving
  // exactly one character for the terminator.
  if (length > kMaxCachedPassword) return kTooLong;
  // Only the value 1 asks for a time stamp. Any other value stores 0, and 0 is what the getters
  // then report as stamp.
  const std::uint32_t stamp = persistent == 1 ? static_cast<std::uint32_t>(tqz::security::signonNow()) : 0;
  const std::uint32_t tick = tqz::winapi::GetTickCount();
  tqz::platform::SecretBytes<kRecordSize> record;
  put32(record.data(), stamp);
  put32(record.data() + 4, tick);
  std::memcpy(record.data() + 8, password, length * sizeof(wchar_t));  // the rest stays 0: the terminator
  unsigned char mask[8], adder[8];
  recordKeys(stamp, tick, mask, adder);
  // The inner layer covers the text and all its padding, but not the first 8 bytes, since its keys
  // come from them.
  tqzSY_Encode(mask, adder, record.data() + 8, record.data() + 8, kPasswordChars * sizeof(wchar_t));
  // The outer layer covers the whole record, stamp and tick included. It has to come second
  // because the inner keys are read from the plain header on the way back.
  tqzSY_Encode(tqzSY_GetSessionMask(), tqzSY_GetSessionAdder(), record.data(), record.data(), kRecordSize);
  store().writeBytes(key, kPasswordValue, record.data(), kRecordSize);
  return 0;
}

unsigned long PiSyVolatilePwdCache::setPasswordKeyName(const char* key, const char* password, int persistent) {
  if (key == nullptr || password == nullptr) return kNull;
  PiNlWString k = widen(key);
  std::wstring p = A2W_password(password);
  unsigned long rc = setPasswordKeyNameW(k.c_str(), p.c_str(), nullptr, persistent);
  tqz::platform::wipeSecret(p);
  return rc;
}

// Clears out and stamp before the further checks, so a caller that ignores kNoEntry sees an empty
// password and not old buffer content. With caching off, a stored record is not even looked up.
unsigned long PiSyVolatilePwdCache::getPasswordW(const wchar_t* system, const wchar_t* user, wchar_t* out,
                                                 long& stamp) {
  if (system == nullptr || user == nullptr || out == nullptr) return kNull;
  out[0] = L'\0';
  stamp = 0;
  if (*system == L'\0' || *user == L'\0') return kNoEntry;
  if (!PiSySecurityConfig().isPasswordCacheEnabled()) return kNoEntry;
  return getPasswordKeyNameW(buildKeyNameW(system, user).c_str(), out, stamp);
}

unsigned long PiSyVolatilePwdCache::getPassword(const char* system, const char* user, char* out, long& stamp) {
  if (system == nullptr || user == nullptr || out == nullptr) return kNull;
  wchar_t wide[kPasswordChars] = {};
  PiNlWString s = widen(system), u = widen(user);
  unsigned long rc = getPasswordW(s.c_str(), u.c_str(), wide, stamp);
  std::string narrow = PiNlWString::other(wide);
  // On failure out becomes empty text. On success it must have room for the converted password and
  // its terminator, as no size is passed in.
  std::strcpy(out, rc == 0 ? narrow.c_str() : "");
  tqz::platform::wipeSecret(narrow);
  tqz::platform::wipeSecret(wide, sizeof wide);
  return rc;
}

// Reverses setPasswordKeyNameW. out needs 65 elements, and neither out nor stamp is written when
// the entry is missing or has a wrong size.
unsigned long PiSyVolatilePwdCache::getPasswordKeyNameW(const wchar_t* key, wchar_t* out, long& stamp) {
  if (key == nullptr || out == nullptr) return kNull;
  std::vector<unsigned char> bytes;
  if (!store().readBytes(key, kPasswordValue, bytes)) return kNoEntry;
  // A record of another length can't be split into header and text, so it is wiped in memory,
  // dropped from the store and reported as missing.
  if (bytes.size() != kRecordSize) {
    tqz::platform::wipeSecret(bytes.data(), bytes.size());
    store().removeValue(key, kPasswordValue);
    return kNoEntry;
  }
  tqz::platform::SecretBytes<kRecordSize> record;
  // The outer layer goes first: until it is removed, the stamp and tick that form the inner keys
  // are unreadable.
  tqzSY_Decode(tqzSY_GetSessionMask(), tqzSY_GetSessionAdder(), bytes.data(), record.data(), kRecordSize);
  tqz::platform::wipeSecret(bytes.data(), bytes.size());
  std::uint32_t s = 0, tick = 0;
  std::memcpy(&s, record.data(), 4);
  std::memcpy(&tick, record.data() + 4, 4);
  unsigned char mask[8], adder[8];
  recordKeys(s, tick, mask, adder);
  tqzSY_Decode(mask, adder, record.data() + 8, record.data() + 8, kPasswordChars * sizeof(wchar_t));
  wchar_t text[kPasswordChars];
  std::memcpy(text, record.data() + 8, sizeof text);
  // Ends the text whatever was decoded, which bounds the wcscpy below to 65 elements.
  text[kPasswordChars - 1] = L'\0';
  std::wcscpy(out, text);
  tqz::platform::wipeSecret(text, sizeof text);
  stamp = static_cast<long>(s);
  return 0;
}

unsigned long PiSyVolatilePwdCache::getPasswordKeyName(const char* key, char* out, long& stamp) {
  if (key == nullptr || out == nullptr) return kNull;
  // Zeroed because the wide getter leaves its buffer alone when there is no entry, and the
  // conversion below reads it in either case.
  wchar_t wide[kPasswordChars] = {};
  PiNlWString k = widen(key);
  unsigned long rc = getPasswordKeyNameW(k.c_str(), wide, stamp);
  std::string narrow = PiNlWString::other(wide);
  std::strcpy(out, rc == 0 ? narrow.c_str() : "");
  tqz::platform::wipeSecret(narrow);
  tqz::platform::wipeSecret(wide, sizeof wide);
  return rc;
}

// Uses a fixed key beside those of the systems and skips the caching setting, so this password
// stays available when user passwords are not kept.
unsigned long PiSyVolatilePwdCache::getSSLDatabasePassword(char* out, long& stamp) {
  if (out == nullptr) return kNull;
  return getPasswordKeyName("Time Stamps\\.keydb", out, stamp);
}

unsigned long PiSyVolatilePwdCache::getSSLDatabasePasswordW(wchar_t* out, long& stamp) {
  if (out == nullptr) return kNull;
  return getPasswordKeyNameW(L"Time Stamps\\.keydb", out, stamp);
}

// Empty text removes the entry, and more than 64 characters returns kTooLong, both through
// setPasswordKeyNameW.
unsigned long PiSyVolatilePwdCache::setSSLDatabasePasswordW(const wchar_t* password, int persistent) {
  if (password == nullptr) return kNull;
  return setPasswordKeyNameW(L"Time Stamps\\.keydb", password, nullptr, persistent);
}

// ---- entries

unsigned long PiSyVolatilePwdCache::clearCache() {
  // Starts at the root key, under which the system keys, user keys and the key database entry are
  // all named.
  store().removeKey(L"Time Stamps");
  return 0;
}

PiNlString PiSyVolatilePwdCache::buildKeyName(const char* system, const char* user) const {
  PiNlWString s = widen(system), u = widen(user);
  // A null system is passed on as null, but a null user arrives as empty text.
  return PiNlWString::other(buildKeyNameW(system != nullptr ? s.c_str() : nullptr, u.c_str()).c_str());
}

// Takes the name of the first subkey the store reports, so with several users under one system the
// result depends on the store's order. Names over 10 characters are cut, and out needs 11
// elements.
unsigned long PiSyVolatilePwdCache::getUserIDW(const wchar_t* system, wchar_t* out) {
  if (system == nullptr || out == nullptr) return kNull;
  // With an empty system name the search runs directly under the root key.
  const PiNlWString key = *system != L'\0' ? buildKeyNameW(system, nullptr) : PiNlWString(L"Time Stamps");
  std::wstring name;
  if (!store().firstSubKey(key, name)) return kNoUser;
  copyID(name, out);
  return 0;
}

unsigned long PiSyVolatilePwdCache::getUserID(const char* system, char* out) {
  if (system == nullptr || out == nullptr) return kNull;
  wchar_t wide[kMaxIDChars + 1] = {};
  PiNlWString s = widen(system);
  unsigned long rc = getUserIDW(s.c_str(), wide);
  // out is written only on success, unlike in the narrow password getters, which empty it on
  // failure.
  if (rc == 0) std::strcpy(out, PiNlWString::other(wide).c_str());
  return rc;
}

// ---- dates

unsigned long PiSyVolatilePwdCache::getAUserDate(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date,
                                                 const wchar_t* name) {
  if (system == nullptr || user == nullptr || date == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, user);
  std::vector<unsigned char> bytes;
  if (!store().readBytes(key, name, bytes)) return kNoEntry;
  // The date is stored as the raw bytes of the structure, so any other size can't be one. Such a
  // value is removed, and the next read finds nothing.
  if (bytes.size() != sizeof(_tqz_DateTime)) {
    store().removeValue(key, name);
    return kNoEntry;
  }
  std::memcpy(date, bytes.data(), sizeof *date);
  return 0;
}

// A null date is a valid request to delete the value, so it is not rejected with the null names.
unsigned long PiSyVolatilePwdCache::setAUserDate(const wchar_t* system, const wchar_t* user,
                                                 const _tqz_DateTime* date, const wchar_t* name) {
  if (system == nullptr || user == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kEmpty;
  const PiNlWString key = buildKeyNameW(system, user);
  if (date == nullptr)
    store().removeValue(key, name);
  else
    store().writeBytes(key, name, reinterpret_cast<const unsigned char*>(date), sizeof *date);
  return 0;
}

// Works like getAUserDate, but on the system's own key, which buildKeyNameW forms when the user is
// null. date is unchanged unless 0 is returned.
unsigned long PiSyVolatilePwdCache::getASystemDate(const wchar_t* system, _tqz_DateTime* date, const wchar_t* name) {
  if (system == nullptr || date == nullptr) return kNull;
  if (*system == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, nullptr);
  std::vector<unsigned char> bytes;
  if (!store().readBytes(key, name, bytes)) return kNoEntry;
  if (bytes.size() != sizeof(_tqz_DateTime)) {
    store().removeValue(key, name);
    return kNoEntry;
  }
  std::memcpy(date, bytes.data(), sizeof *date);
  return 0;
}

// Null removes the date here too; removing returns 0 whether or not a value was there.
unsigned long PiSyVolatilePwdCache::setASystemDate(const wchar_t* system, const _tqz_DateTime* date,
                                                   const wchar_t* name) {
  if (system == nullptr) return kNull;
  if (*system == L'\0') return kEmpty;
  const PiNlWString key = buildKeyNameW(system, nullptr);
  if (date == nullptr)
    store().removeValue(key, name);
  else
    store().writeBytes(key, name, reinterpret_cast<const unsigned char*>(date), sizeof *date);
  return 0;
}

// Generates a getter and setter pair that differ from the other pairs only in the value name, so
// both sides of a pair can't drift apart.
#define TQZ_USER_DATE(getter, setter, value)                                                              \
  unsigned long PiSyVolatilePwdCache::getter(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date) { \
    return getAUserDate(system, user, date, value);                                                       \
  }                                                                                                       \
  unsigned long PiSyVolatilePwdCache::setter(const wchar_t* system, const wchar_t* user,                  \
                                             const _tqz_DateTime* date) {                                 \
    return setAUserDate(system, user, date, value);                                                       \
  }
// The previous sign-on date is a value of its own: setting the current one does not move the old
// one over, so the caller has to store both.
TQZ_USER_DATE(getSignonDate, setSignonDateW, L"Current Signon Timestamp")
TQZ_USER_DATE(getPrevSignonDate, setPrevSignonDateW, L"Previous Signon Timestamp")
TQZ_USER_DATE(getPasswordExpireDate, setPasswordExpireDateW, L"Expiration Timestamp")
TQZ_USER_DATE(getUserProfileUsageChgDate, setUserProfileUsageChgDateW, L"User Profile Usage Timestamp")
#undef TQZ_USER_DATE

unsigned long PiSyVolatilePwdCache::getSignonDate(const char* system, const char* user, _tqz_DateTime* date) {
  // A null date is not tested here because getAUserDate rejects it.
  if (system == nullptr || user == nullptr) return kNull;
  PiNlWString s = widen(system), u = widen(user);
  return getSignonDate(s.c_str(), u.c_str(), date);
}

// The same pairing for dates that belong to a system and take no user name.
#define TQZ_SYSTEM_DATE(getter, setter, value)                                                 \
  unsigned long PiSyVolatilePwdCache::getter(const wchar_t* system, _tqz_DateTime* date) {     \
    return getASystemDate(system, date, value);                                                \
  }                                                                                            \
  unsigned long PiSyVolatilePwdCache::setter(const wchar_t* system, const _tqz_DateTime* date) { \
    return setASystemDate(system, date, value);                                                \
  }
TQZ_SYSTEM_DATE(getFuncUsageChgDate, setFuncUsageChgDateW, L"Function Usage Timestamp")
TQZ_SYSTEM_DATE(getFuncHierarchyChgDate, setFuncHierarchyChgDateW, L"Function Hierarchy Timestamp")
TQZ_SYSTEM_DATE(getLocalizedProfileDate, setLocalizedProfileDate, L"Localized Profile Timestamp")
TQZ_SYSTEM_DATE(getCentralizedProfileDate, setCentralizedProfileDate, L"Centralized Profile Timestamp")
#undef TQZ_SYSTEM_DATE

// ---- numbers and texts

unsigned long PiSyVolatilePwdCache::getFailedSignons(const wchar_t* system, const wchar_t* user,
                                                     unsigned short& count) {
  if (system == nullptr || user == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, user);
  // Separates an unknown user, which gives kNoEntry, from a known user without a counter, which
  // gives 0 failures and a return code of 0.
  if (!store().keyExists(key)) return kNoEntry;
  long value = 0;
  store().readInt(key, L"Number of Failed Signons", value);
  count = static_cast<unsigned short>(value);
  return 0;
}

unsigned long PiSyVolatilePwdCache::setFailedSignonsW(const wchar_t* system, const wchar_t* user,
                                                      unsigned short count) {
  if (system == nullptr || user == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kEmpty;
  // Overwrites the count; adding one per failure is up to the caller.
  store().writeInt(buildKeyNameW(system, user), L"Number of Failed Signons", count);
  return 0;
}

// Common reader for system numbers. Once the system's key exists, a missing number is reported as
// 0 with return code 0, so callers can't tell it from a stored 0.
unsigned long PiSyVolatilePwdCache::getSystemInt(const wchar_t* system, const wchar_t* name, long& value) {
  if (system == nullptr) return kNull;
  if (*system == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, nullptr);
  if (!store().keyExists(key)) return kNoEntry;
  value = 0;
  store().readInt(key, name, value);
  return 0;
}

unsigned long PiSyVolatilePwdCache::setSystemInt(const wchar_t* system, const wchar_t* name, long value) {
  if (system == nullptr) return kNull;
  if (*system == L'\0') return kEmpty;
  store().writeInt(buildKeyNameW(system, nullptr), name, value);
  return 0;
}

// vrm keeps its old content on failure. The system name is checked in getSystemInt.
unsigned long PiSyVolatilePwdCache::getHostVRM(const wchar_t* system, unsigned long* vrm) {
  if (vrm == nullptr) return kNull;
  long value = 0;
  unsigned long rc = getSystemInt(system, L"Host VRM", value);
  if (rc == 0) *vrm = static_cast<unsigned long>(value);
  return rc;
}

unsigned long PiSyVolatilePwdCache::setHostVRM(const wchar_t* system, unsigned long vrm) {
  return setSystemInt(system, L"Host VRM", static_cast<long>(vrm));
}

unsigned long PiSyVolatilePwdCache::getHostPasswordLevel(const wchar_t* system, unsigned int* level) {
  if (system == nullptr || level == nullptr) return kNull;
  if (*system == L'\0') return kNoEntry;
  // 99 stands for no level known. It covers both a missing value and a stored 99, because level 0
  // must remain a valid answer and can't serve as the mark.
  long value = 99;
  if (!store().readInt(buildKeyNameW(system, nullptr), L"Host Password Level", value) || value == 99)
    return kNoEntry;
  *level = static_cast<unsigned int>(value);
  return 0;
}

// Storing 99 makes getHostPasswordLevel answer kNoEntry again.
unsigned long PiSyVolatilePwdCache::setHostPasswordLevelW(const wchar_t* system, unsigned int level) {
  return setSystemInt(system, L"Host Password Level", static_cast<long>(level));
}

// Does not test whether the key exists, so an unknown system yields mode 0 and success where
// getSystemInt would return kNoEntry.
unsigned long PiSyVolatilePwdCache::getDefaultUserMode(const wchar_t* system, unsigned long* mode) {
  if (system == nullptr || mode == nullptr) return kNull;
  if (*system == L'\0') return kNoEntry;
  long value = 0;
  store().readInt(buildKeyNameW(system, nullptr), L"Default User Mode", value);
  *mode = static_cast<unsigned long>(value);
  return 0;
}

unsigned long PiSyVolatilePwdCache::setDefaultUserMode(const wchar_t* system, unsigned long mode) {
  return setSystemInt(system, L"Default User Mode", static_cast<long>(mode));
}

unsigned long PiSyVolatilePwdCache::getAdminSystemIndicator(const wchar_t* system, int* indicator) {
  if (indicator == nullptr) return kNull;
  long value = 0;
  unsigned long rc = getSystemInt(system, L"Admin System Indicator", value);
  if (rc != 0) return rc;
  // Only 0 and 1 are accepted. A stored 2, for example, is removed and reported as 0 with success,
  // so the next read starts from a missing value.
  if (value != 0 && value != 1) {
    store().removeValue(buildKeyNameW(system, nullptr), L"Admin System Indicator");
    value = 0;
  }
  *indicator = static_cast<int>(value);
  return 0;
}

unsigned long PiSyVolatilePwdCache::setAdminSystemIndicator(const wchar_t* system, int indicator) {
  return setSystemInt(system, L"Admin System Indicator", indicator);
}

unsigned long PiSyVolatilePwdCache::getAdminProfileType(const wchar_t* system, unsigned char* type) {
  if (system == nullptr || type == nullptr) return kNull;
  if (*system == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, nullptr);
  std::vector<unsigned char> bytes;
  if (!store().readBytes(key, L"Admin Profile Type", bytes)) return kNoEntry;
  // The type is kept as a single byte; a value of any other length is discarded and reported as
  // missing.
  if (bytes.size() != 1) {
    store().removeValue(key, L"Admin Profile Type");
    return kNoEntry;
  }
  *type = bytes[0];
  return 0;
}

unsigned long PiSyVolatilePwdCache::setAdminProfileType(const wchar_t* system, unsigned char type) {
  if (system == nullptr) return kNull;
  if (*system == L'\0') return kEmpty;
  store().writeBytes(buildKeyNameW(system, nullptr), L"Admin Profile Type", &type, 1);
  return 0;
}

// Returns empty text with code 0 when the system is known but the text is not set. The result
// passes through copyID, so out needs 11 elements and longer texts are cut.
unsigned long PiSyVolatilePwdCache::getSystemText(const wchar_t* system, const wchar_t* name, wchar_t* out) {
  if (system == nullptr || out == nullptr) return kNull;
  if (*system == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, nullptr);
  if (!store().keyExists(key)) return kNoEntry;
  std::wstring text;
  store().readString(key, name, text);
  copyID(text, out);
  return 0;
}

// Null deletes the text, while an empty string is stored as a value. The full length is stored;
// the cut to 10 characters happens on reading.
unsigned long PiSyVolatilePwdCache::setSystemText(const wchar_t* system, const wchar_t* name, const wchar_t* text) {
  if (system == nullptr) return kNull;
  if (*system == L'\0') return kEmpty;
  const PiNlWString key = buildKeyNameW(system, nullptr);
  if (text == nullptr)
    store().removeValue(key, name);
  else
    store().writeString(key, name, text);
  return 0;
}

unsigned long PiSyVolatilePwdCache::getLocalizedProfileID(const wchar_t* system, wchar_t* out) {
  return getSystemText(system, L"Localized Profile ID", out);
}
unsigned long PiSyVolatilePwdCache::setLocalizedProfileID(const wchar_t* system, const wchar_t* id) {
  return setSystemText(system, L"Localized Profile ID", id);
}
unsigned long PiSyVolatilePwdCache::getCentralizedProfileID(const wchar_t* system, wchar_t* out) {
  return getSystemText(system, L"Centralized Profile ID", out);
}
unsigned long PiSyVolatilePwdCache::setCentralizedProfileID(const wchar_t* system, const wchar_t* id) {
  return setSystemText(system, L"Centralized Profile ID", id);
}
unsigned long PiSyVolatilePwdCache::getDefaultUserID(const wchar_t* system, wchar_t* out) {
  return getSystemText(system, L"Default User ID", out);
}
unsigned long PiSyVolatilePwdCache::setDefaultUserIDW(const wchar_t* system, const wchar_t* id) {
  return setSystemText(system, L"Default User ID", id);
}

// Reads the user's key alone and does not fall back to the system's number. A known user without a
// value gives 0 and success.
unsigned long PiSyVolatilePwdCache::getHostCCSID(const wchar_t* system, const wchar_t* user, unsigned long* ccsid) {
  if (system == nullptr || user == nullptr || ccsid == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kNoEntry;
  const PiNlWString key = buildKeyNameW(system, user);
  if (!store().keyExists(key)) return kNoEntry;
  long value = 0;
  store().readInt(key, L"Host CCSID", value);
  *ccsid = static_cast<unsigned long>(value);
  return 0;
}

unsigned long PiSyVolatilePwdCache::setHostCCSID(const wchar_t* system, const wchar_t* user, unsigned long ccsid) {
  if (system == nullptr || user == nullptr) return kNull;
  if (*system == L'\0' || *user == L'\0') return kEmpty;
  store().writeInt(buildKeyNameW(system, user), L"Host CCSID", static_cast<long>(ccsid));
  // The system's number therefore follows the last user stored: after 37 for one user and 273 for
  // another, the system holds 273 while each user keeps its own.
  return setHostCCSID(system, ccsid);
}

unsigned long PiSyVolatilePwdCache::setHostCCSID(const wchar_t* system, unsigned long ccsid) {
  return setSystemInt(system, L"Host CCSID", static_cast<long>(ccsid));
}

// Empty or null names give false instead of an error code.
bool PiSyVolatilePwdCache::hasUserValue(const wchar_t* system, const wchar_t* user, const wchar_t* name) {
  if (empty(system) || empty(user) || name == nullptr) return false;
  const PiNlWString key = buildKeyNameW(system, user);
  std::vector<unsigned char> bytes;
  long number = 0;
  std::wstring text;
  // Tries the value as bytes, then as a number, then as text, and stops at the first kind that
  // reads successfully. What was read is thrown away.
  return store().readBytes(key, name, bytes) || store().readInt(key, name, number) ||
         store().readString(key, name, text);
}
