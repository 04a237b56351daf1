// What a system object knows from its sign-on, through the C interface: the
// host's version and password level, user IDs and where they came from, the
// administration dates and indicator, and the queries of a TLS setup that
// this platform answers itself.
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "base/util/PiNlString.hpp"
#include "capi/tqzco_frame.hpp"
#include "platform/export.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "tqzco.h"

using tqz::capi::Held;
using tqz::capi::traced;

namespace {

// The Comm-SPI frame of this family: out checked before the look-up when
// given, then body on the held object.
template <typename Body>
unsigned int withSystem(const char* function, unsigned long systemHandle, const void* out, Body body) {
  // The null check comes before the look-up, so a null out wins over a bad handle. held lives
  // until body has returned, which keeps the object in use for as long as body works on it.
  return traced(dTraceCO2, function, [&]() -> unsigned int {
    if (out == nullptr) return tqz::rc::kNullPointer;
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    return body(*held.get());
  });
}

// Its address is passed as out by functions whose pointers are optional or that have no output, so
// the null check in withSystem lets them through. The value is not read.
const int kAnyPointer = 0;

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzCO_VerifySystem(unsigned long, ...) {
  return traced(dTraceCO2, "tqzCO_VerifySystem", []() -> unsigned int { return 0; });
}

TQZ_EXPORT unsigned int tqzCO_UserIDToEBCDIC(const char* text, unsigned char* buffer, unsigned long size,
                                             unsigned long padMode) {
  return tqz::boundary::guarded("tqzCO_UserIDToEBCDIC", [&]() -> unsigned int {
    // No room for even the terminator: nothing may be written.
    if (size == 0) return tqz::rc::kInvalidParameter;
    if (buffer == nullptr) return tqz::rc::kNullPointer;
    // size is at least 1 here, so the subtraction cannot wrap. One byte is kept back for the
    // terminator, and longer text is cut to room without an error.
    const std::size_t room = size - 1;
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    const std::size_t used = length < room ? length : room;
    // Clearing the whole buffer first means that with padMode 0 everything after the text is zero.
    std::memset(buffer, 0, size);
    convert_A2E(reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""), used, buffer, used, false);
    if (padMode != 0) std::memset(buffer + used, 0x40, room - used);
    // With size 11 and text ABC, room is 10 and used is 3. padMode 1 leaves EBCDIC blanks (0x40)
    // in bytes 3 to 9 and the zero in byte 10. Another nonzero padMode puts the zero in byte 3,
    // over the first blank, and the blanks after it remain. When the text fills the room, both
    // places are the same.
    buffer[padMode == 1 ? room : used] = 0;
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsKerberosAvailable(void) { return 0; }

TQZ_EXPORT unsigned int tqzCO_GetAdminTimeStamps(unsigned long systemHandle, _tqz_DateTime* userProfileUsage,
                                                 _tqz_DateTime* functionUsage, _tqz_DateTime* functionHierarchy) {
  // The three pointers go to the object unchecked; how a null one is treated is decided there.
  return withSystem("tqzCO_GetAdminTimeStamps", systemHandle, &kAnyPointer, [&](PiCoSystem& s) {
    return s.getAdminTimeStamps(userProfileUsage, functionUsage, functionHierarchy);
  });
}

// The password is handed out only once the host has accepted it: before
// that the object may hold any text a caller set, and this call must not be
// a way to read it back unchecked.
TQZ_EXPORT unsigned int tqzCO_GetUserIDPassword(unsigned long systemHandle, char* userID, char* password) {
  return withSystem("tqzCO_GetUserIDPassword", systemHandle, &kAnyPointer, [&](PiCoSystem& s) -> unsigned int {
    // Emptied before the sign-on check, so a caller that gets kNotSignedOn does not find old text
    // in the buffer. When the handle look-up fails, this body does not run and the buffer is
    // untouched.
    if (password != nullptr) password[0] = '\0';
    if (userID != nullptr) {
      // The full TQZCO_USERID_SIZE bytes are copied, not just the text, so the caller's buffer
      // must be that large whatever the length of the user ID.
      char user[TQZCO_USERID_SIZE] = {};
      s.getUserID(user);
      std::memcpy(userID, user, sizeof user);
    }
    // The user ID has been delivered by this point, so it is filled in even when this code is
    // returned. The check applies also when no password was asked for.
    if (!s.isValidated()) return tqz::rc::kNotSignedOn;
    if (password != nullptr) {
      char secret[TQZCO_PASSWORD_SIZE] = {};
      // Declared before getPassword fills secret, so the local copy is wiped on every way out of
      // this block. As with the user ID, the copy to the caller is the full array size.
      tqz::platform::WipeOnExit wipe(secret, sizeof secret);
      s.getPassword(secret);
      std::memcpy(password, secret, sizeof secret);
    }
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetDefaultUserID(unsigned long systemHandle, char* buffer) {
  return withSystem("tqzCO_GetDefaultUserID", systemHandle, buffer, [&](PiCoSystem& s) -> unsigned int {
    // A fixed-size copy as in tqzCO_GetUserIDPassword: buffer must hold TQZCO_USERID_SIZE bytes.
    char user[TQZCO_USERID_SIZE] = {};
    s.getDefaultUserID(user);
    std::memcpy(buffer, user, sizeof user);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_SetDefaultUserID(unsigned long systemHandle, const char* userID) {
  return withSystem("tqzCO_SetDefaultUserID", systemHandle, &kAnyPointer, [&](PiCoSystem& s) {
    // The null check keeps a null pointer from the conversion. The wide text is a named local
    // because the pointer from c_str() must stay valid through the call below.
    const PiNlWString wide = PiNlString::other(userID != nullptr ? userID : "");
    return s.setDefaultUserIDW(wide.c_str());
  });
}

TQZ_EXPORT unsigned int tqzCO_GetUserIDOrigin(unsigned long systemHandle, unsigned long* origin) {
  return withSystem("tqzCO_GetUserIDOrigin", systemHandle, origin, [&](PiCoSystem& s) -> unsigned int {
    *origin = s.getUserIDOrigin();
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetHostVRM(unsigned long systemHandle, std::uint32_t* version, std::uint32_t* release,
                                         std::uint32_t* modification) {
  return withSystem("tqzCO_GetHostVRM", systemHandle, &kAnyPointer, [&](PiCoSystem& s) -> unsigned int {
    const unsigned long vrm = s.getHostVRM();
    // Zero stands for a version not yet known; the outputs are then left as the caller had them.
    if (vrm == 0) return tqz::rc::kValueNotKnown;
    // The value packs one byte per part: 0x070500 gives version 7, release 5, modification 0. Each
    // output is optional.
    if (version != nullptr) *version = static_cast<std::uint32_t>((vrm >> 16) & 0xFF);
    if (release != nullptr) *release = static_cast<std::uint32_t>((vrm >> 8) & 0xFF);
    if (modification != nullptr) *modification = static_cast<std::uint32_t>(vrm & 0xFF);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_GetHostPasswordLevel(unsigned long systemHandle, std::uint32_t* level) {
  return withSystem("tqzCO_GetHostPasswordLevel", systemHandle, level, [&](PiCoSystem& s) {
    // Received in a local so that *level changes only when the call succeeds.
    unsigned int value = 0;
    unsigned int rc = s.getHostPasswordLevel(&value);
    if (rc == 0) *level = value;
    return rc;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsAdminSystem(unsigned long systemHandle, unsigned long* indicator) {
  return withSystem("tqzCO_IsAdminSystem", systemHandle, indicator, [&](PiCoSystem& s) -> unsigned int {
    // The getter fills an int while the interface returns an unsigned long, so the value passes
    // through a local.
    int value = 0;
    s.getAdminSystemIndicator(&value);
    *indicator = static_cast<unsigned long>(value);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_CanModifyDescription(unsigned long systemHandle, unsigned long* canModify) {
  return withSystem("tqzCO_CanModifyDescription", systemHandle, canModify, [&](PiCoSystem& s) -> unsigned int {
    *canModify = s.getMayChgDescription() ? 1 : 0;
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_IsSSLInstalled(void) { return 0; }

TQZ_EXPORT unsigned int tqzCO_GetSSLLibraryInfo(void*, void*, void*) { return tqz::rc::kTlsNotInstalled; }

TQZ_EXPORT unsigned int tqzCO_GetSSLEncryptionLevel(std::uint64_t* level) {
  if (level != nullptr) *level = 0;
  return 0;
}

TQZ_EXPORT unsigned int tqzCO_GetSSLKeyDatabaseW(wchar_t* database, wchar_t* label, wchar_t* stash) {
  // Each given buffer is set to an empty text before the error is returned, so a caller that
  // ignores the code still finds a terminated string.
  for (wchar_t* text : {database, label, stash})
    if (text != nullptr) text[0] = L'\0';
  return tqz::rc::kTlsNotInstalled;
}

TQZ_EXPORT unsigned int tqzCO_GetSSLKeyDatabase(char* database, char* label, char* stash) {
  return traced("tqzCO_GetSSLKeyDatabase", [&]() -> unsigned int {
    // The wide form gets three real buffers even when the caller passed null for some; the null
    // checks are made on the narrow side, at the copy.
    wchar_t wideDatabase[260], wideLabel[128], wideStash[260];
    const unsigned int rc = tqzCO_GetSSLKeyDatabaseW(wideDatabase, wideLabel, wideStash);
    // On an error the narrow buffers keep their contents, whereas the wide form empties those it
    // is given.
    if (rc != 0) return rc;
    char* out[] = {database, label, stash};
    const wchar_t* in[] = {wideDatabase, wideLabel, wideStash};
    for (int i = 0; i < 3; ++i)
      if (out[i] != nullptr) std::strcpy(out[i], PiNlWString::other(in[i]).c_str());
    return rc;
  });
}

}  // extern "C"
