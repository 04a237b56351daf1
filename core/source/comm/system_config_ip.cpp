// The IP address cache of a system: the address text, the time it was stored
// and, in the volatile section, whether a lookup was saved in this session.
#include <cstring>

#include "comm/PiCoSystemConfig.hpp"
#include "comm/socket_system.hpp"
#include "comm/system_config_keys.hpp"

using namespace tqz::comm::scfg;

namespace {

// Keeps one cached IP address per system, stored in the component's settings below that system.
// Saving writes three values together: the address text and its time stamp, both non-volatile, and
// a volatile flag that a lookup was done. Filling reads the address and the stamp back, each only
// when the caller passed a place for it, and the lookup mode decides how widely the address is
// searched for. The stamp is handed back without its age being judged.
constexpr const wchar_t* kIPAddress = L"IP Address";
constexpr const wchar_t* kCacheTime = L"IP Address cache timeout";
constexpr const wchar_t* kLookupDone = L"IP address lookup done";
constexpr const wchar_t* kLookupMode = L"IP address lookup mode";
constexpr unsigned long kNeverLookUp = 4;

}  // namespace

unsigned int PiCoSystemConfig::saveIPAddrW(const wchar_t* address, const wchar_t* system, const wchar_t* environment,
                                           std::int64_t* when) {
  unsigned long found = 0;
  // A system that cannot be found is no error: nothing is stored, *when keeps its old value and
  // the result is still 0, so the return code does not tell whether the address was saved.
  if (systemIsAvailableW(system, found, environment) != 0 || found == 0) return 0;
  const std::int64_t now = tqz::comm::wallClock().nowSeconds();
  // A null address is stored as empty text, which overwrites an earlier address while the stamp
  // and the flag are still renewed.
  setAttributeExW(kIPAddress, address != nullptr ? address : L"", kScopeSystemComponent, nullptr, nullptr, system,
                  environment, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE);
  // The settings keep 32-bit numbers; the stamp is read back unsigned.
  setIntAttributeExW(kCacheTime, static_cast<long>(static_cast<std::uint32_t>(now)), kScopeSystemComponent, nullptr,
                     nullptr, system, environment, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE);
  setIntAttributeExW(kLookupDone, 1, kScopeSystemComponent, nullptr, nullptr, system, environment,
                     TQZCF_TARGET_OBJECT, TQZCF_VOLATILE);
  if (when != nullptr) *when = now;
  return 0;
}

unsigned int PiCoSystemConfig::fillIPAddr(char* address, const char* system, const char* environment,
                                          std::int64_t* when, unsigned long* mayChange,
                                          const unsigned long* lookupMode) {
  Wide wideSystem(system);
  Wide wideEnvironment(environment);
  unsigned long mode = 0;
  // A mode given by the caller replaces the stored one, which is then not read at all, and is
  // reported as not changeable.
  if (lookupMode != nullptr) {
    mode = *lookupMode;
    if (mayChange != nullptr) *mayChange = 0;
  } else {
    unsigned long changeable = 1;
    mode = static_cast<unsigned long>(getSystemIntAttributeW(changeable, kLookupMode, 2, TQZCF_LOOKUP_ALL,
                                                             kScopeSystemComponent, nullptr, nullptr, wideSystem,
                                                             wideEnvironment, TQZCF_TARGET_OBJECT,
                                                             TQZCF_VOLATILITY_OBJECT));
    if (mayChange != nullptr) *mayChange = changeable;
  }
  if (address != nullptr) {
    TQZCF_LOCATION location;
    // Only the never-look-up mode (4) searches with TQZCF_LOOKUP_ALL; the other modes accept a
    // configured address alone.
    unsigned long flags = mode == kNeverLookUp ? TQZCF_LOOKUP_ALL : TQZCF_LOOKUP_CONFIGURED;
    PiNlWString text = getAttributeExW(location, kIPAddress, L"", flags, kScopeSystemComponent, nullptr, nullptr,
                                       wideSystem, wideEnvironment, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE);
    PiNlString narrow = PiNlWString::other(text.c_str());
    // The caller's buffer must hold kAddrTextSize bytes. Longer text is cut to leave room for the
    // terminator.
    std::size_t length = narrow.size() < kAddrTextSize - 1 ? narrow.size() : kAddrTextSize - 1;
    std::memcpy(address, narrow.data(), length);
    address[length] = '\0';
  }
  if (when != nullptr) {
    unsigned long changeable = 1;
    // Where long has 32 bits, a stamp from 2147483648 on comes back negative; going through
    // uint32_t before widening restores the positive value.
    long stamp = getSystemIntAttributeW(changeable, kCacheTime, 0, TQZCF_LOOKUP_ALL, kScopeSystemComponent, nullptr,
                                        nullptr, wideSystem, wideEnvironment, TQZCF_TARGET_OBJECT,
                                        TQZCF_VOLATILITY_OBJECT);
    *when = static_cast<std::int64_t>(static_cast<std::uint32_t>(stamp));
  }
  return 0;
}

unsigned int PiCoSystemConfig::getIPAddrLookupDoneW(unsigned long& done, const wchar_t* system,
                                                    const wchar_t* environment) {
  TQZCF_LOCATION location;
  done = static_cast<unsigned long>(getIntAttributeExW(location, kLookupDone, 0, TQZCF_LOOKUP_CONFIGURED,
                                                       kScopeSystemComponent, nullptr, nullptr, system, environment,
                                                       TQZCF_TARGET_OBJECT, TQZCF_VOLATILE));
  return 0;
}
