// Conversions among UTF-16, UTF-32 and UTF-8. These run in every fetch loop:
// no allocation, no lock, an ASCII fast path. Ill-formed input becomes one
// U+FFFD per ill-formed sequence (in the target's byte order) and is counted.
#include <cstring>

#include "nls/PiNlConverter.hpp"
#include "nls/unicode_units.hpp"

using PC = PiNlConverter;
using namespace tqz::nls;

namespace {

inline bool bigEndianCcsid(std::uint64_t c) { return c == 1200 || c == 1232 || c == 13488 || c == 61952; }

// The output side of one conversion: writes while the target has room, then
// records the full point once and, when asked to, keeps measuring.
struct Output {
  unsigned char* target;
  std::uint64_t size;
  PiNlConversionDetail& d;
  std::uint64_t pos = 0;
  std::uint64_t total = 0;
  bool full = false;

  Output(unsigned char* t, std::uint64_t s, PiNlConversionDetail& detail) : target(t), size(s), d(detail) {}

  // True when n more bytes may be written now; otherwise the full point is
  // recorded at sourceOffset and n is counted toward the required length.
  bool reserve(std::uint64_t n, std::uint64_t sourceOffset) {
    if (!full) {
      if (pos + n <= size) return true;
      full = true;
      d.bytesRead = sourceOffset;
      d.bytesWritten = pos;
      d.bytesReadValid = d.bytesWrittenValid = 1;
      total = pos;
    }
    total += n;
    return false;
  }
  bool stop() const { return full && !d.measureOnOverflow; }
};

// End of a conversion: the counts when everything fitted (readLength: the
// source bytes really read), else the result of a full target.
template <class Pad>
unsigned finish(Output& out, std::uint64_t readLength, unsigned rc, Pad&& pad) {
  PiNlConversionDetail& d = out.d;
  if (out.full) {
    if (d.measureOnOverflow) {
      d.requiredLength = out.total;
      d.requiredLengthValid = 1;
    }
    return 111;
  }
  d.bytesRead = readLength;
  d.bytesWritten = d.requiredLength = out.pos;
  d.bytesReadValid = d.bytesWrittenValid = d.requiredLengthValid = 1;
  pad(out.pos);
  return rc;
}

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

inline bool eightAscii(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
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
      std::uint64_t o = out.pos;
      while (i + 8 <= sl && o + 16 <= tl && eightAscii(s + i)) {
        for (int k = 0; k < 8; ++k) put16(t + o + 2 * k, s[i + k], be);
        i += 8;
        o += 16;
      }
      while (i < sl && o + 2 <= tl && s[i] < 0x80) {
        put16(t + o, s[i], be);
        ++i;
        o += 2;
      }
      out.pos = o;
      if (i >= sl) break;
    }
    std::size_t used;
    std::uint32_t v = nextUtf8(*this, s, i, sl, used, d);
    emitUtf16(out, v, i, be);
    if (out.stop()) break;
    i += used;
  }
  return finish(out, sl, d.substitutionCount ? 6107 : 0, [&](std::uint64_t at) { padPattern(t, at, tl); });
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
  return finish(out, sl, d.substitutionCount ? 6107 : 0, [&](std::uint64_t at) { padPattern(t, at, tl); });
}

unsigned PC::convertUTF16ToUTF8(const unsigned char* s, unsigned char* t, std::uint64_t sl, std::uint64_t tl,
                                PiNlConversionDetail& d) const {
  const bool be = bigEndianCcsid(sourceCcsid_);
  const std::uint64_t end = sl & ~std::uint64_t(1);
  const int hi = be ? 0 : 1, lo = be ? 1 : 0;
  Output out(t, tl, d);
  std::uint64_t i = 0;
  while (i < end) {
    if (!out.full) {
      std::uint64_t o = out.pos;
      while (i < end && o < tl && s[i + hi] == 0 && s[i + lo] < 0x80) {
        t[o++] = s[i + lo];
        i += 2;
      }
      out.pos = o;
      if (i >= end) break;
    }
    std::size_t used;
    std::uint32_t v = nextUtf16(*this, s, i, end, be, used, d);
    emitUtf8(out, v, i);
    if (out.stop()) break;
    i += used;
  }
  return finish(out, end, d.substitutionCount ? 6107 : 0, [&](std::uint64_t at) { padFirstByte(t, at, tl); });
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
  return finish(out, end, d.substitutionCount ? 6107 : 0, [&](std::uint64_t at) { padPattern(t, at, tl); });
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
  return finish(out, end, d.substitutionCount ? 6107 : 0, [&](std::uint64_t at) { padPattern(t, at, tl); });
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
  return finish(out, end, d.substitutionCount ? 6107 : 0, [&](std::uint64_t at) { padPattern(t, at, tl); });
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
  d.requiredLength = se;
  d.bytesRead = d.bytesWritten = n;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  if (se > te) return 111;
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
      if (row < 254 && col != 0xFF) u = loadUnit(dbcsMap_ + 2 * (row * width + col), true);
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
  d.requiredLength = se;
  d.bytesRead = d.bytesWritten = n;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  if (se > te) return 111;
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
  d.requiredLength = d.bytesRead = d.bytesWritten = n;
  d.requiredLengthValid = d.bytesReadValid = d.bytesWrittenValid = 1;
  if (n < sl) {
    if (d.measureOnOverflow) d.requiredLength = sl;
    return 111;
  }
  padFirstByte(t, n, tl);
  return 0;
}
