// Environments (named sets of host systems), the active environment, the
// systems of an environment with their default system, per-system values and
// policies.
#include <cwctype>

#include "base/settings/PiAdConfiguration.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "base/settings/config_wide_arg.hpp"
#include "base/settings/config_trace.hpp"
#include "base/settings/PiAdSignonCacheKeys.hpp"

using tqz::config::num;
using tqz::config::traceLine;

using tqz::config::W;

namespace {

// Null and the empty string count as the same thing, so callers can test a raw argument with this
// before building a std::wstring from it, which must not be done from a null pointer.
bool isEmpty(const wchar_t* s) { return s == nullptr || *s == L'\0'; }

// Compares one character at a time after upper-casing, so it follows the C locale in force and
// knows only one-to-one mappings: "Prod" equals "PROD", but a one-character "ß" never equals "SS".
// The length test comes first because the loop indexes b with a's bounds.
bool sameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towupper(a[i]) != std::towupper(b[i])) return false;
  return true;
}

// The scope decides which of the name, component, system and environment arguments a lookup needs.
// In this file the environment scope goes with an environment, the system scope with a system and
// an environment, and the system-component scope with a component as well. The component scope
// goes without system or environment, so its values are not tied to either.
constexpr TQZCF_SCOPE kScopeName = TQZCF_SCOPE_NAME;
constexpr TQZCF_SCOPE kScopeComponent = TQZCF_SCOPE_COMPONENT;
constexpr TQZCF_SCOPE kScopeEnvironment = TQZCF_SCOPE_ENVIRONMENT;
constexpr TQZCF_SCOPE kScopeSystem = TQZCF_SCOPE_SYSTEM;
constexpr TQZCF_SCOPE kScopeSystemComponent = TQZCF_SCOPE_SYSTEM_COMPONENT;

}  // namespace

// ---- environments

unsigned long PiAdConfiguration::getEnvironmentListW(std::vector<PiNlWString>& list, unsigned long flags) {
  // Environments are found by listing the subkeys under the name "Environments". The caller's
  // flags choose which locations are searched, so the same call can give all environments or a
  // narrower set.
  return getSubKeyNamesExW(list, flags, 0, kScopeName, L"Environments", nullptr, nullptr, nullptr,
                           TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

unsigned long PiAdConfiguration::getEnvironmentList(std::vector<PiNlString>& list, unsigned long flags) {
  std::vector<PiNlWString> wide;
  getEnvironmentListW(wide, flags);
  // The caller's earlier entries are dropped here, so the result holds just the converted names,
  // in the order of the wide list.
  list.clear();
  for (const PiNlWString& w : wide) list.push_back(PiNlWString::other(w.c_str()));
  return 0;
}

unsigned long PiAdConfiguration::getNumEnvironments(unsigned long* count) {
  if (count == nullptr) {
    traceLine(L"getNumEnvironments - Invalid pointer to number of environments passed in");
    return kInvalidParameter;
  }
  std::vector<PiNlWString> list;
  // Counts with the same lookup flags as getEnvironmentW, so a count taken here matches the index
  // range accepted there as long as the configuration does not change in between.
  getEnvironmentListW(list, TQZCF_LOOKUP_ALL);
  *count = list.size();
  traceLine(L"getNumEnvironments - num=" + num(*count));
  return 0;
}

// The list is read anew on each call and the index is a position in that list, not a lasting
// identifier. Adding or removing an environment between two calls can make the same index name
// another one.
unsigned long PiAdConfiguration::getEnvironmentW(unsigned long index, PiNlWString& environment) {
  std::vector<PiNlWString> list;
  getEnvironmentListW(list, TQZCF_LOOKUP_ALL);
  // Valid indexes run from 0 to size minus 1: with three environments, 2 is accepted and 3 gives
  // kNoSuchEnvironment. An empty list refuses every index.
  if (index >= list.size()) {
    traceLine(L"getEnvironment - Input index=" + num(index) + L" too much for number of entries=" + num(list.size()));
    return kNoSuchEnvironment;
  }
  environment = list[index];
  return 0;
}

unsigned long PiAdConfiguration::getEnvironment(unsigned long index, PiNlString& environment) {
  PiNlWString wide;
  unsigned long rc = getEnvironmentW(index, wide);
  // The caller's string is written only on success, so after an error it still holds its previous
  // content.
  if (rc == 0) environment = PiNlWString::other(wide.c_str());
  return rc;
}

// The answer comes back in found, while the return value tells whether the check itself worked.
// Callers in this file that ignore the return value set found to 0 beforehand, so that a check
// which writes nothing reads as "not there".
unsigned long PiAdConfiguration::environmentIsAvailableW(const wchar_t* environment, unsigned long& found) {
  TQZCF_LOCATION location;
  return keyExistsExW(found, location, TQZCF_LOOKUP_ALL, kScopeEnvironment, nullptr, nullptr, nullptr, environment,
                      TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

unsigned long PiAdConfiguration::environmentIsAvailable(const char* environment, unsigned long& found) {
  return environmentIsAvailableW(W(environment), found);
}

// Looks in the suggested settings alone. Unlike environmentIsConfiguredW, it does not test for an
// empty name but hands the argument to keyExistsExW as it is.
unsigned long PiAdConfiguration::environmentIsSuggestedW(const wchar_t* environment, unsigned long& found) {
  TQZCF_LOCATION location;
  return keyExistsExW(found, location, TQZCF_LOOKUP_SUGGESTED, kScopeEnvironment, nullptr, nullptr, nullptr,
                      environment, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

// createEnvironmentW and renameEnvironmentW use this to keep a mandated name from being created
// again, renamed, or taken as the new name of another environment.
unsigned long PiAdConfiguration::environmentIsMandatedW(const wchar_t* environment, unsigned long& found) {
  TQZCF_LOCATION location;
  return keyExistsExW(found, location, TQZCF_LOOKUP_MANDATED, kScopeEnvironment, nullptr, nullptr, nullptr,
                      environment, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

// An empty name is refused before the lookup, and found is then left untouched, so the caller must
// not read it after kInvalidParameter unless it was initialised.
unsigned long PiAdConfiguration::environmentIsConfiguredW(const wchar_t* environment, unsigned long& found) {
  if (isEmpty(environment)) {
    traceLine(L"environmentIsConfigured - Invalid environment name passed in");
    return kInvalidParameter;
  }
  TQZCF_LOCATION location;
  return keyExistsExW(found, location, TQZCF_LOOKUP_CONFIGURED, kScopeEnvironment, nullptr, nullptr, nullptr,
                      environment, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

unsigned long PiAdConfiguration::createEnvironmentW(const wchar_t* environment) {
  // The name becomes one level of a key path, so it has to be a single path component. A name that
  // spanned levels would address a key somewhere else in the tree.
  if (isEmpty(environment) || !isSinglePathComponent(environment)) {
    traceLine(L"createEnvironment - invalid parameter passed for envName");
    return kInvalidParameter;
  }
  // Both flags start at 0 because the return codes of the two checks are ignored. A name that is
  // merely suggested sets neither flag and can therefore still be created as a configured
  // environment.
  unsigned long mandated = 0, configured = 0;
  environmentIsMandatedW(environment, mandated);
  environmentIsConfiguredW(environment, configured);
  if (mandated) traceLine(L"createEnvironment - env=" + std::wstring(environment) + L" is mandated");
  if (configured) traceLine(L"createEnvironment - env=" + std::wstring(environment) + L" is configured");
  if (mandated || configured) return kEnvironmentExists;
  PiNlWString key = generateKeyNameW(TQZCF_TARGET_CURRENT_USER, kScopeEnvironment, nullptr, nullptr, nullptr,
                                     environment, TQZCF_LOCATION_CONFIGURED, TQZCF_VOLATILITY_OBJECT);
  // Creating an environment means no more than making its key exist. It gets no systems and no
  // default system here, and the active environment stays what it was.
  unsigned long rc =
      PiCfStorage().forceKeyExistenceW(storageTarget(TQZCF_TARGET_CURRENT_USER), key, TQZCF_NON_VOLATILE);
  if (rc != 0) {
    traceLine(L"createEnvironment - forceKeyExistence rc=" + num(rc) + L" env=" + environment);
    return rc;
  }
  traceLine(L"createEnvironment - created env=" + std::wstring(environment));
  return 0;
}

unsigned long PiAdConfiguration::setActiveEnvironmentW(const wchar_t* environment) {
  if (isEmpty(environment)) {
    traceLine(L"setActiveEnvironment - Invalid environment name passed");
    return kInvalidParameter;
  }
  TQZCF_LOCATION location;
  PiNlWString stored = getAttributeExW(location, L"Current Environment", nullptr, TQZCF_LOOKUP_ALL,
                                       TQZCF_SCOPE_ROOT, nullptr, nullptr, nullptr, nullptr,
                                       TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
  // If the stored name already matches apart from case, nothing is written and the existence check
  // is skipped. With "Prod" stored, a call with "PROD" succeeds and leaves "Prod" in place. The
  // location test is needed because a result from TQZCF_LOCATION_DEFAULT means no value was
  // stored, so there is nothing to compare with.
  if (location != TQZCF_LOCATION_DEFAULT && sameIgnoringCase(stored, environment)) return 0;
  // Availability is checked over all locations, so a mandated or suggested environment can be made
  // active just like a configured one.
  unsigned long found = 0;
  environmentIsAvailableW(environment, found);
  if (!found) {
    traceLine(L"setActiveEnvironment - env=" + std::wstring(environment) + L" does not exist");
    return kNoSuchEnvironment;
  }
  unsigned long rc = setAttributeExW(L"Current Environment", environment, TQZCF_SCOPE_ROOT, nullptr, nullptr, nullptr,
                                     nullptr, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
  if (rc != 0) {
    traceLine(L"setActiveEnvironment - setAttributeEx rc=" + num(rc) + L" env=" + environment);
    return rc;
  }
  traceLine(L"setActiveEnvironment - Active Environment set to " + std::wstring(environment));
  return 0;
}

// Renames by creating the new key, copying the old tree into it and then deleting the old tree.
// All the refusals come before the first write, so a rejected call changes nothing. A mandated
// environment cannot be renamed, and the new name must be neither mandated nor configured.
unsigned long PiAdConfiguration::renameEnvironmentW(const wchar_t* oldName, const wchar_t* newName) {
  if (isEmpty(oldName) || !isSinglePathComponent(oldName)) {
    traceLine(L"renameEnvironment - invalid old env=");
    return kInvalidParameter;
  }
  if (isEmpty(newName) || !isSinglePathComponent(newName)) {
    traceLine(L"renameEnvironment - invalid new env=" + std::wstring(newName ? newName : L""));
    return kInvalidParameter;
  }
  unsigned long found = 0;
  environmentIsMandatedW(oldName, found);
  if (found) {
    traceLine(L"renameEnvironment - Cannot rename mandated current env=" + std::wstring(oldName));
    return kMandatedEnvironment;
  }
  unsigned long configured = 0, suggested = 0;
  environmentIsConfiguredW(oldName, configured);
  environmentIsSuggestedW(oldName, suggested);
  if (!configured && !suggested) {
    traceLine(L"renameEnvironment - Current environment does not exist env=" + std::wstring(oldName));
    return kNoSuchEnvironment;
  }
  // found is still 0 at this point, because a nonzero value from the first check has already
  // returned. It can be reused without a reset.
  environmentIsMandatedW(newName, found);
  if (found) {
    traceLine(L"renameEnvironment - New env=" + std::wstring(newName) + L" exists as a mandated environment");
    return kEnvironmentExists;
  }
  environmentIsConfiguredW(newName, found);
  if (found) {
    traceLine(L"renameEnvironment - New env=" + std::wstring(newName) + L" is configured");
    return kEnvironmentExists;
  }
  // createEnvironmentW repeats the name, mandated and configured tests, and its code is passed on
  // unchanged, whereas failures in the later copy and delete steps are reported as
  // kGeneralFailure.
  unsigned long rc = createEnvironmentW(newName);
  if (rc != 0) {
    traceLine(L"renameEnvironment - createEnvironment rc=" + num(rc) + L" env=" + newName);
    return rc;
  }
  const TQZCF_TARGET target = storageTarget(TQZCF_TARGET_CURRENT_USER);
  // Builds keys in the configured location only, so the copy and the deletes below do not address
  // mandated or suggested entries of the same name. The volatility argument selects which of the
  // two trees is meant.
  auto envKey = [&](const wchar_t* env, TQZCF_VOLATILITY v) {
    return generateKeyNameW(TQZCF_TARGET_CURRENT_USER, kScopeEnvironment, nullptr, nullptr, nullptr, env,
                            TQZCF_LOCATION_CONFIGURED, v);
  };
  PiCfStorage storage;
  // Only the non-volatile tree is carried over to the new name. Volatile values of the old
  // environment are deleted further down without being copied.
  rc = storage.copyKeyAndSubKeysW(target, envKey(oldName, TQZCF_NON_VOLATILE), target,
                                  envKey(newName, TQZCF_NON_VOLATILE), TQZCF_NON_VOLATILE);
  if (rc != 0) {
    traceLine(L"renameEnvironment - copyKeyAndSubKeys rc=" + num(rc) + L" when renaming env=" + oldName +
              L" to env=" + newName);
    // The old environment stays as it was; the half-made new one goes.
    storage.removeKeyAndSubKeysW(target, envKey(newName, TQZCF_NON_VOLATILE));
    return tqz::rc::kGeneralFailure;
  }
  // The old tree is deleted only once the copy has succeeded, so a failure at any step leaves at
  // least one full non-volatile tree. The result of this first delete alone decides the return
  // code; that of the volatile delete is ignored. If this delete fails, the new environment stays
  // beside the old one.
  rc = storage.removeKeyAndSubKeysW(target, envKey(oldName, TQZCF_NON_VOLATILE));
  storage.removeKeyAndSubKeysW(target, envKey(oldName, TQZCF_VOLATILE));
  if (rc != 0) {
    traceLine(L"renameEnvironment - removeKeyAndSubkeys rc=" + num(rc) + L" when deleting old env=" + oldName);
    return tqz::rc::kGeneralFailure;
  }
  return 0;
}

// ---- systems

unsigned long PiAdConfiguration::systemIsAvailableW(const wchar_t* system, unsigned long& found,
                                                    const wchar_t* environment) {
  // An empty name returns an error rather than "not found". getAndVerifyDefaultSystemW relies on
  // treating both outcomes alike when the stored default is an empty string.
  if (isEmpty(system)) {
    traceLine(L"systemIsAvailable - Invalid system name passed in");
    return kInvalidParameter;
  }
  TQZCF_LOCATION location;
  return keyExistsExW(found, location, TQZCF_LOOKUP_ALL, kScopeSystem, nullptr, nullptr, system, environment,
                      TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

unsigned long PiAdConfiguration::systemIsAvailable(const char* system, unsigned long& found, const char* environment) {
  return systemIsAvailableW(W(system), found, W(environment));
}

unsigned long PiAdConfiguration::systemIsSuggestedW(const wchar_t* system, unsigned long& found,
                                                    const wchar_t* environment) {
  if (isEmpty(system)) {
    traceLine(L"systemIsSuggested - invalid sysName parameter");
    return kInvalidParameter;
  }
  // Asks about one exact location through existsAt, where systemIsAvailableW accepts a match in
  // any location. For a non-empty name the return code is 0 whether or not the system exists, so
  // the answer has to be read from found.
  existsAt(found, TQZCF_LOCATION_SUGGESTED, kScopeSystem, system, environment, TQZCF_TARGET_CURRENT_USER,
           TQZCF_NON_VOLATILE);
  if (found)
    traceLine(L"systemIsSuggested sys=" + std::wstring(system) + L" env=" + calculateEnvironmentW(environment));
  return 0;
}

unsigned long PiAdConfiguration::systemIsMandatedW(const wchar_t* system, unsigned long& found,
                                                   const wchar_t* environment) {
  if (isEmpty(system)) {
    traceLine(L"systemIsMandated - invalid sysName parameter");
    return kInvalidParameter;
  }
  // Same single-location test as in systemIsSuggestedW, here against the mandated settings. A
  // system that is only configured or suggested does not count.
  existsAt(found, TQZCF_LOCATION_MANDATED, kScopeSystem, system, environment, TQZCF_TARGET_CURRENT_USER,
           TQZCF_NON_VOLATILE);
  if (found) traceLine(L"systemIsMandated - sys=" + std::wstring(system));
  return 0;
}

unsigned long PiAdConfiguration::getConfigSystemListW(std::vector<PiNlWString>& list, const wchar_t* environment) {
  // Systems are stored as subkeys of their environment's key, so the listing uses the environment
  // scope, one level above the systems. Mandated and suggested systems are left out by the lookup
  // flag.
  return getSubKeyNamesExW(list, TQZCF_LOOKUP_CONFIGURED, 0, kScopeEnvironment, nullptr, nullptr, nullptr,
                           environment, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

// Reads the stored default system and makes sure it still exists in the environment. This can
// write as well as read: a default whose system is gone is replaced by an empty string. The return
// code is 0 in all cases, and an empty result means there is no usable default.
unsigned long PiAdConfiguration::getAndVerifyDefaultSystemW(PiNlWString& result, const wchar_t* environment) {
  traceLine(L"getAndVerifyDefaultSystem - env=" + calculateEnvironmentW(environment));
  TQZCF_LOCATION location;
  PiNlWString stored = getAttributeExW(location, L"DefaultSystem", nullptr, TQZCF_LOOKUP_ALL, kScopeEnvironment,
                                       nullptr, nullptr, nullptr, environment, TQZCF_TARGET_CURRENT_USER,
                                       TQZCF_NON_VOLATILE);
  result.clear();
  if (location != TQZCF_LOCATION_DEFAULT) {
    unsigned long found = 0;
    if (systemIsAvailableW(stored.c_str(), found, environment) != 0 || !found) {
      // Passing an empty name clears the stored default and skips the availability check in
      // setDefaultSystemW. If clearing works, the result stays empty. If it fails, the old name is
      // still what the configuration holds, so that name is returned even though its system was
      // not found.
      if (setDefaultSystemW(L"", environment) != 0) result = stored;
    } else {
      result = stored;
    }
  }
  traceLine(L"getAndVerifyDefaultSystem - sys=" + result);
  return 0;
}

unsigned long PiAdConfiguration::getDefaultSystemW(PiNlWString& result, const wchar_t* environment) {
  // Goes through the verifying read, so merely asking for the default system may clear a stale one
  // from the configuration.
  getAndVerifyDefaultSystemW(result, environment);
  return 0;
}

unsigned long PiAdConfiguration::getDefaultSystem(PiNlString& result, const char* environment) {
  PiNlWString wide;
  getAndVerifyDefaultSystemW(wide, W(environment));
  result = PiNlWString::other(wide.c_str());
  return 0;
}

// Names of 256 characters or more do not fit the stored form and are refused.
unsigned long PiAdConfiguration::setDefaultSystemW(const wchar_t* system, const wchar_t* environment) {
  // Null is refused, but emptiness is deliberately not tested together with it, since an empty
  // name is how getAndVerifyDefaultSystemW clears the default.
  if (system == nullptr || !isSinglePathComponent(system) || std::wcslen(system) > 255) {
    traceLine(L"setDefaultSystem - invalid sysName parameter");
    return kInvalidParameter;
  }
  std::wstring upper(system);
  if (!upper.empty()) {
    unsigned long found = 0;
    // A failed check and a missing system give the same code. The lookup uses the caller's
    // spelling, and only the stored copy is upper-cased: "myhost" is looked up as given and saved
    // as "MYHOST".
    if (systemIsAvailableW(system, found, environment) != 0 || !found) return kSystemNotInEnvironment;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
  }
  return setAttributeExW(L"DefaultSystem", upper.c_str(), kScopeEnvironment, nullptr, nullptr, nullptr, environment,
                         TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
}

// Removes the system from both the non-volatile and the volatile tree, then its signon cache
// entry, and finally rechecks the default system. The return code reflects the non-volatile
// removal alone, and the later steps run even when that removal failed.
unsigned long PiAdConfiguration::removeSystemW(const wchar_t* system, const wchar_t* environment) {
  if (isEmpty(system) || !isSinglePathComponent(system)) {
    traceLine(L"removeSystem - invalid sysName parameter");
    return kInvalidParameter;
  }
  unsigned long rc = removeExW(kScopeSystem, nullptr, nullptr, system, environment, TQZCF_TARGET_CURRENT_USER,
                               TQZCF_NON_VOLATILE);
  if (rc != 0)
    traceLine(L"removeSystem - removeKeyAndSubKeys NON-VOLATILE rc=" + num(rc) + L" sys=" + system);
  else
    traceLine(L"removeSystem - System deleted from NON-VOLATILE section sys=" + std::wstring(system));
  if (removeExW(kScopeSystem, nullptr, nullptr, system, environment, TQZCF_TARGET_CURRENT_USER, TQZCF_VOLATILE) == 0)
    traceLine(L"removeSystem - System deleted from VOLATILE section:" + std::wstring(system));
  PiAdSignonCacheKeys().removeEntryW(system, nullptr);
  PiNlWString ignored;
  // Called for its side effect, and it must come after the removals: if the removed system was the
  // default, the check now no longer finds it and clears the setting. Run earlier, it would still
  // find the system and keep the default.
  getAndVerifyDefaultSystemW(ignored, environment);
  return rc;
}

unsigned long PiAdConfiguration::removeSystem(const char* system, const char* environment) {
  return removeSystemW(W(system), W(environment));
}

// ---- per-system values and policies

namespace {

// The value a system may override wins by where it came from: mandated, then
// configured, then suggested; the system's own before the component's.
int rank(TQZCF_LOCATION l) {
  switch (l) {
    case TQZCF_LOCATION_MANDATED: return 0;
    case TQZCF_LOCATION_CONFIGURED: return 1;
    case TQZCF_LOCATION_SUGGESTED: return 2;
    // Anything else, including a value that was not found and fell back to the default, ranks
    // last, so a stored value at either level beats a default.
    default: return 3;
  }
}

}  // namespace

// Looks the attribute up for the component on this system and for the component in general, then
// picks one by rank. The flags, scope and name arguments are ignored, as both lookups use fixed
// ones. changeable becomes 0 only when the chosen value is mandated.
PiNlWString PiAdConfiguration::getSystemAttributeW(unsigned long& changeable, const wchar_t* attribute,
                                                   const wchar_t* defaultValue, unsigned long, TQZCF_SCOPE,
                                                   const wchar_t*, const wchar_t* component, const wchar_t* system,
                                                   const wchar_t* environment, TQZCF_TARGET target,
                                                   TQZCF_VOLATILITY volatility) {
  changeable = 1;
  // lb has to start as the default location because the second lookup may be skipped. Its rank of
  // 3 can then never beat a mandated system value of rank 0.
  TQZCF_LOCATION la = TQZCF_LOCATION_DEFAULT, lb = TQZCF_LOCATION_DEFAULT;
  PiNlWString a = getAttributeExW(la, attribute, defaultValue, TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr,
                                  component, system, environment, target, volatility);
  PiNlWString b;
  if (la != TQZCF_LOCATION_MANDATED)
    b = getAttributeExW(lb, attribute, defaultValue, TQZCF_LOOKUP_ALL, kScopeComponent, nullptr, component, nullptr,
                        nullptr, target, volatility);
  // The comparison is strict, so a tie keeps the system's value. A suggested system value (2)
  // against a configured component value (1) takes the component's, since 1 < 2. If both are
  // configured, 1 < 1 is false and the system's wins. If neither is stored, 3 < 3 is false and a
  // is returned, still changeable.
  bool takeB = rank(lb) < rank(la);
  TQZCF_LOCATION chosen = takeB ? lb : la;
  if (chosen == TQZCF_LOCATION_MANDATED) changeable = 0;
  return takeB ? b : a;
}

PiNlString PiAdConfiguration::getSystemAttribute(unsigned long& changeable, const char* attribute,
                                                 const char* defaultValue, unsigned long flags, TQZCF_SCOPE scope,
                                                 const char* name, const char* component, const char* system,
                                                 const char* environment, TQZCF_TARGET target,
                                                 TQZCF_VOLATILITY volatility) {
  PiNlWString w = getSystemAttributeW(changeable, W(attribute), W(defaultValue), flags, scope, W(name), W(component),
                                      W(system), W(environment), target, volatility);
  return PiNlWString::other(w.c_str());
}

// Integer counterpart of getSystemAttributeW with the same precedence; a change to the ranking or
// to the skipped lookup has to be made in both to keep them in step.
long PiAdConfiguration::getSystemIntAttributeW(unsigned long& changeable, const wchar_t* attribute, long defaultValue,
                                               unsigned long, TQZCF_SCOPE, const wchar_t*, const wchar_t* component,
                                               const wchar_t* system, const wchar_t* environment,
                                               TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  changeable = 1;
  TQZCF_LOCATION la = TQZCF_LOCATION_DEFAULT, lb = TQZCF_LOCATION_DEFAULT;
  long a = getIntAttributeExW(la, attribute, defaultValue, TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr,
                              component, system, environment, target, volatility);
  // Only a placeholder for the case where the component lookup is skipped. A mandated system value
  // wins then, so this default is not what gets returned.
  long b = defaultValue;
  if (la != TQZCF_LOCATION_MANDATED)
    b = getIntAttributeExW(lb, attribute, defaultValue, TQZCF_LOOKUP_ALL, kScopeComponent, nullptr, component,
                           nullptr, nullptr, target, volatility);
  bool takeB = rank(lb) < rank(la);
  if ((takeB ? lb : la) == TQZCF_LOCATION_MANDATED) changeable = 0;
  return takeB ? b : a;
}

long PiAdConfiguration::getSystemIntAttribute(unsigned long& changeable, const char* attribute, long defaultValue,
                                              unsigned long flags, TQZCF_SCOPE scope, const char* name,
                                              const char* component, const char* system, const char* environment,
                                              TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  return getSystemIntAttributeW(changeable, W(attribute), defaultValue, flags, scope, W(name), W(component),
                                W(system), W(environment), target, volatility);
}

// Reads a policy value for the component and turns it into a yes or no. The last parameter is
// ignored, and the current user's non-volatile settings are the ones consulted.
unsigned long PiAdConfiguration::checkAPolicyW(unsigned long& allowed, const wchar_t* attribute,
                                               const wchar_t* component, const wchar_t* name, const wchar_t*) {
  TQZCF_LOCATION location;
  // The default of 1 means that a policy nobody has set allows the action.
  long v = getIntAttributeExW(location, attribute, 1, TQZCF_LOOKUP_POLICY, kScopeComponent, name, component, nullptr,
                              nullptr, TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
  // Values outside 0 to 2 are an error, and allowed is left untouched, so callers must check the
  // return code first. Within the range, 0 denies while 1 and 2 both allow.
  if (v < 0 || v > 2) return tqz::rc::kGeneralFailure;
  allowed = v == 0 ? 0 : 1;
  return 0;
}

unsigned long PiAdConfiguration::checkAPolicy(unsigned long& allowed, const char* attribute, const char* component,
                                              const char* name, const char* unused) {
  return checkAPolicyW(allowed, W(attribute), W(component), W(name), W(unused));
}

// Answers yes without consulting any setting, unlike checkAPolicyW, which looks up a named policy.
unsigned long PiAdConfiguration::isAllowedW(unsigned long& allowed) {
  allowed = 1;
  return 0;
}

unsigned long PiAdConfiguration::isAllowed(unsigned long& allowed) { return isAllowedW(allowed); }
