/*
 * Reads decimal text into a compact normalised form with digit counts, and answers later questions
 * from that form instead of the raw input. A state machine writes the text through a bounded
 * buffer, and the counts let the splitting code address digits by index. Exponent and shift only
 * move the position of the point, so no floating point is involved and nothing is rounded.
 * Rescaling edits a copy and parses it again, which keeps text and counts in step. A parse must
 * come first, because splitting and integer conversion rely on its counts and status.
 */
#include "hostconv/helpers/Number.hpp"

#include <cstring>

#include "platform/return_codes.hpp"

namespace tqz::hostconv {

namespace {

enum class State { Start, AfterSign, LeadingZeros, Integer, Point, Fraction, Exponent, ExpSign, ExpDigits };

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// A comma is a decimal point and not a group separator: "1,234" has one integer digit and three
// fraction digits, and a second point is a syntax error.
bool isPoint(char c) { return c == '.' || c == ','; }
bool isExpLetter(char c) { return c == 'E' || c == 'e'; }

// The text being built; refuses to grow past its capacity.
class Out {
 public:
  // One byte of the capacity is held back for the NUL, so finish() stays in bounds even after
  // put() has refused a character.
  Out(char* text, std::size_t capacity) : text_(text), limit_(capacity ? capacity - 1 : 0) {}
  bool put(char c) {
    if (n_ >= limit_) return false;
    text_[n_++] = c;
    return true;
  }
  std::size_t size() const { return n_; }
  char last() const { return n_ ? text_[n_ - 1] : '\0'; }
  void drop() {
    if (n_) --n_;
  }
  void setLast(char c) { text_[n_ - 1] = c; }
  void finish() { text_[n_] = '\0'; }

 private:
  char* text_;
  std::size_t limit_;
  std::size_t n_ = 0;
};

}  // namespace

// For example, " -007.2500E+3 " is stored as "-7.25E3" with intDigits 1, fracDigits 2 and length
// 7: leading zeros, trailing fraction zeros and the exponent's plus sign are read but not stored.
void parseNumberText(const char* in, NumberFields& f, char* text, std::size_t capacity) {
  f = NumberFields{};
  if (capacity == 0) {
    f.status = kNumberOutOfRange;
    return;
  }
  Out out(text, capacity);
  State state = State::Start;
  std::uint32_t pendingZeros = 0;  // fraction zeros kept back until a digit 1-9 follows
  bool ok = true;                  // false: the text did not fit
  // A null input reads as an empty text, which the Start state rejects as a syntax error.
  const char* p = in ? in : "";
  bool ended = false;
  auto error = [&] {
    f.status = kNumberSyntax;
    out.finish();
  };

  for (;; ++p) {
    const char c = *p;
    switch (state) {
      case State::Start:
      case State::AfterSign:
        if (isBlank(c)) continue;
        if (state == State::Start && c == '+') {
          state = State::AfterSign;
          continue;
        }
        if (state == State::Start && c == '-') {
          ok = out.put('-');
          f.isNegative = 1;
          state = State::AfterSign;
          break;
        }
        if (c == '0') {
          state = State::LeadingZeros;
        } else if (isDigit(c)) {
          ok = out.put(c);
          ++f.intDigits;
          f.isZero = 0;
          state = State::Integer;
        } else if (isPoint(c)) {
          ok = out.put(c);
          state = State::Point;
        } else {
          return error();
        }
        break;
      case State::LeadingZeros:
        if (c == '\0' || isBlank(c)) {
          ended = true;
        } else if (c == '0') {
        } else if (isDigit(c)) {
          ok = out.put(c);
          ++f.intDigits;
          f.isZero = 0;
          state = State::Integer;
        } else if (isPoint(c)) {
          ok = out.put(c);
          state = State::Point;
        } else if (isExpLetter(c)) {
          ok = out.put('0') && out.put(c);
          state = State::Exponent;
        } else {
          return error();
        }
        break;
      case State::Integer:
        if (c == '\0' || isBlank(c)) {
          ended = true;
        } else if (isDigit(c)) {
          ok = out.put(c);
          ++f.intDigits;
          if (c != '0') f.isZero = 0;
        } else if (isPoint(c)) {
          ok = out.put(c);
          state = State::Point;
        } else if (isExpLetter(c)) {
          ok = out.put(c);
          state = State::Exponent;
        } else {
          return error();
        }
        break;
      case State::Point:
        if (c == '\0' || isBlank(c)) {
          out.drop();
          ended = true;
        } else if (isDigit(c)) {
          state = State::Fraction;
          --p;  // the digit is read in the fraction state
        } else if (isExpLetter(c)) {
          if (f.isZero) {
            out.setLast('0');
            ok = out.put(c);
          } else {
            out.setLast(c);
          }
          state = State::Exponent;
        } else {
          return error();
        }
        break;
      case State::Fraction:
        if (c == '0') {
          ++pendingZeros;
        } else if (isDigit(c)) {
          // A non-zero digit makes the held-back zeros significant: "1.0050" stores "00" and then
          // "5", giving fracDigits 3, while the final zero stays pending and is discarded.
          for (; ok && pendingZeros; --pendingZeros) {
            ok = out.put('0');
            ++f.fracDigits;
          }
          if (ok) ok = out.put(c);
          ++f.fracDigits;
          f.isZero = 0;
        } else if (c == '\0' || isBlank(c) || isExpLetter(c)) {
          pendingZeros = 0;  // trailing zeros of the fraction are never stored
          // With only zeros after it the point itself is not kept: "1.000" becomes "1", and in
          // "1.000E3" the exponent letter overwrites it to give "1E3".
          const bool barePoint = isPoint(out.last());
          if (isExpLetter(c)) {
            if (barePoint)
              out.setLast(c);
            else
              ok = out.put(c);
            state = State::Exponent;
          } else {
            if (barePoint) out.drop();
            ended = true;
          }
        } else {
          return error();
        }
        break;
      case State::Exponent:
        if (isDigit(c)) {
          ok = out.put(c);
          state = State::ExpDigits;
        } else if (c == '-') {
          ok = out.put(c);
          state = State::ExpSign;
        } else if (c == '+') {
          state = State::ExpSign;
        } else {
          return error();
        }
        break;
      case State::ExpSign:
        if (!isDigit(c)) return error();
        ok = out.put(c);
        state = State::ExpDigits;
        break;
      case State::ExpDigits:
        if (c == '\0' || isBlank(c)) {
          ended = true;
        } else if (isDigit(c)) {
          ok = out.put(c);
        } else {
          return error();
        }
        break;
    }
    // Parsing stops at the first character that does not fit, so a syntax error further on goes
    // unseen and the status is out of range.
    if (!ok) {
      f.status = kNumberOutOfRange;
      out.finish();
      f.length = static_cast<std::uint32_t>(out.size());
      return;
    }
    if (ended) break;
  }

  // Only blanks may follow the number.
  for (; *p; ++p)
    if (!isBlank(*p)) return error();

  // A zero loses its sign, point and exponent in the text, so "-0.00E7" is stored as "0";
  // isNegative still records the sign that was read.
  if (f.isZero) {
    f.intDigits = 0;
    f.fracDigits = 0;
    if (capacity < 2) {
      f.status = kNumberOutOfRange;
      text[0] = '\0';
      return;
    }
    text[0] = '0';
    text[1] = '\0';
    f.length = 1;
    return;
  }
  out.finish();
  f.length = static_cast<std::uint32_t>(out.size());
}

std::int64_t numberExponent(const char* text) {
  const char* e = text;
  while (*e && !isExpLetter(*e)) ++e;
  if (!*e) return 0;
  ++e;
  const bool negative = *e == '-';
  if (negative) ++e;
  std::int64_t v = 0;
  for (; isDigit(*e); ++e) {
    v = v * 10 + (*e - '0');
    // Capping after each digit keeps v * 10 far from the 64-bit limit however long the exponent
    // is, and leaves callers room to add digit counts.
    if (v > kExponentLimit) v = kExponentLimit;
  }
  return negative ? -v : v;
}

DigitSplit splitNumberDigits(const char* text, const NumberFields& f, std::int64_t shift, char* intOut,
                             std::size_t intCap, char* fracOut, std::size_t fracCap) {
  DigitSplit r;
  if (f.status == kNumberSyntax || f.status == kNumberOutOfRange) {
    r.fits = false;
    return r;
  }
  if (f.isZero) return r;

  // The mantissa's digits m[0..M): integer digits, then fraction digits.
  const char* s = text + (text[0] == '-' ? 1 : 0);
  const std::int64_t I = f.intDigits;
  const std::int64_t M = I + f.fracDigits;
  const char* fraction = s + I + 1;  // past the point
  auto m = [&](std::int64_t k) { return k < I ? s[k] : fraction[k - I]; };

  std::int64_t point = I + numberExponent(text) + shift;  // digits before the point

  // Integer part.
  const std::int64_t fromMantissa = point <= 0 ? 0 : (point < M ? point : M);
  // Zeros can lead once fraction digits move left of the point: ".005" with shift 2 has its point
  // at 2, and both digits before it are dropped.
  std::int64_t lead = 0;
  while (lead < fromMantissa && m(lead) == '0') ++lead;
  const std::int64_t zerosAfter = point > M ? point - M : 0;
  const std::int64_t intLen = fromMantissa - lead + zerosAfter;
  // The length is checked before anything is written, so a huge exponent ends here and not in the
  // zero-filling loop.
  if (intLen > static_cast<std::int64_t>(intCap)) {
    r.fits = false;
  } else {
    std::size_t n = 0;
    for (std::int64_t k = lead; k < fromMantissa; ++k) intOut[n++] = m(k);
    for (std::int64_t k = 0; k < zerosAfter; ++k) intOut[n++] = '0';
    r.intLen = n;
  }

  // Fraction part: zeros the shift moved in, then the rest of the mantissa.
  const std::int64_t start = point > 0 ? point : 0;
  std::int64_t last = M - 1;
  while (last >= start && m(last) == '0') --last;
  if (last >= start) {
    const std::int64_t zerosBefore = point < 0 ? -point : 0;
    const std::int64_t total = zerosBefore + (last + 1 - start);
    std::size_t n = 0;
    for (std::int64_t k = 0; k < zerosBefore && n < fracCap; ++k) fracOut[n++] = '0';
    for (std::int64_t k = start; k <= last && n < fracCap; ++k) fracOut[n++] = m(k);
    r.fracLen = n;
    // The digit at `last` is not zero, so a total above fracCap means that at least one non-zero
    // digit was left out.
    r.fracMore = total > static_cast<std::int64_t>(fracCap);
  }
  return r;
}

Number::operator long() {
  if (status == kNumberSyntax || status == kNumberOutOfRange) return 0;
  if (isZero) return 0;
  char digits[20];
  char unused[1];
  const DigitSplit d = split(0, digits, 19, unused, 0);
  static const char kMax[] = "9223372036854775807";
  static const char kMinMagnitude[] = "9223372036854775808";
  // Digit strings of equal length compare like numbers, so memcmp can test the limit. Anything
  // shorter than 19 digits fits, and anything longer was already refused by split.
  if (!d.fits || (d.intLen == 19 && std::memcmp(digits, isNegative ? kMinMagnitude : kMax, 19) > 0)) {
    status = kNumberOutOfRange;
    return 0;
  }
  if (d.fracMore) status = kNumberFractionLost;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < d.intLen; ++i) v = v * 10 + static_cast<std::uint64_t>(digits[i] - '0');
  // Negating as unsigned matters for the lowest value, whose magnitude 9223372036854775808 has no
  // positive long.
  return isNegative ? static_cast<long>(0 - v) : static_cast<long>(v);
}

unsigned Number::scale(int places, char point) {
  if (places == 0) {
    // parse writes into `text` while reading its input, so the input must be a separate copy.
    // Parsing again also clears a kNumberFractionLost status left by a conversion.
    char copy[kTextSize];
    std::memcpy(copy, text, kTextSize);
    parse(copy);
    return rc::kOk;
  }
  // All edits happen in buf, so an insert that is refused leaves the stored text and counts
  // untouched.
  char buf[kTextSize];
  std::size_t len = std::strlen(text);
  std::memcpy(buf, text, len + 1);
  auto find = [&](auto pred) {
    std::size_t i = 0;
    while (i < len && !pred(buf[i])) ++i;
    return i;
  };
  // Inserts n copies of c at position at; false when the record would overflow.
  auto insert = [&](std::size_t at, std::size_t n, char c) {
    if (len + n >= kTextSize) return false;
    std::memmove(buf + at + n, buf + at, len - at + 1);
    std::memset(buf + at, c, n);
    len += n;
    return true;
  };
  const std::size_t k = places < 0 ? static_cast<std::size_t>(-static_cast<long>(places)) : static_cast<std::size_t>(places);
  if (k >= kTextSize) return rc::kConvNotRepresentable;

  // The point moves right, after the fraction is padded to k digits: "1.5" with places -3 becomes
  // "1.500", then "1500.", and the parse drops the bare point.
  if (places < 0) {
    const std::size_t e = find(isExpLetter);
    if (fracDigits > 0) {
      if (fracDigits < k && !insert(e, k - fracDigits, '0')) return rc::kConvNotRepresentable;
      const std::size_t pp = find(isPoint);
      const char pc = buf[pp];
      std::memmove(buf + pp, buf + pp + 1, k);
      buf[pp + k] = pc;
    } else if (!insert(e, k, '0')) {
      return rc::kConvNotRepresentable;
    }
  } else {
    // The point moves left, after the integer part is padded to k digits behind the sign: "1.5"
    // with places 2 becomes "01.5", then ".015". A text without a point gets `point` inserted k
    // digits before its exponent or end.
    const std::size_t sign = buf[0] == '-' ? 1 : 0;
    if (intDigits < k && !insert(sign, k - intDigits, '0')) return rc::kConvNotRepresentable;
    if (fracDigits > 0) {
      const std::size_t pp = find(isPoint);
      const char pc = buf[pp];
      std::memmove(buf + pp - k + 1, buf + pp - k, k);
      buf[pp - k] = pc;
    } else {
      const std::size_t e = find(isExpLetter);
      if (!insert(e - k, 1, point)) return rc::kConvNotRepresentable;
    }
  }
  parse(buf);
  return rc::kOk;
}

}  // namespace tqz::hostconv
