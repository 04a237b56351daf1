/*
 * Converts between narrow and wide text in the process locale and adds formatting, searching,
 * replacing and joining to the two string types. Both conversions measure first and convert
 * second, and show failure only as an empty string. Wide formatting runs from Format through
 * FormatV to the retry loop in formatWide.
 */
#include "base/util/PiNlString.hpp"

#include <cwchar>
#include <cwctype>
#include <ostream>
#include <vector>

PiNlWString PiNlString::other(const char* text) {
  PiNlWString result;
  if (text == nullptr || *text == '\0') return result;
  std::mbstate_t state{};
  const char* src = text;
  // With a null destination this only counts characters, terminator excluded. The state and src
  // are set afresh before the second pass so that it starts at the beginning of the text in the
  // initial shift state.
  std::size_t needed = std::mbsrtowcs(nullptr, &src, 0, &state);
  if (needed == static_cast<std::size_t>(-1)) return result;
  result.resize(needed);
  state = std::mbstate_t{};
  src = text;
  std::size_t done = std::mbsrtowcs(result.data(), &src, needed, &state);
  if (done == static_cast<std::size_t>(-1)) return PiNlWString();
  result.resize(done);
  return result;
}

PiNlString PiNlWString::other(const wchar_t* text) {
  PiNlString result;
  if (text == nullptr || *text == L'\0') return result;
  std::mbstate_t state{};
  const wchar_t* src = text;
  std::size_t needed = std::wcsrtombs(nullptr, &src, 0, &state);
  if (needed == static_cast<std::size_t>(-1)) return result;
  result.resize(needed);
  state = std::mbstate_t{};
  src = text;
  // needed counts bytes without the terminator, so none is copied; the string supplies its own.
  std::size_t done = std::wcsrtombs(result.data(), &src, needed, &state);
  if (done == static_cast<std::size_t>(-1)) return PiNlString();
  result.resize(done);
  return result;
}

namespace tqz::detail {

// vswprintf reports only "did not fit" (or another failure, which every larger
// attempt repeats), never the size it needs. Small texts grow in steps of 256
// characters; past a few KiB the size doubles, and at kFormatMaxSize the text
// is given up as unformattable, so a failing format cannot loop for long.
bool formatWide(std::wstring& out, const wchar_t* format, va_list args,
                std::basic_string<std::size_t>* attempts) {
  std::size_t size = kFormatFirstSize;
  for (;;) {
    out.assign(size, L'\0');
    va_list copy;
    // Each attempt consumes its argument list, so it works on a copy and args stays usable for the
    // next one.
    va_copy(copy, args);
    int n = std::vswprintf(out.data(), size, format, copy);
    va_end(copy);
    if (attempts) attempts->push_back(size);
    if (n >= 0 && static_cast<std::size_t>(n) < size) {
      out.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (size >= kFormatMaxSize) {
      out.clear();
      return false;
    }
    // Sizes run 128, 384, 640 and so on to 4224, then 8448 and doubling up to the cap. A text of
    // 300 characters fails at 128 and fits at 384.
    std::size_t next = size == kFormatFirstSize ? 384 : (size < 4096 ? size + 256 : size * 2);
    size = next > kFormatMaxSize ? kFormatMaxSize : next;
  }
}

}  // namespace tqz::detail

PiNlWString& PiNlWString::FormatV(const wchar_t* format, va_list args) {
  if (format == nullptr) {
    clear();
    return *this;
  }
  // The loop overwrites this string before it formats, so no argument may point into it. A failure
  // leaves the string empty and gives the caller no other sign.
  tqz::detail::formatWide(*this, format, args);
  return *this;
}

PiNlWString& PiNlWString::Format(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
  return *this;
}

// Maps character for character, so a position found in the copy is the same position in the
// original.
static std::wstring upperCopy(const wchar_t* s, std::size_t n) {
  std::wstring out(s, n);
  for (auto& c : out) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

std::size_t PiNlWString::index(const wchar_t* pattern, unsigned long patternLength,
                               unsigned long start, caseCompare mode) const {
  if (pattern == nullptr || start > size()) return npos;
  std::size_t plen = std::wcslen(pattern);
  // patternLength can shorten the pattern but not extend it past its terminator. In "ABCabc",
  // pattern "bX" with length 1 and start 0 is found at 4 by exact and at 1 by ignoreCase.
  if (patternLength < plen) plen = patternLength;
  std::size_t pos;
  if (mode == exact) {
    pos = find(pattern, start, plen);
  } else {
    std::wstring hay = upperCopy(data(), size());
    std::wstring needle = upperCopy(pattern, plen);
    pos = hay.find(needle, start);
  }
  return pos == std::wstring::npos ? npos : pos;
}

std::size_t PiNlWString::index(const PiNlWString& pattern, unsigned long patternLength,
                               unsigned long start, caseCompare mode) const {
  return index(pattern.c_str(), patternLength, start, mode);
}

PiNlWString& PiNlWString::replace2(const wchar_t* find, const wchar_t* replacement) {
  if (find == nullptr) return *this;
  // A null replacement deletes the match: "a-b-c" with "-" becomes "ab-c".
  const wchar_t* rep = replacement ? replacement : L"";
  std::size_t flen = std::wcslen(find);
  if (flen > size()) return *this;
  // The parameter hides the member function find, hence the qualified call.
  std::size_t pos = std::wstring::find(find, 0, flen);
  if (pos == std::wstring::npos) return *this;
  std::wstring::replace(pos, flen, rep);
  return *this;
}

// The result is built from plain characters, so its code page is 0 whatever right carries.
PiNlString operator+(const char* left, const PiNlString& right) {
  PiNlString out(left ? left : "");
  out.append(right);
  return out;
}

PiNlString operator+(const PiNlString& left, const char* right) {
  PiNlString out(left);
  if (right) out.append(right);
  return out;
}

// Code page and flag come from left; the bytes of right are appended without conversion.
PiNlString operator+(const PiNlString& left, const PiNlString& right) {
  PiNlString out(left);
  out.append(right);
  return out;
}

PiNlWString operator+(const wchar_t* left, const PiNlWString& right) {
  PiNlWString out(left ? left : L"");
  out.append(right);
  return out;
}

std::ostream& operator<<(std::ostream& out, const PiNlWString& text) {
  // Text after an embedded null character is not written, and text the locale cannot express
  // writes nothing.
  PiNlString narrow = PiNlWString::other(text.c_str());
  return out.write(narrow.data(), static_cast<std::streamsize>(narrow.size()));
}
