// The security C interface: sign-on services through a security handle that
// holds one system object, with the system object's codes folded into this
// interface's own range.
#include <cstring>
#include <string>

#include "base/service/PiSvLogMessage.hpp"
#include "base/trace/PiSvDTrace.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzsyapi.hpp"
#include "platform/c_boundary.hpp"
#include "platform/export.hpp"
#include "platform/return_codes.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "tqzsy.h"
#include "platform/lasting.hpp"

// Turns C calls on a security handle into calls on the PiCoSystem object in the cell behind it. A
// handle starts out with an empty cell, and SetSys has to fill it before the sign-on, password and
// date functions can work. Those functions hold the cell, take their own use of its system object
// for the length of the call, and pass the result through mapRC. The change, verify and logon
// functions also share a frame that collects messages for an error handle. The warning-day
// functions go straight to the security configuration, and the password prompt builds a temporary
// system object of its own.
TQZ_EXPORT PiBbHandleManager<PiSySecurityObj>& tqzSY_HandleMgr = tqz::keep<PiBbHandleManager<PiSySecurityObj>>();

namespace tqz::capi {

// Codes below 8000 pass through, so a code this interface already owns survives the fold. Listed
// codes from 8000 up mostly move down by 2000, for instance 8002 to 6002, but 8001 becomes 6000
// and 8999 becomes 6255. A new system-object code needs an entry here, or callers see
// kUnexpectedError.
unsigned int mapRC(unsigned int code) {
  if (code < 8000) return code;
  switch (code) {
    case 8001: return 6000;
    case 8002: case 8003: case 8004: case 8007: case 8011: case 8013: case 8015: case 8019: case 8022:
      return code - 2000;
    case 8402: return rc::kSecurityValueUnknown;
    case 8504: return rc::kSecurityNoSystem;
    case 8999: return 6255;
    default: break;
  }
  // The gaps are deliberate cases of the default: 8264 gives 6264 and 8266 gives 6266, while 8265
  // and 8269 fall through to kUnexpectedError.
  if ((code >= 8257 && code <= 8264) || (code >= 8266 && code <= 8268) || (code >= 8270 && code <= 8274))
    return code - 2000;
  return rc::kUnexpectedError;
}

}  // namespace tqz::capi

namespace {

// Compared with strlen, so the limit counts bytes without the terminator: 255 bytes pass and 256
// are refused.
constexpr std::size_t kMaxSystemName = 255;

using Cell = PiBbHandleManager<PiSySecurityObj>::Hold;

// The cell's system object with one use of this call's own, or null.
class CellSystem {
 public:
  explicit CellSystem(PiSySecurityObj& cell) {
    std::lock_guard<std::mutex> hold(cell.lock);
    // The use is taken while the lock is held, because SetSys detaches the pointer under the same
    // lock before it releases the object. If useObject fails, system_ stays null and the
    // destructor releases nothing.
    if (cell.system != nullptr && PiCoSystem::useObject(cell.system) == 0) system_ = cell.system;
  }
  ~CellSystem() {
    if (system_ != nullptr) PiCoSystem::releaseObject(system_);
  }
  // A copy would release the same single use twice.
  CellSystem(const CellSystem&) = delete;
  CellSystem& operator=(const CellSystem&) = delete;
  PiCoSystem* get() const { return system_; }

 private:
  PiCoSystem* system_ = nullptr;
};

// The function is noexcept, so an exception that got past the inner traced would terminate the
// process instead of unwinding into a C caller.
template <typename Body>
unsigned int traced(const char* name, Body&& body) noexcept {
  return tqz::capi::traced(dTraceSY, name, std::forward<Body>(body));
}

// The frame of the three functions with an error handle.
template <typename Call>
unsigned int withErrorHandle(unsigned long securityHandle, unsigned long errorHandle, const char* function,
                             Call call) {
  // Built before the handle is looked up, so that even an invalid security handle can be reported
  // through the error handle.
  tqz::service::ErrorHandleFrame frame(errorHandle);
  Cell cell = tqzSY_HandleMgr.hold(securityHandle);
  if (!cell) {
    logMessage(frame.message(), 4010, "securityHandle", function, nullptr, nullptr, nullptr);
    frame.finish(tqz::rc::kInvalidHandle);
    return tqz::rc::kInvalidHandle;
  }
  // Declared after the cell, so it is destroyed first: the use of the system object is given back
  // while the cell is still held. The lock is not kept during the call, so a long sign-on does not
  // block SetSys.
  CellSystem system(*cell);
  unsigned int rc = 0;
  // The handle is valid but has no usable system object, as before the first successful SetSys.
  if (system.get() == nullptr) {
    logMessage(frame.message(), 4019, nullptr, nullptr, nullptr, nullptr, nullptr);
    rc = tqz::rc::kUnexpectedError;
  } else {
    rc = call(*system.get());
  }
  // The messages of the call reach the caller whatever the result, as a
  // sign-on that succeeded may have raised warnings.
  if (frame.message() != nullptr) frame.message()->setSnapshotList();
  // The callbacks return raw system-object codes and the fold happens here once; an 8007 from a
  // password check leaves as 6007.
  return tqz::capi::mapRC(rc);
}

// Also serves the failed sign-on count, not just dates. A cell without a system object gives
// kSecurityValueUnknown, the same code mapRC makes of 8402, so callers see one answer for both
// cases.
template <typename Query>
unsigned int dateQuery(const char* name, unsigned long securityHandle, Query query) {
  return traced(name, [&]() -> unsigned int {
    Cell cell = tqzSY_HandleMgr.hold(securityHandle);
    if (!cell) return tqz::rc::kInvalidHandle;
    CellSystem system(*cell);
    if (system.get() == nullptr) return tqz::rc::kSecurityValueUnknown;
    return tqz::capi::mapRC(query(*system.get()));
  });
}

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzSY_CreateSecurityObj(unsigned long* securityHandle) {
  return traced("CreateSecurityObj", [&]() -> unsigned int {
    // Tested before the allocation, so a null pointer creates neither an object nor a handle.
    if (securityHandle == nullptr) return tqz::rc::kNullPointer;
    *securityHandle = tqzSY_HandleMgr.getHandle(new PiSySecurityObj());
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSY_DeleteSecurityObj(unsigned long securityHandle) {
  return traced("DeleteSecurityObj", [&]() -> unsigned int {
    return tqzSY_HandleMgr.retire(securityHandle) ? 0 : tqz::rc::kInvalidHandle;
  });
}

// Replaces the cell's system object in three steps: detach the old one, create the new one, store
// it. The old object goes first, so if the creation fails the handle has no system until a later
// SetSys succeeds. The argument checks come before that and leave the current system in place.
TQZ_EXPORT unsigned int tqzSY_SetSys(unsigned long securityHandle, const char* systemName) {
  return traced("SetSys", [&]() -> unsigned int {
    Cell cell = tqzSY_HandleMgr.hold(securityHandle);
    if (!cell) return tqz::rc::kInvalidHandle;
    if (systemName == nullptr) return tqz::rc::kNullPointer;
    if (std::strlen(systemName) > kMaxSystemName) return tqz::rc::kInvalidParameter;
    PiCoSystem* old = nullptr;
    {
      // The lock covers just the pointer change. Releasing and creating happen outside it, so
      // other calls on this handle do not wait for them.
      std::lock_guard<std::mutex> hold(cell->lock);
      old = cell->system;
      cell->system = nullptr;
    }
    if (old != nullptr) PiCoSystem::releaseObject(old);
    PiCoSystem* created = nullptr;
    // Kept in a named variable because createW is given a pointer into its text.
    const PiNlWString name = PiNlString::other(systemName);
    const unsigned int rc = PiCoSystem::createW(&created, name.c_str(), nullptr);
    if (rc == 0) {
      std::lock_guard<std::mutex> hold(cell->lock);
      // Another SetSys meanwhile: the later one wins, this one's goes.
      std::swap(cell->system, created);
    }
    // After the swap, created holds whatever the cell contained at that moment: normally null, or
    // the object of a SetSys that finished in between, whose use is given back here.
    if (created != nullptr) PiCoSystem::releaseObject(created);
    return tqz::capi::mapRC(rc);
  });
}

// The handle is just checked for validity; the system is chosen by systemName, not by the object
// in the cell. userID has to offer TQZCO_USERID_SIZE characters, since that is the length passed
// on for it.
TQZ_EXPORT unsigned int tqzSY_GetUserID(unsigned long securityHandle, const char* systemName, char* userID) {
  return traced("GetUserID", [&]() -> unsigned int {
    if (!tqzSY_HandleMgr.hold(securityHandle)) return tqz::rc::kInvalidHandle;
    if (systemName == nullptr || userID == nullptr) return tqz::rc::kNullPointer;
    if (std::strlen(systemName) > kMaxSystemName) return tqz::rc::kInvalidParameter;
    PiCoSystem* object = nullptr;
    // Serves as an existence test: the object is released at once, and its purpose is to tell
    // kSecurityNoSystem apart from a failed user ID query, which gives kSecurityUserIDFailed.
    if (PiCoSystem::getObject(systemName, &object, 0, 1) != 0) return tqz::rc::kSecurityNoSystem;
    PiCoSystem::releaseObject(object);
    unsigned long length = TQZCO_USERID_SIZE;
    return tqzCO_GetUserID(systemName, userID, 1, &length) != 0 ? tqz::rc::kSecurityUserIDFailed : 0u;
  });
}

TQZ_EXPORT unsigned int tqzSY_ChangePwd(unsigned long securityHandle, const char* userID, const char* oldPassword,
                                        const char* newPassword, unsigned long errorHandle) {
  return traced("ChangePwd", [&] {
    return withErrorHandle(securityHandle, errorHandle, "tqzSY_ChangePwd", [&](PiCoSystem& system) {
      return system.changePassword(userID, oldPassword, newPassword);
    });
  });
}

TQZ_EXPORT unsigned int tqzSY_VerifyUserIDPwd(unsigned long securityHandle, const char* userID, const char* password,
                                              unsigned long errorHandle) {
  return traced("VerifyUserIDPwd", [&] {
    return withErrorHandle(securityHandle, errorHandle, "tqzSY_VerifyUserIDPwd", [&](PiCoSystem& system) {
      return system.verifyUserIDPassword(userID, password);
    });
  });
}

// A password goes into the per-user cache only once the host has accepted
// it: a sign-on decision that did not reach the host is followed by a check
// of the pair with the host's sign-on server before anything is kept, and
// nothing is kept when the cache is switched off.
TQZ_EXPORT unsigned int tqzSY_LogonUser(unsigned long securityHandle, const char* userID, const char* password,
                                        unsigned long errorHandle) {
  return traced("LogonUser", [&] {
    return withErrorHandle(securityHandle, errorHandle, "tqzSY_LogonUser", [&](PiCoSystem& system) {
      unsigned int rc = system.setUserID(userID);
      if (rc == 0) rc = system.setPassword(password);
      // Leaves before the prompt mode is changed, so there is nothing to restore on this path.
      if (rc != 0) return rc;
      system.setPromptMode(2);
      rc = system.signon();
      if (rc == 0 && !system.isValidated()) rc = system.verifyUserIDPassword(userID, password);
      if (rc == 0 && PiSySecurityConfig().isPasswordCacheEnabled()) {
        // The cache entry is keyed by the user ID read back from the system object, not by the
        // caller's argument.
        char user[TQZCO_USERID_SIZE] = {};
        system.getUserID(user);
        PiSyVolatilePwdCache().setPassword(system.getSystemName(), user, password, 1);
      }
      // The system object stays in the cell after this call, so the mode set for this sign-on must
      // not carry over to later ones.
      system.setPromptMode(0);
      return rc;
    });
  });
}

// Has no error handle, so a failure shows in the return code alone. The results of the two setters
// are not looked at; the answer is the folded code of signon.
TQZ_EXPORT unsigned int tqzSY_Logon(unsigned long securityHandle) {
  return traced("Logon", [&]() -> unsigned int {
    Cell cell = tqzSY_HandleMgr.hold(securityHandle);
    if (!cell) return tqz::rc::kInvalidHandle;
    CellSystem system(*cell);
    if (system.get() == nullptr) return tqz::rc::kUnexpectedError;
    system.get()->setUserID("");
    system.get()->setPassword("");
    return tqz::capi::mapRC(system.get()->signon());
  });
}

TQZ_EXPORT unsigned int tqzSY_GetDateTimeCurrentSignon(unsigned long securityHandle, _tqz_DateTime* date) {
  return dateQuery("GetDateTimeCurrentSignon", securityHandle, [&](PiCoSystem& s) { return s.getSignonDate(date); });
}

TQZ_EXPORT unsigned int tqzSY_GetDateTimeLastSignon(unsigned long securityHandle, _tqz_DateTime* date) {
  return dateQuery("GetDateTimeLastSignon", securityHandle, [&](PiCoSystem& s) { return s.getPrevSignonDate(date); });
}

TQZ_EXPORT unsigned int tqzSY_GetDateTimePwdExpires(unsigned long securityHandle, _tqz_DateTime* date) {
  return dateQuery("GetDateTimePwdExpires", securityHandle,
                   [&](PiCoSystem& s) { return s.getPasswordExpireDate(date); });
}

TQZ_EXPORT unsigned int tqzSY_GetFailedAttempts(unsigned long securityHandle, unsigned short* count) {
  return dateQuery("GetFailedAttempts", securityHandle, [&](PiCoSystem& s) { return s.getFailedSignons(count); });
}

// Needs no security handle. Its codes are not folded by mapRC: an 8002 from the prompt is returned
// as 8002, where tqzSY_ChangePwd would return 6002.
TQZ_EXPORT unsigned int tqzSY_ChangePasswordPromptW(void* window, const wchar_t* systemName, const wchar_t* userID) {
  return traced("ChangePasswordPromptW", [&]() -> unsigned int {
    PiCoSystem* system = nullptr;
    unsigned int rc = PiCoSystem::createW(&system, systemName != nullptr ? systemName : L"", nullptr);
    if (rc != 0) return rc;
    // Must come before the prompt, which takes no window argument itself.
    system->setWindowHandle(window);
    rc = system->changePasswordPromptW(userID);
    PiCoSystem::releaseObject(system);
    return rc;
  });
}

// Does not use traced, because the value returned is a yes or no (1 or 0) and not a return code.
TQZ_EXPORT unsigned int tqzSY_CanModifyWarningDays(void) {
  return tqz::boundary::guardedOr<unsigned int>("tqzSY_CanModifyWarningDays", 0, 0, []() -> unsigned int {
    // Declared before the scope, which is given its address, so that it is still alive when the
    // scope ends.
    unsigned int result = 0;
    PiSvDTrace scope(dTraceSY, PiSvDTrace::UInt, &result, "CanModifyWarningDays");
    result = PiSySecurityConfig().canModifyExpWarningSetting() ? 1 : 0;
    return result;
  });
}

TQZ_EXPORT unsigned int tqzSY_GetWarningDays(unsigned long* days) {
  return traced("GetWarningDays", [&]() -> unsigned int {
    if (days == nullptr) return tqz::rc::kNullPointer;
    *days = PiSySecurityConfig().getWarningDays();
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzSY_SetWarningDays(unsigned long days) {
  return traced("SetWarningDays", [&]() -> unsigned int {
    PiSySecurityConfig().setWarningDays(days);
    return 0;
  });
}

}  // extern "C"
