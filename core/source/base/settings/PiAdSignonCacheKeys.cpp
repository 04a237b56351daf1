/*
 * Builds the names of sign-on cache records and uses them to remove a record or to look up a host
 * CCSID. removeEntryW and getHostCCSIDW do the work, and their narrow forms widen the arguments
 * and call them. Both work on the one SignonCacheStore instance; only the CCSID lookup falls back
 * to the configured settings.
 */
#include "base/settings/PiAdSignonCacheKeys.hpp"

#include "base/settings/signon_cache_store.hpp"

namespace {

constexpr TQZCF_SCOPE kScopeComponentName = TQZCF_SCOPE_COMPONENT_NAME;

PiNlWString widen(const char* s) { return PiNlString::other(s); }

}  // namespace

PiAdSignonCacheKeys::PiAdSignonCacheKeys()
    : PiBbIdentifierBasedKeyWord(PiNlWString(L""), PiNlWString(L"Communication"), PiNlWString(L">>CURUSER"),
                                 kScopeComponentName, 1) {}

PiAdSignonCacheKeys::~PiAdSignonCacheKeys() = default;

PiNlWString PiAdSignonCacheKeys::buildKeyNameW(const wchar_t* system, const wchar_t* user) const {
  if (system == nullptr || *system == L'\0') return PiNlWString();
  // System SYS1 with user BOB gives Time Stamps\SYS1\BOB; without a user the key stops at SYS1,
  // which is the parent of that system's user records.
  PiNlWString key = PiNlWString(L"Time Stamps\\") + system;
  if (user != nullptr && *user != L'\0') key += PiNlWString(L"\\") + user;
  return key;
}

unsigned long PiAdSignonCacheKeys::removeEntryW(const wchar_t* system, const wchar_t* user) {
  if (system == nullptr) return kNullArgument;
  if (*system == L'\0') return kNoEntry;
  // Checked before the key is built, because a separator inside a name would make the key point to
  // a different level of the tree.
  if (!isSinglePathComponent(system) || (user != nullptr && !isSinglePathComponent(user))) return kInvalidName;
  tqz::config::SignonCacheStore::instance().removeKey(buildKeyNameW(system, user));
  return 0;
}

unsigned long PiAdSignonCacheKeys::removeEntry(const char* system, const char* user) {
  if (system == nullptr) return kNullArgument;
  PiNlWString s = widen(system), u = widen(user ? user : "");
  // A null user stays null, so the whole system record is meant; s and u are locals so that the
  // pointers stay valid during the call.
  return removeEntryW(s.c_str(), user ? u.c_str() : nullptr);
}

unsigned long PiAdSignonCacheKeys::getHostCCSIDW(const wchar_t* system, unsigned long* ccsid) {
  if (ccsid == nullptr) return kNullArgument;
  PiNlWString name(system ? system : L"");
  // The default system is asked for only when the caller named none; if the name is still empty
  // afterwards, the result is 4028.
  if (name.empty()) getDefaultSystemW(name, nullptr);
  if (name.empty() || !isSinglePathComponent(name.c_str())) return kNoEntry;
  const PiNlWString key = buildKeyNameW(name.c_str(), nullptr);
  tqz::config::SignonCacheStore& store = tqz::config::SignonCacheStore::instance();
  if (store.keyExists(key)) {
    long value = 0;
    store.readInt(key, L"Host CCSID", value);
    *ccsid = static_cast<unsigned long>(value);
    return 0;
  }
  // An earlier process's sign-on: the CCSID saved with the system.
  TQZCF_LOCATION location;
  long saved = getIntAttributeExW(location, L"CCSID", 0, TQZCF_LOOKUP_CONFIGURED, TQZCF_SCOPE_SYSTEM_COMPONENT,
                                  nullptr, L"Communication", name.c_str(), nullptr, TQZCF_TARGET_CURRENT_USER,
                                  TQZCF_NON_VOLATILE);
  // The default of 0 passed above is not accepted as a CCSID: the value must come from a
  // configured setting and be positive, otherwise ccsid is left untouched.
  if (location != TQZCF_LOCATION_CONFIGURED || saved <= 0) return kNoEntry;
  *ccsid = static_cast<unsigned long>(saved);
  return 0;
}

unsigned long PiAdSignonCacheKeys::getHostCCSID(const char* system, unsigned long* ccsid) {
  PiNlWString s = widen(system ? system : "");
  return getHostCCSIDW(system ? s.c_str() : nullptr, ccsid);
}
