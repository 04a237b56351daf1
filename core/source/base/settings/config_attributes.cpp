// Reading, writing, clearing and describing the values under the keys a
// configuration object builds.
#include <cstring>

#include "base/settings/PiAdConfiguration.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "base/settings/config_wide_arg.hpp"

using tqz::config::W;

namespace {

// The wide forms do the work, and narrow results are made from them here, at the very end.
PiNlString toNarrow(const PiNlWString& w) { return PiNlWString::other(w.c_str()); }

// Null means the part was not given and is accepted. Only a part that was given has to pass the
// single-component test.
bool componentOk(const wchar_t* part) { return part == nullptr || PiAdConfiguration::isSinglePathComponent(part); }

}  // namespace

// Common search of the text and number getters. It builds the key for each section chosen in flags
// and hands it to read until read returns true. With only the configured and suggested bits set,
// the two mandate steps are passed over and up to three keys are tried. Location is written only
// on a hit, so the caller must set it when the result is false.
bool PiAdConfiguration::findByFlags(TQZCF_LOCATION& location, unsigned long flags, TQZCF_SCOPE scope,
                                    const wchar_t* name, const wchar_t* component, const wchar_t* system,
                                    const wchar_t* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility,
                                    const std::function<bool(const PiNlWString& key)>& read) {
  // An environment's own "\Mandates" or "\Suggestions" section counts as a
  // mandate or a suggestion; for keys without an environment part it is the
  // same key as the plain one and is not read twice.
  struct Step {
    unsigned long bit;
    // The section whose key is read, and the section the caller is told about. They differ only
    // for the two environment sections, which is how the loop recognises them.
    TQZCF_LOCATION at, reported;
  };
  // The order is the precedence: a mandated value hides a configured one, which hides a suggested
  // one. Moving a row changes which value wins.
  static const Step steps[] = {
      {TQZCF_LOOKUP_MANDATED, TQZCF_LOCATION_MANDATED, TQZCF_LOCATION_MANDATED},
      {TQZCF_LOOKUP_MANDATED, TQZCF_LOCATION_ENV_MANDATES, TQZCF_LOCATION_MANDATED},
      {TQZCF_LOOKUP_CONFIGURED, TQZCF_LOCATION_CONFIGURED, TQZCF_LOCATION_CONFIGURED},
      {TQZCF_LOOKUP_SUGGESTED, TQZCF_LOCATION_SUGGESTED, TQZCF_LOCATION_SUGGESTED},
      {TQZCF_LOOKUP_SUGGESTED, TQZCF_LOCATION_ENV_SUGGESTIONS, TQZCF_LOCATION_SUGGESTED},
  };
  // Key of the last step that was read. An environment row follows its plain row and shares its
  // bit, so at that point this is the plain row's key; putting another row between them would
  // break the comparison.
  PiNlWString previous;
  for (const Step& step : steps) {
    if ((flags & step.bit) == 0) continue;
    PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment, step.at, volatility);
    if (step.at != step.reported && key == previous) continue;
    previous = key;
    if (read(key)) {
      location = step.reported;
      return true;
    }
  }
  return false;
}

// Returns the first string found. A value of another type makes the read fail, so a number under
// the mandated key doesn't end the search and a configured string can still be returned. The
// policy bit has no effect here, as findByFlags has no step for it.
PiNlWString PiAdConfiguration::getAttributeExW(TQZCF_LOCATION& location, const wchar_t* attribute,
                                               const wchar_t* defaultValue, unsigned long flags, TQZCF_SCOPE scope,
                                               const wchar_t* name, const wchar_t* component,
                                               const wchar_t* system, const wchar_t* environment,
                                               TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  PiNlWString value;
  PiCfStorage storage;
  if (findByFlags(location, flags, scope, name, component, system, environment, target, volatility,
                  [&](const PiNlWString& key) {
                    return storage.readStringFromStorageW(storageTarget(target), key, attribute, value) == 0;
                  }))
    return value;
  // Reached when no chosen section gave a string. This location lets the caller tell a default
  // from a stored value with the same text.
  location = TQZCF_LOCATION_DEFAULT;
  return PiNlWString(defaultValue);
}

// Temporaries made by the W(...) conversions last until the end of the full expression, so they
// outlive the wide call. Keep the conversions inside the call and don't store their pointers.
PiNlString PiAdConfiguration::getAttributeEx(TQZCF_LOCATION& location, const char* attribute,
                                             const char* defaultValue, unsigned long flags, TQZCF_SCOPE scope,
                                             const char* name, const char* component, const char* system,
                                             const char* environment, TQZCF_TARGET target,
                                             TQZCF_VOLATILITY volatility) {
  return toNarrow(getAttributeExW(location, W(attribute), W(defaultValue), flags, scope, W(name), W(component),
                                  W(system), W(environment), target, volatility));
}

// Looks under the object's own key: the null parts and the _OBJECT markers leave scope, target and
// volatility to the object. The location found is dropped, so use getAttributeExW when it matters
// where the value came from.
PiNlWString PiAdConfiguration::getAttributeW(const wchar_t* attribute, const wchar_t* defaultValue,
                                             unsigned long flags) {
  TQZCF_LOCATION location;
  return getAttributeExW(location, attribute, defaultValue, flags, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr,
                         nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
}

PiNlString PiAdConfiguration::getAttribute(const char* attribute, const char* defaultValue, unsigned long flags) {
  return toNarrow(getAttributeW(W(attribute), W(defaultValue), flags));
}

// Tries the policy key first, if its bit is set, and then the sections in findByFlags order. A
// value that is missing or not a number counts as not found, and the search goes on to the next
// place.
long PiAdConfiguration::getIntAttributeExW(TQZCF_LOCATION& location, const wchar_t* attribute, long defaultValue,
                                           unsigned long flags, TQZCF_SCOPE scope, const wchar_t* name,
                                           const wchar_t* component, const wchar_t* system,
                                           const wchar_t* environment, TQZCF_TARGET target,
                                           TQZCF_VOLATILITY volatility) {
  PiCfStorage storage;
  unsigned long value = 0;
  if (flags & TQZCF_LOOKUP_POLICY) {
    // The policy key is built without an environment and as non-volatile, whatever the caller
    // passed, so one policy value applies across environments.
    PiNlWString key = generateKeyNameW(target, scope, name, component, system, nullptr, TQZCF_LOCATION_POLICY,
                                       TQZCF_NON_VOLATILE);
    if (storage.readIntFromStorageW(storageTarget(target), key, attribute, value) == 0) {
      location = TQZCF_LOCATION_POLICY;
      // The store holds 32 bits without a sign. Going through int32 restores negative numbers
      // where long is wider: a stored 4294967295 comes back as -1 and not as 4294967295.
      return static_cast<long>(static_cast<std::int32_t>(value));
    }
  }
  if (findByFlags(location, flags, scope, name, component, system, environment, target, volatility,
                  [&](const PiNlWString& key) {
                    return storage.readIntFromStorageW(storageTarget(target), key, attribute, value) == 0;
                  }))
    return static_cast<long>(static_cast<std::int32_t>(value));
  // The default is returned as given, without the 32-bit narrowing that stored values pass
  // through.
  location = TQZCF_LOCATION_DEFAULT;
  return defaultValue;
}

long PiAdConfiguration::getIntAttributeEx(TQZCF_LOCATION& location, const char* attribute, long defaultValue,
                                          unsigned long flags, TQZCF_SCOPE scope, const char* name,
                                          const char* component, const char* system, const char* environment,
                                          TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  return getIntAttributeExW(location, W(attribute), defaultValue, flags, scope, W(name), W(component), W(system),
                            W(environment), target, volatility);
}

// The location is needed only to satisfy the call and is thrown away, so a stored value equal to
// defaultValue can't be told from a missing one.
long PiAdConfiguration::getIntAttributeW(const wchar_t* attribute, long defaultValue, unsigned long flags) {
  TQZCF_LOCATION location;
  return getIntAttributeExW(location, attribute, defaultValue, flags, TQZCF_SCOPE_OBJECT, nullptr, nullptr,
                            nullptr, nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
}

long PiAdConfiguration::getIntAttribute(const char* attribute, long defaultValue, unsigned long flags) {
  return getIntAttributeW(W(attribute), defaultValue, flags);
}

// Only the configured section is searched, so the mandated, suggested and policy bits change
// nothing for binary values. On entry size is the room in buffer, and on return it is the length
// of the value or of the default, also when the buffer was too small.
unsigned long PiAdConfiguration::getBinAttributeExW(TQZCF_LOCATION& location, const wchar_t* attribute,
                                                    unsigned char* buffer, unsigned long& size,
                                                    const unsigned char* defaultBytes, unsigned long defaultLength,
                                                    unsigned long flags, TQZCF_SCOPE scope, const wchar_t* name,
                                                    const wchar_t* component, const wchar_t* system,
                                                    const wchar_t* environment, TQZCF_TARGET target,
                                                    TQZCF_VOLATILITY volatility) {
  // A null buffer is refused even though the storage call would take it as a length query. To ask
  // for the length of a non-empty value, pass a real buffer with size 0.
  if (buffer == nullptr) return kInvalidParameter;
  if (flags & TQZCF_LOOKUP_CONFIGURED) {
    PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment,
                                       TQZCF_LOCATION_CONFIGURED, volatility);
    // Works on a copy, so that size still holds the caller's room when the read fails and the
    // default has to be fitted below.
    unsigned long length = size;
    unsigned long rc = PiCfStorage().readBinFromStorageW(storageTarget(target), key, attribute, buffer, length);
    if (rc == 0) {
      size = length;
      location = TQZCF_LOCATION_CONFIGURED;
      return 0;
    }
    // Falling back to the default here would hide a stored value, so the needed length is reported
    // instead. A caller with 4 bytes of room and a 10-byte value gets size 10 and can call again.
    if (rc == tqz::winapi::kMoreData) {  // stored, but more than the buffer holds
      size = length;
      return kBufferTooSmall;
    }
  }
  // The room is saved before size is overwritten with the default's length. With 4 bytes given and
  // a 16-byte default, size becomes 16, kBufferTooSmall is returned and buffer is not touched.
  unsigned long given = size;
  size = defaultLength;
  if (given < defaultLength) return kBufferTooSmall;
  if (defaultLength != 0 && defaultBytes != nullptr) std::memcpy(buffer, defaultBytes, defaultLength);
  location = TQZCF_LOCATION_DEFAULT;
  return 0;
}

unsigned long PiAdConfiguration::getBinAttributeEx(TQZCF_LOCATION& location, const char* attribute,
                                                   unsigned char* buffer, unsigned long& size,
                                                   const unsigned char* defaultBytes, unsigned long defaultLength,
                                                   unsigned long flags, TQZCF_SCOPE scope, const char* name,
                                                   const char* component, const char* system,
                                                   const char* environment, TQZCF_TARGET target,
                                                   TQZCF_VOLATILITY volatility) {
  return getBinAttributeExW(location, W(attribute), buffer, size, defaultBytes, defaultLength, flags, scope,
                            W(name), W(component), W(system), W(environment), target, volatility);
}

// Same size rules as the full form, applied to the object's own key. Check the return code before
// using buffer, because size can be larger than the room given.
unsigned long PiAdConfiguration::getBinAttributeW(const wchar_t* attribute, unsigned char* buffer,
                                                  unsigned long& size, const unsigned char* defaultBytes,
                                                  unsigned long defaultLength, unsigned long flags) {
  TQZCF_LOCATION location;
  return getBinAttributeExW(location, attribute, buffer, size, defaultBytes, defaultLength, flags,
                            TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT,
                            TQZCF_VOLATILITY_OBJECT);
}

unsigned long PiAdConfiguration::getBinAttribute(const char* attribute, unsigned char* buffer, unsigned long& size,
                                                 const unsigned char* defaultBytes, unsigned long defaultLength,
                                                 unsigned long flags) {
  return getBinAttributeW(W(attribute), buffer, size, defaultBytes, defaultLength, flags);
}

// ---- writers (and clearing). A system or environment given explicitly must
// be one part of a key path; anything else would reach outside the key meant.

unsigned long PiAdConfiguration::setAttributeExW(const wchar_t* attribute, const wchar_t* value, TQZCF_SCOPE scope,
                                                 const wchar_t* name, const wchar_t* component,
                                                 const wchar_t* system, const wchar_t* environment,
                                                 TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  // Tested before a key is built, so a refused part leaves the store unchanged.
  if (!componentOk(system) || !componentOk(environment)) return kInvalidParameter;
  PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment, TQZCF_LOCATION_CONFIGURED,
                                     TQZCF_VOLATILITY_OBJECT);
  // A null value is stored as an empty text and does not remove the attribute; clearAttribute is
  // the call for that. getVolatility resolves the object marker first, because the storage layer
  // treats anything but TQZCF_VOLATILE as non-volatile.
  return PiCfStorage().writeStringToStorageW(storageTarget(target), key, attribute, value ? value : L"",
                                             getVolatility(volatility));
}

unsigned long PiAdConfiguration::setAttributeEx(const char* attribute, const char* value, TQZCF_SCOPE scope,
                                                const char* name, const char* component, const char* system,
                                                const char* environment, TQZCF_TARGET target,
                                                TQZCF_VOLATILITY volatility) {
  return setAttributeExW(W(attribute), W(value), scope, W(name), W(component), W(system), W(environment), target,
                         volatility);
}

// Stores the low 32 bits of value. -1 is stored as 4294967295 and read back as -1 by
// getIntAttributeExW, but where long is wider than 32 bits a number outside the signed 32-bit
// range does not come back the same.
unsigned long PiAdConfiguration::setIntAttributeExW(const wchar_t* attribute, long value, TQZCF_SCOPE scope,
                                                    const wchar_t* name, const wchar_t* component,
                                                    const wchar_t* system, const wchar_t* environment,
                                                    TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  if (!componentOk(system) || !componentOk(environment)) return kInvalidParameter;
  PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment, TQZCF_LOCATION_CONFIGURED,
                                     volatility);
  return PiCfStorage().writeIntToStorageW(storageTarget(target), key, attribute, static_cast<unsigned long>(value),
                                          getVolatility(volatility));
}

unsigned long PiAdConfiguration::setIntAttributeEx(const char* attribute, long value, TQZCF_SCOPE scope,
                                                   const char* name, const char* component, const char* system,
                                                   const char* environment, TQZCF_TARGET target,
                                                   TQZCF_VOLATILITY volatility) {
  return setIntAttributeExW(W(attribute), value, scope, W(name), W(component), W(system), W(environment), target,
                            volatility);
}

// Bytes are stored as they are, together with length, and are read back through
// getBinAttributeExW. The text and number getters skip such a value because its type differs.
unsigned long PiAdConfiguration::setBinAttributeExW(const wchar_t* attribute, const unsigned char* bytes,
                                                    unsigned long length, TQZCF_SCOPE scope, const wchar_t* name,
                                                    const wchar_t* component, const wchar_t* system,
                                                    const wchar_t* environment, TQZCF_TARGET target,
                                                    TQZCF_VOLATILITY volatility) {
  if (!componentOk(system) || !componentOk(environment)) return kInvalidParameter;
  PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment, TQZCF_LOCATION_CONFIGURED,
                                     volatility);
  return PiCfStorage().writeBinToStorageW(storageTarget(target), key, attribute, bytes, length,
                                          getVolatility(volatility));
}

unsigned long PiAdConfiguration::setBinAttributeEx(const char* attribute, const unsigned char* bytes,
                                                   unsigned long length, TQZCF_SCOPE scope, const char* name,
                                                   const char* component, const char* system,
                                                   const char* environment, TQZCF_TARGET target,
                                                   TQZCF_VOLATILITY volatility) {
  return setBinAttributeExW(W(attribute), bytes, length, scope, W(name), W(component), W(system), W(environment),
                            target, volatility);
}

// Seven arguments in the order scope, name, component, system, environment, target, volatility. It
// fits only calls whose parameters end in just that order; clearAttributeExW takes target before
// scope and can't use it.
#define TQZ_ON_OWN_KEY TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT

// This setter and the five after it write to the object's own key. Each adds only the macro's
// arguments, so checks and conversions stay in the full forms.
unsigned long PiAdConfiguration::setAttribute(const char* attribute, const char* value) {
  return setAttributeEx(attribute, value, TQZ_ON_OWN_KEY);
}
unsigned long PiAdConfiguration::setAttributeW(const wchar_t* attribute, const wchar_t* value) {
  return setAttributeExW(attribute, value, TQZ_ON_OWN_KEY);
}
unsigned long PiAdConfiguration::setIntAttribute(const char* attribute, long value) {
  return setIntAttributeEx(attribute, value, TQZ_ON_OWN_KEY);
}
unsigned long PiAdConfiguration::setIntAttributeW(const wchar_t* attribute, long value) {
  return setIntAttributeExW(attribute, value, TQZ_ON_OWN_KEY);
}
unsigned long PiAdConfiguration::setBinAttribute(const char* attribute, const unsigned char* bytes,
                                                 unsigned long length) {
  return setBinAttributeEx(attribute, bytes, length, TQZ_ON_OWN_KEY);
}
unsigned long PiAdConfiguration::setBinAttributeW(const wchar_t* attribute, const unsigned char* bytes,
                                                  unsigned long length) {
  return setBinAttributeExW(attribute, bytes, length, TQZ_ON_OWN_KEY);
}

// The parameter order differs from the setters: target comes before scope, and system and
// environment before name and component. Most of them are plain wide strings, so the compiler
// won't notice two that are swapped.
unsigned long PiAdConfiguration::clearAttributeExW(const wchar_t* attribute, TQZCF_TARGET target, TQZCF_SCOPE scope,
                                                   const wchar_t* system, const wchar_t* environment,
                                                   const wchar_t* name, const wchar_t* component) {
  if (!componentOk(system) || !componentOk(environment)) return kInvalidParameter;
  PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment, TQZCF_LOCATION_CONFIGURED,
                                     TQZCF_VOLATILITY_OBJECT);
  // Only the configured section is cleared, so a mandated or suggested value of the same name is
  // still found by the getters. Failures come back as the one code removeValueW uses.
  return PiCfStorage().removeValueW(storageTarget(target), key, attribute);
}

unsigned long PiAdConfiguration::clearAttributeEx(const char* attribute, TQZCF_TARGET target, TQZCF_SCOPE scope,
                                                  const char* system, const char* environment, const char* name,
                                                  const char* component) {
  return clearAttributeExW(W(attribute), target, scope, W(system), W(environment), W(name), W(component));
}

// The arguments are written out because TQZ_ON_OWN_KEY has them in another order.
unsigned long PiAdConfiguration::clearAttributeW(const wchar_t* attribute) {
  return clearAttributeExW(attribute, TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr);
}

unsigned long PiAdConfiguration::clearAttribute(const char* attribute) { return clearAttributeW(W(attribute)); }

// Looks in the one section named by location, with no search through the others and no default.
// This makes it a test for whether a value is stored in exactly that place.
unsigned long PiAdConfiguration::getValTypeExW(const wchar_t* attribute, unsigned long& type, const wchar_t* name,
                                               const wchar_t* component, const wchar_t* system,
                                               const wchar_t* environment, TQZCF_SCOPE scope,
                                               TQZCF_LOCATION location, TQZCF_TARGET target) {
  PiNlWString key =
      generateKeyNameW(target, scope, name, component, system, environment, location, TQZCF_VOLATILITY_OBJECT);
  unsigned long t = 0, size = 0;
  unsigned long rc = PiCfStorage().valInfoInStorageW(storageTarget(target), key, attribute, t, size);
  // The caller's type is changed only on success. The size is asked for because the storage call
  // needs somewhere to put it, and is then dropped.
  if (rc == 0) type = t;
  return rc;
}

unsigned long PiAdConfiguration::getValTypeEx(const char* attribute, unsigned long& type, const char* name,
                                              const char* component, const char* system, const char* environment,
                                              TQZCF_SCOPE scope, TQZCF_LOCATION location, TQZCF_TARGET target) {
  return getValTypeExW(W(attribute), type, W(name), W(component), W(system), W(environment), scope, location, target);
}

// Covers the configured section only, so a value that is merely mandated or suggested gives a
// failure code here although getAttributeW could return it.
unsigned long PiAdConfiguration::getValTypeW(const wchar_t* attribute, unsigned long& type) {
  return getValTypeExW(attribute, type, nullptr, nullptr, nullptr, nullptr, TQZCF_SCOPE_OBJECT,
                       TQZCF_LOCATION_CONFIGURED, TQZCF_TARGET_OBJECT);
}

unsigned long PiAdConfiguration::getValType(const char* attribute, unsigned long& type) {
  return getValTypeW(W(attribute), type);
}

// A value in either the plain or the environment's mandate section counts, whatever its type.
// These are the same two sections findByFlags reports as mandated, so keep both places in step
// when changing one.
int PiAdConfiguration::attrIsMandatedExW(const wchar_t* attribute, TQZCF_SCOPE scope, const wchar_t* name,
                                         const wchar_t* component, const wchar_t* system,
                                         const wchar_t* environment, TQZCF_TARGET target) {
  unsigned long type = 0;
  if (getValTypeExW(attribute, type, name, component, system, environment, scope, TQZCF_LOCATION_MANDATED,
                    target) == 0)
    return 1;
  return getValTypeExW(attribute, type, name, component, system, environment, scope,
                       TQZCF_LOCATION_ENV_MANDATES, target) == 0
             ? 1
             : 0;
}

int PiAdConfiguration::attrIsMandatedEx(const char* attribute, TQZCF_SCOPE scope, const char* name,
                                        const char* component, const char* system, const char* environment,
                                        TQZCF_TARGET target) {
  return attrIsMandatedExW(W(attribute), scope, W(name), W(component), W(system), W(environment), target);
}

// The names are cleared first, so without the configured bit the result is an empty list. The
// unnamed number has no influence on how many names are returned.
unsigned long PiAdConfiguration::getSubKeyNamesExW(std::vector<PiNlWString>& names, unsigned long flags,
                                                   unsigned long, TQZCF_SCOPE scope, const wchar_t* name,
                                                   const wchar_t* component, const wchar_t* system,
                                                   const wchar_t* environment, TQZCF_TARGET target,
                                                   TQZCF_VOLATILITY volatility) {
  names.clear();
  if (flags & TQZCF_LOOKUP_CONFIGURED) {
    PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment,
                                       TQZCF_LOCATION_CONFIGURED, volatility);
    // The merging call is enough because names was just emptied. It also drops names that differ
    // only in case.
    PiCfStorage().mergeSubKeysFromStorageW(names, storageTarget(target), key);
  }
  return 0;
}

// Collects into a local wide list and empties names only afterwards, then converts each entry in
// the order it was listed.
unsigned long PiAdConfiguration::getSubKeyNamesEx(std::vector<PiNlString>& names, unsigned long flags,
                                                  unsigned long count, TQZCF_SCOPE scope, const char* name,
                                                  const char* component, const char* system, const char* environment,
                                                  TQZCF_TARGET target, TQZCF_VOLATILITY volatility) {
  std::vector<PiNlWString> wide;
  getSubKeyNamesExW(wide, flags, count, scope, W(name), W(component), W(system), W(environment), target, volatility);
  names.clear();
  for (const PiNlWString& w : wide) names.push_back(toNarrow(w));
  return 0;
}

// The caller's number is not passed on; the full form receives 0 in its place and ignores it.
unsigned long PiAdConfiguration::getSubKeyNamesW(std::vector<PiNlWString>& names, unsigned long, unsigned long flags) {
  return getSubKeyNamesExW(names, flags, 0, TQZ_ON_OWN_KEY);
}

unsigned long PiAdConfiguration::getSubKeyNames(std::vector<PiNlString>& names, unsigned long, unsigned long flags) {
  return getSubKeyNamesEx(names, flags, 0, TQZ_ON_OWN_KEY);
}

// Removes the configured key with everything below it, not single values. The part check matters
// most here, since a system or environment reaching outside the intended key would take a whole
// other tree with it.
unsigned long PiAdConfiguration::removeExW(TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
                                           const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                                           TQZCF_VOLATILITY volatility) {
  if (!componentOk(system) || !componentOk(environment)) return kInvalidParameter;
  PiNlWString key = generateKeyNameW(target, scope, name, component, system, environment, TQZCF_LOCATION_CONFIGURED,
                                     volatility);
  return PiCfStorage().removeKeyAndSubKeysW(storageTarget(target), key);
}

unsigned long PiAdConfiguration::removeEx(TQZCF_SCOPE scope, const char* name, const char* component,
                                          const char* system, const char* environment, TQZCF_TARGET target,
                                          TQZCF_VOLATILITY volatility) {
  return removeExW(scope, W(name), W(component), W(system), W(environment), target, volatility);
}

// Removes the object's own configured key. The object itself stays usable, and a later setter can
// create the key again.
unsigned long PiAdConfiguration::removeW() { return removeExW(TQZ_ON_OWN_KEY); }

// Gives 1 if the key can be opened and 0 otherwise, so a key that exists but can't be opened also
// counts as absent. It says nothing about whether the key holds values.
int PiAdConfiguration::existsW(TQZCF_TARGET target, TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
                               const wchar_t* system, const wchar_t* environment) {
  PiNlWString key =
      generateKeyNameW(target, scope, name, component, system, environment, TQZCF_LOCATION_CONFIGURED, TQZCF_VOLATILE);
  return PiCfStorage().verifyKeyExistenceW(storageTarget(target), key) ? 1 : 0;
}

int PiAdConfiguration::exists(TQZCF_TARGET target, TQZCF_SCOPE scope, const char* name, const char* component,
                              const char* system, const char* environment) {
  return existsW(target, scope, W(name), W(component), W(system), W(environment));
}

// The answer is in found. The return value is 0 even when the key is absent, so it must not be
// used as the test.
unsigned long PiAdConfiguration::existsAt(unsigned long& found, TQZCF_LOCATION location, TQZCF_SCOPE scope,
                                          const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                                          TQZCF_VOLATILITY volatility) {
  PiNlWString key = generateKeyNameW(target, scope, nullptr, nullptr, system, environment, location, volatility);
  found = PiCfStorage().verifyKeyExistenceW(storageTarget(target), key) ? 1 : 0;
  return 0;
}

unsigned long PiAdConfiguration::keyExistsExW(unsigned long& found, TQZCF_LOCATION&, unsigned long flags,
                                              TQZCF_SCOPE scope, const wchar_t*, const wchar_t*,
                                              const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                                              TQZCF_VOLATILITY volatility) {
  // Set before the loop so that flags without one of the three bits give a definite "not found".
  found = 0;
  const std::pair<unsigned long, TQZCF_LOCATION> order[] = {
      {TQZCF_LOOKUP_MANDATED, TQZCF_LOCATION_MANDATED},
      {TQZCF_LOOKUP_CONFIGURED, TQZCF_LOCATION_CONFIGURED},
      {TQZCF_LOOKUP_SUGGESTED, TQZCF_LOCATION_SUGGESTED},
  };
  // Runs in order of precedence and stops at the first key that exists. With the configured and
  // suggested bits set and only the suggested key present, existsAt is called twice and found ends
  // as 1.
  for (const auto& [bit, location] : order) {
    if ((flags & bit) == 0) continue;
    existsAt(found, location, scope, system, environment, target, volatility);
    if (found) break;
  }
  return 0;
}
