/*
 * Reads and writes the sign-on settings of the "Security" node and answers Kerberos requests on a
 * platform that has none. The password cache and warning settings go through the current-user
 * target set in the constructor, while the FIPS switch names the all-users target in each call.
 * Getters repair values they can't use by writing a valid one back, so a read can change the
 * configuration. The Kerberos class keeps one cached availability word, and its ticket calls end
 * in a fixed error code.
 */
#include "security/PiSySecurityConfig.hpp"

#include "base/trace/PiSvTrcData.hpp"
#include "platform/lasting.hpp"

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

constexpr TQZCF_SCOPE kScopeComponent = TQZCF_SCOPE_COMPONENT;
constexpr wchar_t kCaching[] = L"PasswordCaching";
constexpr wchar_t kWarningDays[] = L"PasswordExpirationWarningDays";
constexpr wchar_t kFips[] = L"FIPS Mode";
constexpr unsigned long kMaxWarningDays = 366;

}  // namespace

PiSySecurityConfig::PiSySecurityConfig()
    : PiBbIdentifierBasedKeyWord(PiNlWString(L""), PiNlWString(L"Security"), TQZCF_TARGET_CURRENT_USER,
                                 kScopeComponent, TQZCF_NON_VOLATILE) {}

PiSySecurityConfig::~PiSySecurityConfig() = default;

// Only "0" turns caching off. A text such as "yes" counts as on and is replaced by "1"; a missing
// value takes the "1" given as fallback.
bool PiSySecurityConfig::isPasswordCacheEnabled() {
  PiNlWString v = getAttributeW(kCaching, L"1", TQZCF_LOOKUP_ALL);
  if (v == L"0") return false;
  if (v != L"1") setAttributeW(kCaching, L"1");
  return true;
}

unsigned long PiSySecurityConfig::enablePasswordCache() { return setAttributeW(kCaching, L"1"); }
unsigned long PiSySecurityConfig::disablePasswordCache() { return setAttributeW(kCaching, L"0"); }

// A result of 0 from the mandate lookup means that no policy fixes the value, so the user may
// change it.
bool PiSySecurityConfig::canModifyPasswordCacheSetting() {
  return attrIsMandatedExW(kCaching, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr, TQZCF_TARGET_OBJECT) == 0;
}

unsigned long PiSySecurityConfig::getWarningDays() {
  PiNlWString v = getAttributeW(kWarningDays, L"14", TQZCF_LOOKUP_ALL);
  // Text without leading digits gives 0 days. "400" is over the limit, so 366 is written back and
  // returned; "-1" wraps to a huge unsigned number and ends as 366 too.
  unsigned long days = std::wcstoul(v.c_str(), nullptr, 10);
  if (days > kMaxWarningDays) {
    setAttributeW(kWarningDays, L"366");
    days = kMaxWarningDays;
  }
  return days;
}

// Clamps before storing, so getWarningDays finds nothing to repair in a value set here.
unsigned long PiSySecurityConfig::setWarningDays(unsigned long days) {
  if (days > kMaxWarningDays) days = kMaxWarningDays;
  return setAttributeW(kWarningDays, std::to_wstring(days).c_str());
}

bool PiSySecurityConfig::canModifyExpWarningSetting() {
  return attrIsMandatedExW(kWarningDays, TQZCF_SCOPE_OBJECT, nullptr, nullptr, nullptr, nullptr,
                           TQZCF_TARGET_OBJECT) == 0;
}

bool PiSySecurityConfig::isFIPSModeSwitchOn() {
  TQZCF_LOCATION location;
  // Any stored number other than 1 counts as off.
  return getIntAttributeExW(location, kFips, 1, TQZCF_LOOKUP_CONFIGURED, kScopeComponent, nullptr, L"Security",
                            nullptr, nullptr, TQZCF_TARGET_ALL_USERS, TQZCF_NON_VOLATILE) == 1;
}

unsigned long PiSySecurityConfig::setFIPSModeSwitch(int on) {
  // Reduced to 0 or 1 because the getter compares with exactly 1: an argument of 5 is stored as 1.
  return setIntAttributeExW(kFips, on ? 1 : 0, kScopeComponent, nullptr, L"Security", nullptr, nullptr,
                            TQZCF_TARGET_ALL_USERS, TQZCF_NON_VOLATILE);
}

PiSyKerberos::~PiSyKerberos() = default;

unsigned long PiSyKerberos::isKerberosAvailable() {
  // Turns the "not asked yet" mark into 0, so callers never see the mark itself.
  if (availability_ == 0xFFFFFFFFu) availability_ = 0;
  return availability_;
}

unsigned long PiSyKerberos::checkForKerberosPackage() {
  availability_ = 0;
  return 0;
}

unsigned long PiSyKerberos::getKerberosTicket(const char*, unsigned char*, unsigned long*) {
  isKerberosAvailable();
  // ticket and length are left untouched, so callers must test the return code before using them.
  return kNotAvailable;
}

unsigned long PiSyKerberos::getKerberosTicket(const char* principal, unsigned char* ticket, unsigned long* length,
                                              bool) {
  return getKerberosTicket(principal, ticket, length);
}

// Status 0 passes without a trace record; each other status is traced in hex and collapses into
// the one code kKerberosError.
unsigned long PiSyKerberos::mapSSPItoRC(int status) {
  if (status == 0) return 0;
  PiSvTrcData::ScopedRecord record(dTraceSY);
  record << "kerb::" << "mapSSPItoRC: " << setHex << status << " -> " << "kerberos error" << std::endl;
  return kKerberosError;
}

PiSyKerberos& pisykerb() {
  static PiSyKerberos& holder = tqz::keep<PiSyKerberos>();
  return holder;
}
