// Host BLOB values (hexadecimal text or bytes) and host BOOLEAN values
// (0xF0 false) into C types.
#include <cstring>

#include "hostconv/delivery.hpp"
#include "hostconv/helpers/tables.hpp"
#include "hostconv/members.hpp"

using namespace tqz::hostconv;
namespace rc = tqz::rc;

namespace {

// The BLOB data from the record's offset on: where it starts and how long it is.
struct BlobRest {
  const unsigned char* data;
  std::uint64_t length;
};

// Clamping the offset to the length keeps the subtraction from wrapping: an offset at or past the
// end gives length 0. With 10 data bytes and offset 3, data starts 3 bytes behind the prefix and
// length is 7.
BlobRest blobRest(const unsigned char* src, std::uint64_t srcLen, const TqzDbColInfo& srcCol) {
  const std::uint64_t total = prefixedLength(src, srcLen, 4);
  const std::uint64_t start = srcCol.offset < total ? srcCol.offset : total;
  return {src + prefixSkip(srcLen, 4) + start, total - start};
}

// Takes the value from the low bit of the host byte, so 0xF0 gives 0 and 0xF1 gives 1. The width
// is reported before the checks, so a failing call still tells the caller how much room is needed;
// dst is written only on success.
std::uint32_t booleanToUnsigned(const unsigned char* src, std::uint64_t srcLen, unsigned char* dst,
                                std::uint64_t dstLen, std::uint64_t& outLen, std::uint64_t width) {
  outLen = width;
  if (srcLen < 1) return rc::kConvInvalidChar;
  if (dstLen < width) return rc::kConvNotRepresentable;
  storeInt(dst, width, src[0] & 1u);
  return rc::kOk;
}

bool isFalse(unsigned char b) { return b == 0xF0; }

}  // namespace

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BLOB_to_C_CHAR) {
  const BlobRest r = blobRest(src, srcLen, srcCol);
  // No room is set aside for the terminator here, so the last pair may fill the buffer completely.
  // Whether the terminator fits as well is decided by the test further down.
  const std::uint64_t k = r.length < dstLen / 2 ? r.length : dstLen / 2;
  for (std::uint64_t i = 0; i < k; ++i) std::memcpy(dst + 2 * i, hexAsciiTable[r.data[i]].data(), 2);
  outLen = 2 * k;
  if (2 * r.length + 1 <= dstLen) {
    dst[2 * r.length] = '\0';
    return rc::kOk;
  }
  // A cut reports the full digit count, not what was written. For 3 bytes and dstLen 5, two pairs
  // are written, the NUL goes to dst[4] and outLen is 6. With dstLen 6 all three pairs were
  // written, so the NUL replaces the sixth digit.
  outLen = 2 * r.length;
  if (2 * k < dstLen)
    dst[2 * k] = '\0';
  else if (dstLen > 0)
    dst[dstLen - 1] = '\0';
  return rc::kConvCharTruncated;
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BLOB_to_C_WCHAR) {
  const BlobRest r = blobRest(src, srcLen, srcCol);
  const std::uint64_t units = dstLen / 2;
  // One unit is kept for the terminator before the pairs are counted: dstLen 10 is 5 units, which
  // leaves room for 2 bytes as 4 digits. With no whole unit k is 0 and nothing is written.
  const std::uint64_t k = units == 0 ? 0 : ((units - 1) / 2 < r.length ? (units - 1) / 2 : r.length);
  for (std::uint64_t i = 0; i < k; ++i) {
    storeValue(dst + 4 * i, static_cast<std::uint16_t>(X2A[r.data[i] >> 4]));
    storeValue(dst + 4 * i + 2, static_cast<std::uint16_t>(X2A[r.data[i] & 0x0F]));
  }
  if (units > 0) storeValue(dst + 4 * k, std::uint16_t{0});
  outLen = 4 * k;
  if (4 * r.length + 2 > dstLen) {
    outLen = 4 * r.length;
    return rc::kConvCharTruncated;
  }
  return rc::kOk;
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BLOB_to_C_BINARY) {
  const BlobRest r = blobRest(src, srcLen, srcCol);
  // The full remaining length is passed as the sixth argument, where charDataToC passes the
  // smaller of the source and target lengths.
  return rawCopy(r.data, r.length, dst, dstLen, outLen, r.length, rc::kConvBinaryTruncated);
}

// A one-byte target has room for the terminator only.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_CHAR) {
  outLen = 1;
  if (srcLen < 1) return rc::kConvInvalidChar;
  if (dstLen < 2) {
    if (dstLen == 1) dst[0] = '\0';
    return rc::kConvCharTruncated;
  }
  dst[0] = isFalse(src[0]) ? '0' : '1';
  dst[1] = '\0';
  return rc::kOk;
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_WCHAR) {
  outLen = 2;
  if (srcLen < 1) return rc::kConvInvalidChar;
  // The digit is stored even when the terminator has no room, so a target of 2 or 3 bytes receives
  // the digit together with the error code.
  if (dstLen >= 2) storeValue(dst, static_cast<std::uint16_t>(isFalse(src[0]) ? '0' : '1'));
  if (dstLen < 4) return rc::kConvHostFieldTooSmall;
  // Zeroes all remaining whole units, not just one terminator: dstLen 9 clears 6 bytes and leaves
  // the ninth alone. The test for 4 bytes must come first, because the subtraction would wrap for
  // dstLen 0 or 1.
  std::memset(dst + 2, 0, (dstLen & ~std::uint64_t{1}) - 2);
  return rc::kOk;
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_BIT) { return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 1); }

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_NUMERIC) {
  outLen = kNumericStructSize;
  if (srcLen < 1) return rc::kConvInvalidChar;
  return textToNumeric(isFalse(src[0]) ? "0" : "1", dst, dstLen, dstCol, outLen);
}

TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_UTINYINT) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 1);
}
// Signed and unsigned targets of one width share the same call, since 0 and 1 have the same bits
// in both.
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_TINYINT) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 1);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_USHORT) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 2);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_SHORT) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 2);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_ULONG) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 4);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_LONG) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 4);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_UBIGINT) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 8);
}
TQZ_CONV_MEMBER(tqzConv_SQLVELK_BOOLEAN_to_C_BIGINT) {
  return booleanToUnsigned(src, srcLen, dst, dstLen, outLen, 8);
}
