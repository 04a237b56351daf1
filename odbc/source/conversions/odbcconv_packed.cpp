// Packed and zoned decimal fields.
#include "odbcconv_packed.hpp"

#include <cstring>
#include <vector>

#include "odbcconv_number.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace odbcconv {

namespace {

// Work space on the stack for the usual field sizes, on the heap beyond them
// (not cleared).
template <class T, std::size_t N>
class Scratch {
 public:
  explicit Scratch(std::size_t n) : size_(n) {
    if (n > N) {
      heap_.resize(n);
      data_ = heap_.data();
    }
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* data() { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  std::size_t size() const { return size_; }

 private:
  T stack_[N];
  std::vector<T> heap_;
  T* data_ = stack_;
  std::size_t size_;
};

bool negativeSign(unsigned char nibble) { return nibble == 0x0B || nibble == 0x0D; }

// The decimal text of `count` digit characters with the given sign and scale.
std::size_t digitsToText(const char* digits, std::size_t count, bool negative, int scale, char* target,
                         std::size_t targetSize) {
  const std::size_t fractionDigits = scale > 0 ? static_cast<std::size_t>(scale) : 0;
  if (target == nullptr || targetSize < decimalTextSize(count, scale)) {
    if (target != nullptr && targetSize > 0) target[0] = '\0';
    return 0;
  }
  std::size_t firstNonZero = 0;
  while (firstNonZero < count && digits[firstNonZero] == '0') ++firstNonZero;
  std::size_t at = 0;
  if (firstNonZero == count) {
    target[at++] = '0';
    target[at] = '\0';
    return at;
  }
  if (negative) target[at++] = '-';
  const std::size_t integerDigits = count > fractionDigits ? count - fractionDigits : 0;
  const std::size_t i = firstNonZero < integerDigits ? firstNonZero : integerDigits;  // no leading zeros
  std::memcpy(target + at, digits + i, integerDigits - i);
  at += integerDigits - i;
  if (fractionDigits > 0) {
    target[at++] = '.';
    for (std::size_t z = count; z < fractionDigits; ++z) target[at++] = '0';  // a scale beyond the digits
    std::memcpy(target + at, digits + integerDigits, count - integerDigits);
    at += count - integerDigits;
  }
  target[at] = '\0';
  return at;
}

char digitChar(unsigned char nibble) { return static_cast<char>('0' + nibble); }

}  // namespace

// The text is written straight from the nibbles (digit k is the high nibble
// of byte k / 2 for even k, else the low one; the last byte holds one digit
// and the sign), as digitsToText writes it from their characters.
std::size_t packedToChar(const unsigned char* field, char* target, std::size_t targetSize, std::size_t bytes,
                         int scale) {
  if (field == nullptr || bytes == 0) return digitsToText("", 0, false, scale, target, targetSize);
  const std::size_t count = 2 * bytes - 1;
  if (target == nullptr || targetSize < decimalTextSize(count, scale)) {
    if (target != nullptr && targetSize > 0) target[0] = '\0';
    return 0;
  }
  auto digit = [field](std::size_t k) {
    const unsigned char b = field[k >> 1];
    return static_cast<unsigned char>((k & 1) != 0 ? b & 0x0F : b >> 4);
  };
  // Leading zero digits, whole bytes first.
  std::size_t firstNonZero = 0;
  while (firstNonZero + 2 < count && field[firstNonZero >> 1] == 0) firstNonZero += 2;
  while (firstNonZero < count && digit(firstNonZero) == 0) ++firstNonZero;
  std::size_t at = 0;
  if (firstNonZero == count) {
    target[at++] = '0';
    target[at] = '\0';
    return at;
  }
  if (negativeSign(field[bytes - 1] & 0x0F)) target[at++] = '-';
  const std::size_t fractionDigits = scale > 0 ? static_cast<std::size_t>(scale) : 0;
  const std::size_t integerDigits = count > fractionDigits ? count - fractionDigits : 0;
  const std::size_t from = firstNonZero < integerDigits ? firstNonZero : integerDigits;  // no leading zeros
  for (std::size_t k = from; k < integerDigits; ++k) target[at++] = digitChar(digit(k));
  if (fractionDigits > 0) {
    target[at++] = '.';
    for (std::size_t z = count; z < fractionDigits; ++z) target[at++] = '0';  // a scale beyond the digits
    for (std::size_t k = integerDigits; k < count; ++k) target[at++] = digitChar(digit(k));
  }
  target[at] = '\0';
  return at;
}

std::size_t zonedToChar(const unsigned char* field, char* target, std::size_t targetSize, std::size_t bytes,
                        int scale) {
  if (field == nullptr || bytes == 0) return digitsToText("", 0, false, scale, target, targetSize);
  Scratch<char, 64> digits(bytes);
  for (std::size_t k = 0; k < bytes; ++k) digits[k] = digitChar(field[k] & 0x0F);
  return digitsToText(digits.data(), bytes, negativeSign(field[bytes - 1] >> 4), scale, target, targetSize);
}

namespace {

// The digits of a parsed value placed for a field of `precision` digits with
// `scale` of them after the point: digit position 0 is the most
// significant. Returns 0, or the refusal's message id.
struct Placed {
  explicit Placed(int precision) : digits(precision > 0 ? static_cast<std::size_t>(precision) : 0) {
    std::memset(digits.data(), 0, digits.size());
  }
  Scratch<unsigned char, 64> digits;  // one value 0-9 per position
  bool negative = false;
  bool fractionDropped = false;
};

// Plain text ("-12.50": a sign, digits, a point and digits, nothing else)
// whose digits fit the field goes straight into it; anything else (blanks,
// a plus, an exponent, a value to cut or refuse) takes the general reading.
// Both place the same digits.
bool placePlain(const char* text, long long room, long long scale, Placed& out) {
  if (room < 0 || scale < 0) return false;
  const char* c = text;
  const bool negative = *c == '-';
  if (negative) ++c;
  const char* intStart = c;
  while (*c >= '0' && *c <= '9') ++c;
  const char* intEnd = c;
  if (intEnd == intStart) return false;
  const char* fracStart = c;
  const char* fracEnd = c;
  if (*c == '.') {
    fracStart = ++c;
    while (*c >= '0' && *c <= '9') ++c;
    fracEnd = c;
    if (fracEnd == fracStart) return false;
  }
  if (*c != '\0') return false;
  while (intStart < intEnd && *intStart == '0') ++intStart;
  const long long intLen = intEnd - intStart;
  const long long fracLen = fracEnd - fracStart;
  if (intLen > room || fracLen > scale) return false;
  for (long long j = 0; j < intLen; ++j)
    out.digits[static_cast<std::size_t>(room - intLen + j)] = static_cast<unsigned char>(intStart[j] - '0');
  for (long long j = 0; j < fracLen; ++j)
    out.digits[static_cast<std::size_t>(room + j)] = static_cast<unsigned char>(fracStart[j] - '0');
  out.negative = negative;
  out.fractionDropped = false;
  return true;
}

unsigned int place(const char* text, int precision, int scale, ConversionContext& context, Placed& out) {
  if (placePlain(text, (precision > 0 ? precision : 0) - static_cast<long long>(scale), scale, out)) return 0;
  Number n;
  n.parse(text);
  if (const unsigned int why = n.refusal()) {
    if (why == odbcmsg::kInvalidCharacterValue) {
      context.messageList->vstoreError(why);
    } else {
      context.messageList->vstoreError(why, context.currentColumn);
    }
    return why;
  }
  const long long p = precision > 0 ? precision : 0;
  const long long s = scale;
  const long long room = p - s;  // integer digits the field holds
  Scratch<char, 64> integer(static_cast<std::size_t>(room > 0 ? room : 0) + 1);
  Scratch<char, 64> fraction(static_cast<std::size_t>(s > 0 ? s : 0) + 1);
  const tqz::hostconv::DigitSplit d =
      n.split(0, integer.data(), static_cast<std::size_t>(room > 0 ? room : 0), fraction.data(),
              static_cast<std::size_t>(s > 0 ? s : 0));
  bool fits = d.fits;
  for (std::size_t j = 0; fits && j < d.intLen; ++j) {
    const long long pos = room - static_cast<long long>(d.intLen) + static_cast<long long>(j);
    out.digits[static_cast<std::size_t>(pos)] = static_cast<unsigned char>(integer[j] - '0');
  }
  for (std::size_t j = 0; fits && j < d.fracLen; ++j) {
    const long long pos = room + static_cast<long long>(j);
    const unsigned char v = static_cast<unsigned char>(fraction[j] - '0');
    if (pos < 0) {
      if (v != 0) fits = false;  // a scale beyond the precision: only zeros may stand there
      continue;
    }
    out.digits[static_cast<std::size_t>(pos)] = v;
  }
  if (!fits) {
    return context.messageList->fail(odbcmsg::kNumericValueOutOfRange, context.currentColumn);
  }
  // A negative value that comes to zero in the field keeps its sign, as the
  // core library writes it.
  out.negative = n.isNegative;
  out.fractionDropped = d.fracMore;
  return 0;
}

unsigned int fractionResult(const Placed& placed, ConversionContext& context) {
  if (!placed.fractionDropped) return 0;
  return context.messageList->fail(odbcmsg::kParameterTooLong, context.currentColumn);
}

}  // namespace

unsigned int charToPacked(const char* text, unsigned char* target, int precision, int scale,
                          ConversionContext& context) {
  Placed placed(precision);
  if (const unsigned int rc = place(text, precision, scale, context, placed)) return rc;
  const std::size_t p = placed.digits.size();
  const std::size_t bytes = p / 2 + 1;
  std::memset(target, 0, bytes);
  const std::size_t first = 2 * bytes - 1 - p;  // nibble of digit position 0 (1 after an even precision's pad)
  for (std::size_t k = 0; k < p; ++k) {
    const std::size_t nibble = first + k;
    const unsigned char v = placed.digits[k];
    target[nibble / 2] |= static_cast<unsigned char>(nibble % 2 == 0 ? v << 4 : v);
  }
  target[bytes - 1] |= placed.negative ? 0x0D : 0x0F;
  return fractionResult(placed, context);
}

unsigned int charToZoned(const char* text, unsigned char* target, int precision, int scale,
                         ConversionContext& context) {
  Placed placed(precision);
  if (const unsigned int rc = place(text, precision, scale, context, placed)) return rc;
  const std::size_t p = placed.digits.size();
  for (std::size_t k = 0; k < p; ++k) target[k] = static_cast<unsigned char>(0xF0 | placed.digits[k]);
  if (placed.negative && p > 0) target[p - 1] &= 0xDF;
  return fractionResult(placed, context);
}

}  // namespace odbcconv
