// Construction, settings, key paths and the active-environment rule of a
// configuration object.
#include "base/settings/PiAdConfiguration.hpp"
#include "platform/lasting.hpp"
#include "platform/thread_own.hpp"

#include <cwchar>

#include "base/settings/config_trace.hpp"
#include "base/settings/ini_snapshot.hpp"

using tqz::config::num;
using tqz::config::traceLine;

namespace {

const wchar_t* orEmpty(const wchar_t* s) { return s ? s : L""; }

// Every setting read or written builds its key path, many times per connect:
// the path is appended to in place, with no temporary strings.
template <class S>
void appendAscii(S& out, const char* ascii) {
  // The cast widens one char at a time, which is right for ASCII literals but is no conversion for
  // other text.
  for (const char* p = ascii; *p; ++p) out.push_back(static_cast<typename S::value_type>(*p));
}

template <class S>
struct KeyParts {
  // References to the object's own strings, not copies: the struct must not outlive the call that
  // builds the path. Being a template, it lets one path builder serve both the narrow and the wide
  // form.
  const S& name;
  const S& component;
  const S& system;
  const S& environment;
  const S& user;
  const S& active;
};

// The argument when given, else the object's own value, else the fallback
// (the literal "UNNAMED" when there is none).
template <class S, class C>
void appendPick(S& out, const C* arg, const S& own, const S* fallback) {
  // Null and "" both count as not given, so a caller cannot ask for an empty part this way.
  if (arg != nullptr && *arg)
    out += arg;
  else if (!own.empty())
    out += own;
  else if (fallback != nullptr)
    out += *fallback;
  else
    appendAscii(out, "UNNAMED");
}

// Joins a root, chosen by location and target, with the parts that scope selects. The caller must
// already have resolved the OBJECT placeholders, because target and scope are used here as they
// come.
template <class S, class C>
S buildKeyPath(const KeyParts<S>& obj, TQZCF_TARGET target, TQZCF_SCOPE scope, const C* name, const C* component,
               const C* system, const C* environment, TQZCF_LOCATION location, bool isVolatile) {
  S path;
  path.reserve(160);
  // Just the configured location gets a root and the volatile part. For the others the path starts
  // directly with a backslash, such as "\Environments\E\Mandates".
  if (location == TQZCF_LOCATION_CONFIGURED) {
    switch (target) {
      case TQZCF_TARGET_CURRENT_USER:
        appendAscii(path, "Software\\QEV\\Quenlar Express\\CurrentVersion");
        break;
      case TQZCF_TARGET_ALL_USERS:
        appendAscii(path, "Software\\QEV\\Quenlar\\CurrentVersion");
        break;
      case TQZCF_TARGET_ALL_USERS_WRITABLE:
        appendAscii(path, "Software\\QEV\\Quenlar\\CurrentVersion\\Common");
        break;
      default:
        // A target not listed above takes the user's name as the first part, so user "USER1" gives
        // "USER1\Software\QEV\Quenlar Express\CurrentVersion".
        path += obj.user;
        appendAscii(path, "\\Software\\QEV\\Quenlar Express\\CurrentVersion");
        break;
    }
    if (isVolatile) appendAscii(path, "\\Volatile");
  }
  auto N = [&] {
    path.push_back('\\');
    appendPick<S, C>(path, name, obj.name, nullptr);
  };
  auto Cp = [&] {
    path.push_back('\\');
    appendPick<S, C>(path, component, obj.component, nullptr);
  };
  auto Sy = [&] {
    path.push_back('\\');
    appendPick<S, C>(path, system, obj.system, nullptr);
  };
  // Adds a policy folder for the two policy locations and nothing for a configured key, so the
  // same scope cases serve all of them.
  auto M = [&] {
    if (location == TQZCF_LOCATION_ENV_MANDATES)
      appendAscii(path, "\\Mandates");
    else if (location == TQZCF_LOCATION_ENV_SUGGESTIONS)
      appendAscii(path, "\\Suggestions");
  };
  auto EM = [&] {
    appendAscii(path, "\\Environments\\");
    // The active environment is the fallback here, so "UNNAMED" is not used for this part. The
    // object's own environment still wins over the active one.
    appendPick<S, C>(path, environment, obj.environment, &obj.active);
    M();
  };
  auto G = [&] { appendAscii(path, "\\Global System Information"); };
  // The scope works like a sum of bits: 1 adds the name, 2 the component, 4 the environment and 8
  // the system. A system without bit 4 still lies below an environment, while 8 and 4 together
  // mean the global system branch. So 11 (8+2+1) gives "\Environments\E\S\C\N" after a configured
  // root, and 15 gives "\Global System Information\S\C\N".
  switch (static_cast<int>(scope)) {
    case 1: N(); break;
    case 2: Cp(); break;
    case 3: Cp(); N(); break;
    case 4: EM(); break;
    case 5: EM(); N(); break;
    case 6: EM(); Cp(); break;
    case 7: EM(); Cp(); N(); break;
    case 8: EM(); Sy(); break;
    case 9: EM(); Sy(); N(); break;
    // With a policy location this scope names the policy folder twice, once after the environment
    // and once after the component: "\Environments\E\Mandates\S\C\Mandates".
    case 10: EM(); Sy(); Cp(); M(); break;
    case 11: EM(); Sy(); Cp(); M(); N(); break;
    case 12: G(); Sy(); break;
    case 13: G(); Sy(); N(); break;
    case 14: G(); Sy(); Cp(); break;
    case 15: G(); Sy(); Cp(); N(); break;
    // Any other scope adds no parts, and the path stays at the root chosen above.
    default: break;
  }
  return path;
}

}  // namespace

bool PiAdConfiguration::isSinglePathComponent(const wchar_t* text) {
  // An empty text passes, since it holds none of the refused characters; callers who need a real
  // name check for that themselves.
  return text != nullptr && std::wcspbrk(text, L"\\\r\n") == nullptr;
}

// Not a plain initialisation: the lookup reads the settings and, when no environment is found,
// tries to create one.
PiAdConfiguration::PiAdConfiguration() { getAndVerifyActiveEnvironmentW(); }

PiAdConfiguration::PiAdConfiguration(const char* name, const char* component, TQZCF_TARGET target,
                                     TQZCF_SCOPE scope, TQZCF_VOLATILITY volatility)
    : PiAdConfiguration(PiNlString::other(name ? name : "").c_str(),
                        PiNlString::other(component ? component : "").c_str(), target, scope, volatility) {
  // The wide constructor has filled the narrow fields by converting to wide and back. Setting them
  // again from the arguments keeps the narrow forms exactly as passed, even where that round trip
  // would change a character.
  name_ = PiNlString(name ? name : "");
  component_ = PiNlString(component ? component : "");
}

PiAdConfiguration::PiAdConfiguration(const wchar_t* name, const wchar_t* component, TQZCF_TARGET target,
                                     TQZCF_SCOPE scope, TQZCF_VOLATILITY volatility) {
  storeName(orEmpty(name));
  storeComponent(orEmpty(component));
  // The OBJECT values mean "use the object's own setting" in a call, so the object itself must not
  // hold one. They are replaced by the defaults here.
  target_ = target == TQZCF_TARGET_OBJECT ? TQZCF_TARGET_CURRENT_USER : target;
  scope_ = scope == TQZCF_SCOPE_OBJECT ? TQZCF_SCOPE_ROOT : scope;
  volatility_ = volatility == TQZCF_VOLATILITY_OBJECT ? TQZCF_NON_VOLATILE : volatility;
  getAndVerifyActiveEnvironmentW();
}

// Takes the active environment from the other object and does not verify it again, so a copy reads
// no settings.
PiAdConfiguration::PiAdConfiguration(const PiAdConfiguration& other) { *this = other; }

PiAdConfiguration& PiAdConfiguration::operator=(const PiAdConfiguration& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  component_ = other.component_;
  system_ = other.system_;
  environment_ = other.environment_;
  user_ = other.user_;
  activeEnvironment_ = other.activeEnvironment_;
  nameW_ = other.nameW_;
  componentW_ = other.componentW_;
  systemW_ = other.systemW_;
  environmentW_ = other.environmentW_;
  userW_ = other.userW_;
  activeEnvironmentW_ = other.activeEnvironmentW_;
  // The resolved target is stored: a source with target CURRENT_USER and a user name set gives a
  // copy with NAMED_USER. Both still build the same path.
  target_ = other.getTarget();
  scope_ = other.scope_;
  volatility_ = other.volatility_;
  return *this;
}

PiAdConfiguration::~PiAdConfiguration() = default;

// Two objects are equal when they build the same configured key path. Parts that the scope leaves
// out do not count: with scope 1, which uses just the name, two objects with different components
// can be equal.
bool PiAdConfiguration::operator==(const PiAdConfiguration& other) const {
  PiNlWString mine = generateKeyNameW(TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr,
                                      TQZCF_LOCATION_CONFIGURED, TQZCF_VOLATILITY_OBJECT);
  PiNlWString theirs = other.generateKeyNameW(TQZCF_TARGET_OBJECT, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr,
                                              nullptr, TQZCF_LOCATION_CONFIGURED, TQZCF_VOLATILITY_OBJECT);
  // The casts select the plain std::wstring comparison, so a difference in letter case makes the
  // paths differ.
  return static_cast<const std::wstring&>(mine) == static_cast<const std::wstring&>(theirs);
}

// The narrow and wide path builders read separate fields, so both forms are set together. If just
// one changed, generateKeyName and generateKeyNameW would name different keys.
void PiAdConfiguration::storeName(const PiNlWString& name) {
  nameW_ = name;
  name_ = PiNlWString::other(name.c_str());
}

void PiAdConfiguration::storeComponent(const PiNlWString& component) {
  componentW_ = component;
  component_ = PiNlWString::other(component.c_str());
}

void PiAdConfiguration::storeUser(const PiNlWString& user) {
  userW_ = user;
  user_ = PiNlWString::other(user.c_str());
}

void PiAdConfiguration::storeActiveEnvironment(const PiNlWString& environment) {
  activeEnvironmentW_ = environment;
  activeEnvironment_ = PiNlWString::other(environment.c_str());
}

void PiAdConfiguration::setName(const char* name) {
  // Null changes nothing, while "" is stored and makes the name part "UNNAMED" when a call passes
  // no name.
  if (name == nullptr) return;
  // The narrow field takes the caller's text directly instead of going through storeName, which
  // would derive it from the wide form.
  name_ = PiNlString(name);
  nameW_ = PiNlString::other(name);
}

void PiAdConfiguration::setNameW(const wchar_t* name) {
  if (name != nullptr) storeName(name);
}

void PiAdConfiguration::setComponentName(const char* component) {
  if (component == nullptr) return;
  component_ = PiNlString(component);
  componentW_ = PiNlString::other(component);
}

void PiAdConfiguration::setComponentNameW(const wchar_t* component) {
  if (component != nullptr) storeComponent(component);
}

void PiAdConfiguration::setEnvironmentW(const wchar_t* environment) {
  if (environment == nullptr) return;
  // This sets the object's own environment, which goes before the active one in key paths. The
  // active environment is left as it was.
  environmentW_ = environment;
  environment_ = PiNlWString::other(environment);
}

void PiAdConfiguration::setHKUUserName(const char* user) {
  if (user == nullptr) return;
  setHKUUserNameW(PiNlString::other(user).c_str());
}

void PiAdConfiguration::setHKUUserNameW(const wchar_t* user) {
  // A refused name leaves the earlier user in place. An empty text is accepted and, as in
  // resetHKUUserName, leaves the object with no named user.
  if (user == nullptr || !isSinglePathComponent(user)) return;
  storeUser(user);
  getAndVerifyActiveEnvironmentW();
}

void PiAdConfiguration::resetHKUUserName() {
  storeUser(PiNlWString());
  getAndVerifyActiveEnvironmentW();
}

void PiAdConfiguration::setTarget(TQZCF_TARGET target) {
  // OBJECT refers back to target_ itself, so storing it would leave getTarget with nothing to
  // resolve to.
  if (target != TQZCF_TARGET_OBJECT) target_ = target;
}

void PiAdConfiguration::setScope(TQZCF_SCOPE scope) {
  if (scope != TQZCF_SCOPE_OBJECT) scope_ = scope;
}

void PiAdConfiguration::setVolatility(TQZCF_VOLATILITY volatility) {
  if (volatility != TQZCF_VOLATILITY_OBJECT) volatility_ = volatility;
}

TQZCF_TARGET PiAdConfiguration::getTarget(TQZCF_TARGET target) const {
  TQZCF_TARGET t = target == TQZCF_TARGET_OBJECT ? target_ : target;
  // Applies to an explicit CURRENT_USER argument too, not just to the object's own target. Once a
  // user name is set, a call for the current user goes to that user's keys.
  if (t == TQZCF_TARGET_CURRENT_USER && !userW_.empty()) t = TQZCF_TARGET_NAMED_USER;
  return t;
}

TQZCF_SCOPE PiAdConfiguration::getScope(TQZCF_SCOPE scope) const {
  return scope == TQZCF_SCOPE_OBJECT ? scope_ : scope;
}

TQZCF_VOLATILITY PiAdConfiguration::getVolatility(TQZCF_VOLATILITY volatility) const {
  return volatility == TQZCF_VOLATILITY_OBJECT ? volatility_ : volatility;
}

bool PiAdConfiguration::isVolatile(TQZCF_VOLATILITY volatility) const {
  return getVolatility(volatility) == TQZCF_VOLATILE;
}

// Despite its name this overload sets the volatility, from a flag where any nonzero value means
// volatile, and returns the new setting.
TQZCF_VOLATILITY PiAdConfiguration::isVolatile(unsigned long flag) {
  volatility_ = flag != 0 ? TQZCF_VOLATILE : TQZCF_NON_VOLATILE;
  return volatility_;
}

TQZCF_TARGET PiAdConfiguration::storageTarget(TQZCF_TARGET target) const { return getTarget(target); }

PiNlString PiAdConfiguration::calculateEnvironment(const char* environment) const {
  if (environment != nullptr && *environment) return PiNlString(environment);
  return environment_.empty() ? activeEnvironment_ : environment_;
}

PiNlWString PiAdConfiguration::calculateEnvironmentW(const wchar_t* environment) const {
  if (environment != nullptr && *environment) return PiNlWString(environment);
  return environmentW_.empty() ? activeEnvironmentW_ : environmentW_;
}

PiNlString PiAdConfiguration::lookupDefaultEnvName() const { return PiNlString("My Connections"); }
PiNlWString PiAdConfiguration::lookupDefaultEnvNameW() const { return PiNlWString(L"My Connections"); }

PiNlString PiAdConfiguration::generateKeyName(TQZCF_TARGET target, TQZCF_SCOPE scope, const char* name,
                                              const char* component, const char* system, const char* environment,
                                              TQZCF_LOCATION location, TQZCF_VOLATILITY volatility) const {
  KeyParts<PiNlString> parts{name_, component_, system_, environment_, user_, activeEnvironment_};
  // Target, scope and volatility are resolved against the object here, before the shared builder
  // sees them.
  return buildKeyPath(parts, getTarget(target), getScope(scope), name, component, system, environment, location,
                      isVolatile(volatility));
}

PiNlWString PiAdConfiguration::generateKeyNameW(TQZCF_TARGET target, TQZCF_SCOPE scope, const wchar_t* name,
                                                const wchar_t* component, const wchar_t* system,
                                                const wchar_t* environment, TQZCF_LOCATION location,
                                                TQZCF_VOLATILITY volatility) const {
  KeyParts<PiNlWString> parts{nameW_, componentW_, systemW_, environmentW_, userW_, activeEnvironmentW_};
  return buildKeyPath(parts, getTarget(target), getScope(scope), name, component, system, environment, location,
                      isVolatile(volatility));
}

// Unlike appendPick, this does not look at the object's own fields: the fallback is whatever the
// caller passes, then "UNNAMED".
void PiAdConfiguration::addToRegKeyName(PiNlString& path, const char* part, const char* fallback) const {
  path += "\\";
  if (part != nullptr && *part)
    path += part;
  else if (fallback != nullptr && *fallback)
    path += fallback;
  else
    path += "UNNAMED";
}

void PiAdConfiguration::addToRegKeyNameW(PiNlWString& path, const wchar_t* part, const wchar_t* fallback) const {
  path += L"\\";
  if (part != nullptr && *part)
    path += part;
  else if (fallback != nullptr && *fallback)
    path += fallback;
  else
    path += L"UNNAMED";
}

void PiAdConfiguration::addEnvToRegKeyName(PiNlString& path, const char* environment) const {
  path += "\\Environments\\";
  path += calculateEnvironment(environment);
}

void PiAdConfiguration::addEnvToRegKeyNameW(PiNlWString& path, const wchar_t* environment) const {
  path += L"\\Environments\\";
  path += calculateEnvironmentW(environment);
}

PiNlString PiAdConfiguration::getAndVerifyActiveEnvironment() {
  PiNlWString w = getAndVerifyActiveEnvironmentW();
  return PiNlWString::other(w.c_str());
}

// Every configuration object verifies the active environment when it is
// made, a dozen times in a connect: under a settings snapshot the answer holds
// until the snapshot changes.
namespace {
struct VerifiedEnvironment {
  // 0 means there is no answer to reuse.
  unsigned long version = 0;
  PiNlWString environment;
};
thread_local tqz::ThreadOwn<VerifiedEnvironment> t_verified;
}  // namespace

PiNlWString PiAdConfiguration::getAndVerifyActiveEnvironmentW() {
  VerifiedEnvironment& verified = t_verified.get();
  // The test for 0 comes first so that an unset or failed answer is not reused when the snapshot
  // version is 0 as well.
  if (verified.version != 0 && verified.version == tqz::ini::SnapshotScope::version()) {
    storeActiveEnvironment(verified.environment);
    return verified.environment;
  }
  // Set to DEFAULT before the call and tested after it: a location that is still DEFAULT counts as
  // no stored choice.
  TQZCF_LOCATION location = TQZCF_LOCATION_DEFAULT;
  PiNlWString stored = getAttributeExW(location, L"Current Environment", nullptr, TQZCF_LOOKUP_ALL,
                                       TQZCF_SCOPE_ROOT, nullptr, nullptr, nullptr, nullptr,
                                       TQZCF_TARGET_CURRENT_USER, TQZCF_NON_VOLATILE);
  unsigned long found = 0;
  PiNlWString result;
  // The order is the stored choice, then "My Connections", then the first environment listed, then
  // a newly created "My Connections". A stored "Lab" that is no longer available therefore gives
  // way to "My Connections" if that exists. Both the return code and found must be checked, since
  // a call can succeed and still find nothing.
  if (location != TQZCF_LOCATION_DEFAULT && !stored.empty() && environmentIsAvailableW(stored.c_str(), found) == 0 &&
      found) {
    result = stored;
  } else if (environmentIsAvailableW(L"My Connections", found) == 0 && found) {
    // On success this call has itself put the environment at index 0 into result, so there is no
    // branch for that case.
    result = L"My Connections";
  } else if (getEnvironmentW(0, result) != 0) {
    unsigned long rc = createEnvironmentW(L"My Connections");
    if (rc == 0) {
      result = L"My Connections";
    } else {
      result.clear();
      traceLine(L"getAndVerifyActiveEnvironment - createEnvironment rc=" + num(rc));
    }
  }
  // The result is made the active environment even when it equals the stored one. After a failed
  // creation the empty name is passed on as well.
  unsigned long rc = setActiveEnvironmentW(result.c_str());
  if (rc != 0) {
    traceLine(L"getAndVerifyActiveEnvironment - setAttribute rc=" + num(rc));
    // When the choice cannot be stored, the object goes back to the active environment it held
    // before this call.
    result = activeEnvironmentW_;
  }
  storeActiveEnvironment(result);
  // The version is read after the writes above, so a change they make to it does not outdate the
  // kept answer at once. A failure or an empty result is kept with version 0, which makes the next
  // call look again.
  verified.version = rc == 0 && !result.empty() ? tqz::ini::SnapshotScope::version() : 0;
  verified.environment = result;
  return result;
}
