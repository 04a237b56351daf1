// The system objects through the C interface: life, connections and
// sign-on. A system handle is the registry's number of the object, checked on
// every call (a deleted handle never reaches another object); each call holds
// the object by one use from its look-up to its return.
#include <cstring>
#include <string>

#include "base/service/PiSvLogMessage.hpp"
#include "base/util/PiNlString.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqzco_substitute.hpp"
#include "capi/tqzco_system.hpp"
#include "platform/export.hpp"
#include "platform/secret_wipe.hpp"
#include "system/full_verify.hpp"
#include "tqzco.h"

namespace tqz::capi {
namespace {

// Turns handles into live system objects and runs one operation on each. The create calls make an
// object and publish it under a handle; the later calls resolve that handle, either with Held or
// inside withErrorHandle when an error handle is also passed, and return the object's own code.
// Deletion ends the handle first and the object afterwards. This reader takes the same route for
// the substitute functions, which reach it through the pointer registered by installSystemObjects.
unsigned readCredentials(unsigned long systemHandle, SystemCredentials& credentials) {
  Held held(systemHandle);
  if (held.rc() != 0) return held.rc();
  char user[TQZCO_USERID_SIZE] = {};
  held->getUserID(user);
  credentials.userID = user;
  // Room for the longest password and its terminator, filled with zeros, so that getPasswordW can
  // write straight into the string's storage.
  std::wstring wide(PiSySecurity::kMaxPassword + 1, L'\0');
  held->getPasswordW(&wide[0]);
  // Cuts the string at the first terminator; without this the unused zeros would count as part of
  // the password in the copy below.
  wide.resize(std::wcslen(wide.c_str()));
  credentials.passwordW = wide;
  credentials.password = PiNlWString::other(wide.c_str());
  // Clears only this function's working copy. The wide and narrow passwords in credentials remain,
  // and are the caller's to look after.
  platform::wipeSecret(wide);
  return 0;
}

}  // namespace

// Only registers the function; no handle is looked up until the reader is called.
void installSystemObjects() { setCredentialsReader(&readCredentials); }

}  // namespace tqz::capi

using tqz::capi::Held;
using tqz::capi::needPointer;
using tqz::capi::traced;
using tqz::capi::withErrorHandle;

extern "C" {

TQZ_EXPORT unsigned int tqzCO_CreateSystem(const char* systemName, unsigned long* systemHandle) {
  static constexpr char kName[] = "tqzCO_CreateSystem";
  return traced(kName, [&]() -> unsigned int {
    // Checked first: a system object made for nobody would stay registered.
    if (unsigned int rc = needPointer(systemHandle, 2, kName)) return rc;
    *systemHandle = 0;
    // Filled by create and given to publish only after a return of 0. On a failure the caller's
    // handle stays 0, as set above.
    PiCoSystem* object = nullptr;
    unsigned int rc = PiCoSystem::create(&object, systemName != nullptr ? systemName : "", nullptr);
    if (rc != 0) return rc;
    return PiCoSystem::publish(object, systemHandle);
  });
}

TQZ_EXPORT unsigned int tqzCO_CreateSystemLike(unsigned long systemHandle, const char* systemName,
                                               unsigned long* newHandle) {
  static constexpr char kName[] = "tqzCO_CreateSystemLike";
  return traced(kName, [&]() -> unsigned int {
    if (unsigned int rc = needPointer(newHandle, 3, kName)) return rc;
    // Holds the source object until the copy is finished, since createLikeW reads from it.
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    // A null name becomes an empty one. The narrow name is widened because the copy is made
    // through the wide member, the same one the W form uses.
    PiNlWString name = PiNlString::other(systemName != nullptr ? systemName : "");
    // Tells a name that was lost in conversion from one that was never given: a non-empty input
    // that converts to nothing becomes a single blank, while a null or empty input stays empty.
    if (name.empty() && systemName != nullptr && systemName[0] != '\0') name = L" ";  // unconvertible: refused
    PiCoSystem* copy = nullptr;
    unsigned int rc = PiCoSystem::createLikeW(&copy, *held.get(), name.c_str());
    // kSettingsNotCopied still leaves a usable object, so it is published and the caller sees 0.
    // Other codes end the call before newHandle is written.
    if (rc != 0 && rc != tqz::rc::kSettingsNotCopied) return rc;
    PiCoSystem::publish(copy, newHandle);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_DeleteSystem(unsigned long systemHandle) {
  return traced("tqzCO_DeleteSystem", [&]() -> unsigned int {
    PiCoSystem* object = nullptr;
    // Takes a use of the object by hand instead of through Held, so each path after a successful
    // look-up has to reach releaseObject.
    unsigned int rc = PiCoSystem::getObject(systemHandle, &object);
    if (rc != 0) return rc;
    // From here on the handle names nothing; the object goes with its last
    // user (this call's use and the creation's, or a server handle's).
    PiCoSystem::invalidate(systemHandle);
    // This call's own use keeps the object alive through destroy. The release must come last, and
    // rc is kept because object may be gone after it.
    rc = PiCoSystem::destroy(object);
    PiCoSystem::releaseObject(object);
    return rc;
  });
}

TQZ_EXPORT unsigned int tqzCO_Connect(unsigned long systemHandle, unsigned long service, unsigned long errorHandle) {
  return traced("tqzCO_Connect", [&]() -> unsigned int {
    return withErrorHandle(systemHandle, errorHandle,
                           [&](PiCoSystem& system) { return system.connect(service, nullptr); });
  });
}

TQZ_EXPORT unsigned int tqzCO_Verify(unsigned long systemHandle, unsigned long service, unsigned long errorHandle) {
  return traced("tqzCO_Verify", [&]() -> unsigned int {
    return withErrorHandle(systemHandle, errorHandle, [&](PiCoSystem& system) -> unsigned int {
      // Accepts the numbers 0 to kServiceSlots - 1 and the two special values for a whole set;
      // anything else is refused before verification starts.
      const bool known = service < PiCoSystem::kServiceSlots || service == tqz::system::kVerifyAll ||
                         service == tqz::system::kVerifyDefaultSet;
      if (!known) return tqz::rc::kBadService;
      // The plain form has no callback, does not copy credentials, and names neither a server nor
      // a port; tqzCO_FullVerify takes these from its caller.
      return tqz::system::fullVerify(&system, service, nullptr, 0, nullptr, 0);
    });
  });
}

TQZ_EXPORT unsigned int tqzCO_Disconnect(unsigned long systemHandle, unsigned long service,
                                         unsigned long errorHandle) {
  return traced("tqzCO_Disconnect", [&]() -> unsigned int {
    return withErrorHandle(systemHandle, errorHandle, [&](PiCoSystem& system) {
      // The second argument is 1 only when all services are to be disconnected, and 0 for a single
      // one.
      return system.disconnect(service, service == PiCoSystem::kAllServices ? 1 : 0);
    });
  });
}

TQZ_EXPORT unsigned int tqzCO_IsConnected(unsigned long systemHandle, unsigned long service, unsigned long* count) {
  return traced("tqzCO_IsConnected", [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    // The count pointer goes on as given, and the object's code is the result; with a bad handle
    // the count is not touched.
    return held->isConnected(service, count);
  });
}

TQZ_EXPORT unsigned int tqzCO_Signon(unsigned long systemHandle, unsigned long errorHandle) {
  return traced("tqzCO_Signon", [&]() -> unsigned int {
    return withErrorHandle(systemHandle, errorHandle, [](PiCoSystem& system) { return system.signon(); });
  });
}

TQZ_EXPORT unsigned int tqzCO_HasSignedOn(unsigned long systemHandle, unsigned long* signedOn) {
  static constexpr char kName[] = "tqzCO_HasSignedOn";
  return traced(kName, [&]() -> unsigned int {
    // The pointer is checked and the answer set to 0 before the look-up, so a bad handle leaves 0
    // behind and not an old value.
    if (unsigned int rc = needPointer(signedOn, 2, kName)) return rc;
    *signedOn = 0;
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    *signedOn = held->isValidated() ? 1 : 0;
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_VerifyUserIDPassword(unsigned long systemHandle, const char* userID,
                                                   const char* password, unsigned long errorHandle) {
  return traced("tqzCO_VerifyUserIDPassword", [&]() -> unsigned int {
    // Both texts go to the object as they came, null included, so what a null means is decided
    // there.
    return withErrorHandle(systemHandle, errorHandle,
                           [&](PiCoSystem& system) { return system.verifyUserIDPassword(userID, password); });
  });
}

TQZ_EXPORT unsigned int tqzCO_ChangePassword(unsigned long systemHandle, const char* userID,
                                             const char* oldPassword, const char* newPassword,
                                             unsigned long errorHandle) {
  return traced("tqzCO_ChangePassword", [&]() -> unsigned int {
    // Old and new password are passed on in the order of the parameters; both are plain char
    // pointers, so the compiler would not notice a swap.
    return withErrorHandle(systemHandle, errorHandle, [&](PiCoSystem& system) {
      return system.changePassword(userID, oldPassword, newPassword);
    });
  });
}

TQZ_EXPORT unsigned int tqzCO_GetSignonDate(unsigned long systemHandle, _tqz_DateTime* date) {
  return traced("tqzCO_GetSignonDate", [&]() -> unsigned int {
    Held held(systemHandle);
    // A bad handle is reported before the date pointer is used. The other two date calls and the
    // failed sign-on count follow the same pattern.
    return held.rc() != 0 ? held.rc() : held->getSignonDate(date);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetPrevSignonDate(unsigned long systemHandle, _tqz_DateTime* date) {
  return traced("tqzCO_GetPrevSignonDate", [&]() -> unsigned int {
    Held held(systemHandle);
    return held.rc() != 0 ? held.rc() : held->getPrevSignonDate(date);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetPasswordExpireDate(unsigned long systemHandle, _tqz_DateTime* date) {
  return traced("tqzCO_GetPasswordExpireDate", [&]() -> unsigned int {
    Held held(systemHandle);
    return held.rc() != 0 ? held.rc() : held->getPasswordExpireDate(date);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetFailedSignons(unsigned long systemHandle, unsigned short* count) {
  return traced("tqzCO_GetFailedSignons", [&]() -> unsigned int {
    Held held(systemHandle);
    return held.rc() != 0 ? held.rc() : held->getFailedSignons(count);
  });
}

}  // extern "C"
