#pragma once
// The two text value types passed around the whole system: a narrow byte
// string that remembers the CCSID of its bytes, and a wide string of 32-bit
// characters.
#include <cstdarg>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/export.hpp"

class PiNlWString;

class TQZ_EXPORT PiNlString : public std::string {
 public:
  // 0: the process code page. 1234: the bytes are 32-bit wide characters in
  // host order.
  static constexpr std::int64_t kWideBytesCodePage = 1234;

  PiNlString() = default;
  PiNlString(const char* text) : std::string(text ? text : "") {}  // NOLINT: implicit on purpose
  PiNlString(const char* text, std::size_t length) : std::string(text ? text : "", text ? length : 0) {}
  PiNlString(const std::string& text, std::int64_t codePage = 0) : std::string(text), codePage_(codePage) {}
  PiNlString(std::string&& text, std::int64_t codePage = 0) : std::string(std::move(text)), codePage_(codePage) {}

  std::int64_t codePage() const { return codePage_; }
  void setCodePage(std::int64_t cp) { codePage_ = cp; }
  std::uint32_t flag() const { return flag_; }
  void setFlag(std::uint32_t flag) { flag_ = flag; }

  // Conversion to another CCSID needs the national-language converters, which
  // sit above this type: tqz::nls::converted (nls/PiNlConverter.hpp).

  // The text converted to wide characters in the process locale; a null, empty
  // or unconvertible text gives the empty string.
  static PiNlWString other(const char* text);

 private:
  std::int64_t codePage_ = 0;
  std::uint32_t flag_ = 1;
};

class TQZ_EXPORT PiNlWString : public std::wstring {
 public:
  enum caseCompare { exact = 0, ignoreCase = 1 };
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  PiNlWString() = default;
  PiNlWString(const wchar_t* text) : std::wstring(text ? text : L"") {}  // NOLINT: implicit on purpose
  PiNlWString(const wchar_t* text, std::size_t length) : std::wstring(text ? text : L"", text ? length : 0) {}
  PiNlWString(const std::wstring& text) : std::wstring(text) {}
  PiNlWString(std::wstring&& text) : std::wstring(std::move(text)) {}

  // The text converted to narrow bytes in the process locale (code page 0).
  static PiNlString other(const wchar_t* text);

  PiNlWString& Format(const wchar_t* format, ...);
  PiNlWString& FormatV(const wchar_t* format, va_list args);

  // Position of the first patternLength characters of pattern at or after
  // start, or npos. Any mode but exact compares upper-cased copies.
  std::size_t index(const PiNlWString& pattern, unsigned long patternLength, unsigned long start,
                    caseCompare mode) const;
  std::size_t index(const wchar_t* pattern, unsigned long patternLength, unsigned long start,
                    caseCompare mode) const;

  // Replaces the first occurrence of find; an empty find inserts at the start.
  PiNlWString& replace2(const wchar_t* find, const wchar_t* replacement);
};

TQZ_EXPORT PiNlString operator+(const char* left, const PiNlString& right);
TQZ_EXPORT PiNlString operator+(const PiNlString& left, const char* right);
TQZ_EXPORT PiNlString operator+(const PiNlString& left, const PiNlString& right);
TQZ_EXPORT PiNlWString operator+(const wchar_t* left, const PiNlWString& right);
TQZ_EXPORT std::ostream& operator<<(std::ostream& out, const PiNlWString& text);

namespace tqz::detail {
// The formatting loop behind PiNlWString::FormatV. The sizes of the attempts it
// made go to attempts when given (a test looks at them).
constexpr std::size_t kFormatFirstSize = 128;
constexpr std::size_t kFormatMaxSize = std::size_t(1) << 20;
bool formatWide(std::wstring& out, const wchar_t* format, va_list args,
                std::basic_string<std::size_t>* attempts = nullptr);
}  // namespace tqz::detail
