/*
 * Builds key paths from a name, component, system and environment, and declares the operations
 * that read and write settings under those paths. Calls can pass their own parts, target, scope
 * and volatility; what they leave out, or give as an OBJECT value, comes from the object when the
 * path is built. Text parts are held in a narrow and a wide form, each used by its own path
 * builder, so the two must stay in step. Constructing an object other than by copying also
 * determines the active environment, the fallback for paths that name none.
 */
#pragma once
// One key of the configuration tree: the parts a key path is built from, the
// target, scope and volatility, and the value, environment and system
// operations on the keys built from them.
#include <functional>
#include <vector>

#include "base/util/PiNlString.hpp"
#include "base/settings/config_types.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"

// The object has no lock of its own: its setters, and the lookup of the active environment, change
// plain fields. Threads that share an object where one of them does so must do their own locking.
class TQZ_EXPORT PiAdConfiguration {
 public:
  // These repeat the shared return codes under the class's name, so a caller can test a result
  // without naming tqz::rc.
  static constexpr unsigned long kInvalidParameter = tqz::rc::kInvalidParameter;
  static constexpr unsigned long kBufferTooSmall = tqz::rc::kBufferOverflow;
  static constexpr unsigned long kMandatedEnvironment = tqz::rc::kEnvironmentMandated;
  static constexpr unsigned long kSystemNotInEnvironment = tqz::rc::kSystemNotInEnvironment;
  static constexpr unsigned long kNoSuchEnvironment = tqz::rc::kNoSuchEnvironment;
  static constexpr unsigned long kEnvironmentExists = tqz::rc::kEnvironmentExists;

  // Starts with root scope, the current user and non-volatile, and with empty parts. It looks up
  // the active environment, which can create and store one, so constructing an object may write
  // settings.
  PiAdConfiguration();
  // Null texts are taken as empty. OBJECT for target, scope or volatility becomes current user,
  // root or non-volatile, because a new object has no earlier setting to refer to.
  PiAdConfiguration(const char* name, const char* component, TQZCF_TARGET target, TQZCF_SCOPE scope,
                    TQZCF_VOLATILITY volatility);
  PiAdConfiguration(const wchar_t* name, const wchar_t* component, TQZCF_TARGET target, TQZCF_SCOPE scope,
                    TQZCF_VOLATILITY volatility);
  // Copies the parts and the active environment without a new lookup, and stores the target in its
  // resolved form.
  PiAdConfiguration(const PiAdConfiguration& other);
  PiAdConfiguration& operator=(const PiAdConfiguration& other);
  ~PiAdConfiguration();

  // Compares the configured key paths the two objects build, not their fields, so parts outside
  // the scope make no difference.
  bool operator==(const PiAdConfiguration& other) const;
  bool operator!=(const PiAdConfiguration& other) const { return !(*this == other); }

  // ---- settings and parts
  void setName(const char* name);
  // Null is ignored; an empty text is stored, and the path then shows "UNNAMED" for this part.
  void setNameW(const wchar_t* name);
  void setComponentName(const char* component);
  void setComponentNameW(const wchar_t* component);
  // Chooses the environment for this object's keys without checking that it exists. An empty text
  // makes the object follow the active environment again.
  void setEnvironmentW(const wchar_t* environment);
  // A name holding "\" names no single user and is ignored.
  void setHKUUserName(const char* user);
  // A line break is refused as well, and a refused name keeps the earlier user. With a name set,
  // CURRENT_USER is resolved to NAMED_USER.
  void setHKUUserNameW(const wchar_t* user);
  // Clears the user name, after which CURRENT_USER is no longer redirected to a named user, and
  // asks for the active environment again.
  void resetHKUUserName();
  PiNlWString getHKUUserNameW() const { return userW_; }
  // Gives just the object's own setting, which is empty when it follows the active one. Use
  // calculateEnvironmentW for the environment that applies.
  PiNlWString getEnvironmentW() const { return environmentW_; }
  PiNlString getActiveEnvironment() const { return activeEnvironment_; }
  // Returns the name held in this object and reads no settings, so a change stored elsewhere does
  // not show until the object looks it up again.
  PiNlWString getActiveEnvironmentW() const { return activeEnvironmentW_; }

  // In these three setters an OBJECT value is ignored and the earlier setting stays.
  void setTarget(TQZCF_TARGET target);
  void setScope(TQZCF_SCOPE scope);
  void setVolatility(TQZCF_VOLATILITY volatility);
  // Called without an argument it gives the object's target. CURRENT_USER, passed in or the
  // object's own, comes back as NAMED_USER while a user name is set; other targets come back
  // unchanged.
  TQZCF_TARGET getTarget(TQZCF_TARGET target = TQZCF_TARGET_OBJECT) const;
  TQZCF_SCOPE getScope(TQZCF_SCOPE scope = TQZCF_SCOPE_OBJECT) const;
  TQZCF_VOLATILITY getVolatility(TQZCF_VOLATILITY volatility = TQZCF_VOLATILITY_OBJECT) const;
  // OBJECT is answered from the object's own volatility.
  bool isVolatile(TQZCF_VOLATILITY volatility) const;
  // Keeps a call with a volatility on a non-const object off the setter below.
  bool isVolatile(TQZCF_VOLATILITY volatility) {
    // The cast to const matters: a plain call would select this same overload again and never
    // return.
    return static_cast<const PiAdConfiguration*>(this)->isVolatile(volatility);
  }
  // A setter, despite its name: nonzero makes the object volatile, 0 non-volatile. The new setting
  // is returned.
  TQZCF_VOLATILITY isVolatile(unsigned long flag);

  PiNlString calculateEnvironment(const char* environment) const;
  // The argument wins if it is not empty, then the object's own environment, then the active one.
  // The result is empty when all three are.
  PiNlWString calculateEnvironmentW(const wchar_t* environment) const;
  PiNlString lookupDefaultEnvName() const;
  // A fixed name, with no lookup behind it; getAndVerifyActiveEnvironmentW uses the same text for
  // the environment it prefers or creates.
  PiNlWString lookupDefaultEnvNameW() const;
  // Runs the wide version and converts its result.
  PiNlString getAndVerifyActiveEnvironment();
  // More than a getter: it may create an environment, it stores its choice as the active one and
  // it updates this object. Under an unchanged settings snapshot the thread's earlier answer is
  // used instead, with no lookup. The result can be empty when no environment could be found or
  // created.
  PiNlWString getAndVerifyActiveEnvironmentW();
  void fixEnvironment() {}

  // ---- key paths
  PiNlString generateKeyName(TQZCF_TARGET target, TQZCF_SCOPE scope, const char* name, const char* component,
                             const char* system, const char* environment, TQZCF_LOCATION location,
                             TQZCF_VOLATILITY volatility) const;
  // Builds text and touches no storage. With target ALL_USERS, scope 3, component "C" and name
  // "N", the configured non-volatile path is "Software\QEV\Quenlar\CurrentVersion\C\N". A part the
  // scope needs but nobody supplies becomes "UNNAMED", except the environment, which falls back to
  // the active one.
  PiNlWString generateKeyNameW(TQZCF_TARGET target, TQZCF_SCOPE scope, const wchar_t* name,
                               const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                               TQZCF_LOCATION location, TQZCF_VOLATILITY volatility) const;
  // Appends a backslash and one part to the path it is given: part, else fallback, else "UNNAMED".
  // The object's own name or component is used just when the caller passes it as the fallback.
  void addToRegKeyName(PiNlString& path, const char* part, const char* fallback) const;
  void addToRegKeyNameW(PiNlWString& path, const wchar_t* part, const wchar_t* fallback) const;
  void addEnvToRegKeyName(PiNlString& path, const char* environment) const;
  // Appends "\Environments\" and the name calculateEnvironmentW picks; no policy folder is added,
  // unlike in the paths from generateKeyNameW.
  void addEnvToRegKeyNameW(PiNlWString& path, const wchar_t* environment) const;

  // ---- values
  PiNlString getAttributeEx(TQZCF_LOCATION& location, const char* attribute, const char* defaultValue,
                            unsigned long flags, TQZCF_SCOPE scope, const char* name, const char* component,
                            const char* system, const char* environment, TQZCF_TARGET target,
                            TQZCF_VOLATILITY volatility);
  // The location is passed by reference and tells the caller where the value came from.
  // getAndVerifyActiveEnvironmentW sets it to DEFAULT first and takes an unchanged DEFAULT to mean
  // that nothing was stored.
  PiNlWString getAttributeExW(TQZCF_LOCATION& location, const wchar_t* attribute, const wchar_t* defaultValue,
                              unsigned long flags, TQZCF_SCOPE scope, const wchar_t* name,
                              const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                              TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  PiNlString getAttribute(const char* attribute, const char* defaultValue, unsigned long flags);
  // This short form hands back no location. A caller who must tell a stored value from the
  // default, when both have the same text, needs the Ex form.
  PiNlWString getAttributeW(const wchar_t* attribute, const wchar_t* defaultValue, unsigned long flags);

  long getIntAttributeEx(TQZCF_LOCATION& location, const char* attribute, long defaultValue, unsigned long flags,
                         TQZCF_SCOPE scope, const char* name, const char* component, const char* system,
                         const char* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  // The return value is the number itself, which leaves no room for an error code; the location is
  // the one other thing handed back.
  long getIntAttributeExW(TQZCF_LOCATION& location, const wchar_t* attribute, long defaultValue,
                          unsigned long flags, TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
                          const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                          TQZCF_VOLATILITY volatility);
  long getIntAttribute(const char* attribute, long defaultValue, unsigned long flags);
  long getIntAttributeW(const wchar_t* attribute, long defaultValue, unsigned long flags);

  unsigned long getBinAttributeEx(TQZCF_LOCATION& location, const char* attribute, unsigned char* buffer,
                                  unsigned long& size, const unsigned char* defaultBytes,
                                  unsigned long defaultLength, unsigned long flags, TQZCF_SCOPE scope,
                                  const char* name, const char* component, const char* system,
                                  const char* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  // Here the return value is a code, and the data comes back through buffer and size. The size is
  // a non-const reference, so set it again before reusing the same variable for another read.
  unsigned long getBinAttributeExW(TQZCF_LOCATION& location, const wchar_t* attribute, unsigned char* buffer,
                                   unsigned long& size, const unsigned char* defaultBytes,
                                   unsigned long defaultLength, unsigned long flags, TQZCF_SCOPE scope,
                                   const wchar_t* name, const wchar_t* component, const wchar_t* system,
                                   const wchar_t* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long getBinAttribute(const char* attribute, unsigned char* buffer, unsigned long& size,
                                const unsigned char* defaultBytes, unsigned long defaultLength,
                                unsigned long flags);
  unsigned long getBinAttributeW(const wchar_t* attribute, unsigned char* buffer, unsigned long& size,
                                 const unsigned char* defaultBytes, unsigned long defaultLength,
                                 unsigned long flags);

  unsigned long setAttributeEx(const char* attribute, const char* value, TQZCF_SCOPE scope, const char* name,
                               const char* component, const char* system, const char* environment,
                               TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  // Takes no location, unlike the readers, so a caller cannot direct a write to the mandates or
  // suggestions through it.
  unsigned long setAttributeExW(const wchar_t* attribute, const wchar_t* value, TQZCF_SCOPE scope,
                                const wchar_t* name, const wchar_t* component, const wchar_t* system,
                                const wchar_t* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long setIntAttributeEx(const char* attribute, long value, TQZCF_SCOPE scope, const char* name,
                                  const char* component, const char* system, const char* environment,
                                  TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long setIntAttributeExW(const wchar_t* attribute, long value, TQZCF_SCOPE scope, const wchar_t* name,
                                   const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                                   TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long setBinAttributeEx(const char* attribute, const unsigned char* bytes, unsigned long length,
                                  TQZCF_SCOPE scope, const char* name, const char* component, const char* system,
                                  const char* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long setBinAttributeExW(const wchar_t* attribute, const unsigned char* bytes, unsigned long length,
                                   TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
                                   const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                                   TQZCF_VOLATILITY volatility);
  unsigned long setAttribute(const char* attribute, const char* value);
  unsigned long setAttributeW(const wchar_t* attribute, const wchar_t* value);
  unsigned long setIntAttribute(const char* attribute, long value);
  unsigned long setIntAttributeW(const wchar_t* attribute, long value);
  unsigned long setBinAttribute(const char* attribute, const unsigned char* bytes, unsigned long length);
  unsigned long setBinAttributeW(const wchar_t* attribute, const unsigned char* bytes, unsigned long length);

  unsigned long clearAttributeEx(const char* attribute, TQZCF_TARGET target, TQZCF_SCOPE scope, const char* system,
                                 const char* environment, const char* name, const char* component);
  // The order differs from the setters: target comes before scope, and system and environment come
  // before name and component. The four parts have the same type, so the compiler does not notice
  // when they are swapped.
  unsigned long clearAttributeExW(const wchar_t* attribute, TQZCF_TARGET target, TQZCF_SCOPE scope,
                                  const wchar_t* system, const wchar_t* environment, const wchar_t* name,
                                  const wchar_t* component);
  unsigned long clearAttribute(const char* attribute);
  unsigned long clearAttributeW(const wchar_t* attribute);

  unsigned long getValTypeEx(const char* attribute, unsigned long& type, const char* name, const char* component,
                             const char* system, const char* environment, TQZCF_SCOPE scope,
                             TQZCF_LOCATION location, TQZCF_TARGET target);
  // The location is an input here, passed by value, while getAttributeExW reports one back. The
  // scope follows the four parts instead of leading them.
  unsigned long getValTypeExW(const wchar_t* attribute, unsigned long& type, const wchar_t* name,
                              const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                              TQZCF_SCOPE scope, TQZCF_LOCATION location, TQZCF_TARGET target);
  unsigned long getValType(const char* attribute, unsigned long& type);
  unsigned long getValTypeW(const wchar_t* attribute, unsigned long& type);

  int attrIsMandatedEx(const char* attribute, TQZCF_SCOPE scope, const char* name, const char* component,
                       const char* system, const char* environment, TQZCF_TARGET target);
  // Has no volatility parameter, and its int result is the only thing handed back.
  int attrIsMandatedExW(const wchar_t* attribute, TQZCF_SCOPE scope, const wchar_t* name,
                        const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                        TQZCF_TARGET target);

  unsigned long getSubKeyNamesEx(std::vector<PiNlString>& names, unsigned long flags, unsigned long count,
                                 TQZCF_SCOPE scope, const char* name, const char* component, const char* system,
                                 const char* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  // Flags come before count here, but last in the short form below. Both are unsigned long, so
  // arguments moved from one form to the other in the wrong order still compile.
  unsigned long getSubKeyNamesExW(std::vector<PiNlWString>& names, unsigned long flags, unsigned long count,
                                  TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
                                  const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                                  TQZCF_VOLATILITY volatility);
  unsigned long getSubKeyNames(std::vector<PiNlString>& names, unsigned long unused, unsigned long flags);
  unsigned long getSubKeyNamesW(std::vector<PiNlWString>& names, unsigned long unused, unsigned long flags);

  unsigned long removeEx(TQZCF_SCOPE scope, const char* name, const char* component, const char* system,
                         const char* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long removeExW(TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component, const wchar_t* system,
                          const wchar_t* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  // With no arguments, it has just the object's own parts and settings to name the key by.
  unsigned long removeW();

  int exists(TQZCF_TARGET target, TQZCF_SCOPE scope, const char* name, const char* component, const char* system,
             const char* environment);
  // Target comes before scope, the reverse of removeExW.
  int existsW(TQZCF_TARGET target, TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
              const wchar_t* system, const wchar_t* environment);
  // Whether the key was found comes back in found, apart from the return code, so a caller should
  // look at both.
  unsigned long keyExistsExW(unsigned long& found, TQZCF_LOCATION& location, unsigned long flags,
                             TQZCF_SCOPE scope, const wchar_t* name, const wchar_t* component,
                             const wchar_t* system, const wchar_t* environment, TQZCF_TARGET target,
                             TQZCF_VOLATILITY volatility);

  // ---- per-system values and policies
  PiNlString getSystemAttribute(unsigned long& changeable, const char* attribute, const char* defaultValue,
                                unsigned long flags, TQZCF_SCOPE scope, const char* name, const char* component,
                                const char* system, const char* environment, TQZCF_TARGET target,
                                TQZCF_VOLATILITY volatility);
  // The reference to changeable comes first, before the attribute, and is handed back beside the
  // value. There is no location to tell where the value came from.
  PiNlWString getSystemAttributeW(unsigned long& changeable, const wchar_t* attribute,
                                  const wchar_t* defaultValue, unsigned long flags, TQZCF_SCOPE scope,
                                  const wchar_t* name, const wchar_t* component, const wchar_t* system,
                                  const wchar_t* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  long getSystemIntAttribute(unsigned long& changeable, const char* attribute, long defaultValue,
                             unsigned long flags, TQZCF_SCOPE scope, const char* name, const char* component,
                             const char* system, const char* environment, TQZCF_TARGET target,
                             TQZCF_VOLATILITY volatility);
  long getSystemIntAttributeW(unsigned long& changeable, const wchar_t* attribute, long defaultValue,
                              unsigned long flags, TQZCF_SCOPE scope, const wchar_t* name,
                              const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                              TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  unsigned long checkAPolicy(unsigned long& allowed, const char* attribute, const char* component,
                             const char* name, const char* unused);
  // Component comes before name here, the reverse of most calls above. Both are plain strings, so
  // a swap compiles.
  unsigned long checkAPolicyW(unsigned long& allowed, const wchar_t* attribute, const wchar_t* component,
                              const wchar_t* name, const wchar_t* unused);
  unsigned long isAllowed(unsigned long& allowed);
  unsigned long isAllowedW(unsigned long& allowed);

  // ---- environments
  unsigned long getEnvironmentList(std::vector<PiNlString>& list, unsigned long flags);
  unsigned long getEnvironmentListW(std::vector<PiNlWString>& list, unsigned long flags);
  unsigned long getNumEnvironments(unsigned long* count);
  unsigned long getEnvironment(unsigned long index, PiNlString& environment);
  // Returns 0 when it has filled in the environment. getAndVerifyActiveEnvironmentW asks for index
  // 0 as its last resort before creating an environment.
  unsigned long getEnvironmentW(unsigned long index, PiNlWString& environment);
  unsigned long environmentIsAvailable(const char* environment, unsigned long& found);
  // Two answers: the return code says whether the check worked, and found whether the environment
  // is there. The active-environment rule accepts a name just when the code is 0 and found is
  // nonzero.
  unsigned long environmentIsAvailableW(const wchar_t* environment, unsigned long& found);
  unsigned long environmentIsSuggestedW(const wchar_t* environment, unsigned long& found);
  unsigned long environmentIsMandatedW(const wchar_t* environment, unsigned long& found);
  unsigned long environmentIsConfiguredW(const wchar_t* environment, unsigned long& found);
  // Returns 0 on success; the active-environment rule logs any other code and goes on with an
  // empty name.
  unsigned long createEnvironmentW(const wchar_t* environment);
  // Returns 0 on success. getAndVerifyActiveEnvironmentW calls this itself, so a call from here
  // back to that method could recurse.
  unsigned long setActiveEnvironmentW(const wchar_t* environment);
  // The old name comes first; both are plain strings, so a swap compiles.
  unsigned long renameEnvironmentW(const wchar_t* oldName, const wchar_t* newName);

  // ---- systems of an environment
  unsigned long systemIsAvailable(const char* system, unsigned long& found, const char* environment);
  // The result parameter stands between the two names, which keeps system and environment from
  // being adjacent strings.
  unsigned long systemIsAvailableW(const wchar_t* system, unsigned long& found, const wchar_t* environment);
  unsigned long systemIsSuggestedW(const wchar_t* system, unsigned long& found, const wchar_t* environment);
  unsigned long systemIsMandatedW(const wchar_t* system, unsigned long& found, const wchar_t* environment);
  unsigned long getConfigSystemListW(std::vector<PiNlWString>& list, const wchar_t* environment);
  unsigned long getDefaultSystem(PiNlString& result, const char* environment);
  unsigned long getDefaultSystemW(PiNlWString& result, const wchar_t* environment);
  unsigned long getAndVerifyDefaultSystemW(PiNlWString& result, const wchar_t* environment);
  unsigned long setDefaultSystemW(const wchar_t* system, const wchar_t* environment);
  unsigned long removeSystem(const char* system, const char* environment);
  unsigned long removeSystemW(const wchar_t* system, const wchar_t* environment);

  // A text usable as one part of a key path: not empty is the caller's
  // check; no "\", no line break.
  static bool isSinglePathComponent(const wchar_t* text);

 private:
  // These four store methods take the wide text and derive the narrow one from it, so both forms
  // change together.
  void storeName(const PiNlWString& name);
  void storeComponent(const PiNlWString& component);
  void storeUser(const PiNlWString& user);
  void storeActiveEnvironment(const PiNlWString& environment);
  // Gives the same answer as getTarget, including the change to NAMED_USER.
  TQZCF_TARGET storageTarget(TQZCF_TARGET target) const;
  unsigned long existsAt(unsigned long& found, TQZCF_LOCATION location, TQZCF_SCOPE scope, const wchar_t* system,
                         const wchar_t* environment, TQZCF_TARGET target, TQZCF_VOLATILITY volatility);
  // Tries the keys the flags name, a mandate first, then the configured
  // value, then a suggestion; true with the location of the first key whose
  // value `read` accepts.
  bool findByFlags(TQZCF_LOCATION& location, unsigned long flags, TQZCF_SCOPE scope, const wchar_t* name,
                   const wchar_t* component, const wchar_t* system, const wchar_t* environment,
                   TQZCF_TARGET target, TQZCF_VOLATILITY volatility,
                   const std::function<bool(const PiNlWString& key)>& read);

  // The narrow forms, read by generateKeyName. They must name the same parts as the wide fields
  // below, or the two builders would lead to different keys.
  PiNlString name_;
  PiNlString component_;
  PiNlString system_;
  // Empty means the object follows the active environment.
  PiNlString environment_;
  PiNlString user_;
  PiNlString activeEnvironment_;
  // The wide forms, read by generateKeyNameW and so also by the comparison of two objects.
  PiNlWString nameW_;
  PiNlWString componentW_;
  PiNlWString systemW_;
  PiNlWString environmentW_;
  // Empty means no named user. This wide form, not user_, is what getTarget tests when it decides
  // on NAMED_USER.
  PiNlWString userW_;
  // The last fallback for the environment part of a path, set from the result of
  // getAndVerifyActiveEnvironmentW or copied from another object.
  PiNlWString activeEnvironmentW_;
  // The constructors and setters keep the OBJECT values out of these three fields, because the
  // getters resolve OBJECT by reading them.
  TQZCF_TARGET target_ = TQZCF_TARGET_CURRENT_USER;
  TQZCF_SCOPE scope_ = TQZCF_SCOPE_ROOT;
  TQZCF_VOLATILITY volatility_ = TQZCF_NON_VOLATILE;
};
