// Language selection through the C interface: the getters with an error
// handle, narrow and wide. The W forms run the narrow form in the caller's
// buffer and widen its result there.
#include "tqznl.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/service/PiSvLogMessage.hpp"
#include "base/util/PiNlString.hpp"
#include "capi/tqznltrn.hpp"
#include "nls/nls_services.hpp"
#include "platform/c_boundary.hpp"
#include "platform/return_codes.hpp"

namespace {

// Fetches language names and paths, saves the language and steps through the installed ones, for
// narrow and wide callers. Each exported function opens a frame on the caller's error handle, so
// failures can be logged to its message. The narrow getters fetch into a local buffer and let one
// copy rule fill the caller's buffer and choose the result code. The wide forms narrow their text
// argument, if they have one, call the narrow export on the caller's own buffer, then widen what
// it left there. Sizes and needed lengths count bytes in both forms.
unsigned int fail(PiSvMessage* message, unsigned int rc) {
  tqz::nls::logMessage(message, rc, tqz::nls::kError);
  return rc;
}

// The copy rule of the narrow getters: strncpy over size, needed = length +
// 1, and 111 when that does not fit; otherwise rc.
unsigned int copyRule(const char* text, char* buffer, unsigned short size, unsigned short* needed,
                      PiSvMessage* message, unsigned int rc) {
  // For a text of 7 characters needed becomes 8. A size of 8 fits; a size of 7 gets the 7
  // characters without a terminator, and 111.
  const std::size_t length = std::strlen(text);
  std::strncpy(buffer, text, size);
  // Set before the size test, so a caller who gets 111 learns how much room to provide.
  if (needed != nullptr) *needed = static_cast<unsigned short>(length + 1);
  // 111 replaces whatever rc came in, so an earlier error is returned only when its text fits.
  if (length + 1 > size) return fail(message, tqz::rc::kBufferOverflow);
  return rc;
}

// A wide argument of a W form, narrowed (null stays null).
struct Narrowed {
  std::vector<char> bytes;
  const char* text = nullptr;
  unsigned int rc = 0;
  Narrowed(const wchar_t* wide, PiSvMessage* message) {
    if (wide == nullptr) return;
    // Allows four bytes for each wide character plus the terminator: two characters get 9 bytes.
    bytes.resize(std::wcslen(wide) * 4 + 1);
    // The conversion is handed the message itself, so callers return this rc without logging it
    // again.
    rc = PiNl_Convert_UNIZ_To_ASCIIZ(0, wide, static_cast<unsigned int>(bytes.size()), bytes.data(), message);
    if (rc == 0) text = bytes.data();
  }
};

// Steps after the narrow form of a W getter ran in buffer: its text widened
// in place when it fits (needed: the wide bytes with the terminator), the
// needed length in wide bytes on 111, any other result as it is.
unsigned int widenResult(unsigned int rc, bool textValid, wchar_t* buffer, unsigned short size,
                         unsigned short* needed, PiSvMessage* message) {
  // The narrow form left its own byte count in needed. A wide character takes four bytes here, so
  // 8 becomes 32. needed must not be null, which is why the W forms point it at a local.
  if (rc == tqz::rc::kBufferOverflow) {
    *needed = static_cast<unsigned short>(*needed * 4);
    return rc;
  }
  // Without valid text the buffer is not read, which also covers a null buffer refused by the
  // narrow form.
  if (!textValid) return rc;
  char* bytes = reinterpret_cast<char*>(buffer);
  // Copied out first, because the wide text later overwrites the same memory. strnlen keeps the
  // read within size bytes.
  const std::string narrow(bytes, strnlen(bytes, size));
  std::vector<wchar_t> wide(narrow.size() + 1);
  unsigned int produced = 0;
  // The length passed includes the terminator, so produced counts it as well.
  const unsigned int converted =
      PiNl_Convert_ASCII_To_UNI(0, narrow.c_str(), static_cast<unsigned int>(narrow.size() + 1), wide.data(),
                                static_cast<unsigned int>(wide.size()), &produced, message);
  if (converted != 0) return converted;
  *needed = static_cast<unsigned short>(produced);
  // The narrow text may fit where the wide one does not: two letters need 3 bytes narrow but 12
  // wide, so a size of 8 passes the narrow form and gives 111 here, with the narrow bytes still in
  // the buffer.
  if (produced > size) return fail(message, tqz::rc::kBufferOverflow);
  std::memcpy(buffer, wide.data(), produced);
  // Returns the narrow form's code rather than 0, so a code that came with usable text survives
  // the widening.
  return rc;
}

}  // namespace

extern "C" {

unsigned int tqzNL_GetLang(const char* basePath, char* buffer, unsigned short size, unsigned short* needed,
                           unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLang", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (buffer == nullptr) return fail(frame.message(), tqz::rc::kNullPointer);
    // Zeroed so that copyRule finds a terminated string even if the lookup writes nothing.
    char text[255] = {};
    const unsigned int rc = tqzNL_LangGet(basePath, text, sizeof text);
    return copyRule(text, buffer, size, needed, frame.message(), rc);
  });
}

unsigned int tqzNL_GetLangPath(const char* basePath, char* buffer, unsigned short size, unsigned short* needed,
                               unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLangPath", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (buffer == nullptr) return fail(frame.message(), tqz::rc::kNullPointer);
    // Room for the whole path of 260 characters in any narrow form.
    std::vector<char> text(260 * 4 + 1, '\0');
    // A failure code is not a reason to stop: copyRule still copies the text and passes the code
    // on if it fits.
    const unsigned int rc = tqzNL_LangPathGet(basePath, text.data(), static_cast<unsigned int>(text.size()));
    return copyRule(text.data(), buffer, size, needed, frame.message(), rc);
  });
}

unsigned int tqzNL_GetLangName(const char* nlv, char* buffer, unsigned short size, unsigned short* needed,
                               unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLangName", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (nlv == nullptr || buffer == nullptr) return fail(frame.message(), tqz::rc::kNullPointer);
    const PiNlWString wideNlv = PiNlString::other(nlv);
    wchar_t name[256] = {};
    unsigned int rc = tqzNL_LangNameW(wideNlv.c_str(), name, 256);
    // Logs the failure but goes on, because the name may hold a fallback text that the caller
    // should receive along with the code.
    if (rc != 0) rc = fail(frame.message(), rc);
    const PiNlString narrow = PiNlWString::other(name);
    return copyRule(narrow.c_str(), buffer, size, needed, frame.message(), rc);
  });
}

unsigned int tqzNL_SaveLang(const char* nlv, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_SaveLang", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    // Null is refused before the widening, which needs a real string.
    if (nlv == nullptr) return fail(frame.message(), tqz::rc::kNullPointer);
    const PiNlWString wide = PiNlString::other(nlv);
    const unsigned int rc = tqzNL_LangSaveW(wide.c_str());
    return rc == 0 ? 0 : fail(frame.message(), rc);
  });
}

unsigned int tqzNL_FindFirstLang(const char* basePath, char* buffer, unsigned short size, unsigned short* needed,
                                 unsigned long* handle, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_FindFirstLang", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (buffer == nullptr || handle == nullptr) return fail(frame.message(), tqz::rc::kNullPointer);
    // A null base path is searched as an empty one.
    const PiNlWString wideBase = PiNlString::other(basePath != nullptr ? basePath : "");
    wchar_t name[255] = {};
    unsigned int rc = tqzNL_LangFindFirstW(wideBase.c_str(), name, 255, handle);
    // After a failed search the copy still runs, so the buffer receives the name as it stands,
    // empty if nothing was written.
    if (rc != 0) rc = fail(frame.message(), rc);
    const PiNlString narrow = PiNlWString::other(name);
    // The search call has already been made when copyRule reports 111, so handle may be in use
    // even though the name did not fit.
    return copyRule(narrow.c_str(), buffer, size, needed, frame.message(), rc);
  });
}

unsigned int tqzNL_FindNextLang(char* buffer, unsigned short size, unsigned short* needed, unsigned long* handle,
                                unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_FindNextLang", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    if (buffer == nullptr || handle == nullptr) return fail(frame.message(), tqz::rc::kNullPointer);
    wchar_t name[255] = {};
    const unsigned int rc = tqzNL_LangFindNextW(name, 255, handle);
    // Unlike tqzNL_FindFirstLang this returns before the copy, so at the end of the list or on an
    // error buffer and needed keep their old contents.
    if (rc != 0) return fail(frame.message(), rc);
    const PiNlString narrow = PiNlWString::other(name);
    return copyRule(narrow.c_str(), buffer, size, needed, frame.message(), rc);
  });
}

unsigned int tqzNL_GetLangW(const wchar_t* basePath, wchar_t* buffer, unsigned short size, unsigned short* needed,
                            unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLangW", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    unsigned short local = 0;
    // Both the narrow form and widenResult get a usable pointer, whether or not the caller wants
    // the length.
    if (needed == nullptr) needed = &local;
    Narrowed base(basePath, frame.message());
    if (base.rc != 0) return base.rc;
    const unsigned int rc =
        tqzNL_GetLang(base.text, reinterpret_cast<char*>(buffer), size, needed, errorHandle);
    // Only a result of 0 counts as text here; any other code leaves the buffer as the narrow form
    // left it.
    return widenResult(rc, rc == 0, buffer, size, needed, frame.message());
  });
}

// Same steps as tqzNL_GetLangW, with size still in bytes: a path of 20 characters needs 84 with
// its terminator.
unsigned int tqzNL_GetLangPathW(const wchar_t* basePath, wchar_t* buffer, unsigned short size,
                                unsigned short* needed, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLangPathW", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    unsigned short local = 0;
    if (needed == nullptr) needed = &local;
    Narrowed base(basePath, frame.message());
    if (base.rc != 0) return base.rc;
    const unsigned int rc =
        tqzNL_GetLangPath(base.text, reinterpret_cast<char*>(buffer), size, needed, errorHandle);
    return widenResult(rc, rc == 0, buffer, size, needed, frame.message());
  });
}

unsigned int tqzNL_GetLangNameW(const wchar_t* nlv, wchar_t* buffer, unsigned short size, unsigned short* needed,
                                unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_GetLangNameW", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    unsigned short local = 0;
    if (needed == nullptr) needed = &local;
    // A null nlv stays null and is then refused and logged by tqzNL_GetLangName.
    Narrowed name(nlv, frame.message());
    if (name.rc != 0) return name.rc;
    const unsigned int rc =
        tqzNL_GetLangName(name.text, reinterpret_cast<char*>(buffer), size, needed, errorHandle);
    // An unknown language still has its fallback text, widened as well.
    return widenResult(rc, rc == 0 || rc == tqz::rc::kInvalidHandle, buffer, size, needed, frame.message());
  });
}

unsigned int tqzNL_SaveLangW(const wchar_t* nlv, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_SaveLangW", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    Narrowed narrow(nlv, frame.message());
    if (narrow.rc != 0) return narrow.rc;
    // Null is passed on for tqzNL_SaveLang to refuse, and failures of the save are logged there.
    return tqzNL_SaveLang(narrow.text, errorHandle);
  });
}

unsigned int tqzNL_FindFirstLangW(const wchar_t* basePath, wchar_t* buffer, unsigned short size,
                                  unsigned short* needed, unsigned long* handle, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_FindFirstLangW", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    unsigned short local = 0;
    if (needed == nullptr) needed = &local;
    Narrowed base(basePath, frame.message());
    if (base.rc != 0) return base.rc;
    const unsigned int rc =
        tqzNL_FindFirstLang(base.text, reinterpret_cast<char*>(buffer), size, needed, handle, errorHandle);
    // A 111 from the widening comes after the narrow search has succeeded, so the caller may hold
    // a search handle despite the error.
    return widenResult(rc, rc == 0, buffer, size, needed, frame.message());
  });
}

unsigned int tqzNL_FindNextLangW(wchar_t* buffer, unsigned short size, unsigned short* needed,
                                 unsigned long* handle, unsigned long errorHandle) {
  return tqz::boundary::guarded("tqzNL_FindNextLangW", [&]() -> unsigned int {
    tqz::service::ErrorHandleFrame frame(errorHandle);
    unsigned short local = 0;
    if (needed == nullptr) needed = &local;
    // There is no text argument to narrow, so the call goes straight to the narrow form. A failed
    // step returns its code unwidened.
    const unsigned int rc = tqzNL_FindNextLang(reinterpret_cast<char*>(buffer), size, needed, handle, errorHandle);
    return widenResult(rc, rc == 0, buffer, size, needed, frame.message());
  });
}

}  // extern "C"
