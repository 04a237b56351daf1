#include "base/stream/rle.hpp"

#include <cstring>

#include "platform/c_boundary.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The compressor writes a run only from this many units on: below it the run
// record (5 bytes) saves too little.
constexpr std::uint32_t kMinRunUnits = 5;
constexpr std::uint32_t kMaxRunUnits = 0xFFFF;
constexpr std::uint32_t kRunRecordLength = 5;

// Shared bookkeeping of both directions: positions in the input and output,
// and the report back through the caller's lengths.
struct Cursor {
  Cursor(const void* source, std::uint32_t* sourceLength, void* target, std::uint32_t* targetLength,
         std::uint32_t* neededLength)
      : in(static_cast<const std::uint8_t*>(source)),
        inLength(*sourceLength),
        out(static_cast<std::uint8_t*>(target)),
        outCapacity(*targetLength),
        consumed(sourceLength),
        written(targetLength),
        needed(neededLength) {}

  std::uint32_t room() const { return outCapacity - q; }

  std::uint32_t finish(std::uint32_t rc) const {
    *consumed = p;
    *written = q;
    return rc;
  }

  std::uint32_t tooSmall(std::uint32_t recordLength) const {
    if (needed) *needed = recordLength;
    return finish(TQZ_RLE_TARGET_TOO_SMALL);
  }

  const std::uint8_t* const in;
  const std::uint32_t inLength;
  std::uint8_t* const out;
  const std::uint32_t outCapacity;
  std::uint32_t* const consumed;
  std::uint32_t* const written;
  std::uint32_t* const needed;
  std::uint32_t p = 0;
  std::uint32_t q = 0;
};

// Units of the two bytes at p that repeat back to back from p, at most
// kMaxRunUnits; 1 when fewer than four bytes remain.
std::uint32_t countUnits(const std::uint8_t* in, std::uint32_t length, std::uint32_t p) {
  if (length - p < 4) return 1;
  const std::uint8_t a = in[p], b = in[p + 1];
  std::uint32_t n = 1;
  std::uint32_t units = (length - p) / 2;
  if (units > kMaxRunUnits) units = kMaxRunUnits;
#if defined(__SSE2__)
  // Eight units a compare: padding runs are thousands of units long.
  const __m128i unit = _mm_set1_epi16(static_cast<short>(a | b << 8));
  while (units - n >= 8) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p + 2 * n));
    const unsigned equal = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, unit)));
    if (equal != 0xFFFFu) return n + static_cast<std::uint32_t>(__builtin_ctz(~equal)) / 2;
    n += 8;
  }
#endif
  while (n < units && in[p + 2 * n] == a && in[p + 2 * n + 1] == b) ++n;
  return n;
}

bool badArguments(const void* source, std::uint32_t* sourceLength, const void* target,
                  std::uint32_t* targetLength, std::uint32_t* neededLength) {
  if (neededLength) *neededLength = 0;
  return source == nullptr || target == nullptr || sourceLength == nullptr ||
         targetLength == nullptr;
}

// Copies, 16 bytes a step, the stretch from c.p that the record-by-record
// rules would copy unchanged: two-byte units that hold no escape byte and do
// not repeat in the next unit (each is then a copied record of one unit). It
// stops before the first unit that is not such, which the caller encodes by
// the rules, and keeps 18 bytes of input and 16 of output in hand, so every
// unit it passes has the four bytes after it that a count looks at. A block
// is stored whole even when it stops inside it: bytes past the units taken
// lie within the capacity and are overwritten by the records that follow.
void copyPlainUnits(Cursor& c, std::uint8_t esc) {
#if defined(__SSE2__)
  const __m128i escapes = _mm_set1_epi8(static_cast<char>(esc));
  while (c.inLength - c.p >= 18 && c.room() >= 16) {
    const std::uint8_t* at = c.in + c.p;
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
    const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next)));
    const unsigned escape = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, escapes)));
    // Bit 2k: the unit at 2k repeats, or holds the escape byte.
    const unsigned stop = ((same & (same >> 1)) | escape | (escape >> 1)) & 0x5555u;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.out + c.q), here);
    if (stop != 0) {
      const unsigned taken = static_cast<unsigned>(__builtin_ctz(stop));
      c.p += taken;
      c.q += taken;
      return;
    }
    c.p += 16;
    c.q += 16;
  }
#else
  (void)c;
  (void)esc;
#endif
}

std::uint32_t compressRLE(const void* source, std::uint32_t* sourceLength,
                                           void* target, std::uint32_t* targetLength,
                                           std::uint32_t* neededLength, unsigned char escape) {
  if (badArguments(source, sourceLength, target, targetLength, neededLength))
    return TQZ_RLE_INVALID_PARAMETER;
  Cursor c(source, sourceLength, target, targetLength, neededLength);
  const std::uint8_t* in = c.in;
  std::uint8_t* out = c.out;
  const std::uint8_t esc = escape;

  while (c.p < c.inLength) {
    copyPlainUnits(c, esc);
    if (c.p == c.inLength) break;
    const std::uint8_t b = in[c.p];
    if (b == esc) {
      if (c.room() < 2) return c.tooSmall(2);
      out[c.q++] = esc;
      out[c.q++] = esc;
      c.p += 1;
    } else if (c.p + 1 == c.inLength) {
      if (c.room() < 1) return c.tooSmall(1);
      out[c.q++] = b;
      c.p += 1;
    } else if (in[c.p + 1] == esc) {
      if (c.room() < 3) return c.tooSmall(3);
      out[c.q++] = b;
      out[c.q++] = esc;
      out[c.q++] = esc;
      c.p += 2;
    } else {
      const std::uint32_t n = countUnits(in, c.inLength, c.p);
      if (n >= kMinRunUnits) {
        if (c.room() < kRunRecordLength)
          return c.tooSmall(kRunRecordLength);
        out[c.q++] = esc;
        out[c.q++] = b;
        out[c.q++] = in[c.p + 1];
        out[c.q++] = static_cast<std::uint8_t>(n >> 8);
        out[c.q++] = static_cast<std::uint8_t>(n);
      } else {
        if (c.room() < 2 * n) return c.tooSmall(2 * n);
        std::memcpy(out + c.q, in + c.p, 2 * n);
        c.q += 2 * n;
      }
      c.p += 2 * n;
    }
  }
  return c.finish(TQZ_RLE_OK);
}

std::uint32_t decompressRLE(const void* source, std::uint32_t* sourceLength,
                                             void* target, std::uint32_t* targetLength,
                                             std::uint32_t* neededLength, unsigned char escape) {
  if (badArguments(source, sourceLength, target, targetLength, neededLength))
    return TQZ_RLE_INVALID_PARAMETER;
  Cursor c(source, sourceLength, target, targetLength, neededLength);
  const std::uint8_t* in = c.in;
  std::uint8_t* out = c.out;
  const std::uint8_t esc = escape;

  while (c.p < c.inLength) {
    if (in[c.p] != esc) {
      const void* next = std::memchr(in + c.p, esc, c.inLength - c.p);
      const std::uint32_t stop =
          next ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(next) - in) : c.inLength;
      const std::uint32_t count = stop - c.p;
      if (c.room() < count) return c.tooSmall(count);
      std::memcpy(out + c.q, in + c.p, count);
      c.q += count;
      c.p = stop;
      continue;
    }
    if (c.inLength - c.p < 2) return c.finish(TQZ_RLE_END_OF_DATA);
    if (in[c.p + 1] == esc) {
      if (c.room() < 1) return c.tooSmall(1);
      out[c.q++] = esc;
      c.p += 2;
      continue;
    }
    if (c.inLength - c.p < kRunRecordLength)
      return c.finish(TQZ_RLE_END_OF_DATA);
    const std::uint8_t a = in[c.p + 1], b = in[c.p + 2];
    const std::uint32_t n = (std::uint32_t(in[c.p + 3]) << 8) | in[c.p + 4];
    if (c.room() / 2 < n) return c.tooSmall(2 * n);
    if (a == b) {
      std::memset(out + c.q, a, 2 * n);
      c.q += 2 * n;
    } else {
      for (std::uint32_t i = 0; i < n; ++i) {
        out[c.q++] = a;
        out[c.q++] = b;
      }
    }
    c.p += kRunRecordLength;
  }
  return c.finish(TQZ_RLE_OK);
}

}  // namespace

extern "C" std::uint32_t tqzBB_CompressRLE(const void* source, std::uint32_t* sourceLength, void* target,
                                           std::uint32_t* targetLength, std::uint32_t* neededLength,
                                           unsigned char escape) {
  return tqz::boundary::guarded("tqzBB_CompressRLE", [&] {
    return compressRLE(source, sourceLength, target, targetLength, neededLength, escape);
  });
}

extern "C" std::uint32_t tqzBB_DecompressRLE(const void* source, std::uint32_t* sourceLength, void* target,
                                             std::uint32_t* targetLength, std::uint32_t* neededLength,
                                             unsigned char escape) {
  return tqz::boundary::guarded("tqzBB_DecompressRLE", [&] {
    return decompressRLE(source, sourceLength, target, targetLength, neededLength, escape);
  });
}
