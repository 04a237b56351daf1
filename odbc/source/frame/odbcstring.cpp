/*
 * Holds one text as a malloc'd narrow buffer, a malloc'd wide buffer or both, each with its
 * length. Constructors and assignments from a text fill one form; getAnsi and getWide build the
 * other through odbctext when asked and keep it, so the getters change the object. A failed
 * allocation leaves that form null with its length unknown, and nothing is thrown for it here.
 * Pointers from the getters belong to the object and end with clear(), an assignment or the
 * destructor.
 */
#include "frame/odbcstring.hpp"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "frame/odbctext.hpp"

namespace {

// Copies by count, not up to a NUL, so embedded NULs survive; the extra byte is for the
// terminator.
char* dupNarrow(const char* text, std::size_t n) {
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, text, n);
  p[n] = '\0';
  return p;
}

wchar_t* dupWide(const wchar_t* text, std::size_t n) {
  wchar_t* p = static_cast<wchar_t*>(std::malloc((n + 1) * sizeof(wchar_t)));
  if (p == nullptr) return nullptr;
  std::wmemcpy(p, text, n);
  p[n] = L'\0';
  return p;
}

}  // namespace

odbcString::odbcString(std::size_t size) {
  ansi_ = static_cast<char*>(std::malloc(size + 1));
  if (ansi_ != nullptr) {
    // Only the terminator is written. The length is set to size at once, so getAnsiLength never
    // measures the unset bytes.
    ansi_[size] = '\0';
    ansiLength_ = size;
  }
}

odbcString::odbcString(const char* text) { *this = text; }
odbcString::odbcString(const wchar_t* text) { *this = text; }

odbcString::odbcString(const char* text, std::size_t bytes) {
  if (text == nullptr) return;
  ansi_ = dupNarrow(text, bytes);
  if (ansi_ != nullptr) ansiLength_ = bytes;
}

odbcString::odbcString(const wchar_t* text, std::size_t bytes) {
  if (text == nullptr) return;
  // A trailing partial character is dropped: 10 bytes give 10 / 4 = 2 characters.
  wide_ = dupWide(text, bytes / sizeof(wchar_t));
  if (wide_ != nullptr) wideLength_ = bytes / sizeof(wchar_t);
}

odbcString::odbcString(const SQLWCHAR* text, std::size_t bytes) {
  if (text == nullptr) return;
  const std::wstring wide = odbctext::fromUtf16(text, bytes / sizeof(SQLWCHAR));
  wide_ = dupWide(wide.data(), wide.size());
  // The length is taken after the conversion, because a surrogate pair becomes one character: 4
  // bytes holding one pair give length 1.
  if (wide_ != nullptr) wideLength_ = wide.size();
}

odbcString::odbcString(const odbcString& other) { *this = other; }

odbcString& odbcString::operator=(const odbcString& other) {
  // Without this test clear() would free the very buffers about to be copied.
  if (this == &other) return *this;
  clear();
  if (other.ansi_ != nullptr) {
    const std::size_t n = other.ansiLength_ != kUnknown ? other.ansiLength_ : std::strlen(other.ansi_);
    ansi_ = dupNarrow(other.ansi_, n);
    if (ansi_ != nullptr) ansiLength_ = other.ansiLength_;
  }
  // Both forms are copied as they stand, so the copy needs no conversion of its own.
  if (other.wide_ != nullptr) {
    const std::size_t n = other.wideLength_ != kUnknown ? other.wideLength_ : std::wcslen(other.wide_);
    wide_ = dupWide(other.wide_, n);
    if (wide_ != nullptr) wideLength_ = other.wideLength_;
  }
  return *this;
}

odbcString::~odbcString() { clear(); }

odbcString& odbcString::operator=(const char* text) {
  clear();
  if (text == nullptr) return *this;
  const std::size_t n = std::strlen(text);
  ansi_ = dupNarrow(text, n);
  if (ansi_ != nullptr) ansiLength_ = n;
  return *this;
}

odbcString& odbcString::operator=(const wchar_t* text) {
  clear();
  if (text == nullptr) return *this;
  const std::size_t n = std::wcslen(text);
  wide_ = dupWide(text, n);
  if (wide_ != nullptr) wideLength_ = n;
  return *this;
}

void odbcString::clear() {
  std::free(ansi_);
  std::free(wide_);
  ansi_ = nullptr;
  wide_ = nullptr;
  // The lengths must go back to unknown with the buffers: the length getters return a known length
  // without looking at the pointer.
  ansiLength_ = kUnknown;
  wideLength_ = kUnknown;
}

// The narrow form takes as many bytes as the code set needs for each
// character (up to MB_CUR_MAX), never a fixed two bytes a character.
const char* odbcString::getAnsi() {
  // An existing narrow form is returned as it is, even if the thread's code set has changed since
  // it was made.
  if (ansi_ != nullptr || wide_ == nullptr) return ansi_;
  const std::size_t chars = getWideLength();
  const std::string narrow = odbctext::toNarrow(wide_, chars);
  ansi_ = dupNarrow(narrow.data(), narrow.size());
  if (ansi_ != nullptr) ansiLength_ = narrow.size();
  return ansi_;
}

std::uint64_t odbcString::getAnsiLength() {
  if (ansiLength_ != kUnknown) return ansiLength_;
  // Null here means that no text is held or that memory ran out; both answer kUnknown, which
  // callers must not use as a size.
  if (getAnsi() == nullptr) return kUnknown;
  if (ansiLength_ == kUnknown) ansiLength_ = std::strlen(ansi_);
  return ansiLength_;
}

const wchar_t* odbcString::getWide() {
  if (wide_ != nullptr || ansi_ == nullptr) return wide_;
  const std::size_t bytes = ansiLength_ != kUnknown ? ansiLength_ : std::strlen(ansi_);
  const std::wstring wide = odbctext::toWide(ansi_, bytes);
  wide_ = dupWide(wide.data(), wide.size());
  if (wide_ != nullptr) wideLength_ = wide.size();
  return wide_;
}

std::uint64_t odbcString::getWideLength() {
  if (wideLength_ != kUnknown) return wideLength_;
  if (getWide() == nullptr) return kUnknown;
  if (wideLength_ == kUnknown) wideLength_ = std::wcslen(wide_);
  return wideLength_;
}

void odbcString::copy(char* destination, std::size_t n) {
  if (destination == nullptr || n == 0 || getAnsi() == nullptr) return;
  const std::size_t length = getAnsiLength();
  // One byte is kept for the terminator. In UTF-8, a one-byte character followed by a three-byte
  // one with n = 4 gives a limit of 3, so only the first byte is copied.
  const std::size_t take = odbctext::wholeCharPrefix(ansi_, length, n - 1);
  std::memcpy(destination, ansi_, take);
  destination[take] = '\0';
}

void odbcString::copy(wchar_t* destination, std::size_t n) {
  if (destination == nullptr || n == 0 || getWide() == nullptr) return;
  const std::size_t length = getWideLength();
  // A text of 3 characters needs n = 4 to be copied whole; with n = 3 it is cut to 2.
  const std::size_t take = length < n ? length : n - 1;
  std::wmemcpy(destination, wide_, take);
  destination[take] = L'\0';
}

std::ostream& operator<<(std::ostream& out, odbcString& text) {
  // With no text nothing is inserted, as a null char pointer must not reach the stream. Output
  // ends at the first embedded NUL.
  if (const char* narrow = text.getAnsi()) out << narrow;
  return out;
}
