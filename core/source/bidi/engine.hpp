// Internals of a layout object: its descriptors and the engine state with the
// work buffers that the transforms reuse between calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bidi/layout.hpp"

namespace tqz::bidi {

constexpr std::uint32_t kLayoutMagic = 0xA5F00F5A;
constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;
constexpr std::size_t kAllOnes = static_cast<std::size_t>(-1);
constexpr std::uint32_t kNoNumerals = 0x1000;  // numerals to apply when both sides agree

// A zeroed buffer that grows, never shrinks, and lives until the object goes.
template <typename T>
struct WorkBuffer {
  T* data = nullptr;
  std::size_t capacity = 0;

  // Makes room for count elements; false (capacity 0) when memory runs out.
  bool reserve(std::size_t count) {
    if (count <= capacity && data) return true;
    std::free(data);
    data = nullptr;
    capacity = 0;
    if (count == 0) count = 1;
    data = static_cast<T*>(std::calloc(count, sizeof(T)));
    if (!data) return false;
    capacity = count;
    return true;
  }
  void release() {
    std::free(data);
    data = nullptr;
    capacity = 0;
  }
};

struct OptionPair {
  std::uint32_t in;
  std::uint32_t out;
};

struct EngineState {
  std::uint32_t reset = 0;  // 0: shaping state starts over
  // Option pairs 1-4 (index 0-3) used by shaping and the reordering.
  OptionPair option[4] = {{0x40000000, 0}, {0, 0}, {0xB0000000, 0xB0000000}, {0, 0}};
  std::uint32_t inCp = 0, outCp = 0;  // table indexes 0-11
  std::uint32_t savedInCp = kNoIndex;  // the input code page while single-byte text is widened
  bool byteOutput = false;             // the output size counts bytes (the single-byte entry)
  std::uint32_t inCs = kNoIndex, outCs = kNoIndex;  // code-set indexes
  bool hasS2S = false;
  std::uint8_t s2s[256] = {};  // single byte of the input code page to one of the output's
  std::uint32_t inOrient = 1, outOrient = 1;  // resolved
  std::size_t count = 0;
  std::size_t outSize = 0;
  std::size_t outCount = 0;  // characters the reordering and shaping produced
  std::uint32_t shapeValue = 0;
  bool swapDiffers = false;
  bool swapAny = false;
  std::uint32_t numerals = kNoNumerals;
  std::uint32_t outTypeOfText = TEXT_VISUAL;
  std::uint32_t inTypeOfText = TEXT_IMPLICIT;
  bool callerInToOut = false, callerOutToIn = false, callerLevels = false;
  bool roundTrip = false;
  std::uint32_t impToImp = 0;
  std::uint32_t reorderMode = 0;
  std::uint32_t phase = 0;

  // Reordering state.
  const std::uint16_t (*table)[13] = nullptr;
  std::uint32_t state = 0;
  std::uint32_t baseLevel = 0;
  std::ptrdiff_t pendingStart = -1;
  std::ptrdiff_t pendingLineSep = -1;
  bool arabicSeen = false;
  bool inhibitShaping = false;

  // Thai transform: the type bits of the cell being built.
  std::uint64_t thaiState = 0;

  WorkBuffer<std::uint32_t> uni;    // the text being transformed
  WorkBuffer<std::uint32_t> wide;   // single-byte input widened to Unicode
  WorkBuffer<std::uint8_t> bytes;   // single-byte input without its tashkeel
  WorkBuffer<std::uint32_t> uni2;   // the reordered text
  WorkBuffer<std::uint64_t> mapIO;  // input to output
  WorkBuffer<std::uint64_t> mapOI;  // output to input
  WorkBuffer<std::uint8_t> levels;
  WorkBuffer<std::uint8_t> flags;
  WorkBuffer<std::uint16_t> scratch;
  WorkBuffer<std::uint8_t> classes;  // resolved class per character
  WorkBuffer<std::uint32_t> scratchUnits;  // lam-alef placement

  void releaseAll() {
    uni.release();
    wide.release();
    bytes.release();
    uni2.release();
    mapIO.release();
    mapOI.release();
    levels.release();
    flags.release();
    scratch.release();
    classes.release();
    scratchUnits.release();
  }
};

}  // namespace tqz::bidi

struct LayoutObjectRec;
namespace tqz::bidi {
using CreateSlot = LayoutObjectRec* (*)(LayoutObjectRec*);
using CloseSlot = int (*)(LayoutObjectRec*);
using ValuesSlot = int (*)(LayoutObjectRec*, LayoutValueRecord*, int*);
using TransformSlot = int (*)(LayoutObjectRec*, const char*, std::size_t, void*, std::size_t*, std::uint64_t*,
                              std::uint64_t*, unsigned char*, std::size_t*);
using WTransformSlot = int (*)(LayoutObjectRec*, const std::uint32_t*, std::size_t, void*, std::size_t*,
                               std::uint64_t*, std::uint64_t*, unsigned char*, std::size_t*);
}  // namespace tqz::bidi

struct LayoutObjectRec {
  std::uint32_t magic;
  tqz::bidi::CreateSlot create;
  tqz::bidi::CloseSlot close;
  tqz::bidi::ValuesSlot getValues;
  tqz::bidi::ValuesSlot setValues;
  tqz::bidi::TransformSlot transform;
  tqz::bidi::WTransformSlot wtransform;
  LayoutTextDescriptorRec orientation, context, typeoftext, implicitalg, swapping, numerals, shaping;
  std::uint32_t activeDirectional;
  std::uint32_t shapingActive;
  char codeSetName[25];
  std::uint32_t shapeCharsetSize;
  std::uint64_t descriptorMask;
  std::uint32_t checkMode;
  std::uint32_t shapeContextBefore, shapeContextAfter;
  tqz::bidi::EngineState* engine;
};

namespace tqz::bidi {

// Code sets the engine knows (indexes 1-50) and their code-page tables.
std::uint32_t StrIndex(const char* name);  // code-set index, kNoIndex when unknown
const char* codeSetName(std::uint32_t index);  // nullptr when unknown
std::uint32_t codePageOfCodeSet(std::uint32_t index);  // table index 0-11
bool isArabicCodeSet(std::uint32_t index);
void SetCP2CPtable(EngineState& e);
void resetEngine(EngineState& e);

int BidiSetValues(LayoutObjectRec* object, LayoutValueRecord* values, int* index);
int BidiGetValues(LayoutObjectRec* object, LayoutValueRecord* values, int* index);
int BidiTransform(LayoutObjectRec* object, const char* input, std::size_t inputSize, void* output,
                  std::size_t* outputSize, std::uint64_t* inToOut, std::uint64_t* outToIn, unsigned char* levels,
                  std::size_t* inputIndex);
int wcsBidiTransform(LayoutObjectRec* object, const std::uint32_t* input, std::size_t inputSize, void* output,
                     std::size_t* outputSize, std::uint64_t* inToOut, std::uint64_t* outToIn,
                     unsigned char* levels, std::size_t* inputIndex);
bool ParseModifier(LayoutObjectRec* object, const char* modifier);

}  // namespace tqz::bidi
