#include "hostconv/helpers/Int128.hpp"

#include <cstring>

namespace tqz::hostconv {

namespace {

constexpr Int128 add(Int128 a, Int128 b, bool& carry) {
  Int128 r{a.high + b.high, a.low + b.low};
  if (r.low < a.low) ++r.high;
  carry = r.high < a.high || (r.high == a.high && r.low < a.low);
  return r;
}

constexpr bool less(const Int128& a, const Int128& b) {
  return a.high < b.high || (a.high == b.high && a.low < b.low);
}

constexpr Int128 sub(Int128 a, Int128 b) {
  Int128 r{a.high - b.high, a.low - b.low};
  if (a.low < b.low) --r.high;
  return r;
}

constexpr std::array<std::array<Int128, 10>, Int128::kMaxDigits> buildTable() {
  std::array<std::array<Int128, 10>, Int128::kMaxDigits> t{};
  Int128 power{0, 1};
  for (std::size_t p = 0; p < Int128::kMaxDigits; ++p) {
    Int128 v{0, 0};
    for (int d = 0; d < 10; ++d) {
      t[p][d] = v;
      bool carry = false;
      v = add(v, power, carry);  // wraps at the top position from 4 * 10^38 on; never read there
    }
    // power *= 10 as 8x + 2x.
    Int128 x2{(power.high << 1) | (power.low >> 63), power.low << 1};
    Int128 x8{(power.high << 3) | (power.low >> 61), power.low << 3};
    bool carry = false;
    power = add(x8, x2, carry);
  }
  return t;
}

}  // namespace

const std::array<std::array<Int128, 10>, Int128::kMaxDigits> tableInt128 = buildTable();

int Int128::fromChar(const char* digits) { return fromChar(digits, digits ? std::strlen(digits) : 0); }

int Int128::fromChar(const char* digits, std::size_t length) {
  high = low = 0;
  while (length > 0 && *digits == '0') {
    ++digits;
    --length;
  }
  // 2^128 - 1 has 39 digits and begins with 3: a longer text, or a 39-digit
  // one beginning with 4 or more, is too large (its table entry would wrap).
  if (length > kMaxDigits || (length == kMaxDigits && digits[0] > '3')) return 1;
  Int128 sum;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = digits[length - 1 - i];
    if (c < '0' || c > '9') return 1;
    bool carry = false;
    sum = add(sum, tableInt128[i][c - '0'], carry);
    if (carry) return 1;
  }
  *this = sum;
  return 0;
}

int Int128::toChar(char* out, std::size_t size) const {
  if (out == nullptr || size < kTextSize) return 1;
  std::memset(out, '0', kMaxDigits);
  out[kMaxDigits] = '\0';
  Int128 rest = *this;
  for (std::size_t p = kMaxDigits; p-- > 0;) {
    // The top position holds at most 3: d * 10^38 wraps for d >= 4.
    int d = p == kMaxDigits - 1 ? 3 : 9;
    while (d > 0 && less(rest, tableInt128[p][d])) --d;
    rest = sub(rest, tableInt128[p][d]);
    out[kMaxDigits - 1 - p] = static_cast<char>('0' + d);
  }
  return 0;
}

}  // namespace tqz::hostconv
