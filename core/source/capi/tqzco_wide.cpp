// The W forms of the system-object functions: 4-byte wide text in and out.
// They take the object by its handle and use its wide members; text results
// follow the wide output rule (lengths in bytes). The address and the
// server-name functions go through their plain twins instead, narrowing and
// widening in the process locale.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/util/PiNlString.hpp"
#include "capi/tqzco_frame.hpp"
#include "capi/tqznltrn.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/export.hpp"
#include "platform/secret_wipe.hpp"
#include "signon/PiSySecurity.hpp"
#include "tqzco.h"

using tqz::capi::Held;
using tqz::capi::needPointer;
using tqz::capi::traced;
using tqz::capi::tryCopyW;
using tqz::capi::withErrorHandle;

// Carries wide text between callers and system objects. Most calls resolve the handle in onSystem
// or withErrorHandle and use a wide member; results leave through tryCopyW when the caller gives a
// length, or through copyBounded when the buffer size is fixed. The address and TCP calls convert
// with Narrowed and call their plain twins, which look up the handle themselves.
// Report_Simple_Error logs message 8 for code 8 and message 111 for other codes, then returns the
// code so that a caller can log and return in one step.
unsigned int Report_Simple_Error(unsigned int code, PiSvMessage* message) {
  PiSV_Log_Message(message, PiNlString("Comm-API"), &CO_MsgFile, code == 8 ? 8u : 111u, PiSvMessage::Error, nullptr,
                   nullptr, nullptr, nullptr, nullptr, 0);
  return code;
}

namespace {

// The body runs only for a good handle, and the object stays held until it returns. Text pointers
// obtained from the object must therefore be copied out inside the body.
template <typename Body>
unsigned int onSystem(const char* function, unsigned long systemHandle, Body body) {
  return traced(function, [&]() -> unsigned int {
    Held held(systemHandle);
    return held.rc() != 0 ? held.rc() : body(*held.get());
  });
}

// A wide argument narrowed for a plain twin into characters x 4 + 1 bytes;
// null stays null. Flags 0: the conversion takes the process locale.
struct Narrowed {
  // Owns the storage that text points into, so a Narrowed must outlive each use of text; a copied
  // one would still point into the original's bytes.
  std::vector<char> bytes;
  const char* text = nullptr;
  unsigned int rc = 0;
  explicit Narrowed(const wchar_t* wide) {
    // A null input leaves rc at 0 and text null, which callers pass on as a valid null argument.
    if (wide == nullptr) return;
    // Nine characters give 9 x 4 + 1 = 37 bytes, and an empty text gives 1, enough for the
    // terminator.
    bytes.resize(std::wcslen(wide) * 4 + 1);
    rc = PiNl_Convert_UNIZ_To_ASCIIZ(0, wide, static_cast<unsigned int>(bytes.size()), bytes.data(), nullptr);
    // After a failed conversion text stays null, so rc has to be tested first; otherwise a failure
    // would look like a null argument.
    if (rc == 0) text = bytes.data();
  }
};

// Copies a wide text of at most room - 1 characters and its terminator.
void copyBounded(const wchar_t* text, wchar_t* out, std::size_t room) {
  std::size_t n = std::wcslen(text);
  // Room counts characters with the terminator, not bytes, and must be at least 1, because room -
  // 1 would wrap at 0. With room 11, a text of 12 characters is cut to 10 and a text of 4 is
  // copied whole.
  if (n > room - 1) n = room - 1;
  std::wmemcpy(out, text, n);
  out[n] = L'\0';
}

}  // namespace

extern "C" {

TQZ_EXPORT unsigned int tqzCO_GetSystemNameW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length) {
  return onSystem("tqzCO_GetSystemNameW", systemHandle,
                  [&](PiCoSystem& s) { return tryCopyW(s.getSystemNameW(), buffer, length); });
}

TQZ_EXPORT unsigned int tqzCO_GetUserIDExW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length) {
  return onSystem("tqzCO_GetUserIDExW", systemHandle, [&](PiCoSystem& s) {
    // Zeroed first, so an ID that is not filled in is copied out as an empty text.
    wchar_t user[PiSySecurity::kMaxUserID + 1] = {};
    s.getUserIDW(user);
    return tryCopyW(user, buffer, length);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetDescriptionW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length) {
  return onSystem("tqzCO_GetDescriptionW", systemHandle,
                  [&](PiCoSystem& s) { return tryCopyW(s.getDescriptionW(), buffer, length); });
}

TQZ_EXPORT unsigned int tqzCO_SetUserIDExW(unsigned long systemHandle, const wchar_t* userID) {
  return onSystem("tqzCO_SetUserIDExW", systemHandle, [&](PiCoSystem& s) { return s.setUserIDW(userID); });
}

TQZ_EXPORT unsigned int tqzCO_SetPasswordW(unsigned long systemHandle, const wchar_t* password) {
  return onSystem("tqzCO_SetPasswordW", systemHandle, [&](PiCoSystem& s) { return s.setPasswordW(password); });
}

TQZ_EXPORT unsigned int tqzCO_SetDescriptionW(unsigned long systemHandle, const wchar_t* description) {
  return onSystem("tqzCO_SetDescriptionW", systemHandle, [&](PiCoSystem& s) -> unsigned int {
    // A null description is refused here and does not reach the object; an empty one is passed on.
    if (description == nullptr) return tqz::rc::kNullPointer;
    return s.setDescriptionW(description);
  });
}

TQZ_EXPORT unsigned int tqzCO_SetResourceTextW(unsigned long systemHandle, unsigned long resourceSignon,
                                               const wchar_t* text) {
  return onSystem("tqzCO_SetResourceTextW", systemHandle, [&](PiCoSystem& s) {
    // The number is set before the text, and only the text's code is returned. The number
    // therefore stays changed even if the text is refused.
    s.setResourceSignon(static_cast<int>(resourceSignon));
    return s.setResourceTextW(text);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetDefaultUserIDW(unsigned long systemHandle, wchar_t* buffer) {
  return onSystem("tqzCO_GetDefaultUserIDW", systemHandle, [&](PiCoSystem& s) -> unsigned int {
    // There is no length argument, so the caller's buffer must hold TQZCO_USERID_SIZE wide
    // characters, four times as many bytes with a 4-byte wchar_t.
    if (buffer == nullptr) return tqz::rc::kNullPointer;
    wchar_t user[PiSySecurity::kMaxUserID + 1] = {};
    s.getDefaultUserIDW(user);
    copyBounded(user, buffer, TQZCO_USERID_SIZE);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_SetDefaultUserIDW(unsigned long systemHandle, const wchar_t* userID) {
  // A null user ID is treated as an empty one.
  return onSystem("tqzCO_SetDefaultUserIDW", systemHandle,
                  [&](PiCoSystem& s) { return s.setDefaultUserIDW(userID != nullptr ? userID : L""); });
}

// As the narrow form: the password only once the host has accepted it, each
// text copied within its documented size, and nothing of it traced.
TQZ_EXPORT unsigned int tqzCO_GetUserIDPasswordW(unsigned long systemHandle, wchar_t* userID, wchar_t* password) {
  return onSystem("tqzCO_GetUserIDPasswordW", systemHandle, [&](PiCoSystem& s) -> unsigned int {
    // Emptied before the sign-on check, so a caller that gets kNotSignedOn does not find an old
    // password in its buffer. With a bad handle the body does not run and both buffers stay as
    // they were.
    if (password != nullptr) password[0] = L'\0';
    if (userID != nullptr) {
      wchar_t user[PiSySecurity::kMaxUserID + 1] = {};
      s.getUserIDW(user);
      copyBounded(user, userID, TQZCO_USERID_SIZE);
    }
    // The user ID has already been delivered at this point; only the password depends on the
    // sign-on. Either pointer may be null when that part is not wanted.
    if (!s.isValidated()) return tqz::rc::kNotSignedOn;
    if (password != nullptr) {
      wchar_t secret[PiSySecurity::kMaxPassword + 1] = {};
      // Declared before the password is read, so the local copy is cleared on each way out of the
      // block. The size is that of the whole array in bytes, not its length in characters.
      tqz::platform::WipeOnExit wipe(secret, sizeof secret);
      s.getPasswordW(secret);
      copyBounded(secret, password, TQZCO_PASSWORD_CHARS);
    }
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_CreateSystemW(const wchar_t* systemName, unsigned long* systemHandle) {
  static constexpr char kName[] = "tqzCO_CreateSystemW";
  return traced(kName, [&]() -> unsigned int {
    // Checked before anything is created, as an object without a place for its handle could not be
    // reached by the caller.
    if (unsigned int rc = needPointer(systemHandle, 2, kName)) return rc;
    *systemHandle = 0;
    PiCoSystem* object = nullptr;
    unsigned int rc = PiCoSystem::createW(&object, systemName != nullptr ? systemName : L"", nullptr);
    if (rc != 0) return rc;
    return PiCoSystem::publish(object, systemHandle);
  });
}

TQZ_EXPORT unsigned int tqzCO_CreateSystemLikeW(unsigned long systemHandle, const wchar_t* systemName,
                                                unsigned long* newHandle) {
  static constexpr char kName[] = "tqzCO_CreateSystemLikeW";
  return traced(kName, [&]() -> unsigned int {
    if (unsigned int rc = needPointer(newHandle, 3, kName)) return rc;
    // The source is held for the whole copy. The name is already wide, so the conversion step of
    // the plain form is not needed.
    Held held(systemHandle);
    if (held.rc() != 0) return held.rc();
    PiCoSystem* copy = nullptr;
    unsigned int rc = PiCoSystem::createLikeW(&copy, *held.get(), systemName != nullptr ? systemName : L"");
    // An object whose settings could not be copied is still published and reported as 0; other
    // codes leave newHandle unwritten.
    if (rc != 0 && rc != tqz::rc::kSettingsNotCopied) return rc;
    PiCoSystem::publish(copy, newHandle);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_VerifyUserIDPasswordW(unsigned long systemHandle, const wchar_t* userID,
                                                    const wchar_t* password, unsigned long errorHandle) {
  return traced("tqzCO_VerifyUserIDPasswordW", [&]() -> unsigned int {
    return withErrorHandle(systemHandle, errorHandle,
                           [&](PiCoSystem& system) { return system.verifyUserIDPasswordW(userID, password); });
  });
}

TQZ_EXPORT unsigned int tqzCO_ChangePasswordW(unsigned long systemHandle, const wchar_t* userID,
                                              const wchar_t* oldPassword, const wchar_t* newPassword,
                                              unsigned long errorHandle) {
  return traced("tqzCO_ChangePasswordW", [&]() -> unsigned int {
    return withErrorHandle(systemHandle, errorHandle, [&](PiCoSystem& system) {
      return system.changePasswordW(userID, oldPassword, newPassword);
    });
  });
}

TQZ_EXPORT unsigned int tqzCO_SetIPAddressW(unsigned long systemHandle, const wchar_t* address) {
  return traced("tqzCO_SetIPAddressW", [&]() -> unsigned int {
    // Lives until the twin has returned, because narrow.text points into it.
    Narrowed narrow(address);
    if (narrow.rc != 0) return narrow.rc;
    return tqzCO_SetIPAddress(systemHandle, narrow.text);
  });
}

TQZ_EXPORT unsigned int tqzCO_GetIPAddressW(unsigned long systemHandle, wchar_t* buffer, unsigned long* length) {
  return traced("tqzCO_GetIPAddressW", [&]() -> unsigned int {
    // The twin writes its narrow text into the caller's wide buffer, used as plain bytes. The
    // length fits both uses, since it counts bytes.
    unsigned int rc = tqzCO_GetIPAddress(systemHandle, reinterpret_cast<char*>(buffer), length);
    // The twin's need is for one-byte characters, so it is multiplied by the width of a wide one:
    // 16 bytes become 64 with a 4-byte wchar_t.
    if (rc == tqz::rc::kBufferOverflow) {
      *length *= sizeof(wchar_t);
      return rc;
    }
    if (rc != 0) return rc;
    const char* narrow = reinterpret_cast<const char*>(buffer);
    // The narrow text has to leave the buffer before the wide text overwrites it. The search for
    // its end stops at *length, so it does not read past the caller's buffer.
    const std::string text(narrow, strnlen(narrow, *length));
    // One element more for the terminator: a text of 8 characters gets 9 elements, which is 36
    // bytes with a 4-byte wchar_t.
    std::vector<wchar_t> wide(text.size() + 1);
    unsigned int produced = 0;
    // The input size includes the terminator, so it is converted along with the text and need not
    // be added afterwards.
    rc = PiNl_Convert_ASCII_To_UNI(0, text.c_str(), static_cast<unsigned int>(text.size() + 1), wide.data(),
                                   static_cast<unsigned int>(wide.size()), &produced, nullptr);
    if (rc != 0) return rc;
    // A second size check is needed because a text that fitted as narrow may not fit as wide: with
    // 20 bytes, 8 characters pass the twin but not this test. The produced size is in bytes, as
    // the copy below uses it.
    if (produced > *length) {
      // The wide text's need, so that the caller can ask again with it.
      *length = produced;
      return Report_Simple_Error(tqz::rc::kBufferOverflow, nullptr);
    }
    std::memcpy(buffer, wide.data(), produced);
    return 0;
  });
}

TQZ_EXPORT unsigned int tqzCO_ConnectTCPW(unsigned long systemHandle, const wchar_t* serverName, unsigned int port) {
  return traced("tqzCO_ConnectTCPW", [&]() -> unsigned int {
    // The name follows the same path as the address: null stays null, and a failed conversion
    // returns its code without trying to connect.
    Narrowed narrow(serverName);
    if (narrow.rc != 0) return narrow.rc;
    return tqzCO_ConnectTCP(systemHandle, narrow.text, port);
  });
}

}  // extern "C"
