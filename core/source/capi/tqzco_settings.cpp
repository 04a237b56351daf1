// The settings of a system object through the C interface: each setter hands
// its value unchanged to the system object (8400 once signed on, 8500 when an
// administrator mandates another value, 87 out of range); each getter of one
// value checks its out-pointer before the look-up; the text getters copy by
// the needed-length rule after it.
#include <cstdint>
#include <cstring>

#include "capi/tqzco_frame.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/export.hpp"
#include "tqzco.h"

using tqz::capi::copyOut;
using tqz::capi::Held;
using tqz::capi::needPointer;
using tqz::capi::traced;

namespace {

// Runs one operation on the object behind systemHandle and returns that operation's own code.
// Despite the name it also serves reads whose result is a code rather than a value, such as
// tqzCO_GetHostCCSID and tqzCO_GetSystemName. The reference given to set is meant for the length
// of the call only.
template <typename Set>
unsigned int setter(const char* function, unsigned long systemHandle, Set set) {
  return traced(function, [&]() -> unsigned int {
    Held held(systemHandle);
    // A handle that cannot be resolved ends here with held's code, so set never runs without an
    // object.
    return held.rc() != 0 ? held.rc() : set(*held.get());
  });
}

// out is the second argument of every getter of one value.
template <typename Out, typename Get>
unsigned int getter(const char* function, unsigned long systemHandle, Out* out, Get get) {
  // Because the pointer is tested before the handle, a call with both a null pointer and a bad
  // handle reports the pointer. On any failure *out keeps what the caller had in it.
  return traced(function, [&]() -> unsigned int {
    // The 2 is the argument's position in the exported function, so an export built on getter must
    // keep its out-pointer second.
    if (unsigned int rc = needPointer(out, 2, function)) return rc;
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    *out = get(*held.get());
    return 0;
  });
}

// The name copy rule of the system name and the description: an absent text
// is an empty string when there is room for one.
unsigned int copyName(const char* text, char* buffer, unsigned long* length) {
  // Both callers reach this from inside setter, so a bad handle is reported before a null buffer
  // or length.
  if (buffer == nullptr || length == nullptr) return tqz::rc::kNullPointer;
  // Null and "" are treated alike, so a caller cannot tell a text that was never set from an empty
  // one.
  if (text == nullptr || *text == '\0') {
    // Even an empty text needs one character for its terminator: with *length 0 the caller gets 1
    // back and can retry with that size.
    if (*length == 0) {
      *length = 1;
      return tqz::rc::kBufferOverflow;
    }
    // Success on this path leaves *length alone: an empty text with *length 10 gives "" and still
    // 10, so *length is not the text's length here.
    buffer[0] = '\0';
    return 0;
  }
  return copyOut(text, buffer, length);
}

}  // namespace

extern "C" {

// userID is passed on as it came, null included, so what null means is decided by setUserID.
TQZ_EXPORT unsigned int tqzCO_SetUserIDEx(unsigned long systemHandle, const char* userID) {
  return setter("tqzCO_SetUserIDEx", systemHandle, [&](PiCoSystem& s) { return s.setUserID(userID); });
}

TQZ_EXPORT unsigned int tqzCO_GetUserIDEx(unsigned long systemHandle, char* buffer, unsigned long* length) {
  static constexpr char kName[] = "tqzCO_GetUserIDEx";
  return traced(kName, [&]() -> unsigned int {
    Held held(systemHandle);
    // The reverse of getter's order: here the handle is judged first, and only then the two
    // pointers.
    if (held.rc() != 0) return held.rc();
    if (unsigned int rc = needPointer(buffer, 2, kName)) return rc;
    if (unsigned int rc = needPointer(length, 3, kName)) return rc;
    // getUserID is given no length, so it writes into a local array of the full size and the
    // caller's buffer is reached only through copyOut, which knows its length. The zero fill makes
    // the result an empty string if nothing is written.
    char user[TQZCO_USERID_SIZE] = {};
    held->getUserID(user);
    return copyOut(user, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_SetPassword(unsigned long systemHandle, const char* password) {
  return setter("tqzCO_SetPassword", systemHandle, [&](PiCoSystem& s) { return s.setPassword(password); });
}

TQZ_EXPORT unsigned int tqzCO_SetPersistenceMode(unsigned long systemHandle, unsigned long mode) {
  return setter("tqzCO_SetPersistenceMode", systemHandle, [&](PiCoSystem& s) { return s.setPersistenceMode(mode); });
}

TQZ_EXPORT unsigned int tqzCO_GetPersistenceMode(unsigned long systemHandle, unsigned long* mode) {
  return getter("tqzCO_GetPersistenceMode", systemHandle, mode,
                [](PiCoSystem& s) { return s.getPersistenceMode(); });
}

TQZ_EXPORT unsigned int tqzCO_SetValidateMode(unsigned long systemHandle, unsigned long mode) {
  return setter("tqzCO_SetValidateMode", systemHandle, [&](PiCoSystem& s) { return s.setValidateMode(mode); });
}

TQZ_EXPORT unsigned int tqzCO_GetValidateMode(unsigned long systemHandle, unsigned long* mode) {
  return getter("tqzCO_GetValidateMode", systemHandle, mode, [](PiCoSystem& s) { return s.getValidateMode(); });
}

TQZ_EXPORT unsigned int tqzCO_SetDefaultUserMode(unsigned long systemHandle, unsigned long mode) {
  return setter("tqzCO_SetDefaultUserMode", systemHandle, [&](PiCoSystem& s) { return s.setDefaultUserMode(mode); });
}

TQZ_EXPORT unsigned int tqzCO_GetDefaultUserMode(unsigned long systemHandle, unsigned long* mode) {
  return getter("tqzCO_GetDefaultUserMode", systemHandle, mode,
                [](PiCoSystem& s) { return s.getDefaultUserMode(); });
}

TQZ_EXPORT unsigned int tqzCO_SetPromptMode(unsigned long systemHandle, unsigned long mode) {
  return setter("tqzCO_SetPromptMode", systemHandle, [&](PiCoSystem& s) { return s.setPromptMode(mode); });
}

TQZ_EXPORT unsigned int tqzCO_GetPromptMode(unsigned long systemHandle, unsigned long* mode) {
  return getter("tqzCO_GetPromptMode", systemHandle, mode, [](PiCoSystem& s) { return s.getPromptMode(); });
}

TQZ_EXPORT unsigned int tqzCO_SetWindowHandle(unsigned long systemHandle, void* window) {
  return setter("tqzCO_SetWindowHandle", systemHandle, [&](PiCoSystem& s) { return s.setWindowHandle(window); });
}

TQZ_EXPORT unsigned int tqzCO_GetWindowHandle(unsigned long systemHandle, void** window) {
  return getter("tqzCO_GetWindowHandle", systemHandle, window, [](PiCoSystem& s) { return s.getWindowHandle(); });
}

TQZ_EXPORT unsigned int tqzCO_UseSecureSockets(unsigned long systemHandle, unsigned long useTLS) {
  // Any nonzero value counts as on and is stored as 1, so 5 reads back as 1 from
  // tqzCO_IsSecureSockets.
  return setter("tqzCO_UseSecureSockets", systemHandle,
                [&](PiCoSystem& s) { return s.setUseSecureSockets(useTLS != 0 ? 1 : 0); });
}

TQZ_EXPORT unsigned int tqzCO_IsSecureSockets(unsigned long systemHandle, unsigned long* useTLS) {
  return getter("tqzCO_IsSecureSockets", systemHandle, useTLS,
                [](PiCoSystem& s) { return s.getUseSecureSockets() != 0 ? 1ul : 0ul; });
}

TQZ_EXPORT unsigned int tqzCO_SetIPAddressLookupMode(unsigned long systemHandle, unsigned long mode) {
  return setter("tqzCO_SetIPAddressLookupMode", systemHandle,
                [&](PiCoSystem& s) { return s.setIPAddrLookupMode(mode); });
}

TQZ_EXPORT unsigned int tqzCO_GetIPAddressLookupMode(unsigned long systemHandle, unsigned long* mode) {
  return getter("tqzCO_GetIPAddressLookupMode", systemHandle, mode,
                [](PiCoSystem& s) { return s.getIPAddrLookupMode(); });
}

TQZ_EXPORT unsigned int tqzCO_SetPortLookupMode(unsigned long systemHandle, unsigned long mode) {
  return setter("tqzCO_SetPortLookupMode", systemHandle, [&](PiCoSystem& s) { return s.setPortLookupMode(mode); });
}

TQZ_EXPORT unsigned int tqzCO_GetPortLookupMode(unsigned long systemHandle, unsigned long* mode) {
  return getter("tqzCO_GetPortLookupMode", systemHandle, mode, [](PiCoSystem& s) { return s.getPortLookupMode(); });
}

TQZ_EXPORT unsigned int tqzCO_SetConnectTimeout(unsigned long systemHandle, unsigned long seconds) {
  return setter("tqzCO_SetConnectTimeout", systemHandle, [&](PiCoSystem& s) { return s.setConnectTimeout(seconds); });
}

TQZ_EXPORT unsigned int tqzCO_GetConnectTimeout(unsigned long systemHandle, unsigned long* seconds) {
  return getter("tqzCO_GetConnectTimeout", systemHandle, seconds,
                [](PiCoSystem& s) { return s.getConnectTimeout(); });
}

TQZ_EXPORT unsigned int tqzCO_SetIPAddress(unsigned long systemHandle, const char* address) {
  return setter("tqzCO_SetIPAddress", systemHandle, [&](PiCoSystem& s) -> unsigned int {
    // A stored address means never looking the name up; when the address is
    // refused, the lookup mode goes back to what it was.
    const unsigned long before = s.getIPAddrLookupMode();
    // Mode 4 is set before the address, so a refused mode change returns with the address
    // untouched. When the mode is already 4, it is neither set nor put back.
    if (before != 4) {
      if (unsigned int rc = s.setIPAddrLookupMode(4)) return rc;
    }
    unsigned int rc = s.setIPAddr(address);
    // With mode 2 before, a refused address takes the mode from 2 to 4 and back to 2. The caller
    // gets the address's code, not that of putting the mode back. After success the mode stays 4.
    if (rc != 0 && before != 4) s.setIPAddrLookupMode(before);
    return rc;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetIPAddress(unsigned long systemHandle, char* buffer, unsigned long* length) {
  static constexpr char kName[] = "tqzCO_GetIPAddress";
  return traced(kName, [&]() -> unsigned int {
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    if (unsigned int rc = needPointer(buffer, 2, kName)) return rc;
    if (unsigned int rc = needPointer(length, 3, kName)) return rc;
    char address[SYSTEMPARMS::kAddrOverrideLength + 1] = {};
    // If the object has no address to give, its code is returned and neither buffer nor *length is
    // changed.
    if (unsigned int rc = held->getIPAddr(address)) return rc;
    return copyOut(address, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetHostCCSID(unsigned long systemHandle, unsigned long* ccsid) {
  // Built on setter because getHostCCSID reports failure by a code, which getter would store as
  // the value. The object itself writes through ccsid.
  return setter("tqzCO_GetHostCCSID", systemHandle, [&](PiCoSystem& s) { return s.getHostCCSID(ccsid); });
}

TQZ_EXPORT unsigned int tqzCO_GetHostVersionEx(unsigned long systemHandle, unsigned long* version,
                                               unsigned long* release) {
  static constexpr char kName[] = "tqzCO_GetHostVersionEx";
  return traced(kName, [&]() -> unsigned int {
    unsigned int rc = needPointer(version, 2, kName);
    // Both pointers are examined even if the first is null; with both null, the code for release
    // is the one returned.
    if (unsigned int other = needPointer(release, 3, kName)) rc = other;
    if (rc != 0) return rc;
    // tqzCO_GetHostVRM writes 32-bit values, while unsigned long is 64 bits wide on common Unix
    // platforms. The locals keep it from filling only half of the caller's variables, and the
    // caller's values change only on success.
    std::uint32_t v = 0, r = 0;
    rc = tqzCO_GetHostVRM(systemHandle, &v, &r, nullptr);
    // This one code is translated for callers of this function; every other failure passes through
    // unchanged.
    if (rc == 6004) return tqz::rc::kNotConnected;
    if (rc != 0) return rc;
    *version = v;
    *release = r;
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetSystemName(unsigned long systemHandle, char* buffer, unsigned long* length) {
  // The copy is made inside the lambda, while held is still in scope, so the pointer from
  // getSystemName is not used after the hold has ended.
  return setter("tqzCO_GetSystemName", systemHandle,
                [&](PiCoSystem& s) { return copyName(s.getSystemName(), buffer, length); });
}

TQZ_EXPORT unsigned int tqzCO_GetDescription(unsigned long systemHandle, char* buffer, unsigned long* length) {
  return setter("tqzCO_GetDescription", systemHandle,
                [&](PiCoSystem& s) { return copyName(s.getDescription(), buffer, length); });
}

// 0 once signed on; otherwise whether the administrator lets the setting
// change.
TQZ_EXPORT unsigned int tqzCO_CanModifyDefaultUserMode(unsigned long systemHandle, unsigned long* canModify) {
  return getter("tqzCO_CanModifyDefaultUserMode", systemHandle, canModify, [](PiCoSystem& s) {
    // The sign-on test comes first, so a permitted change still gives 0 after sign-on. The answer
    // describes this moment only, and the setter's return code still decides.
    return !s.isValidated() && s.getMayChgDefaultUserMode() ? 1ul : 0ul;
  });
}

TQZ_EXPORT unsigned int tqzCO_CanModifyIPAddressLookupMode(unsigned long systemHandle, unsigned long* canModify) {
  return getter("tqzCO_CanModifyIPAddressLookupMode", systemHandle, canModify, [](PiCoSystem& s) {
    return !s.isValidated() && s.getMayChgIPAddrLookupMode() ? 1ul : 0ul;
  });
}

TQZ_EXPORT unsigned int tqzCO_CanModifyPortLookupMode(unsigned long systemHandle, unsigned long* canModify) {
  return getter("tqzCO_CanModifyPortLookupMode", systemHandle, canModify, [](PiCoSystem& s) {
    return !s.isValidated() && s.getMayChgPortLookupMode() ? 1ul : 0ul;
  });
}

TQZ_EXPORT unsigned int tqzCO_CanModifyPersistenceMode(unsigned long systemHandle, unsigned long* canModify) {
  return getter("tqzCO_CanModifyPersistenceMode", systemHandle, canModify, [](PiCoSystem& s) {
    return !s.isValidated() && s.getMayChgPersistenceMode() ? 1ul : 0ul;
  });
}

TQZ_EXPORT unsigned int tqzCO_CanModifyUseSecureSockets(unsigned long systemHandle, unsigned long* canModify) {
  return getter("tqzCO_CanModifyUseSecureSockets", systemHandle, canModify, [](PiCoSystem& s) {
    return !s.isValidated() && s.getMayChgSecSockets() ? 1ul : 0ul;
  });
}

TQZ_EXPORT unsigned int tqzCO_CanModifyIPAddress(unsigned long systemHandle, unsigned long* canModify) {
  return getter("tqzCO_CanModifyIPAddress", systemHandle, canModify, [](PiCoSystem& s) {
    // Answers for the address alone. tqzCO_SetIPAddress also has to switch the lookup mode to 4
    // when it is something else, so it can still be refused on account of the mode after a 1 here.
    return !s.isValidated() && s.getMayChgIPAddress() ? 1ul : 0ul;
  });
}

}  // extern "C"
