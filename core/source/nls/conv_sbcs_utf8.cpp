// Single-byte text straight to UTF-8: one table lookup per byte where the
// two steps through UTF-16 would write and read every character twice.
#include <cstring>

#include "nls/hostcp_common.hpp"

namespace tqz::nls {

using namespace hostcp;

std::unique_ptr<SbcsUtf8> SbcsUtf8::of(const SbcsWide& wide) {
  auto m = std::make_unique<SbcsUtf8>();
  m->anySubstitution = wide.anySubstitution;
  for (unsigned b = 0; b < 256; ++b) {
    const std::uint32_t u = static_cast<std::uint32_t>(wide.high[b]) << 8 | wide.low[b];
    if (u >= 0xD800 && u <= 0xDFFF) return nullptr;
    unsigned char* f = m->bytes[b];
    std::memset(f, 0, 4);
    if (u < 0x80) {
      f[0] = static_cast<unsigned char>(u);
      m->length[b] = 1;
    } else if (u < 0x800) {
      f[0] = static_cast<unsigned char>(0xC0 | u >> 6);
      f[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      m->length[b] = 2;
    } else {
      f[0] = static_cast<unsigned char>(0xE0 | u >> 12);
      f[1] = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3F));
      f[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
      m->length[b] = 3;
    }
    m->single[b] = m->length[b] == 1 ? f[0] : 0x80;
    m->substitution[b] = wide.substitution[b];
  }
  return m;
}

namespace {

// Eight bytes whose forms are one byte each, as one word (first byte lowest);
// the 0x80 of a longer form shows in the word's mask.
inline std::uint64_t eightSingles(const SbcsUtf8& m, const unsigned char* p) {
  std::uint64_t w = 0;
  for (int k = 7; k >= 0; --k) w = w << 8 | m.single[p[k]];
  return w;
}

}  // namespace

unsigned sbcsToUtf8(const SbcsUtf8& m, const PairContext& c, const unsigned char* s, unsigned char* t,
                    std::uint64_t sl, std::uint64_t tl, PiNlConversionDetail& d) {
  std::uint64_t i = 0;
  std::uint64_t o = 0;
  bool full = false;
  while (i < sl && !full) {
    if (sl - i >= 8 && tl - o >= 8) {
      const std::uint64_t w = eightSingles(m, s + i);
      if ((w & 0x8080808080808080ull) == 0) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        std::memcpy(t + o, &w, 8);
#else
        for (int k = 0; k < 8; ++k) t[o + k] = static_cast<unsigned char>(w >> (8 * k));
#endif
        i += 8;
        o += 8;
        continue;
      }
    }
    // A block with a longer form, or the tail: byte by byte.
    const std::uint64_t stop = sl - i > 8 ? i + 8 : sl;
    for (; i < stop; ++i) {
      const unsigned char b = s[i];
      const unsigned n = m.length[b];
      if (tl - o < n) {
        full = true;
        break;
      }
      // Exactly the form: the target past the text stays as it was.
      const unsigned char* f = m.bytes[b];
      t[o] = f[0];
      if (n > 1) {
        t[o + 1] = f[1];
        if (n > 2) t[o + 2] = f[2];
      }
      o += n;
    }
  }
  std::uint64_t count = 0;
  std::uint64_t first = 0;
  if (m.anySubstitution) {
    for (std::uint64_t k = 0; k < sl; ++k) {
      if (m.substitution[s[k]] && count++ == 0) first = k;
    }
  }
  d.substitutionCount = count;
  if (count != 0) d.firstSubstitutionIndex = first;
  d.bytesReadValid = d.bytesWrittenValid = 1;
  d.bytesWritten = o;
  if (full) {
    d.bytesRead = d.byteCountsWanted ? i : 2 * i;
    if (d.measureOnOverflow) {
      std::uint64_t total = o;
      for (std::uint64_t k = i; k < sl; ++k) total += m.length[s[k]];
      d.requiredLength = total;
      d.requiredLengthValid = 1;
    }
    return kTargetTooSmall;
  }
  d.bytesRead = sl;
  d.requiredLength = o;
  d.requiredLengthValid = 1;
  padFirstByte(c, t, o, tl);
  return count != 0 ? kSubstituted : kOk;
}

}  // namespace tqz::nls
