#pragma once
// What the members of the number families share: the checks of fixed
// widths, a number's text into the character and graphic rows, integers
// into the binary rows with their range, the packed and zoned fields, the
// host FLOAT and the hand-over of DECFLOAT values to the core library.
#include <sql.h>

#include <cstddef>
#include <cstdint>

#include "odbcconv_cells.hpp"

struct ConversionContext;
struct COLUMN_INFO;

namespace odbcconv::tohost::num {

// A signed value wide enough for every C integer and its scaled form.
using Wide = __int128;

// 30204 (HY000) posted and returned: a source or target shorter than the
// width its type has; nothing is written.
unsigned int notConverted(ConversionContext& context);

// True when `length` bytes at `p` hold `width` bytes.
inline bool holds(const void* p, SQLLEN length, SQLLEN width) { return p != nullptr && length >= width; }

// Big-endian two's complement of v in `width` bytes.
void putBigEndian(unsigned char* target, std::uint64_t v, int width);

// Width of a host binary integer row (2, 4, 8), 0 for any other.
constexpr int intWidth(HName host) {
  switch (host) {
    case HName::SMALLINT: case HName::SMALLINT_WITH_SCALE: return 2;
    case HName::INTEGER: case HName::INTEGER_WITH_SCALE: return 4;
    case HName::BIGINT: return 8;
    default: return 0;
  }
}

// Numeric text (ASCII: '-', digits, a point) into a character row (CHAR,
// VARCHAR, CLOB; the BINARY row takes the CHAR member) or a graphic row
// (GRAPHIC, VARGRAPHIC, DBCLOB: UTF-16 host CCSIDs only, else 30009). The
// output length is the whole text's (twice it for VARGRAPHIC and DBCLOB,
// whose post-steps count units); text longer than the field is written as
// far as it fits and 30125 (22001) is posted.
unsigned int placeNumberText(ConversionContext& context, const char* text, std::size_t length, HName host,
                             unsigned char* target, SQLLEN targetLength, const COLUMN_INFO& hostColumn,
                             SQLLEN& outLength);

// v stored big-endian in a binary integer row when it fits; otherwise
// nothing is stored and `id` is posted (with the parameter number when
// `withNumber`) and returned. A target shorter than the row's width: 30204.
unsigned int storeInteger(ConversionContext& context, Wide v, int width, unsigned char* target, SQLLEN targetLength,
                          unsigned int id, bool withNumber);

// v x 10^scale into a with-scale row (a negative scale divides: the
// fraction it would drop is 30126, the whole part stored). Out of range is
// 30018 with nothing stored.
unsigned int storeScaledInteger(ConversionContext& context, Wide v, int width, int scale, unsigned char* target,
                                SQLLEN targetLength);

// Numeric text into the packed (PACKED_DEC) or zoned field of the host
// column; a target shorter than the field is 30204.
unsigned int placeDecimal(ConversionContext& context, const char* text, HName host, unsigned char* target,
                          SQLLEN targetLength, const COLUMN_INFO& hostColumn);

// The host FLOAT row: 4 bytes single, any other target length double (8
// bytes needed, else 30204). Values given as both forms, already rounded.
unsigned int storeHostFloat(ConversionContext& context, float single, double dbl, unsigned char* target,
                            SQLLEN targetLength);

// The value handed to the core library's DECFLOAT conversion as C type
// `coreCType`; its code mapped to the driver's messages.
unsigned int toDecFloat(ConversionContext& context, std::int32_t coreCType, const unsigned char* source,
                        SQLLEN sourceLength, unsigned char* target, SQLLEN targetLength,
                        const COLUMN_INFO& hostColumn, SQLLEN& outLength);

// The host BOOLEAN byte, 0xF1 for true and 0xF0 for false; output length 1.
unsigned int storeBoolean(ConversionContext& context, bool value, unsigned char* target, SQLLEN targetLength,
                          SQLLEN& outLength);

// Decimal text of a value of a C integer type (no leading zeros, '-' for a
// negative value) into `out` of at least 41 bytes, NUL-terminated; returns
// its length.
std::size_t integerText(Wide v, char* out);

}  // namespace odbcconv::tohost::num
