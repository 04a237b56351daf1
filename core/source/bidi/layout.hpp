// The exported face of the bidirectional text engine: layout objects, their
// values and transforms, the conversion entry for bidirectional CCSIDs, and
// the Thai and Vietnamese transforms. Plain C linkage; errors through errno
// with a result of -1, as the callers of such interfaces expect.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/export.hpp"

extern "C" {

struct LayoutObjectRec;
typedef LayoutObjectRec* LayoutObject;

// One layout value to set or get: an identifier (the bits below) and a
// pointer to its value: a LayoutTextDescriptorRec for the seven descriptors,
// text for shapcharset, a 32- or 64-bit word for the others.
struct LayoutValueRecord {
  std::uint32_t name;
  void* value;
};

struct LayoutTextDescriptorRec {
  std::uint32_t inp;
  std::uint32_t out;
};

// Identifiers.
enum : std::uint32_t {
  Orientation = 0x1,
  Context = 0x2,
  TypeOfText = 0x4,
  ImplicitAlg = 0x8,
  Swapping = 0x10,
  Numerals = 0x20,
  TextShaping = 0x40,
  ActiveDirectional = 0x10000,
  ActiveShapeEditing = 0x20000,
  ShapeCharset = 0x40000,
  ShapeCharsetSize = 0x80000,
  ShapeContextSize = 0x100000,
  InOutTextDescrMask = 0x200000,
  InOnlyTextDescr = 0x400000,
  OutOnlyTextDescr = 0x800000,
  CheckMode = 0x1000000,
  QueryValueSize = 0x2000000,
  OptionPair4 = 0x4000000,
  OptionPair1 = 0x8000000,
  OptionPair2 = 0x10000000,
  OptionPair3 = 0x20000000,
};

// Values.
enum : std::uint32_t {
  ORIENTATION_LTR = 0x1,
  ORIENTATION_RTL = 0x2,
  ORIENTATION_TTBRL = 0x3,
  ORIENTATION_TTBLR = 0x4,
  ORIENTATION_CONTEXTUAL = 0x5,
  CONTEXT_LTR = 0x10,
  CONTEXT_RTL = 0x20,
  TEXT_IMPLICIT = 0x100,
  TEXT_EXPLICIT = 0x200,
  TEXT_VISUAL = 0x300,
  IMPLICIT_BASIC = 0x1000,
  IMPLICIT_UCS = 0x2000,
  SWAPPING_NO = 0x10000,
  SWAPPING_YES = 0x20000,
  NUMERALS_NOMINAL = 0x100000,
  NUMERALS_NATIONAL = 0x200000,
  NUMERALS_CONTEXTUAL = 0x300000,
  TEXT_SHAPED = 0x1000000,
  TEXT_NOMINAL = 0x2000000,
  TEXT_SHFORM1 = 0x3000000,
  TEXT_SHFORM2 = 0x4000000,
  TEXT_SHFORM3 = 0x5000000,
  TEXT_SHFORM4 = 0x6000000,
};

TQZ_EXPORT LayoutObject m_create_layout(const char* name, const char* modifier);
TQZ_EXPORT int m_destroy_layout(LayoutObject object);
TQZ_EXPORT int m_setvalues_layout(LayoutObject object, const LayoutValueRecord* values, int* index);
TQZ_EXPORT int m_getvalues_layout(LayoutObject object, LayoutValueRecord* values, int* index);
// Sizes count bytes for m_transform_layout and characters (32-bit units) for
// m_wtransform_layout; a size of all ones means "up to the terminator". The
// maps hold positions, the levels one byte a character; each may be null.
TQZ_EXPORT int m_transform_layout(LayoutObject object, const char* input, std::size_t inputSize, void* output,
                                  std::size_t* outputSize, std::uint64_t* inToOut, std::uint64_t* outToIn,
                                  unsigned char* levels, std::size_t* inputIndex);
TQZ_EXPORT int m_wtransform_layout(LayoutObject object, const std::uint32_t* input, std::size_t inputSize,
                                   void* output, std::size_t* outputSize, std::uint64_t* inToOut,
                                   std::uint64_t* outToIn, unsigned char* levels, std::size_t* inputIndex);

TQZ_EXPORT int ThaiTransform(LayoutObject object, const std::uint32_t* input, std::size_t inputCount,
                             std::uint32_t* output, std::size_t* outputCount, std::uint64_t* inToOut,
                             std::uint64_t* outToIn, unsigned char* levels);
// outputCount is in/out: the room of output on entry, the characters written on return.
TQZ_EXPORT int VNTransform(LayoutObject object, const std::uint32_t* input, std::size_t inputCount,
                           std::uint32_t* output, std::size_t* outputCount, std::uint64_t* inToOut,
                           std::uint64_t* outToIn, unsigned char* levels);
TQZ_EXPORT std::uint32_t VNcomposedDiac(std::uint32_t letter, std::uint32_t diacritic);
TQZ_EXPORT std::uint32_t VNcomposedTone(std::uint32_t base, std::uint32_t tone);
TQZ_EXPORT int IsEnglish(std::uint32_t code);
TQZ_EXPORT int IsVN(std::uint32_t code);

}  // extern "C"
