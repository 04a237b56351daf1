/*
 * Turns integers into digits in a radix from 2 to 36, answers a directory search for one exact
 * path with stat, and moves text between narrow and wide form in bounded buffers. PiBbzbuf fills
 * its buffer either through sztofrom, which converts, or through formatAt and formatInto, which
 * format. Both ways leave the text terminated and return a count, from which the buffer sets the
 * length that marks where the next append starts.
 */
#include "base/util/PiBbUtil.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Writes the digits of magnitude after an optional sign, in place.
char* digitsOf(unsigned long magnitude, bool negative, char* buffer, int radix) {
  // 64 digits are enough for a 64-bit value in radix 2, the longest case. The remainders come out
  // lowest digit first, so they are collected here and copied backwards: 10 in radix 2 gives 0, 1,
  // 0, 1 and is written as 1010.
  char reversed[64];
  int n = 0;
  // The body runs before the test so that 0 still yields one digit.
  do {
    reversed[n++] = kDigits[magnitude % static_cast<unsigned long>(radix)];
    magnitude /= static_cast<unsigned long>(radix);
  } while (magnitude != 0);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (n > 0) *out++ = reversed[--n];
  *out = '\0';
  return buffer;
}

bool radixValid(int radix) { return radix >= 2 && radix <= 36; }

}  // namespace

char* PiBbltoa(long value, char* buffer, int radix) {
  if (!radixValid(radix)) return nullptr;
  // The magnitude of the most negative value does not fit a long.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  return digitsOf(magnitude, value < 0, buffer, radix);
}

char* PiBbultoa(unsigned long value, char* buffer, int radix) {
  if (!radixValid(radix)) return nullptr;
  return digitsOf(value, false, buffer, radix);
}

// No end pointer is passed, so text after the digits is ignored: "12xyz" in radix 10 gives 12.
unsigned long PiBbatoul(const char* text, int radix) { return std::strtoul(text, nullptr, radix); }

bool CWIN32_FIND_DATA::first(const char* path) {
  cFileName[0] = '\0';
  directory = 0;
  if (path == nullptr || std::strpbrk(path, "*?") != nullptr) return false;
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as a folder and a dangling link as
  // not found.
  if (::stat(path, &st) != 0) return false;
  const char* slash = std::strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  std::size_t n = std::strlen(name);
  if (n > kMaxName) n = kMaxName;
  std::memcpy(cFileName, name, n);
  cFileName[n] = '\0';
  directory = S_ISDIR(st.st_mode) ? 1 : 0;
  return true;
}

bool CWIN32_FIND_DATAW::first(const wchar_t* path) {
  cFileNameW[0] = L'\0';
  // A null or unconvertible path becomes the empty string here, which stat rejects, so both end as
  // not found.
  PiNlString narrow = PiNlWString::other(path);
  if (!CWIN32_FIND_DATA::first(narrow.c_str())) return false;
  PiNlWString wide = PiNlString::other(cFileName);
  std::size_t n = wide.size() > kMaxName ? kMaxName : wide.size();
  std::wmemcpy(cFileNameW, wide.data(), n);
  cFileNameW[n] = L'\0';
  return true;
}

template <>
unsigned long sztofrom<wchar_t, char>(wchar_t* target, const char* source, unsigned long targetBytes,
                                      unsigned long sourceLength) {
  const unsigned long slots = targetBytes / sizeof(wchar_t);
  if (slots == 0) return 0;
  target[0] = L'\0';
  const unsigned long room = slots - 1;
  // A room of 0 must not reach mb2wc, which would take it as a size query and return a length with
  // nothing written.
  if (source == nullptr || room == 0 || sourceLength == 0) return 0;
  int n = tqz::winapi::mb2wc(source, static_cast<int>(sourceLength), target, static_cast<int>(room));
  // A terminator counted in sourceLength is dropped, so the returned size covers text only. With
  // 20 target bytes there are 5 slots and room for 4 characters, so n is at most 4 and target[n]
  // stays inside.
  if (n > 0 && target[n - 1] == L'\0') --n;
  target[n] = L'\0';
  return static_cast<unsigned long>(n) * sizeof(wchar_t);
}

template <>
unsigned long sztofrom<char, wchar_t>(char* target, const wchar_t* source, unsigned long targetBytes,
                                      unsigned long sourceBytes) {
  if (targetBytes == 0) return 0;
  target[0] = '\0';
  const unsigned long characters = sourceBytes / sizeof(wchar_t);
  if (source == nullptr || characters == 0 || targetBytes == 1) return 0;
  int n = tqz::winapi::wc2mb(source, static_cast<int>(characters), target, static_cast<int>(targetBytes - 1));
  if (n > 0 && target[n - 1] == '\0') --n;
  target[n] = '\0';
  return static_cast<unsigned long>(n);
}

namespace {

// Formats into room characters; the characters stored, or -1 on failure
// (the text then is empty).
int formatInto(char* out, std::size_t room, const char* format, va_list args) {
  int n = std::vsnprintf(out, room, format, args);
  if (n < 0) {
    out[0] = '\0';
    return -1;
  }
  // vsnprintf returns the length the whole text would have had: with room 8 and a text of 20
  // characters it returns 20, but 7 were stored.
  return static_cast<std::size_t>(n) < room ? n : static_cast<int>(room - 1);
}

// vswprintf cannot tell a text too long from a bad format: both fail.
int formatInto(wchar_t* out, std::size_t room, const wchar_t* format, va_list args) {
  int n = std::vswprintf(out, room, format, args);
  if (n < 0) {
    out[0] = L'\0';
    return -1;
  }
  return n;
}

}  // namespace

template <class C, class O>
int PiBbzbuf<C, O>::formatAt(std::size_t offset, const C* format, va_list args) {
  // offset must be below the capacity, since the subtraction is unsigned.
  return formatInto(chars_.data() + offset, capacityChars() - offset, format, args);
}

// At least one character is allocated, so c_str() has a terminator even at capacity 0. capacity()
// still reports the bytes asked for.
template <class C, class O>
PiBbzbuf<C, O>::PiBbzbuf(std::size_t capacityBytes)
    : capacity_(capacityBytes), chars_(capacityBytes / sizeof(C) == 0 ? 1 : capacityBytes / sizeof(C), C(0)) {}

template <class C, class O>
void PiBbzbuf<C, O>::set(const O* text, std::size_t byteLength) {
  unsigned long bytes = sztofrom<C, O>(chars_.data(), text, static_cast<unsigned long>(capacityChars() * sizeof(C)),
                                       static_cast<unsigned long>(byteLength));
  length_ = bytes / sizeof(C);
}

template <class C, class O>
void PiBbzbuf<C, O>::sprintf(const C* format, ...) {
  va_list args;
  va_start(args, format);
  int n = formatAt(0, format, args);
  va_end(args);
  length_ = n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

template <class C, class O>
void PiBbzbuf<C, O>::appendsprintf(const C* format, ...) {
  // One more character and the terminator must fit: at capacity 8 a length of 7 is full.
  if (length_ + 1 >= capacityChars()) return;
  va_list args;
  va_start(args, format);
  int n = formatAt(static_cast<std::size_t>(length_), format, args);
  va_end(args);
  // On failure formatInto puts a terminator at the old end, so the earlier text and its length
  // stand.
  if (n > 0) length_ += static_cast<std::uint64_t>(n);
}

template class PiBbzbuf<char, wchar_t>;
template class PiBbzbuf<wchar_t, char>;
