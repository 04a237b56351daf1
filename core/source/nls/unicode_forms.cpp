// Conversions among UTF-16, UTF-32 and UTF-8. These run in every fetch loop:
// no allocation, no lock, an ASCII fast path. Ill-formed input becomes one
// U+FFFD per ill-formed sequence (in the target's byte order) and is counted.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "nls/PiNlConversionTable.hpp"
#include "nls/PiNlConverter.hpp"
#include "nls/pair_output.hpp"
#include "nls/unicode_units.hpp"
#include "platform/return_codes.hpp"

using PC = PiNlConverter;
using namespace tqz::nls;

namespace {

inline bool bigEndianCcsid(std::uint64_t c) { return c == 1200 || c == 1232 || c == 13488 || c == 61952; }

inline void put16(unsigned char* p, std::uint32_t u, bool be) { storeUnit(p, static_cast<std::uint16_t>(u), be); }

// One value as UTF-16 (unit or pair) into the output.
inline void emitUtf16(Output& out, std::uint32_t v, std::uint64_t at, bool be) {
  if (v > 0xFFFF) {
    if (!out.reserve(4, at)) return;
    put16(out.target + out.pos, 0xD800 + ((v - 0x10000) >> 10), be);
    put16(out.target + out.pos + 2, 0xDC00 + ((v - 0x10000) & 0x3FF), be);
    out.pos += 4;
  } else {
    if (!out.reserve(2, at)) return;
    put16(out.target + out.pos, v, be);
    out.pos += 2;
  }
}

inline void emitUtf8(Output& out, std::uint32_t v, std::uint64_t at) {
  std::size_t n = utf8Length(v);
  if (!out.reserve(n, at)) return;
  std::size_t written;
  write_utf32_value_to_utf8(v, out.target + out.pos, n, written);
  out.pos += n;
}

inline void emitUtf32(Output& out, std::uint32_t v, std::uint64_t at, bool be) {
  if (!out.reserve(4, at)) return;
  store32(out.target + out.pos, v, be);
  out.pos += 4;
}

// Runs of ASCII sixteen bytes at a time: each byte widened to a unit with a
// zero byte beside it. A block that holds other bytes ends the run after its
// opening ASCII bytes, found with the same compare instead of byte by byte
// (the first eight widened in one store, the rest a unit each; nothing is
// written past them). Returns the new output position.
template <bool BE>
inline std::uint64_t asciiBlocksToUtf16(const unsigned char* s, std::uint64_t& i, std::uint64_t sl, unsigned char* t,
                                        std::uint64_t o, std::uint64_t tl) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= sl && o + 32 <= tl) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(v) != 0) break;
    const __m128i lo = BE ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
    const __m128i hi = BE ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + o), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + o + 16), hi);
    i += 16;
    o += 32;
  }
  if (i + 16 <= sl && o + 32 <= tl) {
    // Stopped at a block that holds other bytes: its opening ASCII bytes.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    unsigned n = static_cast<unsigned>(__builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(v))));
    if (n >= 8) {
      const __m128i lo = BE ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(t + o), lo);
      i += 8;
      o += 16;
      n -= 8;
    }
    for (unsigned k = 0; k < n; ++k) put16(t + o + 2 * k, s[i + k], BE);
    i += n;
    o += 2 * n;
  }
#else
  (void)s;
  (void)i;
  (void)sl;
  (void)t;
  (void)tl;
#endif
  return o;
}

inline bool eightAscii(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// The fast loops: well-formed text while the target has room, the byte order
// fixed at compile time. They stop (leaving i at the character) at anything
// the general path must look at; they return the new output position.
template <bool BE>
std::uint64_t fastUtf8ToUtf16(const unsigned char* s, std::uint64_t& i, std::uint64_t sl, unsigned char* t,
                              std::uint64_t o, std::uint64_t tl) {
  while (i < sl) {
    if (o + 2 > tl) break;
    const unsigned b = s[i];
    if (b < 0x80) {
      const std::uint64_t before = i;
      o = asciiBlocksToUtf16<BE>(s, i, sl, t, o, tl);
      if (i != before) continue;
      if (i + 8 <= sl && o + 16 <= tl && eightAscii(s + i)) {
        for (int k = 0; k < 8; ++k) put16(t + o + 2 * k, s[i + k], BE);
        i += 8;
        o += 16;
        continue;
      }
      put16(t + o, b, BE);
      i += 1;
    } else if (b >= 0xC2 && b < 0xE0 && i + 1 < sl && (s[i + 1] & 0xC0) == 0x80) {
      put16(t + o, (b & 0x1F) << 6 | (s[i + 1] & 0x3F), BE);
      i += 2;
    } else if ((b & 0xF0) == 0xE0 && i + 2 < sl && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      const std::uint32_t v = (b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F);
      if (v < 0x800 || isSurrogate(v)) break;
      put16(t + o, v, BE);
      i += 3;
    } else if ((b & 0xF8) == 0xF0 && i + 3 < sl && o + 4 <= tl && (s[i + 1] & 0xC0) == 0x80 &&
               (s[i + 2] & 0xC0) == 0x80 && (s[i + 3] & 0xC0) == 0x80) {
      const std::uint32_t v = (b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F);
      if (v < 0x10000 || v > 0x10FFFF) break;
      put16(t + o, 0xD800 + ((v - 0x10000) >> 10), BE);
      put16(t + o + 2, 0xDC00 + ((v - 0x10000) & 0x3FF), BE);
      i += 4;
      o += 2;
    } else {
      break;
    }
    o += 2;
  }
  return o;
}

// Runs of ASCII eight units at a time: each unit narrowed to its low byte.
// Stops before the first block that holds anything else (or would not fit),
// leaving it to the unit-by-unit loop. Returns the new output position.
template <bool BE>
inline std::uint64_t asciiBlocksToUtf8(const unsigned char* s, std::uint64_t& i, std::uint64_t end, unsigned char* t,
                                       std::uint64_t o, std::uint64_t tl) {
#if defined(__SSE2__)
  // Read as little-endian 16-bit lanes: a big-endian unit has its high byte
  // in the lane's low byte.
  const __m128i mask = _mm_set1_epi16(static_cast<short>(BE ? 0x80FF : 0xFF80));
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= end && o + 8 <= tl) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), zero)) != 0xFFFF) break;
    if (BE) v = _mm_srli_epi16(v, 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(t + o), _mm_packus_epi16(v, v));
    i += 16;
    o += 8;
  }
#else
  (void)s;
  (void)i;
  (void)end;
  (void)t;
  (void)tl;
#endif
  return o;
}

template <bool BE>
std::uint64_t fastUtf16ToUtf8(const unsigned char* s, std::uint64_t& i, std::uint64_t end, unsigned char* t,
                              std::uint64_t o, std::uint64_t tl) {
  while (i < end) {
    const std::uint32_t u = loadUnit(s + i, BE);
    if (u < 0x80) {
      const std::uint64_t before = i;
      o = asciiBlocksToUtf8<BE>(s, i, end, t, o, tl);
      if (i != before) continue;
      if (o >= tl) break;
      t[o++] = static_cast<unsigned char>(u);
    } else if (u < 0x800) {
      if (o + 2 > tl) break;
      t[o] = static_cast<unsigned char>(0xC0 | u >> 6);
      t[o + 1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      o += 2;
    } else if (!isSurrogate(u)) {
      if (o + 3 > tl) break;
      t[o] = static_cast<unsigned char>(0xE0 | u >> 12);
      t[o + 1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
      t[o + 2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      o += 3;
    } else if (u <= 0xDBFF && i + 4 <= end && o + 4 <= tl) {
      const std::uint32_t l = loadUnit(s + i + 2, BE);
      if (l < 0xDC00 || l > 0xDFFF) break;
      const std::uint32_t v = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
      t[o] = static_cast<unsigned char>(0xF0 | v >> 18);
      t[o + 1] = static_cast<unsigned char>(0x80 | (v >> 12 & 0x3F));
      t[o + 2] = static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
      t[o + 3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
      o += 4;
      i += 2;
    } else {
      break;
    }
    i += 2;
  }
  return o;
}

// Reads one UTF-16 value at i of an even-length source; ill-formed units give
// U+FFFD over the lone unit (2 bytes) and are counted.
inline std::uint32_t nextUtf16(const PC& c, const unsigned char* s, std::uint64_t i, std::uint64_t end, bool be,
                               std::size_t& used, PiNlConversionDetail& d) {
  std::uint32_t v = read_utf32_value_from_utf16(s + i, end - i, used, be);
  if (v >= kNoRoom) {
    used = 2;
    c.recordConversionError(i, d);
    return 0xFFFD;
  }
  return v;
}

// Reads one UTF-8 value at i; ill-formed sequences (overlong forms, encoded
// surrogates, values past U+10FFFF, bad or missing continuation bytes) give
// U+FFFD and are counted.
inline std::uint32_t nextUtf8(const PC& c, const unsigned char* s, std::uint64_t i, std::uint64_t end,
                              std::size_t& used, PiNlConversionDetail& d) {
  std::uint32_t v = read_utf32_value_from_utf8(s + i, end - i, used);
  if (v >= kNoRoom) {
    if (used == 0) used = 1;
    c.recordConversionError(i, d);
    return 0xFFFD;
  }
  return v;
}

// A UTF-32 unit; anything but a scalar value becomes U+FFFD and is counted.
inline std::uint32_t nextUtf32(const PC& c, const unsigned char* s, std::uint64_t i, bool be, PiNlConversionDetail& d) {
  std::uint32_t v = load32(s + i, be);
  if (!isScalarValue(v)) {
    c.recordConversionError(i, d);
    return 0xFFFD;
  }
  return v;
}

}  // namespace

unsigned PC::convertUTF8ToUTF16(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                PiNlConversionDetail& d) const {
  const bool be = bigEndianCcsid(targetCcsid_);
  Output out(t, tl, d);
  std::uint64_t i = 0;
  while (i < sl) {
    if (!out.full) {
      // Well-formed characters while the target has room; anything else
      // (ill-formed input, a full target) takes the general path below.
      out.pos = be ? fastUtf8ToUtf16<true>(s, i, sl, t, out.pos, tl)
                   : fastUtf8ToUtf16<false>(s, i, sl, t, out.pos, tl);
      if (i >= sl) break;
    }
    std::size_t used;
    std::uint32_t v = nextUtf8(*this, s, i, sl, used, d);
    emitUtf16(out, v, i, be);
    if (out.stop()) break;
    i += used;
  }
  return finish(out, sl, [&](std::uint64_t at) { padPattern(t, at, tl); });
}

unsigned PC::convertUTF8ToUTF32(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                PiNlConversionDetail& d) const {
  const bool be = bigEndianCcsid(targetCcsid_);
  Output out(t, tl, d);
  for (std::uint64_t i = 0; i < sl;) {
    std::size_t used;
    std::uint32_t v = s[i] < 0x80 ? (used = 1, s[i]) : nextUtf8(*this, s, i, sl, used, d);
    emitUtf32(out, v, i, be);
    if (out.stop()) break;
    i += used;
  }
  return finish(out, sl, [&](std::uint64_t at) { padPattern(t, at, tl); });
}

unsigned PC::convertUTF16ToUTF8(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                PiNlConversionDetail& d) const {
  const bool be = bigEndianCcsid(sourceCcsid_);
  const std::uint64_t end = sl & ~std::uint64_t(1);
  Output out(t, tl, d);
  std::uint64_t i = 0;
  while (i < end) {
    if (!out.full) {
      // Well-formed units while the target has room.
      out.pos = be ? fastUtf16ToUtf8<true>(s, i, end, t, out.pos, tl)
                   : fastUtf16ToUtf8<false>(s, i, end, t, out.pos, tl);
      if (i >= end) break;
    }
    std::size_t used;
    std::uint32_t v = nextUtf16(*this, s, i, end, be, used, d);
    emitUtf8(out, v, i);
    if (out.stop()) break;
    i += used;
  }
  return finish(out, end, [&](std::uint64_t at) { padFirstByte(t, at, tl); });
}

unsigned PC::convertUTF16ToUTF32(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                 PiNlConversionDetail& d) const {
  const bool sbe = bigEndianCcsid(sourceCcsid_), tbe = bigEndianCcsid(targetCcsid_);
  const std::uint64_t end = sl & ~std::uint64_t(1);
  Output out(t, tl, d);
  for (std::uint64_t i = 0; i < end;) {
    std::size_t used;
    std::uint32_t v = nextUtf16(*this, s, i, end, sbe, used, d);
    emitUtf32(out, v, i, tbe);
    if (out.stop()) break;
    i += used;
  }
  return finish(out, end, [&](std::uint64_t at) { padPattern(t, at, tl); });
}

unsigned PC::convertUTF32ToUTF16(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                 PiNlConversionDetail& d) const {
  const bool sbe = bigEndianCcsid(sourceCcsid_), tbe = bigEndianCcsid(targetCcsid_);
  const std::uint64_t end = sl & ~std::uint64_t(3);
  Output out(t, tl, d);
  for (std::uint64_t i = 0; i < end; i += 4) {
    emitUtf16(out, nextUtf32(*this, s, i, sbe, d), i, tbe);
    if (out.stop()) break;
  }
  return finish(out, end, [&](std::uint64_t at) { padPattern(t, at, tl); });
}

unsigned PC::convertUTF32ToUTF8(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                PiNlConversionDetail& d) const {
  const bool sbe = bigEndianCcsid(sourceCcsid_);
  const std::uint64_t end = sl & ~std::uint64_t(3);
  Output out(t, tl, d);
  for (std::uint64_t i = 0; i < end; i += 4) {
    emitUtf8(out, nextUtf32(*this, s, i, sbe, d), i);
    if (out.stop()) break;
  }
  return finish(out, end, [&](std::uint64_t at) { padPattern(t, at, tl); });
}

unsigned PC::convertUTF32ToUTF32(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                 PiNlConversionDetail& d) const {
  const std::uint64_t se = sl & ~std::uint64_t(3), te = tl & ~std::uint64_t(3);
  const std::uint64_t n = se < te ? se : te;
  const bool swap = sourceCcsid_ != targetCcsid_ && bigEndianCcsid(sourceCcsid_) != bigEndianCcsid(targetCcsid_);
  if (!swap) {
    if (n) std::memmove(t, s, n);
  } else {
    for (std::uint64_t i = 0; i < n; i += 4) {
      unsigned char a = s[i], b = s[i + 1], c = s[i + 2], e = s[i + 3];
      t[i] = e;
      t[i + 1] = c;
      t[i + 2] = b;
      t[i + 3] = a;
    }
  }
  if (copyCounts(d, se, n, se > te)) return tqz::rc::kBufferOverflow;
  padPattern(t, n, tl);
  return 0;
}

unsigned PC::convertUTF16ToUTF16(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                 PiNlConversionDetail& d) const {
  const std::uint64_t se = sl & ~std::uint64_t(1), te = tl & ~std::uint64_t(1);
  std::uint64_t n = se < te ? se : te;
  const bool sbe = bigEndianCcsid(sourceCcsid_), tbe = bigEndianCcsid(targetCcsid_);
  if (dbcsMap_ != nullptr) {
    // Through the double-byte table (13488 with 61952); 254 and 255 in the
    // lead-byte map mean the unit is the same in both.
    const unsigned width = static_cast<unsigned>(image_[70] | image_[71] << 8);
    for (std::uint64_t i = 0; i < n; i += 2) {
      std::uint16_t u = loadUnit(s + i, sbe);
      unsigned row = leadMap_[u >> 8], col = trailMap_[u & 0xFF];
      if (row < 254 && isTrailColumn(col, width)) u = loadUnit(dbcsMap_ + 2 * (row * width + col), true);
      storeUnit(t + i, u, tbe);
    }
  } else {
    // A surrogate pair is not split when the target cuts the text.
    if (se > te && n >= 2) {
      std::uint16_t last = loadUnit(s + n - 2, sbe);
      if (last >= 0xD800 && last <= 0xDBFF) n -= 2;
    }
    if (sbe == tbe) {
      if (n) std::memmove(t, s, n);
    } else {
      for (std::uint64_t i = 0; i < n; i += 2) {
        unsigned char a = s[i];
        t[i] = s[i + 1];
        t[i + 1] = a;
      }
    }
  }
  if (copyCounts(d, se, n, se > te)) return tqz::rc::kBufferOverflow;
  padPattern(t, n, tl);
  return 0;
}

unsigned PC::convertUTF8ToUTF8(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                               PiNlConversionDetail& d) const {
  std::uint64_t n = sl < tl ? sl : tl;
  if (n) std::memmove(t, s, n);
  if (sl > tl && n > 0) {
    // Do not end the copy inside a sequence the target cut.
    std::uint64_t k = 0;
    while (k < 4 && k < n && (s[n - 1 - k] & 0xC0) == 0x80) ++k;
    if (k == 4) {
      n = n >= 5 ? n - 5 : 0;
    } else if (k < n) {
      unsigned char lead = s[n - 1 - k];
      std::uint64_t want = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (want != k + 1) n -= k + 1;
    } else {
      n = 0;
    }
  }
  if (copyCounts(d, n, n, n < sl)) {
    if (d.measureOnOverflow) d.requiredLength = sl;
    return tqz::rc::kBufferOverflow;
  }
  padFirstByte(t, n, tl);
  return 0;
}
