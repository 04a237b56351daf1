// The code page 864 byte shaper: forms by joining, lam-alef, the seen tail
// and the yeh-hamza split, and the fixed-form modes.
#include <cstring>

#include "bidi/sbcs.hpp"

namespace tqz::bidi {

namespace {

struct Forms {
  unsigned char iso, ini, med, fin, group;
};

// Bytes 0x80-0xFF; rows not listed hold the byte itself, group 0.
struct ChrGrp {
  Forms rows[128];
  ChrGrp() {
    for (int b = 0; b < 128; ++b) {
      const auto c = static_cast<unsigned char>(0x80 + b);
      rows[b] = {c, c, c, c, 0};
    }
    // Each row holds the byte, its isolated, initial, medial and final forms, and its group. For
    // 0xC8 that is isolated 200, initial and medial 167, final 200, group 5. Groups steer
    // csd_engine: 5 to 8 are letters that join onward, 3 and 4 join only to the byte before, 9 and
    // 1 are looked past as marks, 2 acts as a space.
    static const unsigned char listed[][6] = {
        {0x80, 197, 197, 128, 128, 3}, {0x83, 131, 175, 175, 131, 6}, {0x84, 132, 186, 186, 132, 6},
        {0x85, 133, 188, 188, 133, 6}, {0x86, 134, 189, 189, 134, 6}, {0x87, 235, 235, 135, 235, 9},
        {0x90, 239, 239, 144, 239, 9}, {0x91, 240, 240, 145, 240, 9}, {0x92, 241, 241, 146, 241, 9},
        {0x93, 242, 242, 147, 242, 9}, {0x94, 238, 238, 148, 238, 9}, {0x95, 198, 166, 166, 149, 7},
        {0x96, 233, 233, 150, 150, 4}, {0x97, 234, 151, 151, 152, 5}, {0x98, 234, 151, 151, 152, 5},
        {0x99, 218, 154, 155, 153, 5}, {0x9A, 218, 154, 155, 153, 5}, {0x9B, 218, 154, 155, 153, 5},
        {0x9C, 247, 247, 156, 156, 4}, {0x9D, 248, 248, 157, 157, 4}, {0x9E, 249, 249, 158, 158, 4},
        {0x9F, 250, 250, 159, 159, 4}, {0xA0, 160, 160, 160, 160, 2}, {0xA1, 161, 161, 161, 161, 3},
        {0xA2, 162, 162, 162, 162, 3}, {0xA3, 163, 163, 163, 163, 3}, {0xA5, 165, 165, 165, 165, 3},
        {0xA6, 198, 166, 166, 149, 7}, {0xA7, 200, 167, 167, 200, 5}, {0xA8, 202, 168, 168, 202, 5},
        {0xA9, 203, 169, 169, 203, 5}, {0xAA, 204, 170, 170, 204, 5}, {0xAB, 205, 171, 171, 205, 5},
        {0xAD, 173, 173, 173, 173, 5}, {0xAE, 206, 174, 174, 206, 5}, {0xAF, 211, 175, 175, 211, 6},
        {0xBA, 212, 186, 186, 212, 6}, {0xBC, 213, 188, 188, 213, 6}, {0xBD, 214, 189, 189, 214, 6},
        {0xBE, 217, 192, 219, 190, 5}, {0xC0, 217, 192, 219, 190, 5}, {0xC2, 194, 194, 220, 220, 3},
        {0xC3, 195, 195, 221, 221, 3}, {0xC4, 196, 196, 196, 196, 4}, {0xC5, 197, 197, 128, 128, 3},
        {0xC6, 198, 166, 166, 149, 7}, {0xC7, 199, 199, 222, 222, 3}, {0xC8, 200, 167, 167, 200, 5},
        {0xC9, 201, 201, 201, 201, 4}, {0xCA, 202, 168, 168, 202, 5}, {0xCB, 203, 169, 169, 203, 5},
        {0xCC, 204, 170, 170, 204, 5}, {0xCD, 205, 171, 171, 205, 5}, {0xCE, 206, 174, 174, 206, 5},
        {0xCF, 207, 207, 207, 207, 4}, {0xD0, 208, 208, 208, 208, 4}, {0xD1, 209, 209, 209, 209, 4},
        {0xD2, 210, 210, 210, 210, 4}, {0xD3, 211, 175, 175, 211, 6}, {0xD4, 212, 186, 186, 212, 6},
        {0xD5, 213, 188, 188, 213, 6}, {0xD6, 214, 189, 189, 214, 6}, {0xD7, 215, 215, 215, 215, 5},
        {0xD8, 216, 216, 216, 216, 5}, {0xD9, 217, 192, 219, 190, 5}, {0xDA, 218, 154, 155, 153, 5},
        {0xDB, 217, 192, 219, 190, 5}, {0xDC, 194, 194, 220, 220, 3}, {0xDD, 195, 195, 221, 221, 3},
        {0xDE, 199, 199, 222, 222, 3}, {0xDF, 225, 223, 223, 225, 5}, {0xE0, 224, 224, 224, 224, 5},
        {0xE1, 225, 223, 223, 225, 5}, {0xE2, 226, 243, 243, 226, 5}, {0xE3, 227, 244, 244, 227, 5},
        {0xE4, 228, 245, 245, 228, 8}, {0xE5, 229, 251, 251, 229, 5}, {0xE6, 230, 252, 252, 230, 5},
        {0xE7, 254, 231, 253, 254, 5}, {0xE8, 232, 232, 232, 232, 4}, {0xE9, 233, 233, 150, 150, 4},
        {0xEA, 234, 151, 151, 152, 5}, {0xEB, 235, 235, 135, 235, 9}, {0xEC, 236, 236, 236, 236, 1},
        {0xED, 237, 237, 237, 237, 1}, {0xEE, 238, 238, 148, 238, 9}, {0xEF, 239, 239, 144, 239, 9},
        {0xF0, 240, 240, 145, 240, 9}, {0xF1, 241, 241, 146, 241, 9}, {0xF2, 242, 242, 147, 242, 9},
        {0xF3, 226, 243, 243, 226, 5}, {0xF4, 227, 244, 244, 227, 5}, {0xF5, 228, 245, 245, 228, 8},
        {0xF6, 246, 246, 246, 246, 2}, {0xF7, 247, 247, 156, 156, 3}, {0xF8, 248, 248, 157, 157, 3},
        {0xF9, 249, 249, 158, 158, 3}, {0xFA, 250, 250, 159, 159, 3}, {0xFB, 229, 251, 251, 229, 5},
        {0xFC, 230, 252, 252, 230, 5}, {0xFD, 254, 231, 253, 254, 5}, {0xFE, 254, 231, 253, 254, 5},
    };
    for (const auto& r : listed) rows[r[0] - 0x80] = {r[1], r[2], r[3], r[4], r[5]};
  }
};
const ChrGrp& chrgrp() {
  static const ChrGrp t;
  return t;
}

// The value is 0x121, above 0x80, so kEnd must be tested for before a value is treated as a byte
// with a row; cast to a byte it would be 0x21 and index in front of the table.
constexpr int kEnd = '!' | 0x100;  // the end marker, apart from the byte '!'

const Forms& forms(unsigned char b) { return chrgrp().rows[b - 0x80]; }
int Group(int b) {
  if (b == kEnd) return 0;
  if (b >= 0x80) return forms(static_cast<unsigned char>(b)).group;
  return b == 0x20 ? 2 : 0;
}
// Tells whether b connects to the next byte: 0xC8 (group 5) does, 0xC7 (group 3) does not, and a
// group 9 byte does unless it is already in its medial form.
bool joins(int b) {
  if (b == kEnd || b < 0x80) return false;
  const Forms& f = forms(static_cast<unsigned char>(b));
  return f.group >= 5 && !(f.group == 9 && f.med == b);
}
bool markish(int b) { return Group(b) == 9 || Group(b) == 1; }

// Puts the byte forms of each alef kind under one number, the index into the tables of
// SpecialAlef, ConnLamAlef and IsoLamAlef. For 0xC7 the number is 4, which gives 165, 159 and 250;
// 0 means that the byte is no alef.
int alefGroup(unsigned char b) {
  switch (b) {
    case 0x80: case 0xA3: case 0xC5: return 1;
    case 0xA1: case 0xC2: case 0xDC: return 2;
    case 0xA2: case 0xC3: case 0xDD: return 3;
    case 0xA5: case 0xC7: case 0xDE: return 4;
    default: return 0;
  }
}
unsigned char SpecialAlef(unsigned char b) {
  static const unsigned char v[] = {0, 163, 161, 162, 165};
  return v[alefGroup(b)];
}
unsigned char ConnLamAlef(unsigned char b) {
  static const unsigned char v[] = {0, 158, 156, 157, 159};
  return v[alefGroup(b)];
}
unsigned char IsoLamAlef(unsigned char b) {
  static const unsigned char v[] = {0, 249, 247, 248, 250};
  return v[alefGroup(b)];
}
unsigned char ThreeQuarterSeen(unsigned char b) {
  switch (b) {
    case 0x83: case 0xAF: case 0xD3: return 131;
    case 0x84: case 0xBA: case 0xD4: return 132;
    case 0x85: case 0xBC: case 0xD5: return 133;
    case 0x86: case 0xBD: case 0xD6: return 134;
    default: return b;
  }
}

// Undoes SpecialAlef, so text shaped before enters the engine with the ordinary alef bytes.
unsigned char reset_alefs(unsigned char b) {
  switch (b) {
    case 0xA1: return 0xC2;
    case 0xA2: return 0xC3;
    case 0xA3: return 0xC5;
    case 0xA5: return 0xC7;
    default: return b;
  }
}

enum State { I, M, S, E, Y, L, C, N, O };

// The walk over the text: position k of the walk, with a space past either edge.
struct Walk {
  unsigned char* t;
  std::size_t n;
  bool backwards;
  unsigned char space = 0x20;
  // Outside the text it hands out a scratch byte, reset to a space on each call, so looks past the
  // edges need no checks and writes there are lost. Backwards, position 0 is the last byte.
  unsigned char& at(std::ptrdiff_t k) {
    if (k < 0 || static_cast<std::size_t>(k) >= n) {
      space = 0x20;
      return space;
    }
    return t[backwards ? n - 1 - static_cast<std::size_t>(k) : static_cast<std::size_t>(k)];
  }
};

struct Shaper {
  Walk w;
  std::uint32_t option1, option4;
  State state = I;

  bool ligatures() const { return (option4 & ~0x20000000u) != 0; }

  unsigned char adjust(unsigned char b) const {
    if (option4 != 0x10000000u) return b;
    if (b >= 0xD3 && b <= 0xD6) return static_cast<unsigned char>(b - 0x50);
    if (b == 198 || b == 149) return 166;
    return b;
  }
  // Final form when the byte before joins, else isolated.
  void isoFinal(std::ptrdiff_t k) {
    unsigned char& b = w.at(k);
    if (b < 0x80) return;
    const Forms& f = forms(b);
    b = adjust(joins(w.at(k - 1)) ? f.fin : f.iso);
  }
  // Medial form when the byte before joins, else initial.
  void initMid(std::ptrdiff_t k) {
    unsigned char& b = w.at(k);
    if (b < 0x80) return;
    const Forms& f = forms(b);
    b = joins(w.at(k - 1)) ? f.med : f.ini;
  }
  void initialOrMedial(std::ptrdiff_t k) {
    unsigned char& b = w.at(k);
    if (b < 0x80) return;
    b = state == I ? forms(b).ini : forms(b).med;
  }

  // A letter at k means the one before now connects onward, so its initial or medial form is
  // chosen; a mark in between is shaped as well and the letter is found one place further back.
  void previousAsForLetter(std::ptrdiff_t k) {
    if (markish(w.at(k - 1))) {
      initialOrMedial(k - 1);
      initMid(k - 2);
    } else {
      initMid(k - 1);
    }
  }
  void previousNonJoining(std::ptrdiff_t k) {
    const bool mark = markish(w.at(k - 1));
    isoFinal(k - 1);
    if (mark) isoFinal(k - 2);
  }

  void lamAlef(std::ptrdiff_t k, unsigned char alef) {
    const bool between = markish(w.at(k - 1));
    const std::ptrdiff_t lam = between ? k - 2 : k - 1;
    const unsigned char lig = (state == C || state == N) ? ConnLamAlef(alef) : IsoLamAlef(alef);
    if (ligatures()) {
      w.at(lam) = lig;
      if (between) isoFinal(k - 1);
      // The ligature sits in the lam's place and the alef's place becomes 0xA0, so the byte count
      // does not change.
      w.at(k) = 0xA0;
    } else {
      w.at(lam) = forms(w.at(lam)).med;
      if (between) {
        const unsigned char mid = w.at(k - 1);
        w.at(k) = forms(mid).iso;
        w.at(k - 1) = SpecialAlef(alef);
      } else {
        w.at(k) = SpecialAlef(alef);
      }
    }
  }

  void space(std::ptrdiff_t k) {
    const bool between = markish(w.at(k - 1));
    // The tail takes the place of the space: 0xAF followed by 0x20 becomes 131 and 0xF6. A mark in
    // between moves into the space's position so that the tail touches its letter.
    if ((state == S || state == E) && option1 == 0) {
      const std::ptrdiff_t seen = between ? k - 2 : k - 1;
      w.at(seen) = ThreeQuarterSeen(w.at(seen));
      if (between) {
        const unsigned char mid = w.at(k - 1);
        w.at(k) = mid >= 0x80 ? forms(mid).iso : mid;
        w.at(k - 1) = 0xF6;
      } else {
        w.at(k) = 0xF6;
      }
    } else if (state == Y && ligatures()) {
      const std::ptrdiff_t yeh = between ? k - 2 : k - 1;
      w.at(yeh) = joins(w.at(yeh - 1)) ? 150 : 233;
      if (between) {
        const unsigned char mid = w.at(k - 1);
        w.at(k) = mid >= 0x80 ? forms(mid).iso : mid;
        w.at(k - 1) = 0xC1;
      } else {
        w.at(k) = 0xC1;
      }
    } else if (state != I) {
      previousNonJoining(k);
    }
    state = I;
  }

  // One step: the byte at walk position k (or the end marker) is now known.
  void csd_engine(std::ptrdiff_t k, bool end) {
    int cur = kEnd;
    if (!end) {
      unsigned char& b = w.at(k);
      // Brings input that is already shaped back to plain bytes: special alefs are reset and an
      // old tail becomes a space, which space() may turn into a tail again.
      b = reset_alefs(b);
      if (b == 0xF6) b = 0x20;
      cur = b;
    }
    const int g = Group(cur);
    // The letter's form is provisional, as if another letter followed; the next step corrects it.
    // For 0xC8 0xC7, the first byte becomes 167 with state M, then 0xC7 finds a joining byte
    // before it and becomes 222, its final form.
    if (cur != kEnd && cur >= 0x80 && g >= 5 && g <= 8) {
      previousAsForLetter(k);
      const State before = state;
      initialOrMedial(k);
      state = g == 5 ? M : g == 6 ? S : g == 7 ? Y : (before == I ? L : C);
    } else if (cur != kEnd && cur >= 0x80 && g == 9) {
      // One mark leaves the state alone, so a lam or seen before it is still remembered; a second
      // mark in a row reduces an open state to M.
      const bool prevMark = markish(w.at(k - 1));
      previousAsForLetter(k);
      initialOrMedial(k);
      if (prevMark && state != I) state = M;
    } else if (cur != kEnd && cur >= 0x80 && g == 3 && (state == C || state == N || state == L || state == O) &&
               ConnLamAlef(static_cast<unsigned char>(cur))) {
      // For 0xE4 0xC7 at the start of the text, the lam became 245 with state L, and now the pair
      // turns into 250 and 0xA0 when ligatures are on. Group 3 bytes that are no alefs, such as
      // 0xF7, give 0 in the test above and go to the next branch.
      lamAlef(k, static_cast<unsigned char>(cur));
      state = I;
    } else if (cur != kEnd && cur >= 0x80 && (g == 4 || g == 3)) {
      previousAsForLetter(k);
      isoFinal(k);
      state = I;
    } else if (cur != kEnd && g == 1) {
      isoFinal(k - 1);
      if (markish(w.at(k - 1))) {
        isoFinal(k - 2);
        state = I;
      } else {
        state = state == C ? N : state == L ? O : state == S ? E : I;
      }
    } else if (cur != kEnd && g == 2) {
      space(k);
    } else {
      // Reached with the end marker and with bytes of group 0: nothing connects onward, so the
      // previous letter takes its final or isolated form.
      previousNonJoining(k);
      state = I;
    }
  }
};

unsigned char nominalForm(unsigned char b) {
  b = forms(b).iso;
  if (b >= 131 && b <= 134) b = static_cast<unsigned char>(b + 80);
  if (b == 254) b = 231;
  return b;
}

void csd_special(std::uint32_t shape, unsigned char* cur, unsigned char* next) {
  unsigned char b = *cur;
  if (b < 0x80) return;
  b = reset_alefs(b);
  if (b == 0xF6) {
    *cur = 0xA0;
    return;
  }
  const Forms& f = forms(b);
  switch (shape) {
    case TEXT_NOMINAL: {
      // A lam-alef splits into two bytes only when a blank follows to take the alef: 156 and a
      // space become 228 and 194. Otherwise it stays one byte.
      if (next && (*next == 0x20 || *next == 0xA0)) {
        static const unsigned char alefs[4] = {194, 195, 197, 199};
        if (b >= 156 && b <= 159) {
          *cur = 228;
          *next = alefs[b - 156];
          return;
        }
        if (b >= 247 && b <= 250) {
          *cur = 228;
          *next = alefs[b - 247];
          return;
        }
      }
      b = nominalForm(b);
      break;
    }
    case TEXT_SHFORM1: b = f.ini; break;
    case TEXT_SHFORM2: b = f.med; break;
    case TEXT_SHFORM3: b = f.fin; break;
    case TEXT_SHFORM4: b = f.iso; break;
    default: break;
  }
  *cur = b;
}

}  // namespace

int BidiShape(unsigned char* bytes, std::size_t count, std::uint32_t option1, std::uint32_t option4, int direction,
              std::uint32_t shapeValue) {
  if (!bytes || count == 0) return 0;
  if (shapeValue == TEXT_SHAPED) {
    Shaper s{Walk{bytes, count, direction == 1}, option1, option4};
    // A step may rewrite the one or two bytes before k, so the walk needs an extra step with the
    // end marker to settle the last letter.
    for (std::size_t k = 0; k < count; ++k) s.csd_engine(static_cast<std::ptrdiff_t>(k), false);
    s.csd_engine(static_cast<std::ptrdiff_t>(count), true);
    return 0;
  }
  for (std::size_t i = 0; i < count; ++i) csd_special(shapeValue, bytes + i, i + 1 < count ? bytes + i + 1 : nullptr);
  return 0;
}

}  // namespace tqz::bidi
