#pragma once
// What the host-to-C members of numbers, floating point, BLOBs, dates and
// times share: the whole part of a value stored into an integer or BIT
// target by ODBC's range rules, fixed bytes into a binary buffer, and the
// diagnostics they post.
#include <sql.h>

#include <cstddef>
#include <cstdint>

#include "odbcconv_cells.hpp"

struct ConversionContext;

namespace odbcconv::fromhost {

// The whole part of a value and what was cut to get it.
struct WholePart {
  bool negative = false;      // the value is below 0 (its whole part may be 0)
  bool beyond64 = false;      // the magnitude does not fit 64 bits
  std::uint64_t magnitude = 0;
  bool fractionLost = false;  // a non-zero fraction was dropped
};

// The whole part of a signed 64-bit value divided by 10^scale (scale >= 0).
WholePart wholeOfScaled(std::int64_t value, int scale);
// The whole part of decimal text: an optional '-', digits, optionally '.' or
// ',' and digits (the form packedToChar writes).
WholePart wholeOfDecimalText(const char* text);

// Size in bytes of a fixed-size C target (0 for text and binary).
std::size_t cTypeWidth(CName c);

// An integer or SQL_C_BIT target from a whole part. Out of the type's range
// (BIT: below 0 or 2 and above): `rangeId` is posted with the column number
// and returned, the target untouched. A dropped fraction is warning 30074
// (01S07). A target shorter than its type: 30204, nothing written.
unsigned int storeWhole(ConversionContext& context, CName c, const WholePart& whole, unsigned char* target,
                        SQLLEN targetLength, unsigned int rangeId);

// Floating-point targets from decimal text, correctly rounded whatever the
// process locale. FLOAT: a value beyond single precision, or one that
// becomes 0 or loses precision below its normal range, posts 30018 (22003)
// with the target untouched.
unsigned int storeDoubleFromText(ConversionContext& context, const char* text, unsigned char* target,
                                 SQLLEN targetLength);
unsigned int storeFloatFromText(ConversionContext& context, const char* text, unsigned char* target,
                                SQLLEN targetLength);
void storeDouble(double value, unsigned char* target);
// An SQL_C_NUMERIC target from decimal text at the application column's
// precision and scale (charToNumeric); 30204 for a target shorter than the
// structure.
unsigned int storeNumericFromText(ConversionContext& context, const char* text, unsigned char* target,
                                  SQLLEN targetLength, int precision, int scale);
void storeFloat(float value, unsigned char* target);

// A value of `bytes` bytes into an SQL_C_BINARY buffer: the whole value, or
// 30018 (22003) with nothing written when the buffer is shorter. Output
// length = bytes either way.
unsigned int copyWholeBytes(ConversionContext& context, const unsigned char* source, SQLLEN bytes,
                            unsigned char* target, SQLLEN targetLength, SQLLEN& outLength);

// Posts `id` with the context's current column number and returns it.
unsigned int refuse(ConversionContext& context, unsigned int id);
// Posts the warning `id` (no insert).
void warn(ConversionContext& context, unsigned int id);
// 30204 (HY000): a source or target too short for the value's form.
unsigned int notConverted(ConversionContext& context);

// Two's complement, big-endian, `width` bytes (2, 4 or 8).
std::int64_t readBigEndian(const unsigned char* source, int width);

}  // namespace odbcconv::fromhost
