// Setting and getting the layout values of an object.
#include <cerrno>
#include <cstring>

#include "bidi/engine.hpp"

namespace tqz::bidi {

namespace {

// The low seven bits of a name form a set of descriptors, so one record can set or read several at
// once.
constexpr std::uint32_t kDescriptorBits = 0x7F;

// Compares the field in place, without shifting: 0x200 under mask 0xF00 lies within 0x100 to
// 0x300. Bits outside the mask are ignored.
bool inRange(std::uint32_t v, std::uint32_t mask, std::uint32_t lo, std::uint32_t hi) {
  const std::uint32_t m = v & mask;
  return m >= lo && m <= hi;
}

// Stores the descriptors a record names, in the engine's order; false at the
// first value refused (those stored before it stay).
bool setDescriptors(LayoutObjectRec* o, std::uint32_t id, const LayoutTextDescriptorRec& v) {
  // Each descriptor owns one hex digit of the value, orientation the lowest and shaping the
  // seventh, so a single pair can serve several names. An inp of 0x100201 holds orientation 1,
  // text type 0x200 and numerals 0x100000. The text type is stored first because the numerals
  // check further down reads it.
  EngineState& e = *o->engine;
  if (id & TypeOfText) {
    if (!inRange(v.inp, 0xF00, 0x100, 0x300) || !inRange(v.out, 0xF00, 0x100, 0x300)) return false;
    o->typeoftext = {v.inp & 0xF00, v.out & 0xF00};
    resetEngine(e);
    // Visual to visual does not allow contextual numerals, so a value left from earlier is turned
    // nominal here. Asking for them afterwards is refused in the numerals step.
    if (o->typeoftext.inp == TEXT_VISUAL && o->typeoftext.out == TEXT_VISUAL &&
        o->numerals.out == NUMERALS_CONTEXTUAL)
      o->numerals.out = NUMERALS_NOMINAL;
    // With implicit text on either side, an output shaping other than shaped or nominal falls back
    // to nominal. A TextShaping bit in the same record is handled later and can still replace it.
    if ((o->typeoftext.inp == TEXT_IMPLICIT || o->typeoftext.out == TEXT_IMPLICIT) &&
        o->shaping.out != TEXT_SHAPED && o->shaping.out != TEXT_NOMINAL)
      o->shaping.out = TEXT_NOMINAL;
  }
  if (id & Orientation) {
    if (!inRange(v.inp, 0xF, 1, 5) || !inRange(v.out, 0xF, 1, 5)) return false;
    o->orientation = {v.inp & 0xF, v.out & 0xF};
    resetEngine(e);
  }
  if (id & Context) {
    const std::uint32_t i = v.inp & 0xF0, x = v.out & 0xF0;
    if ((i != CONTEXT_LTR && i != CONTEXT_RTL) || (x != CONTEXT_LTR && x != CONTEXT_RTL)) return false;
    o->context = {i, x};
  }
  if (id & ImplicitAlg) {
    const std::uint32_t i = v.inp & 0xF000, x = v.out & 0xF000;
    if ((i != IMPLICIT_BASIC && i != IMPLICIT_UCS) || (x != IMPLICIT_BASIC && x != IMPLICIT_UCS)) return false;
    o->implicitalg = {i, x};
  }
  if (id & Swapping) {
    const std::uint32_t i = v.inp & 0xF0000, x = v.out & 0xF0000;
    if ((i != SWAPPING_NO && i != SWAPPING_YES) || (x != SWAPPING_NO && x != SWAPPING_YES)) return false;
    o->swapping = {i, x};
  }
  if (id & Numerals) {
    if (!inRange(v.inp, 0xF00000, 0x100000, 0x300000) || !inRange(v.out, 0xF00000, 0x100000, 0x300000))
      return false;
    const std::uint32_t x = v.out & 0xF00000;
    if (o->typeoftext.inp == TEXT_VISUAL && o->typeoftext.out == TEXT_VISUAL && x == NUMERALS_CONTEXTUAL)
      return false;
    // An object created for a code set outside the Arabic list takes nominal output numerals only.
    if (!o->shapingActive && x != NUMERALS_NOMINAL) return false;
    o->numerals = {v.inp & 0xF00000, x};
  }
  if (id & TextShaping) {
    if (!inRange(v.inp, 0xF000000, 0x1000000, 0x6000000) || !inRange(v.out, 0xF000000, 0x1000000, 0x6000000))
      return false;
    o->shaping = {v.inp & 0xF000000, v.out & 0xF000000};
  }
  return true;
}

// Stores one pair per call. The tests run in the order 2, 3, 4, 1 and the first bit found wins.
// Pair n is kept in option[n - 1], and bits outside the pair's mask are dropped without an error.
bool setOptionPair(EngineState& e, std::uint32_t id, const LayoutTextDescriptorRec& v) {
  if (id & OptionPair2) {
    e.option[1] = {v.inp & 0x80000000u, v.out & 0x80000000u};
    return true;
  }
  if (id & OptionPair3) {
    // Of the values the mask 0xB0000000 lets through, just three are accepted; 0x80000000 or
    // 0x20000000 alone is refused.
    auto ok = [](std::uint32_t x) { return x == 0 || x == 0xA0000000u || x == 0xB0000000u; };
    const std::uint32_t i = v.inp & 0xB0000000u, x = v.out & 0xB0000000u;
    if (!ok(i) || !ok(x)) return false;
    e.option[2] = {i, x};
    return true;
  }
  if (id & OptionPair4) {
    const std::uint32_t i = v.inp & 0x30000000u, x = v.out & 0x30000000u;
    // The two bits exclude each other: either may be set, or neither, but not both.
    if (i == 0x30000000u || x == 0x30000000u) return false;
    e.option[3] = {i, x};
    return true;
  }
  if (id & OptionPair1) {
    e.option[0] = {v.inp & 0x40000000u, v.out & 0x40000000u};
    return true;
  }
  return false;
}

bool setOne(LayoutObjectRec* o, const LayoutValueRecord& r) {
  const std::uint32_t id = r.name;
  if (!r.value) return false;
  // These four can be read through getOne but not set.
  if (id == ActiveDirectional || id == ActiveShapeEditing || id == ShapeCharsetSize || id == ShapeContextSize)
    return false;
  if (id == ShapeCharset) {
    const char* text = static_cast<const char*>(r.value);
    std::strncpy(o->codeSetName, text, 24);
    o->codeSetName[24] = 0;
    // Only the output code set changes; the input keeps the one from creation. The conversion
    // table has to be rebuilt at once to match the new pair.
    o->engine->outCs = StrIndex(o->codeSetName);
    SetCP2CPtable(*o->engine);
    o->shapeCharsetSize = 1;
    return true;
  }
  // Option names live in the top four bits and cannot be mixed with lower ones: 0x10000001 is
  // refused. Below that, a name with descriptor bits must have no others, so 0x81 fails too.
  if (id > 0xFFFFFFF && (id & 0xFFFFFFF)) return false;
  const auto& v = *static_cast<const LayoutTextDescriptorRec*>(r.value);
  if ((id & kDescriptorBits) == 0) return setOptionPair(*o->engine, id, v);
  if (id & ~kDescriptorBits) return false;
  return setDescriptors(o, id, v);
}

const LayoutTextDescriptorRec* descriptorByBit(const LayoutObjectRec* o, std::uint32_t bit) {
  switch (bit) {
    case Orientation: return &o->orientation;
    case Context: return &o->context;
    case TypeOfText: return &o->typeoftext;
    case ImplicitAlg: return &o->implicitalg;
    case Swapping: return &o->swapping;
    case Numerals: return &o->numerals;
    case TextShaping: return &o->shaping;
    default: return nullptr;
  }
}

// Joins the chosen descriptors into one pair. Their fields sit in separate hex digits, so the OR
// loses nothing and the result has the layout that setDescriptors reads.
LayoutTextDescriptorRec orOf(const LayoutObjectRec* o, std::uint64_t bits) {
  LayoutTextDescriptorRec r{0, 0};
  for (std::uint32_t bit = 1; bit <= TextShaping; bit <<= 1) {
    if (!(bits & bit)) continue;
    const LayoutTextDescriptorRec* d = descriptorByBit(o, bit);
    r.inp |= d->inp;
    r.out |= d->out;
  }
  return r;
}

const char* shapeCharsetText(const LayoutObjectRec* o) {
  if (o->shapingActive) return o->codeSetName;
  const char* n = codeSetName(o->engine->outCs);
  return n ? n : "???";
}

bool getOne(const LayoutObjectRec* o, const LayoutValueRecord& r) {
  if (!r.value) return false;
  std::uint32_t id = r.name;
  if (id & QueryValueSize) {
    // A size query writes the byte count as a 32-bit word to r.value in place of the value. The
    // charset size includes the terminating zero, so "420" gives 4. Option pairs have no size
    // answer and are refused.
    id &= ~QueryValueSize;
    std::uint32_t size;
    if (id == ShapeCharset)
      size = static_cast<std::uint32_t>(std::strlen(shapeCharsetText(o)) + 1);
    else if ((id & kDescriptorBits) && !(id & ~kDescriptorBits))
      size = 8;
    else if (id == ShapeContextSize || id == InOutTextDescrMask || id == InOnlyTextDescr || id == OutOnlyTextDescr)
      size = 8;
    else if (id == ActiveDirectional || id == ActiveShapeEditing || id == ShapeCharsetSize || id == CheckMode)
      size = 4;
    else
      return false;
    *static_cast<std::uint32_t*>(r.value) = size;
    return true;
  }
  if (id == ShapeCharset) {
    const char* t = shapeCharsetText(o);
    // The whole text and its zero are copied with no length check, so the caller has to ask for
    // the size first and provide that much room.
    std::memcpy(r.value, t, std::strlen(t) + 1);
    return true;
  }
  if ((id & kDescriptorBits) && !(id & ~kDescriptorBits)) {
    *static_cast<LayoutTextDescriptorRec*>(r.value) = orOf(o, id);
    return true;
  }
  auto* word = static_cast<std::uint32_t*>(r.value);
  switch (id) {
    case ActiveDirectional: *word = o->activeDirectional; return true;
    case ActiveShapeEditing: *word = o->shapingActive; return true;
    case ShapeCharsetSize: *word = o->shapeCharsetSize; return true;
    case CheckMode: *word = o->checkMode; return true;
    case ShapeContextSize:
      *static_cast<LayoutTextDescriptorRec*>(r.value) = {o->shapeContextBefore, o->shapeContextAfter};
      return true;
    // The mask and the two joined descriptor values are written as 64-bit words, so the caller
    // needs 8 bytes here, not the 4 that the cases above use.
    case InOutTextDescrMask: *static_cast<std::uint64_t*>(r.value) = o->descriptorMask; return true;
    case InOnlyTextDescr: *static_cast<std::uint64_t*>(r.value) = orOf(o, o->descriptorMask).inp; return true;
    case OutOnlyTextDescr: *static_cast<std::uint64_t*>(r.value) = orOf(o, o->descriptorMask).out; return true;
    default: break;
  }
  const EngineState& e = *o->engine;
  auto* pair = static_cast<LayoutTextDescriptorRec*>(r.value);
  int n = (id == OptionPair1) ? 0 : (id == OptionPair2) ? 1 : (id == OptionPair3) ? 2 : (id == OptionPair4) ? 3 : -1;
  if (n < 0) return false;
  // The bits are ORed into the caller's pair, so whatever it held before stays; zero it first to
  // read the option alone.
  pair->inp |= e.option[n].in;
  pair->out |= e.option[n].out;
  return true;
}

}  // namespace

// Applies the records in order until one has the name 0, which must end the list. On a refusal
// index holds the position of that record and the earlier ones remain in force. A null or empty
// list succeeds and leaves index untouched.
int BidiSetValues(LayoutObjectRec* o, LayoutValueRecord* values, int* index) {
  int dummy = 0;
  if (!index) index = &dummy;
  errno = 0;
  if (!values) return 0;
  for (int i = 0; values[i].name != 0; ++i) {
    *index = i;
    if (!setOne(o, values[i])) {
      errno = EINVAL;
      return -1;
    }
  }
  return 0;
}

// Follows the same list rules as BidiSetValues, but writes through each record's value pointer;
// results written before a refused record stay there.
int BidiGetValues(LayoutObjectRec* o, LayoutValueRecord* values, int* index) {
  int dummy = 0;
  if (!index) index = &dummy;
  errno = 0;
  if (!values) return 0;
  for (int i = 0; values[i].name != 0; ++i) {
    *index = i;
    if (!getOne(o, values[i])) {
      errno = EINVAL;
      return -1;
    }
  }
  return 0;
}

}  // namespace tqz::bidi
