#pragma once
// The conversions' two code-page helpers (odbcconv_codepage.cpp). padType
// indexes PiNlConverter::g_pad; flag 1 asks for shift-in/shift-out handling.
#include <sql.h>

#include <cstdint>

#include "conversions/odbcconv_column.hpp"

struct COLUMN_INFO;
struct ConversionContext;

// Host text of a fetched value into the application's buffer, in the
// application column's CCSID: piecewise, NUL-terminated where the terminator
// fits, outLength the remaining total (or SQL_NO_TOTAL). Returns 0 (after a
// warning it posted) or the message id it posted.
unsigned int convertToClientCodePage(ConversionContext& context, const unsigned char* source, unsigned char* target,
                                     SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& hostColumn,
                                     COLUMN_INFO& appColumn, SQLLEN& outLength, unsigned int padType, int flag);
// The bytes of the application's text that each byte of the host column's
// text becomes when that is the same for every character: single-byte host
// text into a code page where each of its characters takes one byte (or
// UTF-16, two), UTF-16 into UTF-16, hexadecimal digits of binary text, raw
// bytes. 0 when it depends on the text (UTF-8, mixed and double-byte code
// sets): how long text not yet converted will be is then not known.
unsigned int clientBytesPerHostByte(ConversionContext& context, const COLUMN_INFO& hostColumn,
                                    const COLUMN_INFO& appColumn);
// Whether the host column's character (not graphic) text is mixed: single-byte and
// double-byte runs between shift-out and shift-in bytes (mixed EBCDIC), so
// that a piece of it must end on a whole character, and the next piece goes
// on in the shift state the last one ended in (COLUMN_INFO::TextRest).
bool mixedHostText(ConversionContext& context, const COLUMN_INFO& hostColumn, const COLUMN_INFO& appColumn);
// The first bytes of mixed text (read from the shift state `shift`) that
// hold whole characters: `length`, or one less when the text ends with the
// first byte of a double-byte character.
std::uint64_t wholeMixedLength(const unsigned char* text, std::uint64_t length, std::uint32_t shift);
// The first bytes of UTF-8 text that leave no sequence open at their end:
// `length`, or less by the bytes of a character the text ends inside of;
// `length` when no lead byte is in reach of its last three bytes (not ours
// to judge: the conversion tells what the bytes are).
std::uint64_t wholeUtf8Length(const unsigned char* text, std::uint64_t length);
// The conversions of its lifetime are parts of SQLGetData on the column (see
// COLUMN_INFO::fillParts).
class GetDataParts {
 public:
  explicit GetDataParts(COLUMN_INFO& column) : column_(column) { column_.fillParts = true; }
  ~GetDataParts() { column_.fillParts = false; }
  GetDataParts(const GetDataParts&) = delete;
  GetDataParts& operator=(const GetDataParts&) = delete;

 private:
  COLUMN_INFO& column_;
};
// Application text of a parameter into a host field of targetLength bytes,
// in the host column's CCSID (UTF-8 for XML): trailing pad of the
// application text is given up before the value is refused as too long.
// outLength is the bytes written. Returns 0 or the message id it posted
// (30009 no converter, 30019 unconvertible text, 30126 or 30127 too long).
unsigned int convertToHostCodePage(ConversionContext& context, const unsigned char* source, unsigned char* target,
                                   SQLLEN sourceLength, SQLLEN targetLength, COLUMN_INFO& appColumn,
                                   COLUMN_INFO& hostColumn, SQLLEN& outLength, unsigned int padType, int flag);
