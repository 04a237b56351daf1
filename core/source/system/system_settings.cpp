// The settings of a system object: forwarded to its security object or kept
// in its parameter block, frozen once signed on, refused when an
// administrator mandates another value.
#include <strings.h>

#include <cstring>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "comm/PiCoSockets.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "system/PiCoSystem.hpp"

namespace {

PiSvTrcData& trace() { return dTraceCO3; }

}  // namespace

// True means the caller must refuse with kSettingMandated. A zero in mayChange_ marks a mandated
// setting; asking for the value it already has is let through, and the setter then stores it
// again. With secure sockets mandated at 1, setting 1 returns 0 and setting 0 is refused. Setters
// that use this test for sign-on first, where sign-on freezes them, then the range, then the
// mandate, and write last, so a refusal changes nothing.
bool PiCoSystem::mandatedAndDifferent(MayChange which, bool differs, const char* what) const {
  if (mayChange_[which] != 0) return false;
  if (!differs) {
    trace() << parms_.tracePrefix << " : " << what << "; it is mandated, but set to same value; NO-OP -> SUCCESS"
            << std::endl;
    return false;
  }
  return true;
}

// After sign-on this returns kSignedOnAlready before the security object sees the value; the same
// test opens the password and mode setters below. No mandate is consulted for the user ID itself,
// only for the default user ID.
unsigned int PiCoSystem::setUserID(const char* userID) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setUserIDEx(userID);
}

unsigned int PiCoSystem::setUserIDW(const wchar_t* userID) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setUserIDExW(userID);
}

unsigned int PiCoSystem::setPassword(const char* password) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setPasswordEx(password);
}

unsigned int PiCoSystem::setPasswordW(const wchar_t* password) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setPasswordExW(password);
}

// Does not use mandatedAndDifferent because the present value must first be fetched, which can
// fail, and because user IDs compare without regard to case. With "USER1" mandated, "user1"
// returns 0 and nothing is written; a null or an unreadable present value is refused.
unsigned int PiCoSystem::setDefaultUserIDW(const wchar_t* userID) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  if (mayChange_[kMayDefaultUserID] == 0) {
    wchar_t current[PiSySecurity::kMaxUserID + 1] = {};
    if (security_.getDefaultUserIDW(current) != 0 || userID == nullptr || wcscasecmp(current, userID) != 0)
      return tqz::rc::kSettingMandated;
    return 0;
  }
  return security_.setDefaultUserIDW(userID);
}

unsigned int PiCoSystem::setPromptMode(unsigned long mode) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setPromptMode(mode);
}

unsigned int PiCoSystem::setValidateMode(unsigned long mode) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setValidateMode(mode);
}

unsigned int PiCoSystem::setDefaultUserMode(unsigned long mode) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  // The present value is read back from the security object, which keeps this mode; parms_ is not
  // involved.
  if (mandatedAndDifferent(kMayDefaultUserMode, mode != getDefaultUserMode(), "setDefaultUserMode"))
    return tqz::rc::kSettingMandated;
  return security_.setDefaultUserMode(mode);
}

unsigned int PiCoSystem::setPersistenceMode(unsigned long mode) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  if (mandatedAndDifferent(kMayPersistence, mode != getPersistenceMode(), "setPersistenceMode"))
    return tqz::rc::kSettingMandated;
  return security_.setPersistenceMode(mode);
}

unsigned int PiCoSystem::setUserIDOrigin(unsigned long origin) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  return security_.setUserIDOrigin(origin);
}

unsigned int PiCoSystem::setUseSecureSockets(int on) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  // Reduced to 0 or 1 before the comparison. Otherwise a caller passing 5 for "on" would seem to
  // differ from a mandated 1 and be refused.
  const int value = on != 0 ? 1 : 0;
  if (mandatedAndDifferent(kMaySecure, value != parms_.sslEnabled, "setUseSecureSockets"))
    return tqz::rc::kSettingMandated;
  parms_.sslEnabled = value;
  return 0;
}

unsigned int PiCoSystem::setIPAddrLookupMode(unsigned long mode) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  // Modes 0 to 5 pass. The type is unsigned, so a negative number converted by the caller arrives
  // as a huge one and is refused too. The range is tested before the mandate, so a bad mode gives
  // kInvalidParameter even when the setting is mandated.
  if (mode >= 6) {
    trace() << parms_.tracePrefix << " : INVALID value for ipAddrLkupMode set: " << mode << std::endl;
    return tqz::rc::kInvalidParameter;
  }
  if (mandatedAndDifferent(kMayIPLookup, mode != parms_.ipAddressLookupMode, "setIPAddrLookupMode"))
    return tqz::rc::kSettingMandated;
  parms_.ipAddressLookupMode = mode;
  return 0;
}

unsigned int PiCoSystem::setPortLookupMode(unsigned long mode) {
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  // Modes 0 to 2 pass.
  if (mode >= 3) {
    trace() << parms_.tracePrefix << " : INVALID value for portLkupMode set: " << mode << std::endl;
    return tqz::rc::kInvalidParameter;
  }
  if (mandatedAndDifferent(kMayPortLookup, mode != parms_.portLookupMode, "setPortLookupMode"))
    return tqz::rc::kSettingMandated;
  parms_.portLookupMode = mode;
  return 0;
}

// An explicit address takes effect together with lookup mode 4, so both settings must allow the
// change. The tests all come before the first write.
unsigned int PiCoSystem::setIPAddr(const char* address) {
  if (address == nullptr) return tqz::rc::kNullPointer;
  if (isValidated()) return tqz::rc::kSignedOnAlready;
  // If the lookup mode is mandated, the call can go on only when the mode is already 4, since it
  // could not be switched later.
  if (mayChange_[kMayIPLookup] == 0) {
    if (parms_.ipAddressLookupMode != 4) return tqz::rc::kSettingMandated;
    trace() << parms_.tracePrefix << " : setIPAddr, cannot chg ipaddrlkup mode, but it is already NEVER, continuing"
            << std::endl;
  }
  if (mayChange_[kMayIPAddress] == 0) {
    // Compares the text, not the numeric address, so another spelling of the same address is
    // refused.
    if (std::strcmp(address, parms_.ipAddrOverride) != 0) return tqz::rc::kSettingMandated;
    trace() << parms_.tracePrefix << " : setIPAddr, cannot chg ipaddr, but it is same as new value, continuing"
            << std::endl;
  }
  unsigned long value = PiCoSockets::ipAddrtoul(address);
  // The number serves only as a check; what gets stored is the text. Zero and all ones are both
  // refused.
  if (value == 0 || value == 0xFFFFFFFFul) return tqz::rc::kInvalidParameter;
  // The mode is set first and the address is written only if that worked, so a refusal leaves the
  // old override in place.
  unsigned int rc = setIPAddrLookupMode(4);
  if (rc == 0) std::snprintf(parms_.ipAddrOverride, sizeof parms_.ipAddrOverride, "%s", address);
  trace() << parms_.tracePrefix << " : setIPAddr exit, ipAddr now " << parms_.ipAddrOverride << std::endl;
  return rc;
}

// The buffer must hold kAddrOverrideLength + 1 characters, as both paths are given that size. An
// override is returned as it stands, without asking a server object.
unsigned int PiCoSystem::getIPAddr(char* buffer) {
  if (buffer == nullptr) return tqz::rc::kNullPointer;
  if (parms_.ipAddrOverride[0] != '\0') {
    std::snprintf(buffer, SYSTEMPARMS::kAddrOverrideLength + 1, "%s", parms_.ipAddrOverride);
    trace() << parms_.tracePrefix << " : getIPAddr, returning overridden address" << std::endl;
    return 0;
  }
  // A local server object made for this one question; it is not entered in servers_ and is gone
  // when the method returns.
  PiCoServer transient(0, parms_);
  return transient.getHostIpAddress(buffer, SYSTEMPARMS::kAddrOverrideLength + 1);
}

// Neither sign-on nor a mandate blocks this setting. Larger values are cut rather than refused:
// kMaxTimeout + 5 is stored as kMaxTimeout and the call returns 0.
unsigned int PiCoSystem::setConnectTimeout(unsigned long seconds) {
  parms_.timeout = seconds >= SYSTEMPARMS::kMaxTimeout ? SYSTEMPARMS::kMaxTimeout : seconds;
  return 0;
}

unsigned int PiCoSystem::setDescriptionW(const wchar_t* description) {
  if (description == nullptr) return tqz::rc::kNullPointer;
  std::wstring text(description);
  // Cut before the comparison, so a text that matches a mandated description once shortened counts
  // as the same value. The limit counts wide characters. Sign-on does not freeze the description.
  if (text.size() > kMaxDescription) text.resize(kMaxDescription);
  if (mandatedAndDifferent(kMayDescription, text != descriptionW_, "setDescriptionW"))
    return tqz::rc::kSettingMandated;
  descriptionW_ = text;
  // The narrow form is rebuilt from the shortened text so that both forms describe the same
  // string.
  description_ = PiNlWString::other(text.c_str());
  return 0;
}

// Follows the tests in setIPAddr. With the lookup mode mandated at 2 the answer is false whatever
// the address flag says; mandated at 4, the address flag decides. setIPAddr still accepts a
// mandated address given again unchanged, although the answer here is false.
bool PiCoSystem::getMayChgIPAddress() const {
  if (isValidated()) return false;
  if (parms_.ipAddressLookupMode != 4 && mayChange_[kMayIPLookup] == 0) return false;
  return mayChange_[kMayIPAddress] != 0;
}

unsigned int PiCoSystem::getHostVRM(unsigned long* vrm) const {
  unsigned int rc = security_.getHostVRM(vrm);
  // *vrm is read only after a return code of 0.
  if (rc == 0) trace() << parms_.tracePrefix << " : hostVRM=" << toHex(static_cast<std::uint32_t>(*vrm)) << std::endl;
  return rc;
}

unsigned long PiCoSystem::getHostVRM() const {
  // Starts at 0, so a failed query that leaves it untouched comes back as 0; the return code is
  // dropped.
  unsigned long vrm = 0;
  getHostVRM(&vrm);
  return vrm;
}

unsigned int PiCoSystem::getHostCCSID(unsigned long* ccsid) const {
  if (ccsid == nullptr) return tqz::rc::kNullPointer;
  unsigned int rc = security_.getHostCCSID(ccsid);
  // The caller gets 500 to work with along with a non-zero return code that says it is a default.
  // Other errors are passed on, and *ccsid is then not set here.
  if (rc == tqz::rc::kSignonValueUnknown) {
    *ccsid = 500;
    return tqz::rc::kHostCcsidUnknown;
  }
  return rc;
}

unsigned long PiCoSystem::getHostCCSID() const {
  unsigned long ccsid = 500;
  // Returns 500 on any failure, whatever the failed call may have left in the variable.
  if (getHostCCSID(&ccsid) != 0) return 500;
  return ccsid;
}

// ---- password operations

unsigned int PiCoSystem::verifyUserIDPasswordW(const wchar_t* userID, const wchar_t* password) {
  // Records only whether a password was given, not its text. The converted user ID is a temporary
  // that lives until the end of this statement, so its c_str() is good for the whole line.
  trace() << parms_.tracePrefix << " : verifyUserIDPassword called with uid="
          << (userID != nullptr ? PiNlWString::other(userID).c_str() : "(NULL)")
          << (password != nullptr ? " non-NULL pwd" : " NULL pwd") << std::endl;
  unsigned int rc = security_.verifyUserIDPasswordW(userID, password);
  // Success clears the message list; after a failure the messages stay for the caller to read.
  if (rc == 0) PiSvMessage::clearMessageList();
  return rc;
}

// The empty string stands in for a null user ID only during conversion; the wide method still
// receives null.
unsigned int PiCoSystem::verifyUserIDPassword(const char* userID, const char* password) {
  PiNlWString user = PiNlString::other(userID != nullptr ? userID : "");
  std::wstring secret = A2W_password(password);
  unsigned int rc = verifyUserIDPasswordW(userID != nullptr ? user.c_str() : nullptr, secret.c_str());
  // Wiped only after the call, which reads the password through a pointer into this string.
  // Destroying a std::wstring frees its memory without clearing it.
  tqz::platform::wipeSecret(secret);
  return rc;
}

unsigned int PiCoSystem::changePasswordW(const wchar_t* userID, const wchar_t* oldPassword,
                                         const wchar_t* newPassword) {
  trace() << parms_.tracePrefix << " : changePassword() called with uid="
          << (userID != nullptr ? PiNlWString::other(userID).c_str() : "(NULL)")
          << (oldPassword != nullptr ? " non-NULL oldpwd" : " NULL oldpwd")
          << (newPassword != nullptr ? " non-NULL newpwd" : " NULL newpwd") << std::endl;
  unsigned int rc = security_.changePasswordW(userID, oldPassword, newPassword);
  if (rc == 0) PiSvMessage::clearMessageList();
  return rc;
}

// Converts all three arguments, but hands each null on as null, so the wide method can tell a
// missing password from an empty one.
unsigned int PiCoSystem::changePassword(const char* userID, const char* oldPassword, const char* newPassword) {
  PiNlWString user = PiNlString::other(userID != nullptr ? userID : "");
  std::wstring oldSecret = A2W_password(oldPassword);
  std::wstring newSecret = A2W_password(newPassword);
  unsigned int rc = changePasswordW(userID != nullptr ? user.c_str() : nullptr,
                                    oldPassword != nullptr ? oldSecret.c_str() : nullptr,
                                    newPassword != nullptr ? newSecret.c_str() : nullptr);
  // Both converted passwords are wiped whatever the return code; rc was saved before, so the
  // result is not affected.
  tqz::platform::wipeSecret(oldSecret);
  tqz::platform::wipeSecret(newSecret);
  return rc;
}
