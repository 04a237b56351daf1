#pragma once
// Placing application text into a host field, shared by the C-to-host
// families: where the data area of a host row starts, the driver's fixed
// single-byte ASCII-to-EBCDIC map for the characters of numbers, dates and
// times, and the copy of such text into a character or graphic field with
// the host's fill.
#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "odbcconv_cells.hpp"

struct ConversionContext;

namespace odbcconv::tohost {

// ASCII (and Latin-1) bytes to CCSID 37.
extern const unsigned char A2E[256];

// Bytes of the length prefix before the data area of a host row's field.
constexpr std::size_t prefixBytes(HName host) {
  switch (host) {
    case HName::VARCHAR: case HName::VARGRAPHIC: return 2;
    case HName::BLOB: case HName::CLOB: case HName::DBCLOB: case HName::XML: return 4;
    default: return 0;
  }
}

// True for the host CCSIDs whose graphic text is UTF-16 (1200, 13488).
constexpr bool isUtf16Ccsid(std::uint16_t ccsid) { return ccsid == 1200 || ccsid == 13488; }

// The first min(length, room) characters of ASCII text into a character
// area of `room` bytes, unchanged for a UTF-8 field (CCSID 1208) and
// through A2E otherwise, the rest filled with the field's blank (0x20 or
// 0x40). Returns the characters written.
std::size_t placeText(const char* text, std::size_t length, unsigned char* area, std::size_t room,
                      std::uint16_t hostCcsid);
// The same into a UTF-16 graphic area: big-endian units, the rest of the
// whole units filled with 00 20. Returns the characters written.
std::size_t placeGraphicText(const char* text, std::size_t length, unsigned char* area, std::size_t room);

// placeText into a character field of targetLength bytes, outLength the
// characters written; 22001 (30125) when `needed` characters of the text
// do not fit (what fits is written).
unsigned int placeCharField(ConversionContext& context, const char* text, std::size_t length, std::size_t needed,
                            unsigned char* area, SQLLEN targetLength, std::uint16_t hostCcsid, SQLLEN& outLength);

// Room of an area from a target length (0 for a negative one).
constexpr std::size_t roomOf(SQLLEN targetLength) {
  return targetLength > 0 ? static_cast<std::size_t>(targetLength) : 0;
}

// Length of a host timestamp text counted to its last digit that is not
// '0' (a fraction of zeros drops with its point: 20 counts as 19).
std::size_t significantTimestampLength(const char* text, std::size_t length);

// Application text as a NUL-terminated narrow work text: on the stack up to
// the number record's 318 characters, on the heap beyond. A wide source
// (little-endian units) is narrowed unit by unit; only ASCII units narrow,
// so no other character can pass for a digit or a separator.
class WorkText {
 public:
  // False when a wide unit is above 0x7F (the text is then empty).
  bool assign(const unsigned char* source, SQLLEN sourceLength, std::size_t unitBytes);
  const char* c_str() const { return heap_.empty() ? stack_ : heap_.data(); }
  std::size_t size() const { return size_; }

 private:
  char stack_[320] = {};
  std::vector<char> heap_;
  std::size_t size_ = 0;
};

// Posts `id` with the number of the parameter being converted and returns it.
unsigned int refuseParam(ConversionContext& context, unsigned int id);

}  // namespace odbcconv::tohost
