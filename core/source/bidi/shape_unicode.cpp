// Unicode Arabic shaping after the reordering (pass4) and the placement of
// lam-alef ligatures and their fillers.
#include "bidi/shape_unicode.hpp"

#include <algorithm>

#include "bidi/cp_tables.hpp"
#include "bidi/reorder.hpp"
#include "bidi/unicode_tables.hpp"

namespace tqz::bidi {

namespace {

// Indexed [link of the next letter in the walk][link of the previous][link of the current].
const std::uint8_t shapeTable[4][4][4] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 3}, {0, 1, 0, 1}},
    {{0, 0, 2, 2}, {0, 0, 1, 2}, {0, 1, 1, 2}, {0, 1, 1, 3}},
    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}},
    {{0, 0, 1, 2}, {0, 0, 1, 2}, {0, 1, 1, 2}, {0, 1, 1, 3}},
};

// Bit of the low byte of a link from uba_getLink. Units that carry it are passed over when pass4
// looks for the neighbours of a letter, so a mark between two letters does not break their join.
constexpr std::uint16_t kTransparent = 0x4;
constexpr std::uint16_t kLam = 0x10;

// Four nominal letters and their sixteen presentation forms, four each. Both ranges are tested
// because the text may already be shaped when it arrives.
bool isSeen(std::uint32_t c) { return (c >= 0x0633 && c <= 0x0636) || (c >= 0xFEB1 && c <= 0xFEC0); }

enum class LamAlefMode { None, Special, Auto };

LamAlefMode lamAlefMode(const EngineState& e) {
  if (e.option[2].out == 0xA0000000u) return LamAlefMode::Special;
  if (e.option[2].out == 0xB0000000u) return LamAlefMode::Auto;
  return LamAlefMode::None;
}

// An orientation that is neither in this group nor in the next makes the ligature handlers leave
// the text where it stands.
bool ltrLike(std::uint32_t orient) { return orient == 1 || orient == 4; }
bool rtlLike(std::uint32_t orient) { return orient == 2 || orient == 3; }

// Writes text[0, len) into [0, total) of out: right-aligned (leading spaces)
// or left-aligned (trailing spaces); each of the first `fillers` ligatures
// gets the filler after it.
std::size_t expandLigatures(const std::uint32_t* text, std::size_t len, std::size_t fillers, std::uint32_t filler,
                            std::uint32_t* tmp) {
  // The result can be up to twice len, so tmp needs that room; pass4 reserves it. Fillers go to
  // the ligatures in buffer order, and once they run out the remaining ligatures are copied
  // without one.
  std::size_t k = 0;
  for (std::size_t i = 0; i < len; ++i) {
    tmp[k++] = text[i];
    if (fillers && isLamAlef(text[i])) {
      tmp[k++] = filler;
      --fillers;
    }
  }
  return k;
}

void place(std::uint32_t* out, std::size_t total, const std::uint32_t* tmp, std::size_t len, bool atEnd) {
  // A text longer than the line loses its tail here. With total 6, len 4 and atEnd set, start is 2
  // and the first two cells stay spaces.
  len = std::min(len, total);
  const std::size_t start = atEnd ? total - len : 0;
  // The whole line is blanked before the copy, so tmp must not overlap out; the handlers build the
  // text in scratchUnits for that reason.
  std::fill(out, out + total, 0x20);
  std::copy(tmp, tmp + len, out + start);
}

}  // namespace

// Indexed by the code minus 0xFE70: U+FEDD is entry 109 and gives U+0644. The last three entries
// are 0 because U+FEFD-U+FEFF stand for no letter.
const std::uint16_t convertFEto06[144] = {
    0x064B, 0x064B, 0x064C, 0x064C, 0x064D, 0x064D, 0x064E, 0x064E, 0x064F, 0x064F, 0x0650, 0x0650, 0x0651,
    0x0651, 0x0652, 0x0652, 0x0621, 0x0622, 0x0622, 0x0623, 0x0623, 0x0624, 0x0624, 0x0625, 0x0625, 0x0626,
    0x0626, 0x0626, 0x0626, 0x0627, 0x0627, 0x0628, 0x0628, 0x0628, 0x0628, 0x0629, 0x0629, 0x062A, 0x062A,
    0x062A, 0x062A, 0x062B, 0x062B, 0x062B, 0x062B, 0x062C, 0x062C, 0x062C, 0x062C, 0x062D, 0x062D, 0x062D,
    0x062D, 0x062E, 0x062E, 0x062E, 0x062E, 0x062F, 0x062F, 0x0630, 0x0630, 0x0631, 0x0631, 0x0632, 0x0632,
    0x0633, 0x0633, 0x0633, 0x0633, 0x0634, 0x0634, 0x0634, 0x0634, 0x0635, 0x0635, 0x0635, 0x0635, 0x0636,
    0x0636, 0x0636, 0x0636, 0x0637, 0x0637, 0x0637, 0x0637, 0x0638, 0x0638, 0x0638, 0x0638, 0x0639, 0x0639,
    0x0639, 0x0639, 0x063A, 0x063A, 0x063A, 0x063A, 0x0641, 0x0641, 0x0641, 0x0641, 0x0642, 0x0642, 0x0642,
    0x0642, 0x0643, 0x0643, 0x0643, 0x0643, 0x0644, 0x0644, 0x0644, 0x0644, 0x0645, 0x0645, 0x0645, 0x0645,
    0x0646, 0x0646, 0x0646, 0x0646, 0x0647, 0x0647, 0x0647, 0x0647, 0x0648, 0x0648, 0x0649, 0x0649, 0x064A,
    0x064A, 0x064A, 0x064A, 0x065C, 0x065C, 0x065D, 0x065D, 0x065E, 0x065E, 0x065F, 0x065F, 0,      0,
    0,
};

// In the low byte of the result, bit 0 lets a unit join the letter before it in the walk and bit 1
// the letter after it. The high byte is an offset that pass4 adds to 0xFE70 for nominal letters
// and to 0x0600 for presentation forms. A result of 0 joins nothing and has no form.
std::uint16_t uba_getLink(std::uint32_t c) {
  if (c == 0x0621) return 0x1004;
  // This range lies inside the next one, so it has to be tested first. U+065D gets offset 0x87,
  // which leads to U+FEF7, and the low bits 01 let it join backwards but not forwards.
  if (c >= 0x065C && c <= 0x065F) return static_cast<std::uint16_t>(((0x85 + 2 * (c - 0x065C)) << 8) | 1);
  if (c >= 0x0622 && c <= 0x06D3) return kAraLink[c - 0x0622];
  // Joins on both sides but has no offset, so a neighbour can take a joined form while this
  // character itself stays unchanged.
  if (c == 0x200D) return 3;
  if (c >= 0x206D && c <= 0x206F) return 4;
  if (c >= 0xFE70 && c <= 0xFEFC) return kPresLink[c - 0xFE70];
  return 0;
}

int specialChar(std::uint32_t c) {
  if ((c >= 0x065C && c <= 0x065F) || c == 0xFEF3 || c == 0xFEF4 || c == 0x0624 || c == 0x0648) return 1;
  if (c >= 0x064B && c <= 0x0652) return 2;
  return 0;
}

// The internal codes U+065C-U+065F do not count here; they become ligatures in this range when
// pass4 chooses the forms.
bool isLamAlef(std::uint32_t c) { return c >= 0xFEF5 && c <= 0xFEFC; }

std::uint32_t Lamalef(std::uint32_t c) {
  switch (c) {
    case 0x0622: return 0x065C;
    case 0x0623: return 0x065D;
    case 0x0625: return 0x065E;
    case 0x0627: return 0x065F;
    default: return 0;
  }
}

// Pays for the fillers with blanks at the edge of the line, so the length stays n. With n 6, two
// leading blanks and one ligature, the four remaining units expand to five and are placed from
// index 1, leaving one blank.
void HandleLamAlefAuto(EngineState& e, const LayoutObjectRec&, std::uint32_t filler) {
  std::uint32_t* t = e.uni2.data;
  const std::size_t n = e.count;
  std::size_t lead = 0, trail = 0, ligs = 0;
  while (lead < n && t[lead] == 0x20) ++lead;
  while (trail < n - lead && t[n - 1 - trail] == 0x20) ++trail;
  for (std::size_t i = 0; i < n; ++i) ligs += isLamAlef(t[i]);
  if (ligs == 0) return;
  const bool front = ltrLike(e.outOrient);
  // Blanks on the other side of the text are not spent. When there are fewer blanks than
  // ligatures, the later ligatures in the buffer go without a filler.
  const std::size_t budget = front ? lead : (rtlLike(e.outOrient) ? trail : 0);
  if (budget == 0) return;
  std::uint32_t* tmp = e.scratchUnits.data;
  const std::size_t len = front ? expandLigatures(t + lead, n - lead, std::min(budget, ligs), filler, tmp)
                                : expandLigatures(t, n - trail, std::min(budget, ligs), filler, tmp);
  place(t, n, tmp, len, front);
}

// Works in two directions. For visual output it removes the fillers and moves the text to one side
// of an unchanged length; otherwise it inserts fillers and may lengthen the line up to e.outSize,
// reporting that in e.outCount.
void HandleLamAlefSpecial(EngineState& e, const LayoutObjectRec& o, std::uint32_t filler, std::size_t spaces,
                          std::size_t ligatures) {
  std::uint32_t* t = e.uni2.data;
  const std::size_t count = e.count;
  // At least count, so the subtraction that yields room cannot wrap.
  const std::size_t size = std::max(e.outSize ? e.outSize : count, count);
  const std::uint32_t low = filler & 0xFFFF;
  if (o.typeoftext.out == TEXT_VISUAL) {
    if (count < 1) return;
    const bool front = ltrLike(e.outOrient);
    if (!front && !rtlLike(e.outOrient)) return;
    std::uint32_t* tmp = e.scratchUnits.data;
    std::size_t k = 0;
    for (std::size_t i = 0; i < count; ++i)
      if (t[i] != low) tmp[k++] = t[i];
    place(t, count, tmp, k, front);
    return;
  }
  const std::size_t room = size - count;
  std::size_t outCount = count, fillers;
  // Free room is used before blanks. With count 5, size 8, one ligature and two blanks, the line
  // grows to 6 and keeps both blanks.
  if (room >= ligatures) {
    outCount = count + ligatures;
    fillers = ligatures;
  } else {
    // Too little room, so the counted blanks are spent as well. With count 5, size 6, two
    // ligatures and one blank, both fillers fit: four units expand to six.
    fillers = std::min(ligatures, room + spaces);
  }
  const bool front = ltrLike(e.outOrient);
  if (!front && !rtlLike(e.outOrient)) {
    e.outCount = outCount;
    return;
  }
  // The text without the spaces that were counted, expanded and placed; the
  // positions it leaves become spaces. When the fillers outnumber the spaces
  // given up, the line takes that many positions of the room, so nothing is
  // cut and no position is left as it was.
  std::uint32_t* tmp = e.scratchUnits.data;
  const std::size_t len = front ? expandLigatures(t + spaces, count - spaces, fillers, filler, tmp)
                                : expandLigatures(t, count - spaces, fillers, filler, tmp);
  outCount = std::min(std::max(outCount, len), size);
  place(t, outCount, tmp, len, front);
  e.outCount = outCount;
}

// Works in place on e.uni2 and leaves the resulting length in e.outCount. The order matters:
// fillers are inserted first, then lam and alef are merged, then forms are chosen from the links,
// and finally fillers beside ligatures are dealt with.
void pass4(EngineState& e, const LayoutObjectRec& o) {
  std::uint32_t* t = e.uni2.data;
  const std::size_t n = e.count;
  const std::uint32_t shape = e.shapeValue;
  const bool visualOut = o.typeoftext.out == TEXT_VISUAL;
  // Each unit may be followed by a filler, hence twice the longest line the handlers can be given.
  if (!e.scratchUnits.reserve(2 * std::max(n, e.outSize) + 2)) return;
  // With both orientations 2 the text is turned round for the work and turned back near the end.
  // The backward walk over the turned text then follows the order in which the text came in.
  const bool reversed = e.inOrient == 2 && e.outOrient == 2 && shape != TEXT_NOMINAL;
  if (reversed) std::reverse(t, t + n);
  const LamAlefMode mode = lamAlefMode(e);
  const std::uint32_t filler = mode == LamAlefMode::None ? 0x20 : 0xF8FF;
  // Zero means that no handler has set a length; the choice of len below and the last statement
  // rely on it.
  e.outCount = 0;
  if (mode == LamAlefMode::Special) {
    std::size_t spaces = 0, begin = 0, end = n;
    if (rtlLike(e.outOrient)) {
      while (spaces < n && t[n - 1 - spaces] == 0x20) ++spaces;
      end = n - spaces;
    } else if (ltrLike(e.outOrient)) {
      while (spaces < n && t[spaces] == 0x20) ++spaces;
      begin = spaces;
    }
    std::size_t ligs = 0;
    for (std::size_t i = begin; i < end; ++i) ligs += isLamAlef(t[i]);
    if (ligs) HandleLamAlefSpecial(e, o, filler, spaces, ligs);
  } else if (mode == LamAlefMode::Auto) {
    HandleLamAlefAuto(e, o, filler);
  }
  const std::size_t len = e.outCount ? e.outCount : n;
  // The walk follows joining order, not buffer order. Going backward with len 5, at(0) is t[4] and
  // at(4) is t[0].
  const bool forward = e.outOrient != 1 && e.inOrient != e.outOrient;
  auto at = [&](std::size_t k) -> std::uint32_t& { return t[forward ? k : len - 1 - k]; };
  if (!visualOut)
    for (std::size_t i = 0; i < len; ++i)
      if (t[i] == 0x200B && ((i > 0 && isSeen(t[i - 1])) || (i + 1 < len && isSeen(t[i + 1])))) t[i] = 0x20;
  const std::uint32_t low = filler & 0xFFFF;
  // Lam-alef formation.
  if (visualOut && shape != 0 && shape != TEXT_NOMINAL && shape != TEXT_SHFORM4) {
    for (std::size_t k = 0; k + 1 < len; ++k) {
      // Lams that are already presentation forms are left alone; merging takes nominal letters.
      if (!(uba_getLink(at(k)) & kLam) || at(k) >= 0xFE70) continue;
      if (std::uint32_t la = Lamalef(at(k + 1))) {
        at(k) = la;
        // The place of the alef is kept as a filler, so the length does not change and positions
        // still match. U+0644 U+0627 becomes U+065F and the filler.
        at(k + 1) = low;
      }
    }
  }
  // Forms, in walk order.
  if (shape == TEXT_SHAPED || shape == TEXT_SHFORM1 || shape == TEXT_SHFORM2 || shape == TEXT_SHFORM3) {
    std::uint16_t prevLink = 0;
    for (std::size_t k = 0; k < len; ++k) {
      const std::uint32_t c = at(k);
      const std::uint16_t link = uba_getLink(c);
      // A private-use filler leaves prevLink as it was, so the letter after it still sees the
      // letter before it. A space used as filler does break the join.
      if (c == low && low != 0x20) continue;
      std::uint16_t nextLink = 0;
      for (std::size_t m = k + 1; m < len; ++m) {
        const std::uint16_t l = uba_getLink(at(m));
        if (!(l & kTransparent)) {
          nextLink = l;
          break;
        }
      }
      const bool hasForm = c >= 0x0621 && c <= 0x065F && (link >> 8) != 0;
      if (shape == TEXT_SHAPED && specialChar(c) == 2) {
        const std::uint32_t iso = 0xFE70u + (link >> 8);
        // A mark between two joining letters takes the code after its isolated one, the form drawn
        // on a connecting stroke.
        if ((prevLink & 2) && (nextLink & 1)) {
          at(k) = iso + 1;
        } else {
          at(k) = iso;
          if ((prevLink & 2) && k > 0) {
            std::uint32_t& before = at(k - 1);
            // The mark stands alone, so the form before it must not reach forward. Taking 2 away
            // turns an initial form into an isolated one and a medial into a final: U+FE91 becomes
            // U+FE8F.
            if (before >= 0xFE70 && before <= 0xFEFC && (kPresLink[before - 0xFE70] & 3) >= 2) before -= 2;
          }
        }
        continue;
      }
      if (link & kTransparent) continue;
      if (hasForm) {
        std::uint32_t form = 0;
        if (shape == TEXT_SHAPED) {
          // Yields 0 isolated, 1 final, 2 initial, 3 medial. Three letters with link 3 look up
          // [3][0][3], [3][3][3] and [0][3][3], giving 2, 3 and 1.
          form = shapeTable[nextLink & 3][prevLink & 3][link & 3];
          // These codes have just an isolated and a final form; a 2 or 3 would run into the codes
          // of the next letter.
          if (specialChar(c) == 1) form &= 1;
        } else if (shape == TEXT_SHFORM1) {
          // A fixed form that ignores both neighbours, as in the two branches that follow.
          form = specialChar(c) ? 0 : 2;
        } else if (shape == TEXT_SHFORM2) {
          form = specialChar(c) ? 1 : 3;
        } else {
          form = 1;
        }
        at(k) = 0xFE70u + (link >> 8) + form;
      }
      // Reached by non-transparent units, so a letter after a mark still joins to the letter
      // before the mark.
      prevLink = link;
    }
  } else if (shape == TEXT_NOMINAL || shape == TEXT_SHFORM4) {
    for (std::size_t k = 0; k < len; ++k) {
      const std::uint32_t c = at(k);
      if (c < 0xFE70 || c > 0xFEFC) continue;
      if (isLamAlef(c)) {
        static const std::uint32_t alef[4] = {0x0622, 0x0623, 0x0625, 0x0627};
        // Two forms share an alef: U+FEF8 gives index 1 and so U+0623.
        const std::uint32_t a = alef[(c - 0xFEF5) / 2];
        // Splitting needs a second cell. The filler next in the walk is preferred, then the one
        // before; when the filler is a space, an ordinary neighbouring space serves too.
        if (k + 1 < len && at(k + 1) == low) {
          at(k) = 0x0644;
          at(k + 1) = a;
        } else if (k > 0 && at(k - 1) == low) {
          at(k) = 0x0644;
          at(k - 1) = a;
        } else if (e.outCp != kUnicodeTable) {
          // With no cell for the alef, output other than Unicode gets the substitute character,
          // while Unicode output keeps the ligature.
          at(k) = 0x001A;
        }
        continue;
      }
      at(k) = 0x0600u + (uba_getLink(c) >> 8);
    }
  }
  if (reversed) std::reverse(t, t + len);
  std::size_t adjacent = 0;
  for (std::size_t i = 0; i < len; ++i)
    if (isLamAlef(t[i]) && ((i > 0 && t[i - 1] == low) || (i + 1 < len && t[i + 1] == low))) ++adjacent;
  if (adjacent && mode != LamAlefMode::None) {
    const std::size_t saved = e.count;
    // The handler takes the text length from e.count, which may be less than len by now. It is put
    // back afterwards because it counts input characters.
    e.count = len;
    HandleLamAlefSpecial(e, o, filler, 0, adjacent);
    e.count = saved;
  }
  // A seen letter next to U+200B gives it its level.
  if (e.arabicSeen && e.levels.data)
    for (std::size_t i = 0; i < n; ++i) {
      // Levels belong to input positions, so this reads e.uni, where the character still stands
      // even if e.uni2 now has a space. The letter before it takes precedence over the one after.
      if (e.uni.data[i] != 0x200B) continue;
      if (i > 0 && isSeen(e.uni.data[i - 1])) e.levels.data[i] = e.levels.data[i - 1];
      else if (i + 1 < n && isSeen(e.uni.data[i + 1])) e.levels.data[i] = e.levels.data[i + 1];
    }
  if (e.outCount == 0) e.outCount = len;
}

}  // namespace tqz::bidi
