// decimal64 and decimal128: encoding numbers into the interchange images,
// decoding them, and the text conversions through a context of the format.
#include "decimal128.h"
#include "decimal64.h"

#include "decimal/NvWork.hpp"
#include "decimal/decDpd.hpp"

#include <type_traits>

using namespace tqz::dec;

namespace {

// Converts numbers to and from the 8-byte and 16-byte decimal images, with one set of templates
// driven by a constant format description. Encoding first tries a direct path for finite numbers
// that fit unchanged; the others are rounded, clamped or written as infinity or NaN. Decoding
// likewise separates finite images from special ones by the combination field. Text conversions go
// through a number in between. Conditions are gathered in local status or a local context and
// reach the caller's context after the image is written, so a trap signal comes last.
struct Format {
  int bytes;
  int pmax;
  int emax;
  int emin;
  int bias;
  int econtBits;
  int kind;
  // The leading digit lives in the combination field, so only pmax - 1 digits are packed: 5
  // declets for 16 digits, 11 for 34.
  int declets() const { return (pmax - 1) / 3; }
  // Largest biased exponent: 384 - 16 + 1 + 398 = 767 for decimal64 and 12287 for decimal128. Its
  // two bits above the continuation are at most 2, which leaves the value 3 free as a marker in
  // the combination field.
  int topExponent() const { return emax - pmax + 1 + bias; }
};

constexpr Format k64 = {8, 16, 384, -383, 398, 8, DEC_INIT_DECIMAL64};
constexpr Format k128 = {16, 34, 6144, -6143, 6176, 12, DEC_INIT_DECIMAL128};

// Words hold the image least significant first, 32 bits each.
void wordsToBytes(const Format& f, const uint32_t* words, uint8_t* bytes) {
  for (int i = 0; i < f.bytes; ++i) {
    // The image is big-endian while words[0] is the least significant word, so byte 0 takes the
    // top eight bits of the last word.
    int bit = (f.bytes - 1 - i) * 8;
    bytes[i] = static_cast<uint8_t>(words[bit / 32] >> (bit % 32));
  }
}

void bytesToWords(const Format& f, const uint8_t* bytes, uint32_t* words) {
  for (int i = 0; i < f.bytes / 4; ++i) words[i] = 0;
  for (int i = 0; i < f.bytes; ++i) {
    int bit = (f.bytes - 1 - i) * 8;
    words[bit / 32] |= static_cast<uint32_t>(bytes[i]) << (bit % 32);
  }
}

// The sign, combination field and exponent continuation sit in the top word.
void setTop(const Format& f, uint32_t* words, bool neg, unsigned comb, unsigned econt) {
  // Fields are ORed in, so the top word must still have these bits clear. Below them remain 18
  // bits for decimal64 and 14 for decimal128, where the highest declet ends.
  uint32_t& top = words[f.bytes / 4 - 1];
  top |= (neg ? 1u : 0u) << 31;
  top |= comb << 26;
  top |= econt << (26 - f.econtBits);
}

// Image bits of the format in one 128-bit integer, most significant byte first.

template <const Format& f>
auto loadImage(const uint8_t* image) {
  std::conditional_t<f.bytes == 8, uint64_t, u128> bits = 0;
  for (int i = 0; i < f.bytes; ++i) bits = (bits << 8) | image[i];
  return bits;
}

// A finite number that fits the format as it stands (no rounding, no clamp,
// not subnormal) is packed straight from its digits; false otherwise.
template <const Format& f>
bool encodeExact(uint8_t* image, const Nurvak* n) {
  using Bits = std::conditional_t<f.bytes == 8, uint64_t, u128>;
  if ((n->bits & NURVAK_SPECIAL) || n->digits > f.pmax) return false;
  // 64-bit arithmetic keeps an extreme exponent from overflowing when the bias is added.
  const int64_t be = static_cast<int64_t>(n->exponent) + f.bias;
  if (be < 0 || be > f.topExponent()) return false;
  const bool zero = n->digits == 1 && n->units[0] == 0;
  // Subnormals take the general path so that their status is reported. Zero is exempt because it
  // has no magnitude to fall below emin.
  if (!zero && static_cast<int64_t>(n->exponent) + n->digits - 1 < f.emin) return false;
  // The zero fill supplies the leading zeros of a short coefficient.
  uint8_t full[DECIMAL128_PMAX + 2] = {0};
  memcpy(full, n->units, static_cast<size_t>(n->digits));
  Bits coeff = 0;
  // Runs from the highest declet down, so that declet 0 ends in the lowest ten bits.
  for (int k = f.declets() - 1; k >= 0; --k) {
    const uint8_t* d = full + k * 3;
    coeff = (coeff << 10) | dpdEncodeFast(d[2] * 100u + d[1] * 10u + d[0]);
  }
  const unsigned lead = full[f.pmax - 1];
  const unsigned eh = static_cast<unsigned>(be >> f.econtBits);
  // A leading digit of 0 to 7 is stored in three bits. 8 and 9 keep only their low bit behind the
  // marker 11: lead 9 with eh 1 gives 0x1B.
  const unsigned comb = lead < 8 ? (eh << 3) | lead : 0x18 | (eh << 1) | (lead & 1);
  const int top = f.bytes * 8;
  Bits bits = static_cast<Bits>((n->bits & NURVAK_NEG) ? 1 : 0) << (top - 1);
  bits |= static_cast<Bits>(comb) << (top - 6);
  bits |= static_cast<Bits>(static_cast<unsigned>(be) & ((1u << f.econtBits) - 1))
          << (top - 6 - f.econtBits);
  bits |= coeff;
  for (int i = f.bytes - 1; i >= 0; --i) {
    image[i] = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
  return true;
}

// Handles whatever encodeExact declines. A number outside the precision or range is first rounded
// into store; the fields are then assembled in words from either the source or that copy.
template <const Format& f>
void encode(uint8_t* image, const Nurvak* number, decContext* set) {
  if (encodeExact<f>(image, number)) return;
  uint32_t status = 0;
  // Room for the format's digits, or a NaN payload of any length.
  Nurvak* rounded = nullptr;
  const Nurvak* n = number;
  SmallVec<uint8_t, sizeof(Nurvak) + 40> store;
  const bool finite = !(number->bits & NURVAK_SPECIAL);
  const int64_t adj = static_cast<int64_t>(number->exponent) + number->digits - 1;
  const bool isZero = number->digits == 1 && number->units[0] == 0;
  // A zero is rounded for its exponent alone when that lies below the smallest one the format
  // holds, -398 for decimal64.
  if (finite && (number->digits > f.pmax || adj > f.emax || (adj < f.emin && !isZero) ||
                 (isZero && (number->exponent < f.emin - f.pmax + 1)))) {
    store.resize(NURVAK_BYTES(f.pmax));
    // rounded points into store, so store must not be resized or go out of scope while n is in
    // use.
    rounded = reinterpret_cast<Nurvak*>(store.data());
    decContext work;
    decContextDefault(&work, f.kind);
    // Precision and range come from the format, only the rounding mode from the caller. The format
    // kinds have no traps, so nothing signals before the image is complete.
    work.round = set->round;
    NurvakPlus(rounded, number, &work);
    // The sign is copied back from the source, so a negative zero keeps its sign whatever
    // NurvakPlus returns.
    rounded->bits = static_cast<uint8_t>((rounded->bits & ~NURVAK_NEG) | (number->bits & NURVAK_NEG));
    status |= work.status;
    n = rounded;
  }
  uint32_t words[4] = {0, 0, 0, 0};
  const bool neg = n->bits & NURVAK_NEG;
  if (n->bits & NURVAK_INF) {
    setTop(f, words, neg, 0x1E, 0);
  } else if (n->bits & (NURVAK_NAN | NURVAK_SNAN)) {
    // The highest continuation bit separates a signalling NaN from a quiet one.
    setTop(f, words, neg, 0x1F, (n->bits & NURVAK_SNAN) ? 1u << (f.econtBits - 1) : 0);
    const bool hasPayload = !(n->digits == 1 && n->units[0] == 0);
    // A payload must fit in the declets, at most pmax - 1 digits; a longer one is left out and the
    // NaN carries none.
    if (hasPayload && n->digits < f.pmax) decDigitsToDPD(n, words, 0);
  } else {
    int64_t be = static_cast<int64_t>(n->exponent) + f.bias;
    int32_t shift = 0;
    const bool zero = n->digits == 1 && n->units[0] == 0;
    if (be < 0) {
      be = 0;
      status |= DEC_CLAMPED;
    } else if (be > f.topExponent()) {
      // Lowers an exponent that is too high by appending zeros to the coefficient. In decimal64,
      // 1E+384 has biased exponent 782: shift becomes 15, the exponent 767, and the 1 moves to the
      // leading digit. A zero needs no padding.
      if (!zero) shift = static_cast<int32_t>(be - f.topExponent());
      be = f.topExponent();
      status |= DEC_CLAMPED;
    }
    // The full coefficient of pmax digits, padded on the right by shift zeros.
    uint8_t full[DECIMAL128_PMAX] = {0};
    for (int32_t i = 0; i < n->digits && i + shift < f.pmax; ++i) full[i + shift] = n->units[i];
    packDeclets(full, f.pmax - 1, words);
    unsigned lead = full[f.pmax - 1];
    unsigned eh = static_cast<unsigned>(be >> f.econtBits);
    unsigned comb = lead < 8 ? (eh << 3) | lead : 0x18 | (eh << 1) | (lead & 1);
    setTop(f, words, neg, comb, static_cast<unsigned>(be) & ((1u << f.econtBits) - 1));
  }
  wordsToBytes(f, words, image);
  if (status) decContextSetStatus(set, status);
}

// Finite images: each declet becomes three digits through one table look-up.
template <const Format& f, class Bits>
void decodeFinite(Bits bits, Nurvak* number) {
  const int top = f.bytes * 8;
  const unsigned comb = static_cast<unsigned>(bits >> (top - 6)) & 0x1F;
  const unsigned econt =
      static_cast<unsigned>(bits >> (top - 6 - f.econtBits)) & ((1u << f.econtBits) - 1);
  unsigned eh, lead;
  // Both upper bits set mean a leading digit of 8 or 9, with the exponent bits moved down by one:
  // 0x1B gives eh 1 and lead 9.
  if ((comb >> 3) == 3) {
    eh = (comb >> 1) & 3;
    lead = 8 + (comb & 1);
  } else {
    eh = comb >> 3;
    lead = comb & 7;
  }
  int digits = 0;
  const int declets = f.declets();
  for (int k = 0; k < declets; ++k) {
    const unsigned dpd = static_cast<unsigned>(bits >> (k * 10)) & 0x3FF;
    const uint32_t triple = dpdDigits(dpd);
    number->units[k * 3] = static_cast<uint8_t>(triple);
    number->units[k * 3 + 1] = static_cast<uint8_t>(triple >> 8);
    number->units[k * 3 + 2] = static_cast<uint8_t>(triple >> 16);
    // Keeps the position of the highest non-zero digit seen so far. For 1234 the first declet
    // gives 3 and the second 3 + 1 = 4.
    if (triple) digits = k * 3 + dpdLength(dpd);
  }
  number->units[f.pmax - 1] = static_cast<uint8_t>(lead);
  if (lead) digits = f.pmax;
  number->digits = digits > 0 ? digits : 1;
  number->exponent = static_cast<int32_t>(((eh << f.econtBits) | econt)) - f.bias;
  number->bits = (bits >> (top - 1)) ? NURVAK_NEG : 0;
}

template <const Format& f>
void decode(const uint8_t* image, Nurvak* number) {
  const auto bits = loadImage<f>(image);
  // Tests the four upper bits of the combination field; all set means infinity or NaN.
  if (((bits >> (f.bytes * 8 - 5)) & 0xF) != 0xF) {
    decodeFinite<f>(bits, number);
    return;
  }
  // Infinities and NaNs (with their payload).
  uint32_t words[4];
  bytesToWords(f, image, words);
  const uint32_t top = words[f.bytes / 4 - 1];
  const bool neg = top >> 31;
  const unsigned comb = (top >> 26) & 0x1F;
  const unsigned econt = (top >> (26 - f.econtBits)) & ((1u << f.econtBits) - 1);
  // Must come before the payload is read, since decDigitsFromDPD sets only units and digits.
  NurvakZero(number);
  // The declets stop below the exponent continuation.
  words[f.bytes / 4 - 1] &= (1u << (26 - f.econtBits)) - 1;
  if (comb == 0x1E) {
    number->bits = NURVAK_INF;
  } else {
    decDigitsFromDPD(number, words, f.declets());
    number->bits = (econt >> (f.econtBits - 1)) ? NURVAK_SNAN : NURVAK_NAN;
  }
  if (neg) number->bits |= NURVAK_NEG;
}

// Parses in a private context with the format's precision and range, then encodes under that same
// context. The conditions of both steps reach the caller's context in one call at the end. If
// storage runs out, the image is left unwritten.
template <const Format& f>
void fromString(uint8_t* image, const char* text, decContext* set) {
  decContext work;
  decContextDefault(&work, f.kind);
  work.round = set->round;
  work.decimalPoint = set->decimalPoint;
  SmallVec<uint8_t, sizeof(Nurvak) + 40> store;
  try {
    store.resize(NURVAK_BYTES(f.pmax));
  } catch (const std::bad_alloc&) {
    decContextSetStatus(set, DEC_INSUFFICIENT_STORAGE);
    return;
  }
  Nurvak* n = reinterpret_cast<Nurvak*>(store.data());
  NurvakFromString(n, text, &work);
  encode<f>(image, n, &work);
  if (work.status) decContextSetStatus(set, work.status);
}

template <const Format& f>
char* toText(const uint8_t* image, char* text, const decContext* set, bool eng) {
  struct {
    Nurvak n;
    // Room behind n for the units, as decoding writes all pmax digits, leading zeros included.
    uint8_t more[DECIMAL128_PMAX];
  } holder;
  decode<f>(image, &holder.n);
  return eng ? NurvakToEngString(&holder.n, text, set) : NurvakToString(&holder.n, text, set);
}

}  // namespace

extern "C" {

decimal64* decimal64FromNumber(decimal64* image, const Nurvak* number, decContext* set) {
  encode<k64>(image->bytes, number, set);
  return image;
}
// number must have room for 16 units even when the value is short.
Nurvak* decimal64ToNumber(const decimal64* image, Nurvak* number) {
  decode<k64>(image->bytes, number);
  return number;
}
char* decimal64ToString(const decimal64* image, char* text, const decContext* set) {
  return toText<k64>(image->bytes, text, set, false);
}
char* decimal64ToEngString(const decimal64* image, char* text, const decContext* set) {
  return toText<k64>(image->bytes, text, set, true);
}
// The image pointer is returned on failure too; errors show only in the status of set.
decimal64* decimal64FromString(decimal64* image, const char* text, decContext* set) {
  fromString<k64>(image->bytes, text, set);
  return image;
}

decimal128* decimal128FromNumber(decimal128* image, const Nurvak* number, decContext* set) {
  encode<k128>(image->bytes, number, set);
  return image;
}
// number must have room for 34 units, whatever the value.
Nurvak* decimal128ToNumber(const decimal128* image, Nurvak* number) {
  decode<k128>(image->bytes, number);
  return number;
}
char* decimal128ToString(const decimal128* image, char* text, const decContext* set) {
  return toText<k128>(image->bytes, text, set, false);
}
char* decimal128ToEngString(const decimal128* image, char* text, const decContext* set) {
  return toText<k128>(image->bytes, text, set, true);
}
decimal128* decimal128FromString(decimal128* image, const char* text, decContext* set) {
  fromString<k128>(image->bytes, text, set);
  return image;
}

}  // extern "C"
