// Environments, configured and connected systems, and the default-user and
// password modes of the communications' settings.
#include "comm/PiCoSystemConfig.hpp"

#include "base/trace/PiSvTrcData.hpp"
#include "comm/system_config_keys.hpp"
#include "platform/return_codes.hpp"

using namespace tqz::comm::scfg;

// Reads and writes settings on environments, systems and sign-on through the PiAdConfiguration
// base and turns its results into unsigned codes. The narrow-string methods convert their
// arguments and forward to the wide ones, where the decisions are made. Configured systems are
// looked up under an environment; connected ones sit under kConnectedSystems in the environment's
// place, for the current user and in volatile storage. Existence queries separate the answer in
// the found argument from the return code, but systemIsConnectedW answers through its code alone.
PiCoSystemConfig::PiCoSystemConfig()
    : PiAdConfiguration(L"", kComponent, TQZCF_TARGET_CURRENT_USER, TQZCF_SCOPE_ROOT, TQZCF_NON_VOLATILE) {}

PiCoSystemConfig::~PiCoSystemConfig() = default;

// The current user's own time-out (the system's, else the component's);
// without one, what an administrator suggests to all users, else 30 seconds.
long PiCoSystemConfig::connectTimeout(const wchar_t* system, const wchar_t* environment) {
  constexpr const wchar_t* kTimeout = L"Connect Timeout";
  constexpr long kFallback = 30;
  // The lookups report here where the value came from, so a stored 30 is told apart from the
  // fallback 30: with 30 stored for the system, the first call changes the location and the
  // component is not asked.
  TQZCF_LOCATION location = TQZCF_LOCATION_DEFAULT;
  long seconds =
      getIntAttributeExW(location, kTimeout, kFallback, TQZCF_LOOKUP_CONFIGURED, kScopeSystemComponent, nullptr,
                         nullptr, system, environment, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  if (location != TQZCF_LOCATION_DEFAULT) return seconds;
  // The same value is now looked up for the component as a whole, hence no system or environment.
  seconds = getIntAttributeExW(location, kTimeout, kFallback, TQZCF_LOOKUP_CONFIGURED, kScopeComponent, nullptr,
                               nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  if (location != TQZCF_LOCATION_DEFAULT) return seconds;
  // No location is needed for the last lookup: a suggested value and the 30 seconds are returned
  // alike.
  return getIntAttributeExW(location, kTimeout, kFallback, TQZCF_LOOKUP_SUGGESTED, kScopeComponent, nullptr, nullptr,
                            nullptr, nullptr, TQZCF_TARGET_ALL_USERS, TQZCF_NON_VOLATILE);
}

// ---- environments

unsigned int PiCoSystemConfig::getCurrentEnvironmentW(PiNlWString& environment) {
  environment = getAndVerifyActiveEnvironmentW();
  // An empty name is the only sign of failure from the lookup, so it is turned into a code here;
  // the caller's string has already been overwritten by then.
  if (environment.empty()) {
    trace() << "scfg:getCurrentEnvironment - unable to determine a current environment" << std::endl;
    return tqz::rc::kGeneralFailure;
  }
  return 0;
}

unsigned int PiCoSystemConfig::getCurrentEnvironment(PiNlString& environment) {
  PiNlWString wide;
  unsigned int rc = getCurrentEnvironmentW(wide);
  // The conversion also runs after a failure, so the caller's previous text never survives the
  // call.
  environment = PiNlWString::other(wide.c_str());
  return rc;
}

unsigned int PiCoSystemConfig::getNumEnvironments(unsigned long* count) {
  // The base class must be named here and in the forwards below: an unqualified call would find
  // this class's own method and recurse without end.
  return static_cast<unsigned int>(PiAdConfiguration::getNumEnvironments(count));
}

unsigned int PiCoSystemConfig::getEnvironment(unsigned long index, PiNlString& environment) {
  return static_cast<unsigned int>(PiAdConfiguration::getEnvironment(index, environment));
}

unsigned int PiCoSystemConfig::getEnvironmentW(unsigned long index, PiNlWString& environment) {
  return static_cast<unsigned int>(PiAdConfiguration::getEnvironmentW(index, environment));
}

// The return code says whether the query worked; whether the environment exists is told by found.
unsigned int PiCoSystemConfig::environmentExistsW(const wchar_t* environment, unsigned long& found) {
  return static_cast<unsigned int>(environmentIsAvailableW(environment, found));
}

unsigned int PiCoSystemConfig::createEnvironmentW(const wchar_t* environment) {
  unsigned int rc = static_cast<unsigned int>(PiAdConfiguration::createEnvironmentW(environment));
  // The name may be null, and streaming a null character pointer is undefined, so the trace puts
  // an empty text in its place.
  if (rc != 0)
    trace() << "scfg:createEnvironmentW rc=" << rc << " env=" << (environment ? environment : L"") << std::endl;
  return rc;
}

unsigned int PiCoSystemConfig::environmentIsMandatedW(const wchar_t* environment, unsigned long& found) {
  unsigned int rc = static_cast<unsigned int>(PiAdConfiguration::environmentIsMandatedW(environment, found));
  if (rc != 0)
    trace() << "scfg:environmentIsMandated rc=" << rc << " env=" << (environment ? environment : L"")
            << " ind=" << found << std::endl;
  return rc;
}

// ---- systems

unsigned int PiCoSystemConfig::systemIsMandatedW(const wchar_t* system, unsigned long& found,
                                                 const wchar_t* environment) {
  return static_cast<unsigned int>(PiAdConfiguration::systemIsMandatedW(system, found, environment));
}

unsigned int PiCoSystemConfig::systemExistsW(const wchar_t* environment, const wchar_t* system,
                                             unsigned long& found) {
  found = 0;
  // A named environment is checked first, so a missing one ends with found 0 and code 0, without a
  // system lookup. A null or empty name skips this check and is passed on as it is.
  if (environment != nullptr && environment[0] != L'\0') {
    unsigned int rc = static_cast<unsigned int>(environmentIsAvailableW(environment, found));
    if (rc != 0 || found == 0) return rc;
  }
  return static_cast<unsigned int>(systemIsAvailableW(system, found, environment));
}

unsigned int PiCoSystemConfig::systemExists(const char* environment, const char* system, unsigned long& found) {
  return systemExistsW(Wide(environment), Wide(system), found);
}

// Not being connected is reported as kRegistryNotFound rather than through an argument, so callers
// compare the code with 0.
unsigned int PiCoSystemConfig::systemIsConnectedW(const wchar_t* system) {
  return existsW(TQZCF_TARGET_CURRENT_USER, kScopeSystem, nullptr, nullptr, system, kConnectedSystems)
             ? 0
             : tqz::rc::kRegistryNotFound;
}

unsigned int PiCoSystemConfig::systemIsConnected(const char* system) { return systemIsConnectedW(Wide(system)); }

unsigned int PiCoSystemConfig::getSystemStatusW(const wchar_t* system, PiCoScfg_System_Status status,
                                                unsigned long& found, const wchar_t* environment) {
  found = 0;
  // A missing name counts as a system that was not found, not as an error: the code is 0 and found
  // stays 0.
  if (system == nullptr || system[0] == L'\0') {
    trace() << "scfg:getSystemStatusW - input system length == 0" << std::endl;
    return 0;
  }
  unsigned int rc = 0;
  if (status == PiCoScfg_Configured) {
    rc = static_cast<unsigned int>(systemIsAvailableW(system, found, environment));
  } else if (status == PiCoScfg_Connected) {
    rc = systemIsConnectedW(system);
    // For a system that is not connected, found is 0 and the code is kRegistryNotFound as well, so
    // the outcome is traced and returned below. A caller asking for this status must not read
    // every non-zero code as a failed lookup.
    found = rc == 0 ? 1 : 0;
  } else {
    trace() << "scfg:getSystemStatus - Invalid PiCoScfg_System_Status sys=" << system << std::endl;
    return 1;
  }
  if (rc != 0)
    trace() << "scfg:" << "getSystemStatus rc=" << rc << " sys=" << system
            << " env=" << (environment ? environment : L"") << std::endl;
  return rc;
}

unsigned int PiCoSystemConfig::removeSystemW(const wchar_t* system, PiCoScfg_System_Status status,
                                             const wchar_t* environment) {
  PiNlWString current;
  // Being able to determine a current environment is a precondition for both kinds of removal;
  // without one nothing is removed. The removal itself works on the environment passed in.
  unsigned int rc = getCurrentEnvironmentW(current);
  if (rc != 0) {
    trace() << "scfg:removeSystem rc=" << rc << " received when trying to obtain current environment" << std::endl;
    return rc;
  }
  if (status == PiCoScfg_Connected) {
    // Target and volatility match those used when connected systems are looked up, so the same
    // entry is addressed. A failed removal is traced but the caller still gets 0.
    unsigned long removed = removeExW(kScopeSystem, nullptr, nullptr, system, kConnectedSystems,
                                      TQZCF_TARGET_CURRENT_USER, TQZCF_VOLATILE);
    if (removed != 0)
      trace() << "scfg:removeSystem rc=" << removed << " sys=" << (system ? system : L"") << std::endl;
    return 0;
  }
  if (status == PiCoScfg_Configured) {
    rc = static_cast<unsigned int>(PiAdConfiguration::removeSystemW(system, environment));
    if (rc != 0)
      trace() << "scfg:removeSystem rc=" << rc << " sys=" << (system ? system : L"")
              << " env=" << (environment ? environment : L"") << std::endl;
    return rc;
  }
  trace() << "scfg:removeSystem - invalid system status specified by caller" << std::endl;
  return tqz::rc::kInvalidParameter;
}

unsigned int PiCoSystemConfig::removeSystem(const char* system, PiCoScfg_System_Status status,
                                            const char* environment) {
  return removeSystemW(Wide(system), status, Wide(environment));
}

unsigned int PiCoSystemConfig::getUserIDW(const wchar_t* system, PiNlWString& userID, PiCoScfg_UserID_type type,
                                          const wchar_t* environment) {
  if (type == PiCoScfg_ConnectedUserID) {
    // The overload demands a location, but it is not evaluated: a connected system without a
    // stored user ID yields the default text and code 0.
    TQZCF_LOCATION location;
    userID = getAttributeExW(location, L"User ID", L"", TQZCF_LOOKUP_CONFIGURED, kScopeSystemComponent, nullptr,
                             nullptr, system, kConnectedSystems, TQZCF_TARGET_CURRENT_USER, TQZCF_VOLATILE);
    return 0;
  }
  if (type == PiCoScfg_DefaultUserID) {
    // Filled in by the lookup and not passed on; the caller learns the user ID but not whether it
    // may be changed.
    unsigned long changeable = 1;
    userID = getSystemAttributeW(changeable, L"User ID", L"", TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr,
                                 nullptr, system, environment, TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
    return 0;
  }
  // The caller's string is left untouched on this path.
  trace() << "scfg:getUserID - input type invalid" << std::endl;
  return tqz::rc::kInvalidUserIdType;
}

unsigned int PiCoSystemConfig::getUserID(const char* system, PiNlString& userID, PiCoScfg_UserID_type type,
                                         const char* environment) {
  PiNlWString wide;
  unsigned int rc = getUserIDW(Wide(system), wide, type, Wide(environment));
  // Runs for an invalid type too, so unlike the wide method this one overwrites the caller's
  // string even when it returns an error.
  userID = PiNlWString::other(wide.c_str());
  return rc;
}

// A mode that is not stored reads as 0, and the code is 0 in either case, so callers cannot tell a
// stored 0 from a missing value.
unsigned int PiCoSystemConfig::getDefaultUserModeW(const wchar_t* system, unsigned long& mode) {
  unsigned long changeable = 1;
  mode = static_cast<unsigned long>(getSystemIntAttributeW(changeable, L"Signon Mode", 0, TQZCF_LOOKUP_ALL,
                                                           kScopeSystemComponent, nullptr, nullptr, system, nullptr,
                                                           TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT));
  return 0;
}

unsigned int PiCoSystemConfig::getDefaultUserMode(const char* system, unsigned long& mode) {
  return getDefaultUserModeW(Wide(system), mode);
}

unsigned int PiCoSystemConfig::getPasswordModeW(const wchar_t* system, unsigned long& mode) {
  unsigned long changeable = 1;
  long stored = getSystemIntAttributeW(changeable, L"Password Mode", 0, TQZCF_LOOKUP_ALL, kScopeSystemComponent,
                                       nullptr, nullptr, system, nullptr, TQZCF_TARGET_OBJECT,
                                       TQZCF_VOLATILITY_OBJECT);
  // Any non-zero stored number is reported as 1, so a stored 5 reads as 1 and callers see just 0
  // or 1.
  mode = stored != 0 ? 1 : 0;
  return 0;
}

unsigned int PiCoSystemConfig::getPasswordMode(const char* system, unsigned long& mode) {
  return getPasswordModeW(Wide(system), mode);
}

// Applies the same reduction as the getter before storing: mode 7 is written as 1. Unlike the
// getter, it returns the code of the store, so a failed write reaches the caller.
unsigned int PiCoSystemConfig::setPasswordModeW(const wchar_t* system, unsigned long mode) {
  return static_cast<unsigned int>(setIntAttributeExW(L"Password Mode", mode != 0 ? 1 : 0, kScopeSystemComponent,
                                                      nullptr, nullptr, system, nullptr, TQZCF_TARGET_OBJECT,
                                                      TQZCF_VOLATILITY_OBJECT));
}

unsigned int PiCoSystemConfig::setPasswordMode(const char* system, unsigned long mode) {
  return setPasswordModeW(Wide(system), mode);
}

unsigned int PiCoSystemConfig::getDefaultSystemNameW(PiNlWString& system, const wchar_t* environment) {
  unsigned int rc = static_cast<unsigned int>(getDefaultSystemW(system, environment));
  // A null environment is traced as NULL here, which keeps it distinct from an empty name in the
  // trace.
  if (rc != 0)
    trace() << "scfg:getDefaultSystemName rc=" << rc << " sys=" << system.c_str()
            << " env=" << (environment ? environment : L"NULL") << std::endl;
  return rc;
}

unsigned int PiCoSystemConfig::setDefaultSystemNameW(const wchar_t* system, const wchar_t* environment) {
  unsigned int rc = static_cast<unsigned int>(setDefaultSystemW(system, environment));
  if (rc != 0)
    trace() << "scfg:setDefaultSystemName rc=" << rc << " sys=" << (system ? system : L"")
            << " env=" << (environment ? environment : L"NULL") << std::endl;
  return rc;
}
