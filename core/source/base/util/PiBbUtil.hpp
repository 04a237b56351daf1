#pragma once
// Radix conversions for the trace formatters, a file test shaped like a
// directory search record, and bounded narrow/wide text buffers.
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "platform/export.hpp"

// Digits 0-9 then A-Z, most significant first, "-" before a negative value,
// NUL-terminated. A radix outside 2..36 gives null and leaves buffer alone.
// The buffer needs 66 bytes for any value in radix 2.
TQZ_EXPORT char* PiBbltoa(long value, char* buffer, int radix);
TQZ_EXPORT char* PiBbultoa(unsigned long value, char* buffer, int radix);
// The value as strtoul reads it.
TQZ_EXPORT unsigned long PiBbatoul(const char* text, int radix);

class TQZ_EXPORT CWIN32_FIND_DATA {
 public:
  static constexpr std::size_t kMaxName = 260;

  // True when path holds neither "*" nor "?" and names an existing file or
  // folder: the record then holds the last path component and whether it is
  // a folder. Otherwise the record is cleared and the result is false.
  bool first(const char* path);

  const char* name() const { return cFileName; }
  bool isDirectory() const { return directory != 0; }

  char cFileName[kMaxName + 1] = {};
  unsigned char directory = 0;
};

class TQZ_EXPORT CWIN32_FIND_DATAW : public CWIN32_FIND_DATA {
 public:
  // As the narrow form, for a wide path (converted in the process locale);
  // the wide name is empty when the name does not convert back.
  bool first(const wchar_t* path);

  const wchar_t* nameW() const { return cFileNameW; }

  wchar_t cFileNameW[kMaxName + 1] = {};
};

// Narrow/wide copies into a byte-counted destination, through mb2wc/wc2mb.
template <class To, class From>
TQZ_EXPORT unsigned long sztofrom(To* target, const From* source, unsigned long targetBytes, unsigned long sourceLength);

// Narrow into wide: at most targetBytes / 4 - 1 characters and a terminator;
// returns the bytes written (characters x 4, terminator not counted). A target
// too small for even the terminator gets nothing.
template <>
unsigned long sztofrom<wchar_t, char>(wchar_t* target, const char* source, unsigned long targetBytes,
                                                 unsigned long sourceLength);
// Wide into narrow: at most sourceBytes / 4 characters into at most
// targetBytes - 1 bytes and a terminator; returns the bytes written.
template <>
unsigned long sztofrom<char, wchar_t>(char* target, const wchar_t* source, unsigned long targetBytes,
                                                 unsigned long sourceBytes);

// A bounded, always terminated text buffer of character type C that is
// filled from text of the other width O.
template <class C, class O>
class TQZ_EXPORT PiBbzbuf {
 public:
  // capacityBytes includes the terminator.
  explicit PiBbzbuf(std::size_t capacityBytes);

  // Converts byteLength bytes of other-width text into the buffer, cut to the
  // capacity; the length becomes the characters produced.
  void set(const O* text, std::size_t byteLength);
  // Formats into the buffer; the length becomes the characters stored, 0 on
  // a formatting error (or, for the wide form, when the text does not fit).
  void sprintf(const C* format, ...);
  // Formats after the current text within the room left; a full buffer
  // stores nothing.
  void appendsprintf(const C* format, ...);

  const C* c_str() const { return chars_.data(); }
  std::uint64_t length() const { return length_; }
  std::uint64_t capacity() const { return capacity_; }

 private:
  std::size_t capacityChars() const { return chars_.size(); }
  int formatAt(std::size_t offset, const C* format, va_list args);

  std::uint64_t length_ = 0;
  std::uint64_t capacity_ = 0;
  std::vector<C> chars_;
};

extern template class PiBbzbuf<char, wchar_t>;
extern template class PiBbzbuf<wchar_t, char>;
