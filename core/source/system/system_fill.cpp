// Filling a new system object from its system's settings, and saving a
// signed-on one back.
#include "system/system_fill.hpp"

#include "comm/PiCoSystemConfig.hpp"
#include "comm/system_config_keys.hpp"
#include "platform/return_codes.hpp"
#include "system/PiCoSystem.hpp"

using tqz::comm::scfg::kScopeComponent;
using tqz::comm::scfg::kScopeSystemComponent;

namespace {

// Moves the settings of a system object between the object and the configuration store.
// fillFromSettings looks each value up, passes it through the object's setter and then records
// whether it may still be changed. saveToSettings writes under the same keys, in two groups: host
// values, sign-on defaults and the default system first, then the connection settings and the
// description, which mode 0 leaves alone for a configured system. PiCoSystem::signon calls the
// save with mode 0 after a successful sign-on.
PiSvTrcData& scfgTrace() { return dTraceCO; }

}  // namespace

namespace tqz::system {

unsigned int fillFromSettings(PiCoSystemConfig& config, PiCoSystem* system) {
  if (system == nullptr) {
    scfgTrace() << "scfg:fill - input system object pointer == NULL" << std::endl;
    return tqz::rc::kNullPointer;
  }
  const wchar_t* name = system->getSystemNameW();
  // Kept in a local because the lookups below pass env.c_str() and need the string to outlive
  // them.
  PiNlWString env = config.calculateEnvironmentW(nullptr);
  scfgTrace() << "scfg:fill - filling system object for sys=" << PiNlWString::other(name).c_str() << std::endl;
  // Sets changeable back to 1 before each lookup, since the variable is shared by all of them and
  // a 0 left by one setting would otherwise carry over to the next.
  auto readInt = [&](const wchar_t* key, long fallback, unsigned long& changeable) {
    changeable = 1;
    return config.getSystemIntAttributeW(changeable, key, fallback, TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr,
                                         nullptr, name, env.c_str(), TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  };
  // Looks only at configured values and falls back to 0. The tests for more than 0 below rely on
  // that to tell a missing value from a stored one.
  auto readConfigured = [&](const wchar_t* key) {
    TQZCF_LOCATION location;
    return config.getIntAttributeExW(location, key, 0, TQZCF_LOOKUP_CONFIGURED, kScopeSystemComponent, nullptr, nullptr,
                                     name, env.c_str(), TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  };
  // A value that was never stored is not a host value.
  long ccsid = readConfigured(L"CCSID");
  if (ccsid > 0) system->setHostCCSID(static_cast<unsigned long>(ccsid));
  long vrm = readConfigured(L"Version Release Level");
  if (vrm > 0) system->setHostVRM(static_cast<unsigned long>(vrm));
  system->setAdminSystemIndicator(readConfigured(L"Admin System Indicator") == 1 ? 1 : 0);

  unsigned long changeable = 1;
  // The flag is raised before the setter and takes the lookup's answer only afterwards. Setters
  // can refuse a mandated setting, so lowering it first could keep the mandated value itself from
  // being set. The settings below follow the same order.
  system->setMayChange(PiCoSystem::kMayIPLookup, 1);
  long mode = readInt(L"IP address lookup mode", 2, changeable);
  // A stored number that the setter refuses is replaced by 2, the same value that a missing entry
  // gets.
  if (system->setIPAddrLookupMode(static_cast<unsigned long>(mode)) != 0) system->setIPAddrLookupMode(2);
  system->setMayChange(PiCoSystem::kMayIPLookup, changeable != 0);

  system->setMayChange(PiCoSystem::kMayPortLookup, 1);
  mode = readInt(L"Port lookup mode", 2, changeable);
  if (system->setPortLookupMode(static_cast<unsigned long>(mode)) != 0) system->setPortLookupMode(2);
  system->setMayChange(PiCoSystem::kMayPortLookup, changeable != 0);

  system->setConnectTimeout(static_cast<unsigned long>(config.connectTimeout(name, env.c_str())));

  system->setMayChange(PiCoSystem::kMaySecure, 1);
  long tls = readInt(L"Secure Sockets Layer", 0, changeable);
  if (system->setUseSecureSockets(tls == 1 ? 1 : 0) != 0) system->setUseSecureSockets(0);
  // Only secure sockets that are on can be pinned. With a lookup of 1 and changeable 0 they stay
  // on for good; with 0 and 0 the flag is still 1, so a caller may turn them on.
  system->setMayChange(PiCoSystem::kMaySecure, system->getUseSecureSockets() != 0 ? changeable != 0 : 1);

  system->setMayChange(PiCoSystem::kMayPersistence, 1);
  mode = readInt(L"Persistence Mode", 0, changeable);
  if (system->setPersistenceMode(static_cast<unsigned long>(mode)) != 0) system->setPersistenceMode(0);
  system->setMayChange(PiCoSystem::kMayPersistence, changeable != 0);

  system->setMayChange(PiCoSystem::kMayDefaultUserMode, 1);
  mode = readInt(L"Signon Mode", 0, changeable);
  if (system->setDefaultUserMode(static_cast<unsigned long>(mode)) != 0) system->setDefaultUserMode(0);
  system->setMayChange(PiCoSystem::kMayDefaultUserMode, changeable != 0);
  // Asks the object and not the local mode, because a refused value has been replaced by 0 above.
  if (system->getDefaultUserMode() == 2) system->setPromptMode(1);

  // These text lookups do not go through readInt, so the reset has to be done by hand.
  changeable = 1;
  system->setMayChange(PiCoSystem::kMayDefaultUserID, 1);
  PiNlWString user =
      config.getSystemAttributeW(changeable, L"User ID", L"", TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr, nullptr,
                                 name, env.c_str(), TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  system->setDefaultUserIDW(user.c_str());
  system->setMayChange(PiCoSystem::kMayDefaultUserID, changeable != 0);

  changeable = 1;
  system->setMayChange(PiCoSystem::kMayDescription, 1);
  PiNlWString description =
      config.getSystemAttributeW(changeable, L"Description", L"", TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr,
                                 nullptr, name, env.c_str(), TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  system->setDescriptionW(description.c_str());
  system->setMayChange(PiCoSystem::kMayDescription, changeable != 0);
  return 0;
}

// Mode 0 on a configured system still writes the first group before it returns 6116, so that code
// does not mean that nothing was stored.
unsigned int saveToSettings(PiCoSystemConfig& config, PiCoSystem* system, unsigned long mode,
                            const wchar_t* environment) {
  if (system == nullptr) return tqz::rc::kNullPointer;
  PiCoSystem* held = nullptr;
  // Takes a hold on the object through its handle for the length of the save. Each return from
  // here on has to pair it with releaseObject.
  unsigned int rc = PiCoSystem::getObject(system->handle(), &held);
  if (rc != 0) {
    scfgTrace() << "scfg:save - could not 'getObject' sysobj ptr, rc=" << rc << std::endl;
    return rc;
  }
  PiNlWString env = config.calculateEnvironmentW(environment);
  unsigned long exists = 0;
  // An empty name, a failed query and an unknown environment all end here, before anything is
  // written.
  if (env.empty() || config.environmentExistsW(env.c_str(), exists) != 0 || exists == 0) {
    scfgTrace() << "scfg:save - env does not exist env=" << PiNlWString::other(env.c_str()).c_str() << std::endl;
    PiCoSystem::releaseObject(held);
    return tqz::rc::kNoSuchEnvironment;
  }
  const wchar_t* name = system->getSystemNameW();
  scfgTrace() << "scfg:save - saving system object for sys=" << PiNlWString::other(name).c_str() << std::endl;
  unsigned long available = 1;
  // Asked before the first write, so that the writes below cannot sway the answer. A failed query
  // counts as configured, which keeps mode 0 from overwriting connection settings that may exist.
  if (config.getSystemStatusW(name, PiCoScfg_Configured, available, env.c_str()) != 0) available = 1;
  auto writeInt = [&](const wchar_t* key, long value) {
    config.setIntAttributeExW(key, value, kScopeSystemComponent, nullptr, nullptr, name, env.c_str(),
                              TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  };
  auto writeText = [&](const wchar_t* key, const wchar_t* value) {
    config.setAttributeExW(key, value != nullptr ? value : L"", kScopeSystemComponent, nullptr, nullptr, name,
                           env.c_str(), TQZCF_TARGET_OBJECT, TQZCF_VOLATILITY_OBJECT);
  };
  writeInt(L"Version Release Level", static_cast<long>(system->getHostVRM()));
  // The host CCSID a sign-on learnt, for the national-language code and
  // the system objects of later processes (the sign-on cache lives only as
  // long as this process).
  unsigned long ccsid = 0;
  // A CCSID of 0 is not written, so an object that never learnt one leaves the stored value as it
  // is.
  if (system->getHostCCSID(&ccsid) == 0 && ccsid != 0) writeInt(L"CCSID", static_cast<long>(ccsid));
  int admin = 0;
  system->getAdminSystemIndicator(&admin);
  writeInt(L"Admin System Indicator", admin);
  unsigned long storedMode = 0;
  config.getDefaultUserModeW(name, storedMode);
  // storedMode stays 0 when it cannot be read. With a stored mode of 2, mode 0 keeps the stored
  // sign-on mode and user ID, while mode 1 replaces both.
  if (mode == 1 || storedMode == 0) {
    writeInt(L"Signon Mode", static_cast<long>(system->getDefaultUserMode()));
    wchar_t user[PiSySecurity::kMaxUserID + 1] = {};
    system->getDefaultUserIDW(user);
    writeText(L"User ID", user);
  }
  PiNlWString defaultName;
  // The first system saved in an environment becomes its default; a default already there is kept.
  if (config.getDefaultSystemNameW(defaultName, env.c_str()) != 0 || defaultName.empty())
    config.setDefaultSystemNameW(name, env.c_str());
  if (mode == 0 && available != 0) {
    PiCoSystem::releaseObject(held);
    return 6116;
  }
  writeInt(L"Secure Sockets Layer", system->getUseSecureSockets());
  writeInt(L"Port lookup mode", static_cast<long>(system->getPortLookupMode()));
  writeInt(L"IP address lookup mode", static_cast<long>(system->getIPAddrLookupMode()));
  writeInt(L"Persistence Mode", static_cast<long>(system->getPersistenceMode()));
  writeInt(L"Connect Timeout", static_cast<long>(system->getConnectTimeout()));
  // Without an override no address is written, and one stored earlier stays.
  if (system->parms().ipAddrOverride[0] != '\0') {
    PiNlWString address = PiNlString::other(system->parms().ipAddrOverride);
    config.saveIPAddrW(address.c_str(), name, env.c_str(), nullptr);
  }
  writeText(L"Description", system->getDescriptionW());
  PiCoSystem::releaseObject(held);
  return 0;
}

}  // namespace tqz::system
