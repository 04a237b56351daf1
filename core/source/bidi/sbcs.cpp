// Single-byte text: widening and narrowing through the code-page tables,
// tashkeel removal, and the fold of 864 letters to their isolated forms.
#include "bidi/sbcs.hpp"

#include "bidi/cp_tables.hpp"
#include "bidi/shape_unicode.hpp"
#include "bidi/unicode_tables.hpp"

namespace tqz::bidi {

namespace {

// The engine's twelfth table, for visual 864 text, carries the same mapping.
const std::uint16_t* fromSingleByte(std::uint32_t cp) {
  return kCodePageTables[cp < kSingleByteTableCount ? cp : 2].toUnicode;
}

void removeLTR(unsigned char* t, std::size_t n, std::uint32_t cp) {
  for (std::size_t i = 0; i < n; ++i)
    if (isTashkeelsb(cp, t[i])) {
      for (std::size_t k = i; k > 0; --k) t[k] = t[k - 1];
      t[0] = ' ';
    }
}

void removeRTL(unsigned char* t, std::size_t n, std::uint32_t cp) {
  for (std::size_t i = n; i-- > 0;)
    if (isTashkeelsb(cp, t[i])) {
      for (std::size_t k = i; k + 1 < n; ++k) t[k] = t[k + 1];
      t[n - 1] = ' ';
    }
}

template <typename T, typename Pred>
void removeLTRw(T* t, std::size_t n, Pred is) {
  for (std::size_t i = 0; i < n; ++i)
    if (is(t[i])) {
      for (std::size_t k = i; k > 0; --k) t[k] = t[k - 1];
      t[0] = ' ';
    }
}

template <typename T, typename Pred>
void removeRTLw(T* t, std::size_t n, Pred is) {
  for (std::size_t i = n; i-- > 0;)
    if (is(t[i])) {
      for (std::size_t k = i; k + 1 < n; ++k) t[k] = t[k + 1];
      t[n - 1] = ' ';
    }
}

}  // namespace

void SingleByteToUnicode(const unsigned char* bytes, std::uint32_t* units, std::size_t count, const EngineState& e,
                         const LayoutObjectRec& o, std::size_t stride) {
  if (stride == 0) stride = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char b = bytes[i * stride];
    std::uint32_t u;
    if (e.hasS2S) {
      u = fromSingleByte(e.outCp)[e.s2s[b]];
      if (u == 0x001A) u = 0xF000u + b;
    } else {
      u = fromSingleByte(e.inCp)[b];
    }
    if (e.inCp == 3 && o.typeoftext.inp == TEXT_IMPLICIT && o.typeoftext.out == TEXT_VISUAL && u == 0xFEEB)
      u = 0x0647;
    if (e.inCp == 2 && o.typeoftext.inp == TEXT_IMPLICIT && u >= 0xFE70 && u <= 0xFEFC) u = convertFEto06[u - 0xFE70];
    units[i] = u;
  }
}

void UnicodeToSingleByte(const std::uint32_t* units, unsigned char* bytes, std::size_t count, std::uint32_t cp) {
  const CodePageTable& t = kCodePageTables[cp < kSingleByteTableCount ? cp : 0];
  const std::uint8_t sub = fromUnicode(t, 0x001A);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t u = units[i];
    std::uint8_t b = fromUnicode(t, u);
    if (b == t.substitution && t.toUnicode[b] != u) b = sub;
    bytes[i] = b;
  }
}

void ConvertTo864(std::uint32_t* units, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t c = units[i];
    if (c >= 0x0621 && c <= 0x064A && c != 0x0640) {
      const std::uint16_t link = uba_getLink(c);
      if (link >> 8) units[i] = 0xFE70u + (link >> 8);
    }
  }
}

bool isTashkeelwb(std::uint32_t c) {
  if (c >= 0x064B && c <= 0x0652) return c != 0x0651;
  if (c >= 0xFE70 && c <= 0xFE7F) return c != 0xFE73 && c != 0xFE75 && c != 0xFE7C && c != 0xFE7D;
  return false;
}

// The bytes 0xF0-0xFA of code page 864 one by one. Only the two shadda
// forms (0xF0 medial, 0xF1 isolated) are marks; the others hold letters and
// lam-alef forms (noon, heh, alef maksura, yeh, ghain, qaf), which removing
// tashkeel must never take out of the text.
constexpr bool kTashkeel864[11] = {true, true, false, false, false, false, false, false, false, false, false};

bool isTashkeelsb(std::uint32_t cp, unsigned char b) {
  switch (cp) {
    case 1: return b >= 0xEB && b <= 0xF2 && b != 0xF1;
    case 2: return b >= 0xF0 && b <= 0xFA && kTashkeel864[b - 0xF0];
    case 3: return b == 0xBE || (b >= 0xCC && b <= 0xCF) || b == 0xDA || b == 0xEA;
    default: return false;
  }
}

void tashkeelsb(const EngineState& e, const LayoutObjectRec& o, unsigned char* bytes, std::size_t count) {
  if (o.orientation.inp == ORIENTATION_RTL)
    removeRTL(bytes, count, e.inCp);
  else
    removeLTR(bytes, count, e.inCp);
}

void tashkeelwb(const EngineState&, const LayoutObjectRec& o, std::uint32_t* text, std::size_t count) {
  if (o.orientation.inp == ORIENTATION_RTL)
    removeRTLw(text, count, isTashkeelwb);
  else
    removeLTRw(text, count, isTashkeelwb);
}

}  // namespace tqz::bidi
