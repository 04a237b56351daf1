// The reordering passes: classification and level resolution by the state
// tables (pass1), reordering of the map by levels (pass2), the output with
// numeral substitution and symmetric swapping (pass3).
#include "bidi/reorder.hpp"

#include <algorithm>
#include <vector>

#include "bidi/chartype.hpp"

namespace tqz::bidi {

namespace {

// Entries: next state in the low five bits, the action in bits 5-7.
constexpr std::uint16_t d = 3 << 5, e_ = 4 << 5, f = 5 << 5, g = 6 << 5;
// Two columns follow the class columns 0 to 10: column 11 is added to the base level, and a
// nonzero column 12 makes the state's level provisional until a later state settles it.
constexpr int kLevel = 11, kPending = 12;

// Used with base level 0. State 4, for instance, has level 1 and is pending: if the next entry
// leads to state 0, the waiting characters get level 0; if it leads to state 3, they get level 1.
const std::uint16_t impTab_LTR[9][13] = {
    {0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 3, 0, 1, 4, 4, 2, 4, 4, 2, 0},
    {0, 0, 0, 3, 0, 1, 4, 4, 4, 4, 4, 2, 1},
    {0, 0, 0, 3, 6, 1, 5, 4, 4, 4, 4, 1, 0},
    {0, 0, 0, 3, 6 | d, 1 | d, 5, 4, 4, 4, 4, 1, 1},
    {0, 0, 0, 3, 6 | d, 1 | d, 5, 4, 4, 4, 4, 1, 1},
    {0, 0, 0, 3, 6, 1, 8, 7, 7, 4, 4, 2, 0},
    {0, 0, 0, 3, 6, 1 | d, 5, 4, 4, 4, 4, 2, 1},
    {0, 0, 0, 3, 6, 1, 5, 4, 4, 4, 4, 2, 0},
};

const std::uint16_t impTab_RTL[10][13] = {
    {0, 0, 7, 0, 2, 5, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 7 | f, 0, 2, 5 | f, 1 | e_, 0, 0, 0, 0, 0, 1},
    {0, 0, 7, 0, 2, 5, 4, 3, 3, 0, 0, 1, 0},
    {0, 0, 7 | d, 0, 2, 5 | d, 1 | d, 0, 0, 0, 0, 1, 1},
    {0, 0, 7, 0, 2, 5, 1, 0, 0, 0, 0, 1, 0},
    {0, 0, 7, 0, 2, 5, 1, 0, 6, 0, 0, 1, 0},
    {0, 0, 7 | d, 0, 2 | d, 5, 1 | d, 0, 0, 0, 0, 1, 1},
    {0, 0, 7, 0, 9, 5, 8, 8, 8, 8, 8, 1, 0},
    {0, 0, 7, 0, 9, 5 | d, 8, 8, 8, 8, 8, 1, 1},
    {0, 0, 7, 0, 9, 5, 7, 8, 8, 8, 8, 1, 0},
};

// BaseLvl picks this table or impTab_RTL_r for round trips below reorder mode 4. Action f, as in 3
// | f, drops the pending start, so the waiting characters keep their provisional levels instead of
// taking the level of the state reached.
const std::uint16_t impTab_LTR_r[9][13] = {
    {0, 0, 0, 3, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 3, 0, 1, 4, 4, 2, 4, 4, 2, 0},
    {0, 0, 0, 3, 0, 1, 4, 4, 4, 4, 4, 1, 1},
    {0, 0, 0, 3, 6, 1, 5, 4, 4, 4, 4, 1, 0},
    {0, 0, 0, 3 | f, 6, 1 | f, 5, 4, 4, 4, 4, 1, 1},
    {0, 0, 0, 3 | f, 6 | g, 1 | f, 5, 4, 4, 4, 4, 1, 1},
    {0, 0, 0, 3 | f, 6, 1 | f, 8, 7, 7, 4, 4, 2, 1},
    {0, 0, 0, 3 | f, 6 | g, 1 | f, 5, 4, 4, 4, 4, 1, 1},
    {0, 0, 0, 3 | f, 6, 1 | f, 5, 4, 4, 4, 4, 2, 1},
};

const std::uint16_t impTab_RTL_r[12][13] = {
    {0, 0, 7, 0, 2, 5, 1, 0, 0, 0, 0, 0, 0},
    {0, 0, 7 | f, 0, 2 | g, 5 | f, 1, 0, 0, 0, 0, 0, 1},
    {0 | f, 0 | f, 7, 0 | f, 2, 5 | f, 4, 3, 3, 10, 10, 1, 1},
    {0 | f, 0 | f, 7, 0 | f, 2 | g, 5 | f, 11, 10, 10, 10, 10, 0, 1},
    {0 | f, 0 | f, 7, 0 | f, 2, 5 | f, 4, 10, 10, 10, 10, 1, 1},
    {0, 0, 7, 0, 2, 5, 1, 0, 6, 0, 0, 1, 0},
    {0, 0, 7 | f, 0, 4 | f, 5, 1 | f, 0, 0, 0, 0, 0, 1},
    {0, 0, 7, 0, 9, 5, 8, 8, 8, 8, 8, 1, 0},
    {0, 0, 7, 0, 9, 5 | f, 8, 8, 8, 8, 8, 0, 1},
    {0, 0, 7, 0, 9, 5, 7, 8, 8, 8, 8, 1, 0},
    {0 | f, 0 | f, 7, 0 | f, 2, 5 | f, 11, 10, 10, 10, 10, 0, 1},
    {0 | f, 0 | f, 7, 0 | f, 2 | g, 5 | f, 11, 10, 10, 10, 10, 0, 1},
};

bool isSeenLetter(std::uint32_t c) { return c >= 0x0633 && c <= 0x0636; }
bool isSeenForm(std::uint32_t c) { return c >= 0xFEB1 && c <= 0xFEC0; }
bool isArabicPresentation(std::uint32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC); }

struct Pass {
  EngineState& e;
  const LayoutObjectRec& o;
  std::uint32_t* text;
  std::uint8_t* levels;
  std::uint8_t* flags;
  std::uint8_t* classes;
  std::size_t n;
  std::uint32_t numerals;

  // The 0x80 flag of a neutral asks pass3 for the mirrored character and was set from the
  // provisional level. When the settled level has the other parity the flag is flipped: a neutral
  // going from level 1 to level 0 loses it. The comparison needs the old level, so it comes before
  // the store.
  void setPendingLevel(std::size_t k, std::uint8_t level) {
    if (e.swapDiffers && classes[k] == kNeutral && ((levels[k] ^ level) & 1)) flags[k] ^= 0x80;
    levels[k] = level;
  }

  // One step of the state machine for the character at position i (i == n:
  // the end of the text, which belongs to no character).
  void ucics(std::size_t i, std::uint8_t cls) {
    const int col = cls == kArabicLetter ? kRight : (cls > kNeutral ? kNeutral : cls);
    const std::uint16_t entry = e.table[e.state][col];
    const std::uint32_t next = entry & 0x1F;
    switch (entry >> 5) {
      // Actions run before the new state is entered, so they work on the characters that waited
      // under the old one. Action 3 gives these the absolute level 1, with no base level added.
      case 3:
        if (e.pendingStart >= 0)
          for (std::size_t k = static_cast<std::size_t>(e.pendingStart); k < i; ++k) setPendingLevel(k, 1);
        e.pendingStart = -1;
        break;
      case 4: e.pendingStart = static_cast<std::ptrdiff_t>(i); break;
      case 5: e.pendingStart = -1; break;
      case 6:
        if (i > 0) levels[i - 1] = static_cast<std::uint8_t>(levels[i - 1] + 1);
        break;
      default: break;
    }
    e.state = next;
    const auto level = static_cast<std::uint8_t>(e.baseLevel + e.table[next][kLevel]);
    // A settled state decides everything that waited: positions from pendingStart up to but not
    // including i take its level.
    if (!e.table[next][kPending]) {
      if (e.pendingStart >= 0)
        for (std::size_t k = static_cast<std::size_t>(e.pendingStart); k < i; ++k) setPendingLevel(k, level);
      e.pendingStart = -1;
      // The range just filled may contain the line separator, so its level 0 has to be put back
      // afterwards.
      if (e.pendingLineSep >= 0) levels[e.pendingLineSep] = 0;
      e.pendingLineSep = -1;
    } else if (e.pendingStart < 0) {
      e.pendingStart = static_cast<std::ptrdiff_t>(i);
    }
    if (i < n) levels[i] = level;
  }

  std::uint8_t currentLevel() const { return static_cast<std::uint8_t>(e.baseLevel + e.table[e.state][kLevel]); }

  // The state machine over classes resolved beforehand (the two-phase path).
  void step(const std::uint8_t* resolved) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t cls = resolved[i];
      flags[i] = 0;
      classes[i] = cls;
      if (cls == kParagraph) {
        // Must run before BaseLvl, which clears pendingStart and would leave waiting characters
        // unsettled.
        ucics(i, kParagraph);
        BaseLvl(e);
        continue;
      }
      ucics(i, cls);
      if (cls == kSegment) levels[i] = static_cast<std::uint8_t>(e.baseLevel);
      if (cls == kNeutral && e.swapDiffers && (levels[i] & 1)) flags[i] |= 0x80;
    }
    ucics(n, kParagraph);
  }

  // The digit class a character has under the numerals to apply, for looking ahead.
  std::uint8_t aheadClass(std::size_t k) const {
    std::uint8_t c = getchtype(text[k]);
    if (numerals == NUMERALS_NOMINAL && c == kArabicDigit) c = kEuroDigit;
    if (numerals == NUMERALS_NATIONAL && c == kEuroDigit) c = kArabicDigit;
    return c;
  }

  // The one-phase path: each character's class is resolved from the class before it and a look
  // ahead, then fed to ucics at once. Later steps can still change earlier levels, so these are
  // final only when run returns.
  void run() {
    std::uint8_t prev = kNeutral;  // resolved class of the character before
    std::uint8_t lastStrong = kNeutral;
    bool arabicContext = false;
    const bool visualOut = e.outTypeOfText == TEXT_VISUAL;
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t c = text[i];
      std::uint8_t cls = getchtype(c);
      flags[i] = 0;
      if ((c >= 0x0601 && c <= 0x067E) || (c >= 0xFE71 && c <= 0xFEFE)) e.arabicSeen = true;
      if (visualOut && (e.outCp == 0 || e.outCp == 2) && c == 0x20 && i > 0) {
        const std::uint32_t p = text[i - 1];
        if ((e.inOrient == 1 && (isSeenLetter(p) || isSeenForm(p))) ||
            (e.inOrient == 2 && e.outOrient == 2 && isSeenLetter(p))) {
          // Changes the engine's text in place. The space after a seen-type letter becomes U+200B
          // with the class of an Arabic letter; pass2 recognises it by this value and gives it the
          // letter's level.
          text[i] = c = 0x200B;
          cls = kArabicLetter;
        }
      }
      if (c == 0x2028) {
        e.pendingLineSep = static_cast<std::ptrdiff_t>(i);
        levels[i] = 0;
        classes[i] = kNeutral;
        continue;
      }
      if (cls == kParagraph) {
        classes[i] = cls;
        ucics(i, kParagraph);
        BaseLvl(e);
        prev = kNeutral;
        lastStrong = kNeutral;
        continue;
      }
      // The top bit of option[1].out makes white space act as a segment separator. lastStrong is
      // kept, so contextual digits after the separator still follow the last letter before it.
      if (cls == kSegment || (cls == kWhiteSpace && (e.option[1].out & 0x80000000u))) {
        classes[i] = kSegment;
        ucics(i, kSegment);
        levels[i] = static_cast<std::uint8_t>(e.baseLevel);
        prev = kSegment;
        continue;
      }
      if (cls == kFormat) {
        if (c == 0x206C) e.inhibitShaping = false;
        if (c == 0x206D) e.inhibitShaping = true;
        if (c == 0x206E) numerals = NUMERALS_NATIONAL;
        if (c == 0x206F) numerals = NUMERALS_NOMINAL;
        levels[i] = currentLevel();
        classes[i] = kNeutral;
        continue;
      }
      if (c == 0x200E || c == 0x200F) {
        levels[i] = currentLevel();
        classes[i] = cls;
        continue;
      }
      // Digits by the numerals to apply.
      if (cls == kEuroDigit || cls == kArabicDigit) {
        if (numerals == NUMERALS_NOMINAL) {
          cls = kEuroDigit;
          flags[i] = 0x80;
        } else if (numerals == NUMERALS_NATIONAL) {
          if (cls == kEuroDigit) {
            cls = kArabicDigit;
            // 0x80 and 0x20 together make pass3 add 0x630: the digit 5 is 0x35 and becomes 0x665.
            flags[i] = 0xA0;
          }
        } else if (numerals == NUMERALS_CONTEXTUAL && cls == kEuroDigit) {
          // The flag and prev tests carry the choice along a number: once its first digit has
          // become Arabic, the digits after it follow.
          if (lastStrong == kRight || lastStrong == kArabicLetter || (i > 0 && (flags[i - 1] & 0x20)) ||
              prev == kArabicDigit) {
            cls = kArabicDigit;
            flags[i] = 0xA0;
          }
        }
      } else if (cls == kEuroTerminator) {
        // A run of terminators is judged by what stands after it. Before a European digit it joins
        // the number, except in Arabic context, where it is neutral. With no digit ahead, a
        // terminator after a European digit joins that number, and since prev is updated the
        // following ones do too.
        std::size_t k = i + 1;
        while (k < n && getchtype(text[k]) == kEuroTerminator) ++k;
        const std::uint8_t next = k < n ? aheadClass(k) : kNeutral;
        if (next == kArabicDigit)
          cls = kNeutral;
        else if (next == kEuroDigit)
          cls = arabicContext ? kNeutral : kEuroDigit;
        else if (prev == kEuroDigit)
          cls = kEuroDigit;
        else if (prev == kArabicDigit)
          cls = kNeutral;
      } else if (cls == kEuroSeparator || cls == kCommonSeparator) {
        // A separator joins only between digits: in 1,2 the comma becomes a European digit, in 1,a
        // it becomes neutral.
        const std::uint8_t next = i + 1 < n ? aheadClass(i + 1) : kNeutral;
        if (prev == kEuroDigit)
          cls = next == kEuroDigit ? kEuroDigit : kNeutral;
        else if (prev == kArabicDigit && cls == kCommonSeparator)
          cls = next == kEuroDigit ? kArabicDigit : kNeutral;
        else
          cls = kNeutral;
      }
      // A non-spacing character takes the resolved class of its predecessor; at position 0 there
      // is none and it is neutral.
      if (cls == kNonSpacing || !UCQSPAC(c)) cls = i > 0 ? prev : kNeutral;
      if (cls == kWhiteSpace || cls > kArabicLetter) cls = cls == kWhiteSpace ? kWhiteSpace : kNeutral;
      classes[i] = cls;
      ucics(i, cls);
      if (cls == kNeutral && e.swapDiffers && (levels[i] & 1)) flags[i] |= 0x80;
      if (e.shapeValue && e.inhibitShaping && isArabicPresentation(c)) flags[i] |= 0x80;
      prev = cls;
      if (cls == kLeft || cls == kRight || cls == kArabicLetter) {
        lastStrong = cls;
        arabicContext = cls == kArabicLetter && ((c >= 0x0600 && c <= 0x06EF) || (c >= 0xFB50 && c <= 0xFEFC));
      }
    }
    ucics(n, kParagraph);  // the end of the text settles what is still pending
  }
};

// Reverses, from the highest level down to the lowest odd one, every run of
// positions at that level or above.
void reorderByLevels(const std::uint8_t* levels, std::uint64_t* map, std::size_t n) {
  // Example: levels 0 1 1 2 2. Level 2 reverses the last two positions, giving 0 1 2 4 3, then
  // level 1 reverses the last four, giving 0 3 4 2 1.
  for (std::size_t i = 0; i < n; ++i) map[i] = i;
  std::uint8_t maxLevel = 0, minOdd = 0xFF;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t l = levels[i] & 0x7F;
    maxLevel = std::max(maxLevel, l);
    if (l & 1) minOdd = std::min(minOdd, l);
  }
  // Without an odd level minOdd stays 0xFF, above the largest masked level, and the map remains
  // the identity.
  for (int level = maxLevel; level >= minOdd && level > 0; --level) {
    for (std::size_t i = 0; i < n;) {
      if ((levels[map[i]] & 0x7F) < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j + 1 < n && (levels[map[j + 1]] & 0x7F) >= level) ++j;
      InvertMap(map, i, j);
      i = j + 1;
    }
  }
}

}  // namespace

// Starts a paragraph: sets base level, table and start state from the orientations, the round-trip
// switch and the reorder mode, and drops any pending position. Call it only once the characters
// before are settled.
void BaseLvl(EngineState& e) {
  e.baseLevel = e.inOrient == 2 ? 1 : 0;
  const bool r = e.roundTrip && e.reorderMode < 4;
  if (e.baseLevel)
    e.table = r ? impTab_RTL_r : impTab_RTL;
  else
    e.table = r ? impTab_LTR_r : impTab_LTR;
  e.state = 0;
  // From state 2 the columns 6 to 10 lead to pending state 4, so leading characters of those
  // classes wait for what follows; from state 0 they would settle at level 0 at once.
  if (!e.baseLevel && e.outOrient != 1) e.state = 2;
  e.pendingStart = -1;
  e.pendingLineSep = -1;
}

namespace {

void pass2(EngineState& e, std::size_t n, bool reverseAtEnd) {
  std::uint32_t* text = e.uni.data;
  std::uint8_t* levels = e.levels.data;
  // Must precede the reordering. U+200B takes the level of the seen-type letter next to it, the
  // one before being preferred, so both are reversed in the same run and stay adjacent.
  if (e.arabicSeen) {
    for (std::size_t i = 0; i < n; ++i) {
      if (text[i] != 0x200B) continue;
      if (i > 0 && (isSeenLetter(text[i - 1]) || isSeenForm(text[i - 1])))
        levels[i] = levels[i - 1];
      else if (i + 1 < n && (isSeenLetter(text[i + 1]) || isSeenForm(text[i + 1])))
        levels[i] = levels[i + 1];
    }
  }
  reorderByLevels(levels, e.mapOI.data, n);
  // The map is built left to right; for right-to-left output it is read from the other end. The
  // test of n keeps n - 1 from wrapping.
  if (reverseAtEnd && n) InvertMap(e.mapOI.data, 0, n - 1);
}

void pass3(EngineState& e, std::size_t n) {
  const std::uint32_t* text = e.uni.data;
  const std::uint8_t* flags = e.flags.data;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t s = e.mapOI.data[i];
    e.mapIO.data[s] = i;
    std::uint32_t ch = text[s];
    // The flag has several meanings, told apart by the character and by 0x20: digit 3 (0x33) with
    // 0x20 becomes 0x663, while flagged characters that are not converted as digits go through
    // UCQSYMM when swapping is on.
    if (flags[s] & 0x80) {
      if (ch >= '0' && ch <= '9' && (flags[s] & 0x20))
        ch += 0x630;
      else if (ch >= 0x0660 && ch <= 0x0669 && e.numerals == NUMERALS_NOMINAL)
        ch -= 0x630;
      else if (e.swapDiffers || e.swapAny)
        ch = UCQSYMM(ch);
    }
    if (ch == 0x066A) ch = 0x0025;
    e.uni2.data[i] = ch & 0xFFFF;
  }
}

// The class of every character from its own and its neighbours' classes, for
// the two-phase path; at(i) gives the i-th character in the order classified.
template <class At>
void classify(const At& at, std::size_t n, bool spaceSeparates, std::uint8_t* out) {
  std::uint8_t before = kNeutral;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t c = getchtype(at(i));
    if (c == kNonSpacing || !UCQSPAC(at(i))) c = i > 0 ? before : kNeutral;
    out[i] = before = c;
  }
  // An Arabic letter makes the European digits that follow it Arabic, until a
  // strong letter or the end of the paragraph.
  bool arabic = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = out[i];
    if (c == kArabicLetter) arabic = true;
    if (c == kLeft || c == kRight || c == kParagraph) arabic = false;
    if (c == kEuroDigit && arabic) out[i] = kArabicDigit;
  }
  // One separator between two digits of a kind joins them.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // In 1,2 the comma becomes a digit; in 1,,2 each comma has another comma beside it and neither
    // joins.
    const std::uint8_t p = out[i - 1], c = out[i], q = out[i + 1];
    if (p == kEuroDigit && q == kEuroDigit && (c == kEuroSeparator || c == kCommonSeparator)) out[i] = kEuroDigit;
    if (p == kArabicDigit && q == kArabicDigit && c == kCommonSeparator) out[i] = kArabicDigit;
  }
  // Terminators next to a European digit, before or after it, count as one.
  for (std::size_t i = 0; i < n; ++i) {
    if (out[i] != kEuroTerminator) continue;
    std::size_t j = i;
    while (j < n && out[j] == kEuroTerminator) ++j;
    if ((i > 0 && out[i - 1] == kEuroDigit) || (j < n && out[j] == kEuroDigit))
      std::fill(out + i, out + j, kEuroDigit);
    i = j - 1;
  }
  // Has to come last: the loops above still need separators and terminators as classes of their
  // own.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t c = out[i];
    if (c == kWhiteSpace) {
      if (spaceSeparates) out[i] = kSegment;
    } else if (c > kArabicDigit && c != kArabicLetter) {
      out[i] = kNeutral;
    }
  }
}

bool arabicRange(std::uint32_t c) { return (c >= 0x0601 && c <= 0x067E) || (c >= 0xFE71 && c <= 0xFEFE); }

}  // namespace

void fillTypeArray(const EngineState& e, const std::uint32_t* text, std::size_t n, std::uint8_t* classes) {
  classify([text](std::size_t i) { return text[i]; }, n, (e.option[1].out & 0x80000000u) != 0, classes);
}

void fillTypeArray2(const EngineState& e, const std::uint32_t* text, const std::uint64_t* map, std::size_t n,
                    std::uint8_t* classes) {
  classify([text, map](std::size_t i) { return text[map[i]]; }, n, (e.option[1].out & 0x80000000u) != 0, classes);
}

namespace {

// Implicit text of one orientation to implicit text of the other: the text,
// classified as a whole, is resolved to its visual order under the input
// orientation; the characters in that order (read from the right for a
// right-to-left result) are classified again and resolved under the output
// orientation, and the two orders compose into the map.
void twoPhase(EngineState& e, const LayoutObjectRec& o, std::size_t n) {
  const std::uint32_t outOrient = e.outOrient;
  const std::uint32_t* text = e.uni.data;
  for (std::size_t i = 0; i < n && !e.arabicSeen; ++i) e.arabicSeen = arabicRange(text[i]);
  std::vector<std::uint8_t> resolved(n);
  // Phase 1: the visual order, left to right.
  e.outOrient = 1;
  BaseLvl(e);
  fillTypeArray(e, text, n, resolved.data());
  Pass p1{e, o, e.uni.data, e.levels.data, e.flags.data, e.classes.data, n, e.numerals};
  p1.step(resolved.data());
  pass2(e, n, false);
  std::uint64_t* first = e.mapIO.data;  // borrowed: pass3 fills it afresh
  for (std::size_t i = 0; i < n; ++i) first[i] = e.mapOI.data[outOrient == 2 ? n - 1 - i : i];
  // Phase 2: the characters in that order, resolved under the output orientation.
  e.outOrient = outOrient;
  const std::uint32_t inOrient = e.inOrient;
  // BaseLvl takes the base level from inOrient, and step calls it again at every paragraph end, so
  // the output orientation must stand here until step is done.
  e.inOrient = outOrient;
  BaseLvl(e);
  fillTypeArray2(e, text, first, n, resolved.data());
  Pass p2{e, o, e.uni.data, e.levels.data, e.flags.data, e.classes.data, n, e.numerals};
  p2.step(resolved.data());
  e.inOrient = inOrient;
  // Levels were resolved in phase-2 order; reorder in that order, then name
  // original positions.
  reorderByLevels(e.levels.data, e.mapOI.data, n);
  if (outOrient == 2) InvertMap(e.mapOI.data, 0, n - 1);
  // Composes the two orders: mapOI yields a place in the phase 2 order, first the original
  // position of the character there.
  for (std::size_t i = 0; i < n; ++i) e.mapOI.data[i] = first[e.mapOI.data[i]];
  // Levels go in the first n bytes, flags in the second n. The separate buffer is needed because
  // moving them in place would overwrite values not yet read; pass3 looks flags up by original
  // position.
  std::vector<std::uint8_t> moved(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    moved[first[i]] = e.levels.data[i];
    moved[n + first[i]] = e.flags.data[i];
  }
  std::copy(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(n), e.levels.data);
  std::copy(moved.begin() + static_cast<std::ptrdiff_t>(n), moved.end(), e.flags.data);
}

}  // namespace

int UCB2VIS(EngineState& e, const LayoutObjectRec& o) {
  const std::size_t n = e.count;
  const std::size_t room = std::max(n, e.outSize);
  if (!e.uni2.reserve(room) || !e.mapIO.reserve(room) || !e.mapOI.reserve(room) || !e.levels.reserve(room) ||
      !e.flags.reserve(room) || !e.classes.reserve(room))
    return 12;
  e.arabicSeen = false;
  e.outCount = 0;
  if (n == 0) return 0;
  if (e.reorderMode >= 4) {
    twoPhase(e, o, n);
  } else {
    BaseLvl(e);
    Pass p{e, o, e.uni.data, e.levels.data, e.flags.data, e.classes.data, n, e.numerals};
    p.run();
    pass2(e, n, e.outOrient == 2);
  }
  pass3(e, n);
  if (e.arabicSeen) {
    // For more than one character, bit 7 is switched on before pass4; adjustMapsByLevels later
    // treats a position without it as no longer standing for a character. A single character skips
    // both steps.
    if (n != 1)
      for (std::size_t i = 0; i < n; ++i) e.levels.data[i] ^= 0x80;
    pass4(e, o);
    if (n != 1) adjustMapsByLevels(e, n);
  }
  if (e.outCount == 0) e.outCount = n;
  return 0;
}

void adjustMapsByLevels(EngineState& e, std::size_t n) {
  if (!e.callerLevels || e.shapeValue == 0 || e.shapeValue == TEXT_NOMINAL) return;
  const std::uint8_t* levels = e.levels.data;
  auto kept = [levels](std::uint64_t position) { return (levels[position] & 0x80) != 0; };
  if (e.callerOutToIn) {
    // Compacts in place: k never runs ahead of i, so no entry is overwritten before it is read.
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (kept(e.mapOI.data[i])) e.mapOI.data[k++] = e.mapOI.data[i];
  }
  if (e.callerInToOut) {
    if (e.outOrient == 1) {
      // Walking upward lets a run of dropped positions all inherit the output of the last kept one
      // before them.
      for (std::size_t s = 1; s < n; ++s)
        if (!kept(s)) e.mapIO.data[s] = e.mapIO.data[s - 1];
    } else {
      for (std::size_t s = n - 1; s-- > 0;)
        if (!kept(s)) e.mapIO.data[s] = e.mapIO.data[s + 1];
    }
  }
}

}  // namespace tqz::bidi
