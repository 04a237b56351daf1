// The transforms of a layout object: single-byte text (BidiTransform) is
// widened to Unicode and handed to the wide transform (wcsBidiTransform),
// which resolves the orientations and reorders, reverses or copies the text.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "bidi/chartype.hpp"
#include "bidi/cp_tables.hpp"
#include "bidi/reorder.hpp"
#include "bidi/sbcs.hpp"

namespace tqz::bidi {

namespace {

// Converts text between the orientations and text types of a layout object. The byte entry widens
// its input to Unicode in engine buffers and calls the wide entry, which resolves both
// orientations, then either reorders the text or copies or reverses it, and writes Unicode or
// single-byte output with optional maps and levels. Both share the size rules and the engine
// state, in which the byte entry leaves the original code page and the output unit for the wide
// one. A text cut to the output size can be continued through the input index.
bool arabicInput(std::uint32_t cp) { return cp == 1 || cp == 3 || cp == 4 || cp == 5; }

// A contextual orientation comes from the first strong character. When there is none, the context
// decides: 1 for CONTEXT_LTR, otherwise 2.
std::uint32_t resolveOrientation(std::uint32_t orientation, std::uint32_t context, const std::uint32_t* text,
                                 std::size_t n) {
  if (orientation != ORIENTATION_CONTEXTUAL) return orientation;
  const std::uint32_t first = OrientFirstStrongChar(text, n);
  if (first != 0xFFFFFFFF) return first;
  return context == CONTEXT_LTR ? 1 : 2;
}

std::size_t terminated(const std::uint32_t* t) {
  std::size_t n = 0;
  while (t[n]) ++n;
  return n;
}

// The common size rules of both transforms. Returns false when the call ends
// here with *result set; otherwise count is the number of characters to
// transform and result holds -1 when the input was cut to the output size.
bool sizeRules(LayoutObjectRec* o, std::size_t& count, std::size_t* outSize, const void* output,
               std::size_t* inIndex, std::size_t& start, int& result, std::size_t unitsPerChar) {
  result = 0;
  // Tested before the output pointers, so an empty input succeeds even without an output buffer.
  if (count == 0) {
    if (outSize) *outSize = 0;
    return false;
  }
  if (!outSize || !output) {
    errno = EINVAL;
    result = -1;
    return false;
  }
  start = inIndex ? *inIndex : 0;
  // Also keeps the subtraction below from wrapping. An index equal to count is allowed and leaves
  // nothing to transform.
  if (start > count) {
    errno = EINVAL;  // an index past the input names no character of it
    result = -1;
    return false;
  }
  count -= start;
  // A size query: it succeeds without transforming and reports the room needed. Ten characters
  // with a shapeCharsetSize of 4 and one unit each give 40.
  if (*outSize == 0) {
    *outSize = (o->shapeCharsetSize ? count * o->shapeCharsetSize : count) * unitsPerChar;
    return false;
  }
  const std::size_t room = *outSize / unitsPerChar;
  if (count > room) {
    // Cutting does not stop the call. The part that fits is still transformed, and the caller gets
    // -1 with E2BIG and can go on from the returned index.
    errno = E2BIG;
    count = room;
    result = -1;
  }
  return true;
}

}  // namespace

int wcsBidiTransform(LayoutObjectRec* o, const std::uint32_t* input, std::size_t inSize, void* output,
                     std::size_t* outSize, std::uint64_t* inToOut, std::uint64_t* outToIn, unsigned char* levels,
                     std::size_t* inIndex) {
  EngineState& e = *o->engine;
  // savedInCp and byteOutput are set by BidiTransform before this call and read after this reset,
  // so the reset has to leave them alone.
  resetEngine(e);
  if (!input) return 0;
  std::size_t count = inSize == kAllOnes ? terminated(input) : inSize;
  std::size_t start = 0;
  int result = 0;
  const bool unicodeOut = e.outCp == kUnicodeTable;
  // The output is 32-bit units for Unicode, else one byte a character; an
  // output size given in bytes (the single-byte entry) holds a quarter as
  // many units.
  const std::size_t unitBytes = (e.byteOutput && unicodeOut) ? 4 : 1;
  if (!sizeRules(o, count, outSize, output, inIndex, start, result, unitBytes)) return result;
  const std::uint32_t* text = input + start;

  // Later steps change the text in place, so they work on a copy and the caller's input stays as
  // it was.
  if (!e.uni.reserve(count + 1)) return 12;
  std::copy(text, text + count, e.uni.data);
  // When BidiTransform calls, inCp already says Unicode; savedInCp still holds the code page the
  // caller gave.
  const std::uint32_t givenCp = e.savedInCp != kNoIndex ? e.savedInCp : e.inCp;
  // The counterpart of the tashkeelsb call in BidiTransform. The two conditions on the input code
  // page exclude each other, so a text is not treated twice.
  if ((e.outCp == 0 || e.outCp == 2) && !arabicInput(givenCp)) tashkeelwb(e, *o, e.uni.data, count);

  e.inOrient = resolveOrientation(o->orientation.inp, o->context.inp, e.uni.data, count);
  e.outOrient = resolveOrientation(o->orientation.out, o->context.out, e.uni.data, count);
  e.swapDiffers = o->swapping.inp != o->swapping.out;
  e.swapAny = false;
  e.count = count;
  e.outSize = std::max(*outSize / unitBytes, count);
  // Zero asks for no change of shape when both sides agree; numerals follow the same rule with
  // kNoNumerals.
  e.shapeValue = o->shaping.inp == o->shaping.out ? 0 : o->shaping.out;
  e.numerals = o->numerals.inp == o->numerals.out ? kNoNumerals : o->numerals.out;
  e.outTypeOfText = o->typeoftext.out;
  e.inTypeOfText = o->typeoftext.inp;
  e.callerInToOut = inToOut != nullptr;
  e.callerOutToIn = outToIn != nullptr;
  e.callerLevels = levels != nullptr;
  e.reorderMode = 0;
  // Sized by the output room rather than by count, because fillers beside ligatures can make the
  // text longer than the input.
  if (!e.uni2.reserve(e.outSize + 1) || !e.mapIO.reserve(e.outSize + 1) || !e.mapOI.reserve(e.outSize + 1) ||
      !e.levels.reserve(e.outSize + 1) || !e.flags.reserve(e.outSize + 1))
    return 12;

  const bool bothImplicit = o->typeoftext.inp == TEXT_IMPLICIT && o->typeoftext.out == TEXT_IMPLICIT;
  // Two implicit texts need reordering just when their orientations differ, and then under the
  // engine's setting: 1 turns it off, 2 forces it, and other values require both code pages to be
  // 6 or higher.
  const bool impToImp = e.impToImp != 1 && bothImplicit && e.inOrient != e.outOrient &&
                        (e.impToImp == 2 || (e.inCp >= 6 && e.outCp >= 6));
  std::size_t produced = count;
  bool reordered = false;
  if (impToImp || o->typeoftext.inp != o->typeoftext.out) {
    if (impToImp) {
      // With impToImp 2 this gives 6 for input orientation 1 and 10 for the others.
      e.reorderMode = e.impToImp + 4 + (e.inOrient != 1 ? 4 : 0);
      if (!e.scratch.reserve(count)) {
        errno = ENOMEM;
        return -1;
      }
      e.swapAny = o->swapping.inp == SWAPPING_YES || o->swapping.out == SWAPPING_YES;
    }
    // Visual input of the opposite orientation is turned round first and then reordered as if it
    // had the output orientation; e.inOrient is put back afterwards.
    const bool flipVisual = o->typeoftext.inp == TEXT_VISUAL && e.inOrient != e.outOrient;
    const std::uint32_t savedIn = e.inOrient;
    if (flipVisual) {
      InvertBuffer(e.uni.data, count);
      e.inOrient = e.outOrient;
    }
    if (int rc = UCB2VIS(e, *o)) return rc;
    e.inOrient = savedIn;
    if (flipVisual) {
      // Maps and levels name positions of the input as it was given.
      for (std::size_t i = 0; i < count; ++i) e.mapOI.data[i] = count - 1 - e.mapOI.data[i];
      // Built as the inverse of the corrected mapOI, so it has to follow that correction. With
      // count 5, a cell that came from position 0 of the turned text now names position 4.
      for (std::size_t i = 0; i < count; ++i) e.mapIO.data[e.mapOI.data[i]] = i;
      std::reverse(e.levels.data, e.levels.data + count);
    }
    if (count == 1) e.levels.data[0] ^= 0x80;
    produced = e.outCount;
    reordered = true;
  } else {
    // Text of one type is reversed only if it is visual and the orientations differ; otherwise it
    // is copied unit by unit.
    const bool reverse = o->typeoftext.inp == TEXT_VISUAL && o->typeoftext.out == TEXT_VISUAL &&
                         e.inOrient != e.outOrient;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t s = reverse ? count - 1 - i : i;
      e.uni2.data[i] = reverse ? (e.uni.data[s] & 0xFFFF) : e.uni.data[s];
      // The two maps are inverses of each other. Reversing four characters, output 0 takes input
      // 3, so mapOI[0] is 3 and mapIO[3] is 0.
      e.mapOI.data[i] = s;
      e.mapIO.data[s] = i;
      e.levels.data[i] = e.inOrient == 2 ? 1 : 0;
    }
  }

  const std::size_t room = *outSize / unitBytes;
  // Reordering may produce more than count, so the length is limited again before anything is
  // written.
  const std::size_t written = std::min(produced, room);
  if (unicodeOut) {
    std::copy(e.uni2.data, e.uni2.data + written, static_cast<std::uint32_t*>(output));
  } else {
    auto* bytes = static_cast<unsigned char*>(output);
    UnicodeToSingleByte(e.uni2.data, bytes, written, e.outCp);
    // Shapes the finished bytes of visual text that was copied or reversed; text that went through
    // UCB2VIS skips this step.
    if (!reordered && e.shapeValue && e.outCp == 2 && o->shapingActive && o->typeoftext.inp == TEXT_VISUAL)
      BidiShape(bytes, written, e.option[0].out, e.option[3].out, e.outOrient == 2 ? 1 : 0, e.shapeValue);
  }
  if (produced > room) {
    errno = E2BIG;
    result = -1;
  }
  // Positions count from the start index, not from the beginning of the caller's input. This map
  // and the levels have one entry for each input character, outToIn one for each character
  // written.
  if (inToOut) std::copy(e.mapIO.data, e.mapIO.data + count, inToOut);
  if (outToIn) std::copy(e.mapOI.data, e.mapOI.data + written, outToIn);
  if (levels) std::copy(e.levels.data, e.levels.data + count, levels);
  *outSize = written * unitBytes;
  // Points past the characters used. With ten characters and room for six it becomes 6, and the
  // next call continues there.
  if (inIndex) *inIndex = start + count;
  return result;
}

int BidiTransform(LayoutObjectRec* o, const char* input, std::size_t inSize, void* output, std::size_t* outSize,
                  std::uint64_t* inToOut, std::uint64_t* outToIn, unsigned char* levels, std::size_t* inIndex) {
  EngineState& e = *o->engine;
  resetEngine(e);
  if (!input) return 0;
  // Unicode input needs no widening, so the wide transform does all the size checks; byteOutput
  // tells it that the output size is in bytes.
  if (e.inCp == kUnicodeTable) {
    // Unicode input: 32-bit units, a quarter of the byte count.
    const std::size_t units = inSize == kAllOnes ? kAllOnes : inSize / 4;
    e.byteOutput = true;
    const int rc = wcsBidiTransform(o, reinterpret_cast<const std::uint32_t*>(input), units, output, outSize,
                                    inToOut, outToIn, levels, inIndex);
    e.byteOutput = false;
    return rc;
  }
  std::size_t count = inSize == kAllOnes ? std::strlen(input) : inSize;
  std::size_t start = 0;
  int result = 0;
  // Counts one byte for each character. For Unicode output the wide transform cuts again: ten
  // characters and twelve bytes pass here but only three are transformed there.
  if (!sizeRules(o, count, outSize, output, inIndex, start, result, 1)) return result;
  const auto* bytes = reinterpret_cast<const unsigned char*>(input) + start;
  if (!e.bytes.reserve(count) || !e.wide.reserve(count + 1)) return 12;
  std::copy(bytes, bytes + count, e.bytes.data);
  // Has to run on the bytes before they are widened, and on a copy because the input is const.
  if ((e.outCp == 0 || e.outCp == 2) && arabicInput(e.inCp)) tashkeelsb(e, *o, e.bytes.data, count);
  SingleByteToUnicode(e.bytes.data, e.wide.data, count, e, *o, 1);
  // The page is switched after the conversion, which is handed the engine with the original page
  // still in it, and restored once the wide transform is done.
  e.savedInCp = e.inCp;
  e.inCp = kUnicodeTable;
  e.byteOutput = true;
  // The wide buffer already begins at start, so the inner index counts from 0 and start is added
  // when it is handed back.
  std::size_t index = 0;
  const int rc = wcsBidiTransform(o, e.wide.data, count, output, outSize, inToOut, outToIn, levels, &index);
  e.byteOutput = false;
  e.inCp = e.savedInCp;
  e.savedInCp = kNoIndex;
  if (inIndex) *inIndex = start + index;
  // An error from the wide transform takes precedence; otherwise a cut made here is still reported
  // as -1.
  return rc != 0 ? rc : result;
}

}  // namespace tqz::bidi
