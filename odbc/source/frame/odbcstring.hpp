#pragma once
// One text in up to two forms at once, narrow (the process code set) and wide
// (4-byte wchar_t); the missing form is made from the other on first request,
// through the process code set character by character. Lengths of -1 (all
// bits set) mean not known.
#include <sql.h>
#include <sqlucode.h>

#include <cstddef>
#include <cstdint>
#include <ostream>

class odbcString {
 public:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};

  odbcString() = default;
  // A narrow buffer of size bytes, contents not set (terminated at its end).
  explicit odbcString(std::size_t size);
  explicit odbcString(const char* text);
  explicit odbcString(const wchar_t* text);
  // The first bytes of a narrow text; the first bytes / 4 characters of a
  // wide text; the UTF-16 units of bytes / 2 with surrogate pairs joined.
  odbcString(const char* text, std::size_t bytes);
  odbcString(const wchar_t* text, std::size_t bytes);
  odbcString(const SQLWCHAR* text, std::size_t bytes);
  odbcString(const odbcString& other);
  odbcString& operator=(const odbcString& other);
  ~odbcString();

  odbcString& operator=(const char* text);
  odbcString& operator=(const wchar_t* text);

  const char* getAnsi();
  std::uint64_t getAnsiLength();
  const wchar_t* getWide();
  std::uint64_t getWideLength();

  // Copies into a buffer of n units: as much as fits on whole characters,
  // always terminated (nothing when n is 0 or no text is held).
  void copy(char* destination, std::size_t n);
  void copy(wchar_t* destination, std::size_t n);

  void clear();

 private:
  char* ansi_ = nullptr;
  wchar_t* wide_ = nullptr;
  std::uint64_t ansiLength_ = kUnknown;
  std::uint64_t wideLength_ = kUnknown;
};

std::ostream& operator<<(std::ostream& out, odbcString& text);
