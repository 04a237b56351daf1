// The Thai transform: logical Thai text to display cells, marks moved to
// their lowered or shifted presentation codes, a space carrying a mark that
// cannot sit on the character before it.
#include <cerrno>

#include "bidi/engine.hpp"
#include "platform/c_boundary.hpp"

namespace tqz::bidi {

namespace {

// Turns Thai text into display cells one character at a time, driven by a class bit for each
// character and a state that collects the bits of the open cell. A consonant or vowel letter opens
// a cell, and marks are then fitted to it by changing their own code or the code already written
// before them. The state lives in the engine and survives between calls, so a text can be passed
// in pieces; a call with null input clears it. Output goes through a bounded writer, which also
// records the source of each cell.
constexpr std::uint64_t kNotThai = 0x8000000000000000ull;
constexpr std::uint64_t kKinds = 0x1F;          // consonant kinds
constexpr std::uint64_t kMarks = 0x7FE0;        // 0x20-0x4000
constexpr std::uint64_t kVowels = 0x3E0;        // above and below vowels
constexpr std::uint64_t kAboveVowels = 0xE0;
constexpr std::uint64_t kTone = 0x400;
constexpr std::uint64_t kVowelLetter = 0x20000;
constexpr std::uint64_t kDigit = 0x40000;

// One class bit for each code from U+0E00 to U+0E7F. Codes that are not listed keep kNotThai, so
// unassigned ones are rejected.
struct ThaiTypes {
  std::uint64_t t[128];
  ThaiTypes() {
    for (auto& v : t) v = kNotThai;
    auto set = [&](unsigned from, unsigned to, std::uint64_t type) {
      for (unsigned c = from; c <= to; ++c) t[c - 0xE00] = type;
    };
    set(0xE01, 0xE0C, 0x1), set(0xE11, 0xE1A, 0x1), set(0xE1C, 0xE1C, 0x1), set(0xE1E, 0xE1E, 0x1);
    set(0xE20, 0xE23, 0x1), set(0xE25, 0xE25, 0x1), set(0xE27, 0xE2B, 0x1), set(0xE2D, 0xE2D, 0x1);
    set(0xE2C, 0xE2C, 0x2), set(0xE2E, 0xE2E, 0x2);
    set(0xE1B, 0xE1B, 0x4), set(0xE1D, 0xE1D, 0x4), set(0xE1F, 0xE1F, 0x4);
    set(0xE0E, 0xE0F, 0x8);
    set(0xE0D, 0xE0D, 0x10), set(0xE10, 0xE10, 0x10);
    set(0xE34, 0xE34, 0x20);
    set(0xE31, 0xE31, 0x40), set(0xE36, 0xE36, 0x40);
    set(0xE35, 0xE35, 0x80), set(0xE37, 0xE37, 0x80);
    set(0xE38, 0xE38, 0x100), set(0xE39, 0xE39, 0x200);
    set(0xE48, 0xE4B, 0x400);
    set(0xE4C, 0xE4D, 0x800), set(0xE47, 0xE47, 0x1000), set(0xE4E, 0xE4E, 0x2000), set(0xE3A, 0xE3A, 0x4000);
    set(0xE42, 0xE44, 0x8000), set(0xE33, 0xE33, 0x10000);
    set(0xE24, 0xE24, 0x20000), set(0xE26, 0xE26, 0x20000);
    set(0xE50, 0xE59, 0x40000);
    for (unsigned c : {0xE2F, 0xE30, 0xE32, 0xE3F, 0xE40, 0xE41, 0xE45, 0xE46, 0xE4F, 0xE5A, 0xE5B})
      t[c - 0xE00] = 0x80000;
  }
};

std::uint64_t thaiType(std::uint32_t c) {
  static const ThaiTypes types;
  // ASCII digits are accepted so that numerals can be converted both ways. Other characters
  // outside the Thai block, the space included, count as kNotThai and end the transform with
  // EILSEQ.
  if (c >= '0' && c <= '9') return kDigit;
  if (c < 0xE00 || c > 0xE7F) return kNotThai;
  return types.t[c - 0xE00];
}

struct Writer {
  std::uint32_t* out;
  std::size_t room;
  std::size_t n = 0;
  std::uint64_t* outToIn;
  // Two cells written for one character both name that character as their source. When the room
  // ends between them, the first one stays written.
  bool put(std::uint32_t c, std::size_t source) {
    if (n >= room) return false;
    if (outToIn) outToIn[n] = source;
    out[n++] = c;
    return true;
  }
};

}  // namespace

}  // namespace tqz::bidi

using namespace tqz::bidi;

extern "C" int ThaiTransform(LayoutObject o, const std::uint32_t* input, std::size_t count, std::uint32_t* output,
                             std::size_t* outputCount, std::uint64_t* inToOut, std::uint64_t* outToIn,
                             unsigned char* levels) {
  return tqz::boundary::guardedOr<int>("ThaiTransform", 12, -1, [&]() -> int {
    // The magic is checked before the engine is reached through the object.
    if (!o || o->magic != kLayoutMagic) {
      errno = EBADF;
      return -1;
    }
    std::uint64_t& state = o->engine->thaiState;
    if (!input) {
      state = 0;
      return 0;
    }
    if (count == kAllOnes) {
      count = 0;
      while (input[count]) ++count;
    }
    if (!outputCount) {
      errno = EINVAL;
      return -1;
    }
    // A size query. One character gives at most two cells, a space with its mark or a split SARA
    // AM, so twice the count is enough.
    if (*outputCount == 0) {
      *outputCount = 2 * count;
      return 0;
    }
    if (!output) {
      errno = EINVAL;
      return -1;
    }
    Writer w{output, *outputCount, 0, outToIn};
    const bool eachCell = o->shaping.out == TEXT_SHFORM1;
    const std::uint32_t numerals = o->numerals.out;
    auto fail = [&](int err) {
      *outputCount = w.n;
      errno = err;
      return -1;
    };
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t c = input[i];
      const std::uint64_t type = thaiType(c);
      if (type == kNotThai) return fail(EILSEQ);
      // With no state to build on, each mark gets a space of its own.
      if (eachCell) state = 0;
      // Taken before writing, so inToOut names the first cell of the character, which for a
      // carried mark is the space.
      const std::size_t at = w.n;
      unsigned char level = 128;
      bool ok = true;
      const std::uint64_t kind = state & kKinds;
      if (type & kMarks) {
        // A mark needs a space when no cell is open, when the cell has a vowel letter or a tone
        // already, or when a second vowel would be stacked on the first.
        const bool carried = state == 0 || (state & (kVowelLetter | kTone)) || ((state & kVowels) && (type & kVowels)) ||
                             (c == 0xE47 && !(state & 0x80)) ||
                             ((c == 0xE4C || c == 0xE4D) && !(state & (0x20 | 0x100))) || c == 0xE4E;
        if (carried) {
          ok = w.put(0x20, i) && w.put(c, i);
          state = 0;
        } else {
          level = 0;
          if (type & (kTone | 0x800 | 0x1000)) {
            const bool above = (state & kAboveVowels) != 0;
            // Without a vowel above, the tone drops to its lowered code: U+0E48 becomes U+0E69.
            if (kind & (0x1 | 0x8 | 0x10))
              c = above ? c : c + 33;
            else if (kind & 0x4)
              c = above ? c + 40 : c + 47;
            ok = w.put(c, i);
            state = ((type & (0x800 | 0x1000)) || (state & kVowels)) ? 0 : state | kTone;
          } else if (type & (kAboveVowels | 0x2000)) {
            if (kind & 0x4) c += 48;
            // The consonant is already written, so it is changed in the output: U+0E2C becomes
            // U+0E7D. The test of w.n matters because the state may come from an earlier call,
            // whose output is out of reach.
            if ((kind & 0x2) && w.n > 0) w.out[w.n - 1] += 81;
            ok = w.put(c, i);
            state = c == 0xE4E ? 0 : state | type;
          } else {  // below vowels and U+0E3A
            if (kind & 0x8) c += 4;
            // The consonant swaps to a variant that leaves room below: U+0E0D becomes U+0E60.
            if ((kind & 0x10) && w.n > 0) w.out[w.n - 1] += 83;
            ok = w.put(c, i);
            state = c == 0xE3A ? 0 : state | type;
          }
        }
      } else if (type & 0x10000) {  // SARA AM
        if (state == 0) {
          ok = w.put(c, i);
        } else if (state & (kVowels | kVowelLetter)) {
          ok = w.put(0xE32, i);
        } else {
          const bool tone = (state & kTone) != 0;
          if (kind & (0x1 | 0x8 | 0x10)) {
            // The tone was lowered when it was written and has to rise again over the new mark:
            // U+0E69 returns to U+0E48, followed by U+0E6E and U+0E32.
            if (tone && w.n > 0) w.out[w.n - 1] -= 33;
            ok = w.put(0xE6E, i) && w.put(0xE32, i);
          } else if (kind & 0x4) {
            // Moves the tone from its code without a vowel to the one above a vowel: U+0E77
            // becomes U+0E70.
            if (tone && w.n > 0) w.out[w.n - 1] -= 7;
            ok = w.put(0xE7C, i) && w.put(0xE32, i);
          } else {
            // The consonant lies one cell before the tone, hence two cells back.
            if (tone && w.n > 1) w.out[w.n - 2] += 81;
            ok = w.put(tone ? 0xE6E : 0xE4D, i) && w.put(0xE32, i);
          }
        }
        state = 0;
      } else if (type & kDigit) {
        if (numerals == NUMERALS_NATIONAL && c >= '0' && c <= '9') c += 0xE20;
        if (numerals == NUMERALS_NOMINAL && c >= 0xE50 && c <= 0xE59) c -= 0xE20;
        ok = w.put(c, i);
        state = 0;
      } else if (type & 0x8000) {  // leading vowel
        if ((state & kKinds) && !(state & 0x4E6)) c += 27;
        ok = w.put(c, i);
        state = 0;
      } else {
        if (c == 0xE32 && (state & kVowelLetter)) c = 0xE45;
        ok = w.put(c, i);
        // Other characters close the cell, so a mark after them is carried by a space.
        state = (type & (kKinds | kVowelLetter)) ? type : 0;
      }
      if (!ok) return fail(E2BIG);
      if (inToOut) inToOut[i] = at;
      if (levels) levels[i] = level;
    }
    *outputCount = w.n;
    return 0;
  });
}
