// Text transforms of the C interface's A and W forms.
#include "capi/tqznltrn.hpp"

#include <errno.h>

#include <cstring>
#include <string>
#include <vector>

#include "tqznl.h"
#include "base/util/winapi.hpp"
#include "nls/nls_services.hpp"
#include "platform/c_boundary.hpp"
#include "platform/return_codes.hpp"

namespace {

// A null text reached a transform: message 4021 naming where, and 4016.
unsigned int unexpected(PiSvMessage* message, int line) {
  // line is the __LINE__ of the calling check, so the message points to the function that was
  // given the null and not to this helper.
  tqz::nls::logMessage(message, 4021, tqz::nls::kError,
                       {"NLS", std::to_string(line), "../core/source/tqznltrn", __DATE__ " " __TIME__, "4016"});
  return tqz::rc::kTextConversionFailed;
}

// A conversion failed with error: message 4016 with its name and number; the
// error is the result. A failure that left errno 0 still fails (as EILSEQ).
unsigned int failed(PiSvMessage* message, const char* conversion, int error) {
  // error is a copy taken before the logging, so an errno changed by logMessage does not alter the
  // result. Replacing 0 matters because callers read 0 as success.
  if (error == 0) error = EILSEQ;
  tqz::nls::logMessage(message, tqz::rc::kTextConversionFailed, tqz::nls::kError,
                       {conversion, std::to_string(error)});
  return static_cast<unsigned int>(error);
}

// These names only fill the first insert of message 4016 and tell the reader which direction
// failed.
constexpr char kToNarrow[] = "WideCharToMultiByte";
constexpr char kToWide[] = "MultiByteToWideChar";

// The narrow bytes of count wide characters (count -1: up to the terminator,
// which is not counted); -1 with errno set when a character has none.
long narrowLength(const wchar_t* source, long count) {
  // Copied because counted text need not be terminated, while wcstombs stops only at a terminator.
  // Text after an embedded terminator is not measured.
  std::wstring text = count < 0 ? std::wstring(source) : std::wstring(source, static_cast<std::size_t>(count));
  if (text.find(L'\0') != std::wstring::npos) text.resize(text.find(L'\0'));
  // Cleared so that the errno the caller passes to failed comes from this measurement and not from
  // an earlier call.
  errno = 0;
  // A null destination makes wcstombs count bytes without storing them. The count depends on the
  // locale: an accented letter takes two bytes in UTF-8.
  const std::size_t n = std::wcstombs(nullptr, text.c_str(), 0);
  return n == static_cast<std::size_t>(-1) ? -1 : static_cast<long>(n);
}

// The counterpart of narrowLength: the wide characters that count bytes give, up to the first
// terminator, or -1 for an invalid sequence. The bytes "ab", a zero and "c" with count 4 measure
// 2.
long wideLength(const char* source, unsigned int count) {
  std::string text(source, count);
  if (text.find('\0') != std::string::npos) text.resize(text.find('\0'));
  errno = 0;
  const std::size_t n = std::mbstowcs(nullptr, text.c_str(), 0);
  return n == static_cast<std::size_t>(-1) ? -1 : static_cast<long>(n);
}

}  // namespace

// Measures before it converts, so an unconvertible or oversized text is refused before target is
// touched. Five bytes of text need targetSize 6; with 5 the result is E2BIG.
unsigned int PiNl_Convert_UNIZ_To_ASCIIZ(int flags, const wchar_t* source, unsigned int targetSize, char* target,
                                         PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_UNIZ_To_ASCIIZ", [&]() -> unsigned int {
    if (source == nullptr || target == nullptr) return unexpected(message, __LINE__);
    if (flags != 0) return failed(message, kToNarrow, EINVAL);
    const long needed = narrowLength(source, -1);
    if (needed < 0) return failed(message, kToNarrow, errno);
    // A text cut short would reach the caller unterminated.
    if (static_cast<unsigned long>(needed) + 1 > targetSize) return failed(message, kToNarrow, E2BIG);
    errno = 0;
    if (tqz::winapi::wc2mb(source, -1, target, static_cast<int>(targetSize)) <= 0)
      return failed(message, kToNarrow, errno);
    return 0;
  });
}

unsigned int PiNl_Convert_UNI_To_ASCII(int flags, const wchar_t* source, unsigned int sourceLength,
                                       unsigned int targetSize, char* target, PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_UNI_To_ASCII", [&]() -> unsigned int {
    if (source == nullptr || target == nullptr) return unexpected(message, __LINE__);
    if (flags != 0) return failed(message, kToNarrow, EINVAL);
    // Empty input succeeds with target untouched, even for targetSize 0. The null and flags checks
    // come first and still apply to it.
    if (sourceLength == 0) return 0;
    const long needed = narrowLength(source, static_cast<long>(sourceLength));
    if (needed < 0) return failed(message, kToNarrow, errno);
    // No byte is added for a terminator, so five bytes of text fit a targetSize of 5.
    if (static_cast<unsigned long>(needed) > targetSize) return failed(message, kToNarrow, E2BIG);
    errno = 0;
    // A zero result counts as failure only when bytes were expected; text that starts with a
    // terminator measures 0.
    if (tqz::winapi::wc2mb(source, static_cast<int>(sourceLength), target, static_cast<int>(targetSize)) <= 0 &&
        needed != 0)
      return failed(message, kToNarrow, errno);
    return 0;
  });
}

// Counted text is converted up to and including its first terminator, or whole if it has none.
// *produced is set only on success, so after a failure it keeps the caller's value.
unsigned int PiNl_Convert_ASCII_To_UNI(int flags, const char* source, unsigned int sourceLength, wchar_t* target,
                                       unsigned int targetSize, unsigned int* produced, PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_ASCII_To_UNI", [&]() -> unsigned int {
    if (source == nullptr || target == nullptr) return unexpected(message, __LINE__);
    if (flags != 0) return failed(message, kToWide, EINVAL);
    if (sourceLength == 0) {
      if (produced != nullptr) *produced = 0;
      return 0;
    }
    const long needed = wideLength(source, sourceLength);
    if (needed < 0) return failed(message, kToWide, errno);
    // A terminator inside the counted text is produced too.
    const bool terminated = std::memchr(source, '\0', sourceLength) != nullptr;
    if (static_cast<unsigned long>(needed) + (terminated ? 1 : 0) > targetSize) return failed(message, kToWide, E2BIG);
    errno = 0;
    // For "ab", a zero and "cd" with sourceLength 5, needed is 2 and count 3, which makes
    // *produced 12 with 4-byte characters. "abc" without a terminator also has count 3.
    const unsigned int count = static_cast<unsigned int>(
        terminated ? needed + 1 : needed);
    // The length -1 makes the conversion stop at the embedded terminator, which keeps it in step
    // with count.
    if (tqz::winapi::mb2wc(source, terminated ? -1 : static_cast<int>(sourceLength), target,
                           static_cast<int>(targetSize)) <= 0 &&
        count != 0)
      return failed(message, kToWide, errno);
    if (produced != nullptr) *produced = count * static_cast<unsigned int>(sizeof(wchar_t));
    return 0;
  });
}

// The size of buffer is not passed, so the caller must have reserved the room. "abc" grows from 4
// bytes to 16, terminator included.
unsigned int PiNl_Convert_ASCIIZ_To_UNIZ(int flags, char* buffer, PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_ASCIIZ_To_UNIZ", [&]() -> unsigned int {
    if (buffer == nullptr) return unexpected(message, __LINE__);
    if (flags != 0) return failed(message, kToWide, EINVAL);
    // The text is read from this copy because the same buffer is overwritten with the result.
    const std::string copy(buffer);
    const long needed = wideLength(copy.c_str(), static_cast<unsigned int>(copy.size()));
    if (needed < 0) return failed(message, kToWide, errno);
    // Widened apart and copied in as bytes: the caller's buffer need not be
    // aligned for wchar_t.
    std::vector<wchar_t> wide(static_cast<std::size_t>(needed) + 1, L'\0');
    errno = 0;
    if (tqz::winapi::mb2wc(copy.c_str(), -1, wide.data(), static_cast<int>(wide.size())) <= 0)
      return failed(message, kToWide, errno);
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(wchar_t));
    return 0;
  });
}

unsigned int PiNl_Convert_ANSIZ_To_OEMZ(const char* source, char* target, PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_ANSIZ_To_OEMZ", [&]() -> unsigned int {
    if (source == nullptr || target == nullptr) return unexpected(message, __LINE__);
    // memmove allows source and target to overlap or be the same buffer. target needs
    // strlen(source) + 1 bytes, since the terminator is copied too.
    std::memmove(target, source, std::strlen(source) + 1);
    return 0;
  });
}

unsigned int PiNl_Convert_OEMZ_To_ANSIZ(const char* source, char* target, PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_OEMZ_To_ANSIZ", [&]() -> unsigned int {
    if (source == nullptr || target == nullptr) return unexpected(message, __LINE__);
    std::memmove(target, source, std::strlen(source) + 1);
    return 0;
  });
}

unsigned int PiNl_Convert_OEM_To_ANSI(const char* source, unsigned int length, char* target, PiSvMessage* message) {
  return tqz::boundary::guarded("PiNl_Convert_OEM_To_ANSI", [&]() -> unsigned int {
    if (source == nullptr || target == nullptr) return unexpected(message, __LINE__);
    // Exactly length bytes are moved: zero bytes inside them do not end the copy, and no
    // terminator is added.
    std::memmove(target, source, length);
    return 0;
  });
}

unsigned long getDatCodePage(unsigned int& ansi) {
  unsigned long value = 0;
  tqzNL_ANSICodePageGet(&value);
  ansi = static_cast<unsigned int>(value);
  // Cleared again so that a second query that sets nothing yields 0 and not the ANSI page left
  // from the first. The return codes of both queries are ignored.
  value = 0;
  tqzNL_CodePageGet(&value);
  return value;
}

unsigned int nlReport_Simple_Error(unsigned int rc, PiSvMessage* message) {
  return tqz::boundary::guarded("nlReport_Simple_Error", [&]() -> unsigned int {
    // Only the logged number is mapped, not the result: rc 5 logs message 111 and still returns 5.
    tqz::nls::logMessage(message, rc == 8 ? 8u : 111u, tqz::nls::kError);
    return rc;
  });
}
