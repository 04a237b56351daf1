#pragma once
// What every conversion member shares: its signature, the C type numbers and
// the fixed widths of the C values.
#include <cstddef>
#include <cstdint>

#include "platform/return_codes.hpp"
#include "tqzdbconv.h"

namespace tqz::hostconv {

// Every member: source bytes, target buffer, their lengths, the source and
// target column records, the out length it sets, an optional conversion
// detail and the call's options. Returns 0 or a conversion code.
using ConvMember = std::uint32_t (*)(const unsigned char* src, unsigned char* dst, std::uint64_t srcLen,
                                     std::uint64_t dstLen, const TqzDbColInfo& srcCol,
                                     const TqzDbColInfo& dstCol, std::uint64_t& outLen,
                                     PiNlConversionDetail* detail, const TqzDbConvInfo& info);

enum CType : int {
  kCChar = TQZ_C_CHAR,
  kCWChar = TQZ_C_WCHAR,
  kCBit = TQZ_C_BIT,
  kCNumeric = TQZ_C_NUMERIC,
  kCUTinyInt = TQZ_C_UTINYINT,
  kCTinyInt = TQZ_C_TINYINT,
  kCUShort = TQZ_C_USHORT,
  kCShort = TQZ_C_SHORT,
  kCULong = TQZ_C_ULONG,
  kCLong = TQZ_C_LONG,
  kCBigInt = TQZ_C_BIGINT,
  kCUBigInt = TQZ_C_UBIGINT,
  kCFloat = TQZ_C_FLOAT,
  kCDouble = TQZ_C_DOUBLE,
  kCBinary = TQZ_C_BINARY,
  kCTypeDate = TQZ_C_TYPE_DATE,
  kCTypeTime = TQZ_C_TYPE_TIME,
  kCTypeTimestamp = TQZ_C_TYPE_TIMESTAMP,
  kCDataXfer = TQZ_C_DATAXFER,
};
constexpr int kCTypeCount = 19;
constexpr int kHostRowCount = 30;

// Sizes of the fixed-width C values.
constexpr std::uint64_t kNumericStructSize = 19;
constexpr std::uint64_t kDateStructSize = 6;
constexpr std::uint64_t kTimeStructSize = 6;
constexpr std::uint64_t kTimestampStructSize = 16;
static_assert(sizeof(TqzDbNumeric) == kNumericStructSize, "numeric structure layout");
static_assert(sizeof(TqzDbDate) == kDateStructSize, "date structure layout");
static_assert(sizeof(TqzDbTime) == kTimeStructSize, "time structure layout");
static_assert(sizeof(TqzDbTimestamp) == kTimestampStructSize, "timestamp structure layout");

// The C integer targets: width, signedness and the magnitudes of their limits.
struct IntTarget {
  std::uint64_t width;
  bool isSigned;
  const char* maxDigits;       // largest positive value
  const char* minDigits;       // magnitude of the most negative value (signed only)
};
const IntTarget& intTarget(CType type);
bool isIntType(CType type);

// CCSIDs with a meaning of their own.
constexpr std::uint16_t kCcsidBinary = 65535;
constexpr std::uint16_t kCcsidUtf8 = 1208;
bool isUnicodeGraphicCcsid(std::uint16_t ccsid);

}  // namespace tqz::hostconv
