// The two declet tables (built at compile time) and the packing of a
// coefficient into consecutive declets.
#include "decimal/decDpd.hpp"

#include "decimal64.h"

namespace tqz::dec {

namespace {

// Converts between three decimal digits and a 10-bit declet, and packs or unpacks whole
// coefficients as runs of declets in 32-bit words. The bit logic runs only while the tables are
// built at compile time; at run time every conversion is a table look-up. Digits are held one per
// byte, least significant first, and declet k starts at bit k * 10, so it may straddle two words.
// Packing ORs into the words, which must therefore be zero beforehand.
constexpr uint16_t encodeDeclet(unsigned v) {
  unsigned d2 = v / 100, d1 = v / 10 % 10, d0 = v % 10;
  unsigned a = d2 >> 3, b = (d2 >> 2) & 1, c = (d2 >> 1) & 1, d = d2 & 1;
  unsigned e = d1 >> 3, f = (d1 >> 2) & 1, g = (d1 >> 1) & 1, h = d1 & 1;
  unsigned i = d0 >> 3, j = (d0 >> 2) & 1, k = (d0 >> 1) & 1, m = d0 & 1;
  unsigned p = 0, q = 0, r = 0, s = 0, t = 0, u = 0, w = 0, x = 0, vv = 1, y = m;
  // The key tells which digits are 8 or 9. Such a digit needs only its lowest bit stored, which
  // frees room for the bits of the others. For 905 the key is 4: p and q take the upper bits of
  // the 5, r the low bit of the 9, giving 0x28D.
  switch ((a << 2) | (e << 1) | i) {
    case 0: p = b; q = c; r = d; s = f; t = g; u = h; vv = 0; w = j; x = k; break;
    case 1: p = b; q = c; r = d; s = f; t = g; u = h; w = 0; x = 0; break;
    case 2: p = b; q = c; r = d; s = j; t = k; u = h; w = 0; x = 1; break;
    case 4: p = j; q = k; r = d; s = f; t = g; u = h; w = 1; x = 0; break;
    case 3: p = b; q = c; r = d; s = 1; t = 0; u = h; w = 1; x = 1; break;
    case 5: p = f; q = g; r = d; s = 0; t = 1; u = h; w = 1; x = 1; break;
    case 6: p = j; q = k; r = d; s = 0; t = 0; u = h; w = 1; x = 1; break;
    default: p = 0; q = 0; r = d; s = 1; t = 1; u = h; w = 1; x = 1; break;
  }
  return static_cast<uint16_t>((p << 9) | (q << 8) | (r << 7) | (s << 6) | (t << 5) | (u << 4) |
                               (vv << 3) | (w << 2) | (x << 1) | y);
}

// Reverses encodeDeclet for all 1024 patterns. When all three digits are 8 or 9, p and q are
// ignored, so 0x06E, 0x16E, 0x26E and 0x36E all decode to 888.
constexpr uint16_t decodeDeclet(unsigned dpd) {
  unsigned p = (dpd >> 9) & 1, q = (dpd >> 8) & 1, r = (dpd >> 7) & 1, s = (dpd >> 6) & 1,
           t = (dpd >> 5) & 1, u = (dpd >> 4) & 1, v = (dpd >> 3) & 1, w = (dpd >> 2) & 1,
           x = (dpd >> 1) & 1, y = dpd & 1;
  unsigned d2 = 0, d1 = 0, d0 = 0;
  if (!v) {
    d2 = (p << 2) | (q << 1) | r;
    d1 = (s << 2) | (t << 1) | u;
    d0 = (w << 2) | (x << 1) | y;
  } else {
    switch ((w << 1) | x) {
      case 0: d2 = (p << 2) | (q << 1) | r; d1 = (s << 2) | (t << 1) | u; d0 = 8 + y; break;
      case 1: d2 = (p << 2) | (q << 1) | r; d1 = 8 + u; d0 = (s << 2) | (t << 1) | y; break;
      case 2: d2 = 8 + r; d1 = (s << 2) | (t << 1) | u; d0 = (p << 2) | (q << 1) | y; break;
      default:
        switch ((s << 1) | t) {
          case 0: d2 = 8 + r; d1 = 8 + u; d0 = (p << 2) | (q << 1) | y; break;
          case 1: d2 = 8 + r; d1 = (p << 2) | (q << 1) | u; d0 = 8 + y; break;
          case 2: d2 = (p << 2) | (q << 1) | r; d1 = 8 + u; d0 = 8 + y; break;
          default: d2 = 8 + r; d1 = 8 + u; d0 = 8 + y; break;
        }
    }
  }
  return static_cast<uint16_t>(d2 * 100 + d1 * 10 + d0);
}

constexpr DpdTables makeTables() {
  DpdTables t{};
  for (unsigned v = 0; v < 1000; ++v) t.bin2dpd[v] = encodeDeclet(v);
  for (unsigned d = 0; d < 1024; ++d) {
    const unsigned v = decodeDeclet(d);
    t.dpd2bin[d] = static_cast<uint16_t>(v);
    // One digit per byte: 42 becomes 0x000402 with length 2, and 905 becomes 0x090005 with length
    // 3.
    t.dpd2digits[d] = (v % 10) | (v / 10 % 10) << 8 | (v / 100) << 16;
    t.dpd2length[d] = static_cast<uint8_t>(v >= 100 ? 3 : v >= 10 ? 2 : v > 0 ? 1 : 0);
  }
  return t;
}

}  // namespace

// The extern declaration in the header gives this constexpr object external linkage, which the
// inline look-ups there depend on.
constexpr DpdTables kDpdTables = makeTables();

namespace {
constexpr const DpdTables& kTables = kDpdTables;
// 0x16E is a non-canonical form of 888; encoding must give the canonical 0x06E.
static_assert(kTables.dpd2bin[0x3FF] == 999 && kTables.dpd2bin[0x16E] == 888, "declet table");
static_assert(kTables.bin2dpd[888] == 0x06E, "declet table");

}  // namespace

// The index is not masked as in dpdDecode, so the caller must keep value below 1000.
uint16_t dpdEncode(unsigned value) { return kTables.bin2dpd[value]; }
unsigned dpdDecode(uint16_t declet) { return kTables.dpd2bin[declet & 0x3FF]; }


namespace {
void orDeclet(uint32_t* words, int32_t k, uint32_t dpd) {
  const int32_t bit = k * 10;
  words[bit / 32] |= dpd << (bit % 32);
  // A declet starting above bit 22 runs into the next word. For k = 3 it starts at bit 30: two
  // bits stay here and the upper eight go to the next word. The test also keeps the shift count
  // below 32.
  if (bit % 32 > 22) words[bit / 32 + 1] |= dpd >> (32 - bit % 32);
}
}  // namespace

void packDeclets(const uint8_t* digits, int32_t count, uint32_t* words) {
  for (int32_t k = 0; k * 3 < count; ++k) {
    const uint8_t* d = digits + k * 3;
    unsigned v = d[2] * 100u + d[1] * 10u + d[0];
    // Zero encodes to an all-zero declet, so skipping it changes nothing.
    if (v) orDeclet(words, k, dpdEncode(v));
  }
}

}  // namespace tqz::dec

extern "C" {

// Packs the coefficient times 10^shift without building the padded digits. The digits 12 with
// shift 2 make four digits in two declets, 200 and then 1, which read as 1200.
void decDigitsToDPD(const Nurvak* number, uint32_t* words, int32_t shift) {
  const int32_t total = number->digits + shift;
  const int32_t declets = (total + 2) / 3;
  for (int32_t k = 0; k < declets; ++k) {
    unsigned v = 0;
    for (int32_t j = 2; j >= 0; --j) {
      int32_t pos = k * 3 + j - shift;  // digit of the coefficient, or an appended zero
      unsigned digit = (pos >= 0 && pos < number->digits) ? number->units[pos] : 0;
      v = v * 10 + digit;
    }
    tqz::dec::orDeclet(words, k, tqz::dec::dpdEncode(v));
  }
}

// Writes declets * 3 units, leading zeros included, so number needs room for them all. Only units
// and digits are set; sign, kind and exponent are left to the caller.
void decDigitsFromDPD(Nurvak* number, const uint32_t* words, int32_t declets) {
  int32_t top = 0;
  for (int32_t k = 0; k < declets; ++k) {
    int32_t bit = k * 10;
    uint32_t dpd = words[bit / 32] >> (bit % 32);
    if (bit % 32 > 22) dpd |= words[bit / 32 + 1] << (32 - bit % 32);
    unsigned v = tqz::dec::dpdDecode(static_cast<uint16_t>(dpd & 0x3FF));
    number->units[k * 3] = static_cast<uint8_t>(v % 10);
    number->units[k * 3 + 1] = static_cast<uint8_t>(v / 10 % 10);
    number->units[k * 3 + 2] = static_cast<uint8_t>(v / 100);
    for (int32_t j = 0; j < 3; ++j)
      if (number->units[k * 3 + j] != 0) top = k * 3 + j + 1;
  }
  // A coefficient of zeros still counts as one digit.
  number->digits = top > 0 ? top : 1;
}

}  // extern "C"
