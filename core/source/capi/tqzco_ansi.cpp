// The A forms of the communications functions: text in the ANSI code page.
// ANSI and OEM text are the same bytes on this platform, so each converts
// through the copies of the transforms and runs its plain twin; a failed
// conversion's code (4016) takes the place of the twin's result.
#include <cstring>
#include <vector>

#include "tqzco.h"
#include "capi/tqzco_frame.hpp"
#include "capi/tqznltrn.hpp"

namespace {

using tqz::capi::traced;

// Runs call with the ANSI text converted to OEM (null stays null).
template <class Call>
unsigned int ansiIn(const char* text, Call&& call) {
  // Null is passed on without conversion, so the plain twin decides what a missing text means and
  // which code it gives.
  if (text == nullptr) return call(static_cast<const char*>(nullptr));
  // Room for the text and its NUL, enough because conversion does not change the length here. The
  // allocation can throw, so ansiIn has to run inside traced and not directly in a function with C
  // linkage.
  std::vector<char> copy(std::strlen(text) + 1);
  // A failed conversion returns before call runs, so the twin has had no effect and its outputs
  // are untouched.
  if (unsigned int rc = PiNl_Convert_ANSIZ_To_OEMZ(text, copy.data(), nullptr)) return rc;
  // The copy is freed when ansiIn returns, so the pointer is good only while call runs.
  return call(static_cast<const char*>(copy.data()));
}

// The plain twin's OEM result in buffer turned into ANSI text, only on success.
unsigned int ansiOut(unsigned int rc, char* buffer) {
  // On failure the buffer may hold no finished text, or be null, so it is not converted and the
  // twin's code goes back unchanged.
  if (rc != 0) return rc;
  // Source and destination are the same buffer, which works because the text keeps its length. A
  // nonzero code from here replaces the twin's 0, although the twin has already done its work.
  return PiNl_Convert_OEMZ_To_ANSIZ(buffer, buffer, nullptr);
}

}  // namespace

extern "C" {

TQZ_API unsigned int tqzCO_CreateSysListHandleEnvA(unsigned long* listHandle, unsigned long errorHandle,
                                                   const char* environment) {
  return traced("tqzCO_CreateSysListHandleEnvA", [&] {
    // Only the environment name is text; the list handle pointer and the error handle go to the
    // twin as they came.
    return ansiIn(environment, [&](const char* e) { return tqzCO_CreateSysListHandleEnv(listHandle, errorHandle, e); });
  });
}

TQZ_API unsigned int tqzCO_GetDefaultSysNameA(char* buffer, unsigned long bufferLength, unsigned long* neededLength,
                                              unsigned long errorHandle) {
  return traced("tqzCO_GetDefaultSysNameA", [&] {
    // The twin runs first, as the argument of ansiOut, so the buffer is filled before it is
    // converted. The length it reports needs no correction, since the ANSI text is as long as the
    // OEM text.
    return ansiOut(tqzCO_GetDefaultSysName(buffer, bufferLength, neededLength, errorHandle), buffer);
  });
}

TQZ_API unsigned int tqzCO_GetNextSysNameA(unsigned long listHandle, char* buffer, unsigned long bufferLength,
                                           unsigned long* neededLength) {
  return traced("tqzCO_GetNextSysNameA", [&] {
    // If the twin has moved on to the next name and the conversion then fails, the caller gets the
    // conversion's code for that name.
    return ansiOut(tqzCO_GetNextSysName(listHandle, buffer, bufferLength, neededLength), buffer);
  });
}

TQZ_API unsigned int tqzCO_GetConnectedSysNameA(char* buffer, unsigned long* length, unsigned long index) {
  return traced("tqzCO_GetConnectedSysNameA",
                [&] { return ansiOut(tqzCO_GetConnectedSysName(buffer, length, index), buffer); });
}

TQZ_API unsigned int tqzCO_IsSystemConfiguredA(const char* systemName) {
  return traced("tqzCO_IsSystemConfiguredA",
                [&] { return ansiIn(systemName, [](const char* s) { return tqzCO_IsSystemConfigured(s); }); });
}

TQZ_API unsigned int tqzCO_IsSystemConfiguredEnvA(const char* systemName, const char* environment) {
  // The conversions are nested so that both copies are alive when the twin runs. The system name
  // is converted first; if that fails, the environment is not looked at. Either text may be null
  // independently of the other.
  return traced("tqzCO_IsSystemConfiguredEnvA", [&] {
    return ansiIn(systemName, [&](const char* s) {
      return ansiIn(environment, [&](const char* e) { return tqzCO_IsSystemConfiguredEnv(s, e); });
    });
  });
}

TQZ_API unsigned int tqzCO_IsSystemConnectedA(const char* systemName) {
  return traced("tqzCO_IsSystemConnectedA",
                [&] { return ansiIn(systemName, [](const char* s) { return tqzCO_IsSystemConnected(s); }); });
}

TQZ_API unsigned int tqzCO_GetUserIDA(const char* systemName, char* userID, unsigned int type,
                                      unsigned long* length) {
  // Neither text is converted: the system name goes in and the user ID comes out exactly as the
  // twin handles them, so this wrapper adds no conversion code of its own.
  return traced("tqzCO_GetUserIDA", [&] { return tqzCO_GetUserID(systemName, userID, type, length); });
}

TQZ_API unsigned int tqzCO_GetActiveConversationsA(const char* systemName) {
  return traced("tqzCO_GetActiveConversationsA",
                [&] { return ansiIn(systemName, [](const char* s) { return tqzCO_GetActiveConversations(s); }); });
}

TQZ_API unsigned int tqzCO_GetHostVersionA(const char* systemName, unsigned int* version, unsigned int* release) {
  return traced("tqzCO_GetHostVersionA", [&] {
    // version and release are numbers, so only the system name passes through a conversion.
    return ansiIn(systemName, [&](const char* s) { return tqzCO_GetHostVersion(s, version, release); });
  });
}

TQZ_API unsigned int tqzCO_GetEnvironmentNameA(char* buffer, unsigned long* length, unsigned long index) {
  return traced("tqzCO_GetEnvironmentNameA",
                [&] { return ansiOut(tqzCO_GetEnvironmentName(buffer, length, index), buffer); });
}

TQZ_API unsigned int tqzCO_GetActiveEnvironmentA(char* buffer, unsigned long* length) {
  return traced("tqzCO_GetActiveEnvironmentA",
                [&] { return ansiOut(tqzCO_GetActiveEnvironment(buffer, length), buffer); });
}

TQZ_API unsigned int tqzCO_CanModifySystemListEnvA(const char* environment) {
  return traced("tqzCO_CanModifySystemListEnvA",
                [&] { return ansiIn(environment, [](const char* e) { return tqzCO_CanModifySystemListEnv(e); }); });
}

TQZ_API unsigned int tqzCO_CreateSystemA(const char* systemName, unsigned long* systemHandle) {
  // When the name cannot be converted, the twin is not called and *systemHandle keeps its old
  // value.
  return traced("tqzCO_CreateSystemA",
                [&] { return ansiIn(systemName, [&](const char* s) { return tqzCO_CreateSystem(s, systemHandle); }); });
}

TQZ_API unsigned int tqzCO_CreateSystemLikeA(unsigned long systemHandle, const char* systemName,
                                             unsigned long* newHandle) {
  return traced("tqzCO_CreateSystemLikeA", [&] {
    // systemHandle names the existing object and is not checked here. A name that fails conversion
    // is therefore reported before a bad handle.
    return ansiIn(systemName, [&](const char* s) { return tqzCO_CreateSystemLike(systemHandle, s, newHandle); });
  });
}

TQZ_API unsigned int tqzCO_SetUserIDExA(unsigned long systemHandle, const char* userID) {
  // User IDs are passed on as they are, here and in tqzCO_GetUserIDExA.
  return traced("tqzCO_SetUserIDExA", [&] { return tqzCO_SetUserIDEx(systemHandle, userID); });
}

TQZ_API unsigned int tqzCO_GetUserIDExA(unsigned long systemHandle, char* buffer, unsigned long* length) {
  return traced("tqzCO_GetUserIDExA", [&] { return tqzCO_GetUserIDEx(systemHandle, buffer, length); });
}

TQZ_API unsigned int tqzCO_SetPasswordA(unsigned long systemHandle, const char* password) {
  // The password goes straight to the twin. Sending it through ansiIn would leave its text in a
  // heap copy that is freed without being wiped; the same holds for the two password functions
  // that follow.
  return traced("tqzCO_SetPasswordA", [&] { return tqzCO_SetPassword(systemHandle, password); });
}

TQZ_API unsigned int tqzCO_VerifyUserIDPasswordA(unsigned long systemHandle, const char* userID, const char* password,
                                                 unsigned long errorHandle) {
  return traced("tqzCO_VerifyUserIDPasswordA",
                [&] { return tqzCO_VerifyUserIDPassword(systemHandle, userID, password, errorHandle); });
}

TQZ_API unsigned int tqzCO_ChangePasswordA(unsigned long systemHandle, const char* userID, const char* oldPassword,
                                           const char* newPassword, unsigned long errorHandle) {
  return traced("tqzCO_ChangePasswordA", [&] {
    // The order of the arguments matters: user ID, old password and new password share one type,
    // so the compiler would not notice a swap.
    return tqzCO_ChangePassword(systemHandle, userID, oldPassword, newPassword, errorHandle);
  });
}

TQZ_API unsigned int tqzCO_GetSystemNameA(unsigned long systemHandle, char* buffer, unsigned long* length) {
  // length is used by the twin alone; ansiOut works on the terminated text and does not see the
  // buffer's size.
  return traced("tqzCO_GetSystemNameA",
                [&] { return ansiOut(tqzCO_GetSystemName(systemHandle, buffer, length), buffer); });
}

TQZ_API unsigned int tqzCO_SetIPAddressA(unsigned long systemHandle, const char* address) {
  // The twin receives a temporary copy of the address, valid only until it returns.
  return traced("tqzCO_SetIPAddressA",
                [&] { return ansiIn(address, [&](const char* a) { return tqzCO_SetIPAddress(systemHandle, a); }); });
}

TQZ_API unsigned int tqzCO_GetIPAddressA(unsigned long systemHandle, char* buffer, unsigned long* length) {
  return traced("tqzCO_GetIPAddressA",
                [&] { return ansiOut(tqzCO_GetIPAddress(systemHandle, buffer, length), buffer); });
}

TQZ_API unsigned int tqzCO_GetDescriptionA(unsigned long systemHandle, char* buffer, unsigned long* length) {
  // The description is converted in the caller's own buffer, so a conversion that fails can leave
  // the twin's text there along with a nonzero code.
  return traced("tqzCO_GetDescriptionA",
                [&] { return ansiOut(tqzCO_GetDescription(systemHandle, buffer, length), buffer); });
}

}  // extern "C"
