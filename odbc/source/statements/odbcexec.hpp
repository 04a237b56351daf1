#pragma once
// Sizes of what an execute sends: the parameter-marker format and the
// parameter value buffer. Both are computed in 64 bits and refused when the
// result would not fit one request, so no size wraps into a short buffer.
#include <cstdint>

namespace odbcexec {

// The most bytes one parameter (format or values) may take: its LL is a
// u32 and the request around it needs room too.
constexpr std::uint64_t kMaxParameterBytes = 0x7FFFF000u;

constexpr std::uint32_t kFormatHeader = 16;
constexpr std::uint32_t kFormatEntry = 64;
constexpr std::uint32_t kValueHeader = 20;

// 16 + 64 x params; false when that exceeds kMaxParameterBytes.
bool formatSize(std::uint64_t params, std::uint64_t& out);
// (2 x params + rowLength) x rows + 20; false when that exceeds
// kMaxParameterBytes.
bool valueBufferSize(std::uint64_t params, std::uint64_t rowLength, std::uint64_t rows, std::uint64_t& out);

// Host SQL types (the even codes).
constexpr std::int16_t kDate = 384;
constexpr std::int16_t kTime = 388;
constexpr std::int16_t kTimestamp = 392;
constexpr std::int16_t kDatalink = 396;
constexpr std::int16_t kBlob = 404;
constexpr std::int16_t kClob = 408;
constexpr std::int16_t kDbclob = 412;
constexpr std::int16_t kVarchar = 448;
constexpr std::int16_t kChar = 452;
constexpr std::int16_t kLongVarchar = 456;
constexpr std::int16_t kVargraphic = 464;
constexpr std::int16_t kGraphic = 468;
constexpr std::int16_t kLongVargraphic = 472;
constexpr std::int16_t kFloat = 480;
constexpr std::int16_t kDecimal = 484;
constexpr std::int16_t kNumeric = 488;
constexpr std::int16_t kBigint = 492;
constexpr std::int16_t kInteger = 496;
constexpr std::int16_t kSmallint = 500;
constexpr std::int16_t kRowid = 904;
constexpr std::int16_t kVarbinary = 908;
constexpr std::int16_t kBinary = 912;
constexpr std::int16_t kBlobLocator = 960;
constexpr std::int16_t kClobLocator = 964;
constexpr std::int16_t kDbclobLocator = 968;
constexpr std::int16_t kXml = 988;
constexpr std::int16_t kDecfloat = 996;
constexpr std::int16_t kBoolean = 2436;
constexpr std::int16_t kType2452 = 2452;

inline bool isLocatorType(std::int16_t t) {
  return t == kBlobLocator || t == kClobLocator || t == kDbclobLocator;
}

// Indicator values that pass without a value: SQL_DEFAULT_PARAM, and
// SQL_COLUMN_IGNORE (-6 in ODBC's headers; -7, the host's own indicator of
// an unassigned value, is taken as the same). The host reads -5 and -7.
constexpr long kDefaultParam = -5;
constexpr long kColumnIgnore = -6;
constexpr long kUnassigned = -7;
inline bool isDefaultOrIgnore(long v) { return v == kDefaultParam || v == kColumnIgnore || v == kUnassigned; }
// The indicator the host reads for an application's indicator.
inline std::int16_t wireIndicator(long v) { return static_cast<std::int16_t>(v == kColumnIgnore ? kUnassigned : v); }

// Whether an octet length or indicator asks for data at execution
// (SQL_DATA_AT_EXEC or SQL_LEN_DATA_AT_EXEC(n)).
inline bool isDataAtExec(long value) { return value == -2 || value < -99; }

}  // namespace odbcexec
