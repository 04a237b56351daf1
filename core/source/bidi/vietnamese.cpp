// The Vietnamese transform: letters with a following combining tone become
// precomposed letters; a diacritic the letter already carries is dropped.
#include <cerrno>

#include "bidi/engine.hpp"
#include "bidi/unicode_tables.hpp"
#include "platform/c_boundary.hpp"

namespace tqz::bidi {

namespace {

// Entries pair by index with VNhasSpaceTone, which holds a standalone character for each tone:
// 0x303 at index 2 gives 0x7E there. Insert or remove in both arrays together. The closing 0 ends
// the search loops, so no entry before it may be 0.
const std::uint32_t VNnoSpaceTone[] = {0x300, 0x301, 0x303, 0x309, 0x323, 0x340, 0x341, 0};
const std::uint32_t VNhasSpaceTone[] = {0x60, 0x27, 0x7E, 0x3F, 0x2E, 0x27, 0x60, 0};
const std::uint32_t VNdiacritical[] = {0x306, 0x302, 0x315, 0x308, 0x30A, 0x338, 0x339, 0};

// base, diacritic, composed letter; ends with zeros.
const std::uint32_t VNcompDiac[][3] = {
    {0x41, 0x306, 0x102},   {0x61, 0x306, 0x103},   {0x41, 0x306, 0x1EAE},  {0x61, 0x306, 0x1EAF},
    {0x41, 0x306, 0x1EB0},  {0x61, 0x306, 0x1EB1},  {0x41, 0x306, 0x1EB2},  {0x61, 0x306, 0x1EB3},
    {0x41, 0x306, 0x1EB4},  {0x61, 0x306, 0x1EB5},  {0x41, 0x306, 0x1EB6},  {0x61, 0x306, 0x1EB7},
    {0x41, 0x302, 0xC2},    {0x61, 0x302, 0xE2},    {0x45, 0x302, 0xCA},    {0x65, 0x302, 0xEA},
    {0x4F, 0x302, 0xD4},    {0x6F, 0x302, 0xF4},    {0x4F, 0x315, 0x1A0},   {0x6F, 0x315, 0x1A1},
    {0x55, 0x315, 0x1AF},   {0x75, 0x315, 0x1B0},   {0x44, 0x338, 0x110},   {0x64, 0x338, 0x111},
    {0, 0, 0},
};

// Gives the position in VNnoSpaceTone, not a yes or no. Position 0 is a real match (0x300), so
// callers compare with >= 0.
int toneIndex(std::uint32_t c) {
  for (int i = 0; VNnoSpaceTone[i]; ++i)
    if (VNnoSpaceTone[i] == c) return i;
  return -1;
}

bool isDiacritic(std::uint32_t c) {
  for (int i = 0; VNdiacritical[i]; ++i)
    if (VNdiacritical[i] == c) return true;
  return false;
}

}  // namespace

}  // namespace tqz::bidi

using namespace tqz::bidi;

extern "C" {

// Looks in the composed column, not the base column: it asks whether letter already contains the
// diacritic. 0xC2 with 0x302 returns 0xC2, while plain 0x41 with 0x302 returns 0, and VNTransform
// then keeps the mark as a character of its own.
std::uint32_t VNcomposedDiac(std::uint32_t letter, std::uint32_t diacritic) {
  for (int i = 0; VNcompDiac[i][2]; ++i)
    if (VNcompDiac[i][2] == letter && VNcompDiac[i][1] == diacritic) return letter;
  return 0;
}

std::uint32_t VNcomposedTone(std::uint32_t base, std::uint32_t tone) {
  // These two code points are canonical equivalents of 0x300 and 0x301, so they are folded before
  // the search and match the same rows.
  if (tone == 0x340) tone = 0x300;
  if (tone == 0x341) tone = 0x301;
  for (int i = 0; kVNcompTone[i][2]; ++i)
    if (kVNcompTone[i][0] == base && kVNcompTone[i][1] == tone) return kVNcompTone[i][2];
  return 0;
}

int IsEnglish(std::uint32_t code) { return code < 256 ? 1 : 0; }
int IsVN(std::uint32_t code) { return IsEnglish(code); }

int VNTransform(LayoutObject o, const std::uint32_t* input, std::size_t count, std::uint32_t* output,
                std::size_t* outputCount, std::uint64_t* inToOut, std::uint64_t* outToIn, unsigned char* levels) {
  return tqz::boundary::guardedOr<int>("VNTransform", 12, -1, [&]() -> int {
    if (!o || o->magic != kLayoutMagic) {
      errno = EBADF;
      return -1;
    }
    // A count of all ones means the text ends at a zero. The test of input comes first so that a
    // null pointer is not read; an empty text ends with count 0 and fails the next check.
    if (input && count == kAllOnes) {
      count = 0;
      while (input[count]) ++count;
    }
    if (!input || count == 0 || !output || !outputCount) {
      errno = EINVAL;
      return -1;
    }
    // *outputCount is the capacity on entry and the number of characters written on return, also
    // when the room runs out.
    const std::size_t room = *outputCount;
    std::size_t n = 0;
    auto put = [&](std::uint32_t c, std::size_t source) {
      if (n >= room) return false;
      if (outToIn) outToIn[n] = source;
      output[n++] = c;
      return true;
    };
    for (std::size_t i = 0; i < count; ++i) {
      std::uint32_t c = input[i];
      if (levels) levels[i] = 0;
      // The first character has no letter before it, so a combining tone here becomes its
      // standalone form: a leading 0x303 is written as 0x7E.
      if (i == 0) {
        const int t = toneIndex(c);
        if (t >= 0) c = VNhasSpaceTone[t];
        if (levels) levels[0] ^= 0x80;
      } else if (n > 0 && isDiacritic(c) && VNcomposedDiac(output[n - 1], c)) {
        // The dropped mark maps to the letter that already carries it, so two input positions
        // share one output index.
        if (inToOut) inToOut[i] = n - 1;
        continue;
      } else if (n > 0 && toneIndex(c) >= 0) {
        // The composed letter replaces the one already written, so n stays the same and outToIn
        // still names the base letter's position. If the table has no such pair, control falls
        // through and the tone is written on its own.
        if (std::uint32_t composed = VNcomposedTone(output[n - 1], c)) {
          output[n - 1] = composed;
          if (inToOut) inToOut[i] = n - 1;
          continue;
        }
      }
      // Set before the room check: when put fails, this entry equals the count that is returned.
      if (inToOut) inToOut[i] = n;
      if (!put(c, i)) {
        *outputCount = n;
        errno = E2BIG;
        return -1;
      }
    }
    *outputCount = n;
    return 0;
  });
}

}  // extern "C"
