// Layout objects: creation from a locale-style name, the magic check and the
// dispatch of the exported functions, the code sets the engine knows.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include "bidi/cp_tables.hpp"
#include "bidi/engine.hpp"
#include "platform/c_boundary.hpp"

namespace tqz::bidi {

namespace {

// Code-set indexes 1-50 in order.
const unsigned kCodeSets[] = {420,   424,   425,   856,   862,   864,   916,   1046,  1089,  1255,
                              1256,  8612,  12708, 13488, 61952, 62208, 62209, 62210, 62211, 62213,
                              62215, 62218, 62220, 62221, 62222, 62223, 62224, 62225, 62226, 62227,
                              62228, 62229, 62230, 62231, 62232, 62233, 62234, 62235, 62236, 62237,
                              62238, 62239, 62240, 62241, 62242, 62243, 62244, 62245, 62248, 62251};
constexpr unsigned kCodeSetCount = sizeof kCodeSets / sizeof kCodeSets[0];

// Table index of each code set, in the same order (62237 has no row of its
// own in the CCSID map and takes the table of 862).
const unsigned char kCodePageOfCodeSet[] = {0, 6, 1, 8, 7, 2, 9, 3, 4,  10, 5, 0, 0, 11, 11, 8, 7,
                                            9, 6, 7, 10, 2, 8, 7, 9, 10, 0, 2, 3, 4, 5,  6, 8, 7,
                                            9, 0, 0, 6, 8, 7, 9, 10, 6, 8, 7, 9, 10, 6, 3, 1};
static_assert(sizeof kCodePageOfCodeSet == kCodeSetCount, "one table index per code set");

// These are positions in kCodeSets counted from 1, so 1 is 420 and 50 is 62251. Positions 14 and
// 15, the two that map to the Unicode table, are absent, so an object named after one of them
// starts with shaping off.
const unsigned char kArabicCodeSets[] = {1, 3, 6, 8, 9, 11, 12, 13, 22, 27, 28, 29, 30, 31, 36, 37, 49, 50};

// The code-set list as the engine keeps it: 0xFF, index byte, 0xFF, CCSID.
struct CodeSetString {
  // An entry takes at most 8 bytes, three of framing and five digits, so 9 per entry is enough;
  // the extra 2 hold the closing 0xFF and the final zero.
  char text[kCodeSetCount * 9 + 2];
  CodeSetString() {
    char* p = text;
    for (unsigned i = 0; i < kCodeSetCount; ++i) {
      *p++ = '\xFF';
      *p++ = static_cast<char>(i + 1);
      *p++ = '\xFF';
      // The count returned leaves out the terminating zero, so the next 0xFF overwrites it and the
      // list stays one unbroken string.
      p += std::snprintf(p, 7, "%u", kCodeSets[i]);
    }
    *p++ = '\xFF';
    *p = 0;
  }
};
const CodeSetString& codeSetString() {
  static const CodeSetString s;
  return s;
}

int BidiClose(LayoutObjectRec* object) {
  // Clearing the pointer makes a second close do nothing. The object itself stays allocated, and
  // m_destroy_layout or m_create_layout frees it afterwards.
  if (object->engine) {
    object->engine->releaseAll();
    delete object->engine;
    object->engine = nullptr;
  }
  return 0;
}

LayoutObjectRec* BidiCreate(LayoutObjectRec* object) { return object; }

void setDefaults(LayoutObjectRec* o, bool arabic) {
  o->orientation = {ORIENTATION_LTR, ORIENTATION_LTR};
  o->context = {CONTEXT_LTR, CONTEXT_LTR};
  o->typeoftext = {TEXT_IMPLICIT, TEXT_VISUAL};
  o->implicitalg = {IMPLICIT_BASIC, IMPLICIT_BASIC};
  o->swapping = {SWAPPING_NO, SWAPPING_YES};
  // Only the output side of numerals and shaping depends on the code set; the input side starts
  // out nominal for both kinds.
  o->numerals = {NUMERALS_NOMINAL, arabic ? NUMERALS_CONTEXTUAL : NUMERALS_NOMINAL};
  o->shaping = {TEXT_NOMINAL, arabic ? TEXT_SHAPED : TEXT_NOMINAL};
}

// Builds an object from the part of the name after the first dot: "Arabic.420" gives code set
// "420", index 1. The part before the dot is not looked at. The magic word is left at zero here,
// so the exported functions refuse the object until m_create_layout sets it.
LayoutObjectRec* LayoutObjectInit(const char* name) {
  if (!name) name = std::setlocale(LC_CTYPE, nullptr);
  auto* o = static_cast<LayoutObjectRec*>(std::calloc(1, sizeof(LayoutObjectRec)));
  if (!o) {
    errno = ENOMEM;
    return nullptr;
  }
  o->create = &BidiCreate;
  o->close = &BidiClose;
  o->getValues = &BidiGetValues;
  o->setValues = &BidiSetValues;
  o->transform = &BidiTransform;
  o->wtransform = &wcsBidiTransform;
  o->activeDirectional = 1;
  const char* dot = name ? std::strchr(name, '.') : nullptr;
  if (!dot) {
    std::free(o);
    errno = EBADF;
    return nullptr;
  }
  // At most one byte less than the field is copied, and calloc zeroed the field, so the name stays
  // terminated even when it is cut.
  std::strncpy(o->codeSetName, dot + 1, sizeof o->codeSetName - 1);
  const std::uint32_t cs = StrIndex(o->codeSetName);
  const bool arabic = isArabicCodeSet(cs);
  o->shapingActive = arabic ? 1 : 0;
  o->shapeCharsetSize = arabic ? 1 : 0;
  o->shapeContextBefore = arabic ? 2 : 0;
  o->shapeContextAfter = arabic ? 3 : 0;
  setDefaults(o, arabic);
  o->checkMode = 2;
  o->engine = new (std::nothrow) EngineState;
  if (!o->engine) {
    std::free(o);
    // Set after the free, so that nothing the free does to errno can hide the reason.
    errno = ENOMEM;
    return nullptr;
  }
  EngineState& e = *o->engine;
  // Both sides start with the same code set, so a single-byte one gets an identity table; a later
  // ShapeCharset value changes only the output side.
  e.inCs = e.outCs = cs;
  SetCP2CPtable(e);
  const char* rt = std::getenv("BidiRoundTrip");
  e.roundTrip = rt && rt[0] == '1';
  const char* ii = std::getenv("BidiImpToImp");
  // Keeps three cases apart: 1 for a value starting with '0', 2 for one starting with '1', and 0
  // when the variable is unset or starts otherwise.
  e.impToImp = (ii && ii[0] == '0') ? 1 : (ii && ii[0] == '1') ? 2 : 0;
  return o;
}

bool valid(LayoutObjectRec* o) { return o && o->magic == kLayoutMagic; }

}  // namespace

// Finds the index by scanning the framed list. For "420" the first 0xFF is too near the start, the
// second has 0xFF two bytes before it and "420" then 0xFF after it, so the byte between the two,
// 1, is returned. The closing 0xFF makes the match exact: "622" does not find 62208.
std::uint32_t StrIndex(const char* name) {
  if (!name || !*name) return kNoIndex;
  const char* s = codeSetString().text;
  const std::size_t n = std::strlen(name);
  for (const char* p = s; (p = std::strchr(p, '\xFF')) != nullptr; ++p) {
    // An entry is FF index FF text; p points at the second FF when p[-1] is the index.
    if (p - s >= 2 && p[-2] == '\xFF' && std::strncmp(p + 1, name, n) == 0 && p[1 + n] == '\xFF')
      return static_cast<unsigned char>(p[-1]);
  }
  return kNoIndex;
}

// Inverse of StrIndex. Each name is written into its static slot on first use, so the caller must
// not free the pointer.
const char* codeSetName(std::uint32_t index) {
  static char names[kCodeSetCount][8];
  if (index < 1 || index > kCodeSetCount) return nullptr;
  if (!names[index - 1][0]) std::snprintf(names[index - 1], sizeof names[0], "%u", kCodeSets[index - 1]);
  return names[index - 1];
}

std::uint32_t codePageOfCodeSet(std::uint32_t index) {
  if (index < 1 || index > kCodeSetCount) return kUnicodeTable;
  return kCodePageOfCodeSet[index - 1];
}

bool isArabicCodeSet(std::uint32_t index) {
  for (unsigned char a : kArabicCodeSets)
    if (a == index) return true;
  return false;
}

// Must run again whenever inCs or outCs changes, as the page numbers and the byte table are
// derived from them. With Unicode on either side hasS2S is false and s2s keeps its old content, so
// check the flag before reading the table.
void SetCP2CPtable(EngineState& e) {
  e.inCp = codePageOfCodeSet(e.inCs);
  e.outCp = codePageOfCodeSet(e.outCs);
  e.hasS2S = false;
  if (e.inCp == kUnicodeTable || e.outCp == kUnicodeTable) return;
  e.hasS2S = true;
  for (unsigned b = 0; b < 256; ++b) {
    // Code sets that share a page, such as 424 and 62211 on table 6, get an identity map, so each
    // byte survives even if the page has no round trip for it.
    if (e.inCp == e.outCp) {
      e.s2s[b] = static_cast<std::uint8_t>(b);
    } else {
      const std::uint16_t u = kCodePageTables[e.inCp].toUnicode[b];
      e.s2s[b] = fromUnicode(kCodePageTables[e.outCp], u);
    }
  }
}

void resetEngine(EngineState& e) {
  e.reset = 0;
  e.thaiState = 0;
  e.inhibitShaping = false;
}

}  // namespace tqz::bidi

using namespace tqz::bidi;
using tqz::boundary::guardedOr;

extern "C" {

LayoutObject m_create_layout(const char* name, const char* modifier) {
  return guardedOr<LayoutObject>("m_create_layout", nullptr, nullptr, [&]() -> LayoutObject {
    LayoutObjectRec* o = LayoutObjectInit(name);
    if (!o) return nullptr;
    o->magic = kLayoutMagic;
    o = o->create(o);
    if (modifier && !ParseModifier(o, modifier)) {
      // Closing and freeing may change errno, so the reason left by ParseModifier is kept and put
      // back.
      const int saved = errno;
      o->close(o);
      o->magic = 0;
      std::free(o);
      errno = saved;
      return nullptr;
    }
    return o;
  });
}

int m_destroy_layout(LayoutObject o) {
  return guardedOr<int>("m_destroy_layout", -1, -1, [&] {
    if (!valid(o)) {
      errno = EBADF;
      return -1;
    }
    o->close(o);
    o->magic = 0;
    std::free(o);
    return 0;
  });
}

int m_setvalues_layout(LayoutObject o, const LayoutValueRecord* values, int* index) {
  return guardedOr<int>("m_setvalues_layout", -1, -1, [&] {
    if (!valid(o)) {
      errno = EINVAL;
      // An index of -1 marks a bad object; a refused record reports its own position, 0 or higher.
      if (index) *index = -1;
      return -1;
    }
    return o->setValues(o, const_cast<LayoutValueRecord*>(values), index);
  });
}

int m_getvalues_layout(LayoutObject o, LayoutValueRecord* values, int* index) {
  return guardedOr<int>("m_getvalues_layout", -1, -1, [&] {
    if (!valid(o)) {
      errno = EINVAL;
      if (index) *index = -1;
      return -1;
    }
    return o->getValues(o, values, index);
  });
}

int m_transform_layout(LayoutObject o, const char* in, std::size_t inSize, void* out, std::size_t* outSize,
                       std::uint64_t* inToOut, std::uint64_t* outToIn, unsigned char* levels,
                       std::size_t* inIndex) {
  return guardedOr<int>("m_transform_layout", ENOMEM, -1, [&] {
    if (!valid(o)) {
      errno = EBADF;
      return -1;
    }
    return o->transform(o, in, inSize, out, outSize, inToOut, outToIn, levels, inIndex);
  });
}

int m_wtransform_layout(LayoutObject o, const std::uint32_t* in, std::size_t inSize, void* out,
                        std::size_t* outSize, std::uint64_t* inToOut, std::uint64_t* outToIn,
                        unsigned char* levels, std::size_t* inIndex) {
  return guardedOr<int>("m_wtransform_layout", ENOMEM, -1, [&] {
    if (!valid(o)) {
      errno = EBADF;
      return -1;
    }
    return o->wtransform(o, in, inSize, out, outSize, inToOut, outToIn, levels, inIndex);
  });
}

}  // extern "C"
