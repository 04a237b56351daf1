// The exported entries of the conversions of both directions, the mapping of
// host type codes to table rows, and the members every row shares.
#include <cstring>

#include "hostconv/delivery.hpp"
#include "hostconv/helpers/tables.hpp"
#include "hostconv/members_c_to_sql.hpp"
#include "platform/c_boundary.hpp"

namespace tqz::hostconv {

int internalSQLVELKtype(std::int32_t hostType, std::uint16_t scale) {
  if (hostType < 0) return 0;
  switch (hostType / 4) {
    case 452 / 4: return 1;     // CHAR
    case 448 / 4: return 2;     // VARCHAR
    case 456 / 4: return 3;     // long VARCHAR
    case 468 / 4: return 4;     // GRAPHIC
    case 464 / 4: return 5;     // VARGRAPHIC
    case 472 / 4: return 6;     // long VARGRAPHIC
    case 500 / 4: return scale == 0 ? 7 : 8;   // SMALLINT, with scale
    case 496 / 4: return scale == 0 ? 9 : 10;  // INTEGER, with scale
    case 492 / 4: return 11;    // BIGINT
    case 484 / 4: return 12;    // packed decimal
    case 488 / 4: return 13;    // zoned decimal
    case 480 / 4: return 14;    // FLOAT
    case 404 / 4: return 15;    // BLOB
    case 960 / 4: return 16;    // BLOB locator
    case 408 / 4: return 17;    // CLOB
    case 964 / 4: return 18;    // CLOB locator
    case 412 / 4: return 19;    // DBCLOB
    case 968 / 4: return 20;    // DBCLOB locator
    case 384 / 4: return 21;    // DATE
    case 388 / 4: return 22;    // TIME
    case 392 / 4: return 23;    // TIMESTAMP
    case 396 / 4: return 24;    // DATALINK
    case 904 / 4: return 25;    // ROWID
    case 912 / 4: return 26;    // BINARY
    case 908 / 4: return 27;    // VARBINARY
    case 996 / 4: return 28;    // DECFLOAT
    case 2452 / 4: return 29;   // locator 2452
    case 2436 / 4: return 30;   // BOOLEAN
    default: return 0;
  }
}

namespace {

// The bytes a C value of the type is read as; 0 for C text, binary and
// DATAXFER data, which are read by the length given.
std::uint64_t cValueWidth(std::int32_t cType) {
  switch (cType) {
    case TQZ_C_BIT: case TQZ_C_UTINYINT: case TQZ_C_TINYINT: return 1;
    case TQZ_C_USHORT: case TQZ_C_SHORT: return 2;
    case TQZ_C_ULONG: case TQZ_C_LONG: case TQZ_C_FLOAT: return 4;
    case TQZ_C_BIGINT: case TQZ_C_UBIGINT: case TQZ_C_DOUBLE: return 8;
    case TQZ_C_NUMERIC: return sizeof(TqzDbNumeric);
    case TQZ_C_TYPE_DATE: return sizeof(TqzDbDate);
    case TQZ_C_TYPE_TIME: return sizeof(TqzDbTime);
    case TQZ_C_TYPE_TIMESTAMP: return sizeof(TqzDbTimestamp);
    default: return 0;
  }
}

std::uint32_t swap(unsigned width, const unsigned char* src, unsigned char* dst, std::uint64_t srcLen,
                   std::uint64_t dstLen, std::uint64_t& outLen) {
  outLen = width;
  if (srcLen < width) return rc::kConvInvalidChar;
  if (dstLen < width) return rc::kConvNotRepresentable;
  unsigned char reversed[8];
  for (unsigned i = 0; i < width; ++i) reversed[i] = src[width - 1 - i];
  std::memcpy(dst, reversed, width);
  return rc::kOk;
}

}  // namespace

}  // namespace tqz::hostconv

using namespace tqz::hostconv;
namespace rc = tqz::rc;

TQZ_CONV_MEMBER(tqzConv_Unsupported) {
  outLen = 0;
  return rc::kConvNotSupported;
}

TQZ_CONV_MEMBER(tqzConv_Unknown) {
  outLen = 0;
  return rc::kConvUnknownType;
}

TQZ_CONV_MEMBER(tqzConv_Swap2) { return swap(2, src, dst, srcLen, dstLen, outLen); }
TQZ_CONV_MEMBER(tqzConv_Swap4) { return swap(4, src, dst, srcLen, dstLen, outLen); }
TQZ_CONV_MEMBER(tqzConv_Swap8) { return swap(8, src, dst, srcLen, dstLen, outLen); }

// Host date/time text as ASCII with a terminator, for DATAXFER.
TQZ_CONV_MEMBER(tqzConv_FASTE2A) {
  if (dstLen == 0) {
    outLen = 0;
    return rc::kConvCharTruncated;
  }
  const std::uint64_t n = srcLen < dstLen - 1 ? srcLen : dstLen - 1;
  if (srcCol.ccsid == kCcsidUtf8) {
    std::memcpy(dst, src, n);
  } else {
    for (std::uint64_t i = 0; i < n; ++i) dst[i] = E2A[src[i]];
  }
  dst[n] = '\0';
  outLen = n;
  return srcLen >= dstLen ? rc::kConvCharTruncated : rc::kOk;
}

std::uint32_t tqzDbConvSQLtoC(std::int32_t hostType, std::int32_t cType, const unsigned char* src,
                              unsigned char* dst, std::uint64_t srcLen, std::uint64_t dstLen,
                              const TqzDbColInfo* srcCol, const TqzDbColInfo* dstCol, std::uint64_t* outLen,
                              PiNlConversionDetail* detail, const TqzDbConvInfo* info) {
  return tqz::boundary::guarded("tqzDbConvSQLtoC", [&]() -> std::uint32_t {
    if (srcCol == nullptr) return rc::kNullPointer;
    const int row = internalSQLVELKtype(hostType, srcCol->scale);
    if (row == 0 || cType < 1 || cType > kCTypeCount) return rc::kConvUnknownType;
    if (dstCol == nullptr || outLen == nullptr || info == nullptr || (src == nullptr && srcLen > 0) ||
        (dst == nullptr && dstLen > 0))
      return rc::kNullPointer;
    // Empty buffers may come as null; members get an address all the same.
    static const unsigned char noSource = 0;
    unsigned char noTarget = 0;
    return arraySQLtoC[row - 1][cType - 1](src ? src : &noSource, dst ? dst : &noTarget, srcLen, dstLen, *srcCol,
                                           *dstCol, *outLen, detail, *info);
  });
}

std::uint32_t tqzDbConvCtoSQL(std::int32_t cType, std::int32_t hostType, const unsigned char* src, unsigned char* dst,
                              std::uint64_t srcLen, std::uint64_t dstLen, const TqzDbColInfo* srcCol,
                              const TqzDbColInfo* dstCol, std::uint64_t* outLen, PiNlConversionDetail* detail,
                              const TqzDbConvInfo* info) {
  return tqz::boundary::guarded("tqzDbConvCtoSQL", [&]() -> std::uint32_t {
    if (dstCol == nullptr) return rc::kNullPointer;
    const int row = internalSQLVELKtype(hostType, dstCol->scale);  // the target's scale picks the scaled rows
    if (row == 0 || cType < 1 || cType > kCTypeCount) return rc::kConvUnknownType;
    // Fixed-width C values (numbers, structures) are read at their width, so
    // their address is needed whatever srcLen says.
    const std::uint64_t width = cValueWidth(cType);
    if (srcCol == nullptr || outLen == nullptr || info == nullptr ||
        (src == nullptr && (srcLen > 0 || width > 0)) || dst == nullptr)
      return rc::kNullPointer;
    const ConvMember member = arrayCtoSQL[cType - 1][row - 1];
    // A caller's srcLen shorter than the value's width says the value ends
    // before the members would stop reading: refused, nothing read or
    // written. The locator cell checks its own lengths (source and target)
    // and keeps its code for them.
    if (srcLen < width && member != tqzConv_Unsupported && member != tqzConv_C_ULONG_to_SQLVELK_LOCATOR) {
      *outLen = 0;
      return rc::kConvInvalidChar;
    }
    static const unsigned char noSource = 0;
    return member(src ? src : &noSource, dst, srcLen, dstLen, *srcCol, *dstCol, *outLen, detail, *info);
  });
}
