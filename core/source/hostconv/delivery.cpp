/*
 * Writes converted values into the caller's buffer as text, integers, bits, floating point or raw
 * bytes. Numeric text is generally parsed into a Number first, whose status, sign and digits then
 * decide the return code and what is stored. Fixed-size targets are tested against dstLen before
 * anything is written, and storeInt relies on that because it gets no buffer size. The text
 * functions report the full length in outLen even when the result is cut, so a caller can work out
 * the size it needs.
 */
#include "hostconv/delivery.hpp"

#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv/helpers/tables.hpp"

namespace tqz::hostconv {

namespace {

// The order must follow the CType values from kCUTinyInt to kCUBigInt, since intTarget indexes by
// the difference. Limits are digit strings because numberToInteger compares them with the parsed
// digits. Unsigned types need no lower limit: negative values are refused before it is read.
const IntTarget kIntTargets[] = {
    {1, false, "255", ""},                                          // UTINYINT
    {1, true, "127", "128"},                                        // TINYINT
    {2, false, "65535", ""},                                        // USHORT
    {2, true, "32767", "32768"},                                    // SHORT
    {4, false, "4294967295", ""},                                   // ULONG
    {4, true, "2147483647", "2147483648"},                          // LONG
    {8, true, "9223372036854775807", "9223372036854775808"},        // BIGINT
    {8, false, "18446744073709551615", ""},                         // UBIGINT
};

}  // namespace

bool isIntType(CType type) { return type >= kCUTinyInt && type <= kCUBigInt; }

// Valid only for types that isIntType accepts; the index is not checked.
const IntTarget& intTarget(CType type) { return kIntTargets[type - kCUTinyInt]; }

bool isUnicodeGraphicCcsid(std::uint16_t ccsid) { return ccsid == 61952 || ccsid == 13488 || ccsid == 1200; }

// The extra byte holds the NUL. UTF-8 text is copied unchanged, so bytes above 0x7F can remain;
// other text is translated byte for byte through E2A, which keeps the length.
AsciiCopy::AsciiCopy(const unsigned char* src, std::size_t n, std::uint16_t ccsid) : buf_(n + 1), n_(n) {
  char* out = buf_.data();
  if (ccsid == kCcsidUtf8) {
    if (n) std::memcpy(out, src, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(E2A[src[i]]);
  }
  out[n] = '\0';
}

// Reads big-endian 16-bit units. An odd last byte is ignored, so 5 bytes give 2 units.
NarrowCopy::NarrowCopy(const unsigned char* src, std::size_t byteLength)
    : buf_(byteLength / 2 + 1), n_(byteLength / 2) {
  char* out = buf_.data();
  for (std::size_t i = 0; i < n_; ++i) {
    const unsigned unit = (static_cast<unsigned>(src[2 * i]) << 8) | src[2 * i + 1];
    // The copy ends before the first unit outside ASCII and ok_ records it: 00 41 03 B1 leaves "A"
    // with length 1.
    if (unit > 0x7F) {
      ok_ = false;
      n_ = i;
      break;
    }
    out[i] = static_cast<char>(unit);
  }
  out[n_] = '\0';
}

// The prefix is a big-endian count, limited to the bytes that really follow it: 00 05 with a
// srcLen of 6 gives 4, not 5. A source shorter than its prefix counts as empty.
std::uint64_t prefixedLength(const unsigned char* src, std::uint64_t srcLen, int prefixBytes) {
  if (srcLen < static_cast<std::uint64_t>(prefixBytes)) return 0;
  std::uint64_t announced = 0;
  for (int i = 0; i < prefixBytes; ++i) announced = (announced << 8) | src[i];
  const std::uint64_t given = srcLen - static_cast<std::uint64_t>(prefixBytes);
  return announced < given ? announced : given;
}

// Keeps the low bytes of value, so a negative number must arrive in two's complement: -5 is stored
// as FB in one byte.
void storeInt(unsigned char* dst, std::uint64_t width, std::uint64_t value) {
  switch (width) {
    case 1:
      storeValue(dst, static_cast<std::uint8_t>(value));
      break;
    case 2:
      storeValue(dst, static_cast<std::uint16_t>(value));
      break;
    case 4:
      storeValue(dst, static_cast<std::uint32_t>(value));
      break;
    default:
      storeValue(dst, value);
      break;
  }
}

std::uint32_t deliverText(const char* text, std::size_t length, unsigned char* dst, std::uint64_t dstLen,
                          std::uint64_t& outLen) {
  outLen = length;
  // Strictly less, because the NUL needs a byte: 10 characters in a 10-byte target are cut to 9
  // and a NUL, with outLen 10.
  if (length < dstLen) {
    std::memcpy(dst, text, length);
    dst[length] = '\0';
    return rc::kOk;
  }
  // With dstLen 0, dstLen - 1 would wrap, so nothing is written.
  if (dstLen > 0) {
    std::memcpy(dst, text, dstLen - 1);
    dst[dstLen - 1] = '\0';
  }
  return rc::kConvCharTruncated;
}

// Fills as many units as fit, but adds a zero unit only when there is room beyond the text.
// Callers that need termination after a cut use deliverWideTerminated.
std::uint32_t deliverWide(const char* text, std::size_t length, unsigned char* dst, std::uint64_t dstLen,
                          std::uint64_t& outLen) {
  outLen = 2 * static_cast<std::uint64_t>(length);
  const std::uint64_t units = dstLen / 2;
  const std::uint64_t n = units < length ? units : length;
  for (std::uint64_t i = 0; i < n; ++i)
    storeValue(dst + 2 * i, static_cast<std::uint16_t>(static_cast<unsigned char>(text[i])));
  // Equal counts as too small: 4 characters in 8 bytes are all written, but without a zero unit.
  if (units <= length) return rc::kConvHostFieldTooSmall;
  // Clears the remaining whole units, not just one as terminator.
  std::memset(dst + 2 * n, 0, 2 * (units - n));
  return rc::kOk;
}

std::uint32_t deliverWideTerminated(const char* text, std::size_t length, unsigned char* dst,
                                    std::uint64_t dstLen, std::uint64_t& outLen) {
  outLen = 2 * static_cast<std::uint64_t>(length);
  const bool fits = 2 * static_cast<std::uint64_t>(length) + 2 <= dstLen;
  if (!fits && dstLen < 2) return rc::kConvCharTruncated;
  // Reached only with room for at least one unit, so the subtraction can't wrap. A dstLen of 9
  // with 10 characters keeps 3 and the zero unit.
  const std::uint64_t n = fits ? length : dstLen / 2 - 1;
  for (std::uint64_t i = 0; i < n; ++i)
    storeValue(dst + 2 * i, static_cast<std::uint16_t>(static_cast<unsigned char>(text[i])));
  storeValue(dst + 2 * n, std::uint16_t{0});
  return fits ? rc::kOk : rc::kConvCharTruncated;
}

// The order of tests fixes which code wins: target size, syntax, range, and last the lost
// fraction, which is reported only after the whole part has been stored.
std::uint32_t numberToInteger(const Number& n, CType type, unsigned char* dst, std::uint64_t dstLen,
                              std::uint64_t& outLen, RangeStore store) {
  const IntTarget& t = intTarget(type);
  outLen = t.width;
  if (dstLen < t.width) return rc::kConvNotRepresentable;
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  auto outOfRange = [&](std::uint64_t low) {
    // Only kDecimalRule writes on a range error; otherwise dst keeps its old content.
    if (store == RangeStore::kDecimalRule) storeInt(dst, t.width, low);
    return rc::kConvOutOfRange;
  };
  if (n.status == kNumberOutOfRange) return outOfRange(0);
  if (n.isZero) {
    storeInt(dst, t.width, 0);
    return rc::kOk;
  }
  // Zero was dealt with above, so its sign can't cause a refusal here.
  if (n.isNegative && !t.isSigned) return outOfRange(0);
  char digits[21];
  char unused[1];
  // Twenty digits cover the largest limit, 18446744073709551615; a longer whole part doesn't fit
  // and is out of range for every integer type.
  const DigitSplit d = n.split(0, digits, 20, unused, 0);
  if (!d.fits) return outOfRange(0);
  const char* limit = n.isNegative ? t.minDigits : t.maxDigits;
  const std::size_t limitLen = std::strlen(limit);
  std::uint64_t magnitude = 0;  // wraps only for values the range test refuses
  for (std::size_t i = 0; i < d.intLen; ++i) magnitude = magnitude * 10 + static_cast<unsigned>(digits[i] - '0');
  // Unsigned negation gives the two's complement pattern without signed overflow, even for the
  // smallest BIGINT.
  const std::uint64_t value = n.isNegative ? 0 - magnitude : magnitude;
  // Digit strings of equal length compare like numbers. Under kDecimalRule, 32768 into SHORT has
  // as many digits as the limit, so its low 16 bits, 8000 hex, are stored; 100000 has more digits
  // and stores 0, as do the wider types.
  if (d.intLen > limitLen || (d.intLen == limitLen && std::memcmp(digits, limit, limitLen) > 0))
    return outOfRange(t.width <= 2 && d.intLen == limitLen ? value : 0);
  storeInt(dst, t.width, value);
  return d.fracMore ? rc::kConvFractionTruncated : rc::kOk;
}

std::uint32_t textToInteger(const char* text, CType type, unsigned char* dst, std::uint64_t dstLen,
                            std::uint64_t& outLen, RangeStore store) {
  Number n;
  n.parse(text);
  return numberToInteger(n, type, dst, dstLen, outLen, store);
}

// Accepts values from zero up to but not including 2, and stores the whole part: 0.5 gives 0 and
// 1.7 gives 1, both with kConvFractionTruncated. Out-of-range values leave dst untouched.
std::uint32_t numberToBit(const Number& n, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  outLen = 1;
  if (dstLen < 1) return rc::kConvNotRepresentable;
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  if (n.isZero) {
    dst[0] = 0;
    return rc::kOk;
  }
  if (n.isNegative) return rc::kConvOutOfRange;
  char digits[2];
  char unused[1];
  // Room for one whole digit is enough, since 10 and above are out of range anyway.
  const DigitSplit d = n.split(0, digits, 1, unused, 0);
  if (!d.fits) return rc::kConvOutOfRange;
  if (d.intLen == 0) {
    dst[0] = 0;
    return rc::kConvFractionTruncated;
  }
  if (digits[0] != '1') return rc::kConvOutOfRange;
  dst[0] = 1;
  return d.fracMore ? rc::kConvFractionTruncated : rc::kOk;
}

std::uint32_t textToBit(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  Number n;
  n.parse(text);
  return numberToBit(n, dst, dstLen, outLen);
}

std::uint32_t textToNumeric(const char* text, unsigned char* dst, std::uint64_t dstLen,
                            const TqzDbColInfo& dstCol, std::uint64_t& outLen) {
  outLen = kNumericStructSize;
  // Tested here because charToNumeric is not given the target's size.
  if (dstLen < kNumericStructSize) return rc::kConvNotRepresentable;
  return charToNumeric(text, dst, dstCol.precision, dstCol.scale);
}

std::uint32_t decimalToDouble(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  outLen = sizeof(double);
  if (dstLen < sizeof(double)) return rc::kConvNotRepresentable;
  double v = 0;
  const std::uint32_t code = decimalTextToDouble(text, v);
  // Stored whatever the code says; v starts at 0 so that it is defined even if the conversion
  // doesn't set it.
  storeValue(dst, v);
  return code;
}

std::uint32_t decimalToFloat(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  outLen = sizeof(float);
  if (dstLen < sizeof(float)) return rc::kConvNotRepresentable;
  double v = 0;
  std::uint32_t code = decimalTextToDouble(text, v);
  float f = 0;
  const std::uint32_t narrowed = doubleToFloat(v, f);
  // An error from reading the text takes precedence over one from narrowing to float.
  if (code == rc::kOk) code = narrowed;
  storeValue(dst, f);
  return code;
}

namespace {

// Shared by textToDouble and textToFloat: Number checks the syntax and range first, and deliver
// then gets n.text, not the caller's text. A refused text leaves dst untouched.
template <typename Deliver>
std::uint32_t parsedToFloating(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen,
                               std::uint64_t width, Deliver deliver) {
  outLen = width;
  if (dstLen < width) return rc::kConvNotRepresentable;
  Number n;
  n.parse(text);
  if (n.status == kNumberSyntax) return rc::kConvInvalidChar;
  if (n.status == kNumberOutOfRange) return rc::kConvOutOfRange;
  return deliver(n.text, dst, dstLen, outLen);
}

}  // namespace

std::uint32_t textToDouble(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  return parsedToFloating(text, dst, dstLen, outLen, sizeof(double), decimalToDouble);
}

std::uint32_t textToFloat(const char* text, unsigned char* dst, std::uint64_t dstLen, std::uint64_t& outLen) {
  return parsedToFloating(text, dst, dstLen, outLen, sizeof(float), decimalToFloat);
}

// An empty text passes, so callers must reject it elsewhere if it matters. The cast keeps
// characters above 0x7F from giving a negative index.
bool isNumericLiteral(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (!isValidNumericLiteralChar[static_cast<unsigned char>(text[i])]) return false;
  return true;
}

// The caller chooses both the length to report and the code for a cut copy. Target bytes past the
// copy are not cleared, and memmove allows src and dst to overlap.
std::uint32_t rawCopy(const unsigned char* src, std::uint64_t srcLen, unsigned char* dst, std::uint64_t dstLen,
                      std::uint64_t& outLen, std::uint64_t reported, std::uint32_t cutCode) {
  const std::uint64_t n = srcLen < dstLen ? srcLen : dstLen;
  if (n) std::memmove(dst, src, n);
  outLen = reported;
  return srcLen > dstLen ? cutCode : rc::kOk;
}

}  // namespace tqz::hostconv
