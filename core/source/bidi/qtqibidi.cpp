// QTQIBIDI: arguments, the CCSID map and the modifier tables, the layout
// object for the pair, and the conversion of single-byte text through the
// code-page tables around the transform.
#include "bidi/qtqibidi.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bidi/cp_tables.hpp"
#include "bidi/layout.hpp"
#include "bidi/shape_unicode.hpp"
#include "platform/c_boundary.hpp"

using namespace tqz::bidi;

extern "C" {

// Holds the code sets of layout_object.cpp except 62237, so QTQIBIDI rejects that one although
// StrIndex knows it. The table column has to agree with kCodePageOfCodeSet. The language is
// compared as text in convert, so its spelling matters.
const BidiCcsidRow map_CCSID_tbl[49] = {
    {"Arabic", 420, 0, 4},     {"Hebrew", 424, 6, 4},     {"Arabic", 425, 1, 5},     {"Hebrew", 856, 8, 5},
    {"Hebrew", 862, 7, 4},     {"Arabic", 864, 2, 5},     {"Hebrew", 916, 9, 5},     {"Arabic", 1046, 3, 5},
    {"Arabic", 1089, 4, 5},    {"Hebrew", 1255, 10, 5},   {"Arabic", 1256, 5, 5},    {"Arabic", 8612, 0, 5},
    {"Arabic", 12708, 0, 8},   {"Unicode", 13488, 11, 10}, {"Unicode", 61952, 11, 10}, {"Hebrew", 62208, 8, 4},
    {"Hebrew", 62209, 7, 10},  {"Hebrew", 62210, 9, 4},   {"Hebrew", 62211, 6, 5},   {"Hebrew", 62213, 7, 5},
    {"Hebrew", 62215, 10, 4},  {"Arabic", 62218, 2, 4},   {"Hebrew", 62220, 8, 6},   {"Hebrew", 62221, 7, 6},
    {"Hebrew", 62222, 9, 6},   {"Hebrew", 62223, 10, 6},  {"Arabic", 62224, 0, 6},   {"Arabic", 62225, 2, 6},
    {"Arabic", 62226, 3, 6},   {"Arabic", 62227, 4, 6},   {"Arabic", 62228, 5, 6},   {"Hebrew", 62229, 6, 8},
    {"Hebrew", 62230, 8, 8},   {"Hebrew", 62231, 7, 8},   {"Hebrew", 62232, 9, 8},   {"Arabic", 62233, 0, 8},
    {"Arabic", 62234, 0, 9},   {"Hebrew", 62235, 6, 6},   {"Hebrew", 62236, 8, 10},  {"Hebrew", 62238, 9, 10},
    {"Hebrew", 62239, 10, 10}, {"Hebrew", 62240, 6, 11},  {"Hebrew", 62241, 8, 11},  {"Hebrew", 62242, 7, 11},
    {"Hebrew", 62243, 9, 11},  {"Hebrew", 62244, 10, 11}, {"Hebrew", 62245, 6, 10},  {"Arabic", 62248, 3, 4},
    {"Arabic", 62251, 1, 6},
};

// string type, typeoftext, numerals, orientation, shaping, swapping
const std::uint32_t map_to_modifier_tbl[8][6] = {
    {4, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_LTR, TEXT_SHAPED, SWAPPING_NO},
    {5, TEXT_IMPLICIT, NUMERALS_NOMINAL, ORIENTATION_LTR, TEXT_NOMINAL, SWAPPING_YES},
    {6, TEXT_IMPLICIT, NUMERALS_NOMINAL, ORIENTATION_RTL, TEXT_NOMINAL, SWAPPING_YES},
    {7, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_CONTEXTUAL, TEXT_NOMINAL, SWAPPING_NO},
    {8, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_RTL, TEXT_SHAPED, SWAPPING_NO},
    {9, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_RTL, TEXT_SHAPED, SWAPPING_YES},
    {10, TEXT_IMPLICIT, NUMERALS_NOMINAL, ORIENTATION_CONTEXTUAL, TEXT_NOMINAL, SWAPPING_YES},
    {11, TEXT_IMPLICIT, NUMERALS_CONTEXTUAL, ORIENTATION_CONTEXTUAL, TEXT_NOMINAL, SWAPPING_YES},
};

// Differs from the table above only in the row for type 4, where the numerals are national instead
// of nominal.
const std::uint32_t map_to_modifier_tbl_special[8][6] = {
    {4, TEXT_VISUAL, NUMERALS_NATIONAL, ORIENTATION_LTR, TEXT_SHAPED, SWAPPING_NO},
    {5, TEXT_IMPLICIT, NUMERALS_NOMINAL, ORIENTATION_LTR, TEXT_NOMINAL, SWAPPING_YES},
    {6, TEXT_IMPLICIT, NUMERALS_NOMINAL, ORIENTATION_RTL, TEXT_NOMINAL, SWAPPING_YES},
    {7, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_CONTEXTUAL, TEXT_NOMINAL, SWAPPING_NO},
    {8, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_RTL, TEXT_SHAPED, SWAPPING_NO},
    {9, TEXT_VISUAL, NUMERALS_NOMINAL, ORIENTATION_RTL, TEXT_SHAPED, SWAPPING_YES},
    {10, TEXT_IMPLICIT, NUMERALS_NOMINAL, ORIENTATION_CONTEXTUAL, TEXT_NOMINAL, SWAPPING_YES},
    {11, TEXT_IMPLICIT, NUMERALS_CONTEXTUAL, ORIENTATION_CONTEXTUAL, TEXT_NOMINAL, SWAPPING_YES},
};

}  // extern "C"

namespace {

// Must equal the declared size of map_CCSID_tbl, since the lookups below trust it as their bound.
constexpr std::int32_t kRows = 49;

bool isUnicode(std::uint32_t table) { return table == kUnicodeTable; }

// The answer depends on the CCSID and not on its table: 420 uses table 0 like these two, yet its
// text is not folded.
bool foldsPresentationForms(std::uint32_t ccsid) { return ccsid == 62224 || ccsid == 8612; }

// Replaces Arabic presentation forms through a table that starts at 0xFE70, then turns
// Arabic-Indic digits into ASCII ones: 0x0665 less 0x0630 is 0x35, the digit 5. The first test
// covers 0xFE7C and 0xFE7D. The lam-alef ligatures from 0xFEF5 on stand for two letters each and
// pass unchanged.
std::uint32_t foldForTable(std::uint32_t u) {
  if ((u & ~1u) == 0xFE7C || (u >= 0xFE80 && u <= 0xFEF4)) u = convertFEto06[u - 0xFE70];
  if (u >= 0x0660 && u <= 0x0669) u -= 0x0630;
  return u;
}

// The work blocks come from calloc, so they must go back through free and not delete.
struct Freer {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Block = std::unique_ptr<T, Freer>;

// Goes through m_destroy_layout so that the engine state is released along with the object on each
// way out of convert.
struct LayoutCloser {
  void operator()(LayoutObjectRec* o) const { m_destroy_layout(o); }
};

// The order of the tests decides which code is returned when several arguments are wrong, and
// CCSIDs come before pointers. 65300 is reported as reserved, 65536 as too large. Nothing is
// written through the pointers here.
std::uint64_t checkArguments(std::uint32_t s, std::uint32_t* sst, const unsigned char* src, std::int32_t sl,
                             std::uint32_t t, std::uint32_t* tst, std::int32_t tl, unsigned char* tgt,
                             std::uint32_t* outLen, std::uint32_t* inIdx) {
  using namespace tqz::bidi::rc;
  if (s == 0) return kSourceCcsidZero;
  if (s >= 65281 && s <= 65535) return kSourceCcsidReserved;
  if (s >= 65536) return kSourceCcsidTooLarge;
  if (t == 0) return kTargetCcsidZero;
  if (t >= 65281 && t <= 65535) return kTargetCcsidReserved;
  if (t >= 65536) return kTargetCcsidTooLarge;
  if (!sst) return kSourceStringTypeNull;
  if (!tst) return kTargetStringTypeNull;
  if (!src) return kSourceNull;
  if (!tgt) return kTargetNull;
  if (sl < 1) return kSourceLengthInvalid;
  if (tl < 1) return kTargetLengthInvalid;
  if (!outLen) return kOutputLengthNull;
  if (!inIdx) return kInputIndexNull;
  return 0;
}

std::uint64_t convert(std::uint32_t sourceCcsid, std::uint32_t* sourceStringType, const unsigned char* source,
                      std::int32_t sourceLength, std::uint32_t targetCcsid, std::uint32_t* targetStringType,
                      std::int32_t targetLength, unsigned char* target, std::uint32_t* outputLength,
                      std::uint32_t* inputIndex) {
  using namespace tqz::bidi::rc;
  if (std::uint64_t code = checkArguments(sourceCcsid, sourceStringType, source, sourceLength, targetCcsid,
                                          targetStringType, targetLength, target, outputLength, inputIndex))
    return code;
  // The string type comes from the table and overwrites the caller's word, so the value passed in
  // has no effect: 420 stores 4, 425 stores 5.
  if (qtq_get_ST(sourceCcsid, map_CCSID_tbl, kRows, sourceStringType) != 0) return kSourceCcsidUnknown;
  if (*sourceStringType > 255) return kSourceStringTypeInvalid;
  if (qtq_get_ST(targetCcsid, map_CCSID_tbl, kRows, targetStringType) != 0) return kTargetCcsidUnknown;
  if (*targetStringType > 255) return kTargetStringTypeInvalid;
  const std::uint32_t si = qtq_get_CCSIDinfo_ndx(sourceCcsid, map_CCSID_tbl, kRows);
  const std::uint32_t ti = qtq_get_CCSIDinfo_ndx(targetCcsid, map_CCSID_tbl, kRows);
  if (si == 0xFFFFFFFF || ti == 0xFFFFFFFF) return kNoRowIndex;
  const BidiCcsidRow& srow = map_CCSID_tbl[si];
  const BidiCcsidRow& trow = map_CCSID_tbl[ti];
  const bool srcUni = isUnicode(srow.table), tgtUni = isUnicode(trow.table);
  // The Unicode test comes first because its table number does not stand for a single-byte page
  // and must not be used to index kCodePageTables.
  if ((!srcUni && !kCodePageTables[srow.table].known) || (!tgtUni && !kCodePageTables[trow.table].known))
    return kNoCodePageTable;

  // Modifier values (step 4): Arabic visual shaped text towards implicit
  // text is read with national numerals.
  const bool special = std::strcmp(srow.language, "Arabic") == 0 && *sourceStringType == 4 &&
                       (*targetStringType == 5 || *targetStringType == 6 || *targetStringType == 10 ||
                        *targetStringType == 11);
  // Zeroed so that names and values which no modifier row fills in are still defined.
  LayoutValueRecord records[7] = {};
  LayoutTextDescriptorRec descriptors[5] = {};
  qtq_get_modifier(*sourceStringType, *targetStringType, map_to_modifier_tbl, 8, records, descriptors);
  if (special) {
    LayoutValueRecord r2[5];
    LayoutTextDescriptorRec d2[5];
    // Target type 0 matches no row, so the output halves of d2 are left unset; that is why only
    // inp is copied. From 420 to 425, type 4 to type 5, the input numerals become national while
    // the output side keeps the regular values.
    qtq_get_modifier(4, 0, map_to_modifier_tbl_special, 8, r2, d2);
    for (int k = 0; k < 5; ++k) descriptors[k].inp = d2[k].inp;
  }
  char sourceText[33], targetText[33];
  std::snprintf(sourceText, sizeof sourceText, "%i", static_cast<int>(sourceCcsid));
  std::snprintf(targetText, sizeof targetText, "%i", static_cast<int>(targetCcsid));
  // With Unicode on one side only, this and the name below both give the Unicode CCSID. The engine
  // then works on Unicode at both ends, and the single-byte page is applied in this function. From
  // 420 to 424 the name is "Arabic.420" and the charset is "424".
  records[5].name = ShapeCharset;
  records[5].value = (!srcUni || tgtUni) ? targetText : sourceText;
  // The zero name ends the list; without it m_setvalues_layout would run past the array.
  records[6].name = 0;

  char name[80];
  if (srcUni)
    std::snprintf(name, sizeof name, "%s.%s", srow.language, sourceText);
  else if (tgtUni)
    std::snprintf(name, sizeof name, "%s.%s", trow.language, targetText);
  else
    std::snprintf(name, sizeof name, "%s.%s", srow.language, sourceText);
  std::unique_ptr<LayoutObjectRec, LayoutCloser> layout(m_create_layout(name, nullptr));
  if (!layout) return kLayoutNotCreated;
  int index = 0;
  m_setvalues_layout(layout.get(), records, &index);

  // Work blocks, sized once the lengths are known to be positive.
  const std::size_t inCount = srcUni ? static_cast<std::size_t>(sourceLength) / 2 : static_cast<std::size_t>(sourceLength);
  // Lengths are counted in characters from here on. A Unicode source of 7 bytes gives 3 units and
  // its last byte is ignored; a Unicode target of 1 byte has room for none and is refused.
  const std::size_t outRoom = tgtUni ? static_cast<std::size_t>(targetLength) / 2 : static_cast<std::size_t>(targetLength);
  if (outRoom == 0) return kTargetLengthInvalid;
  const bool wide = srcUni || tgtUni;
  // The extra element leaves a zero after the text and keeps the request above zero when inCount
  // is 0, where calloc might otherwise return null and look like a failure.
  Block<std::uint32_t> in(static_cast<std::uint32_t*>(std::calloc(inCount + 1, sizeof(std::uint32_t))));
  Block<unsigned char> out(static_cast<unsigned char*>(std::calloc(outRoom + 1, wide ? sizeof(std::uint32_t) : 1)));
  if (!in || !out) return kTransformFailed;

  std::size_t outSize = outRoom, inIdx = 0;
  int result;
  // Between two single-byte CCSIDs the 32-bit block is used as plain bytes, and no page conversion
  // is done in this function.
  if (!wide) {
    auto* bytes = reinterpret_cast<unsigned char*>(in.get());
    std::memcpy(bytes, source, inCount);
    result = m_transform_layout(layout.get(), reinterpret_cast<const char*>(bytes), inCount, out.get(), &outSize,
                                nullptr, nullptr, nullptr, &inIdx);
  } else {
    if (srcUni) {
      for (std::size_t i = 0; i < inCount; ++i) {
        std::uint16_t unit;
        // Copied through memcpy because the caller's bytes need not be aligned for 16-bit access.
        // A surrogate pair stays two separate elements.
        std::memcpy(&unit, source + 2 * i, 2);
        in.get()[i] = unit;
      }
    } else {
      convert_sbcs_to_ucs2(source, static_cast<std::uint32_t>(inCount), srow.table, in.get());
    }
    result = m_wtransform_layout(layout.get(), in.get(), inCount, out.get(), &outSize, nullptr, nullptr, nullptr,
                                 &inIdx);
  }
  // Saved straight after the transform, before later calls can change errno; the choice of return
  // code at the end rests on it.
  const int transformErrno = errno;
  // Keeps the copies below inside both the work block and the caller's buffer, whatever size the
  // transform reports. They also run after a failure, so the target then receives the text counted
  // in outSize.
  if (outSize > outRoom) outSize = outRoom;
  std::size_t written;
  if (!wide) {
    std::memcpy(target, out.get(), outSize);
    written = outSize;
  } else {
    auto* units = reinterpret_cast<std::uint32_t*>(out.get());
    if (tgtUni) {
      for (std::size_t i = 0; i < outSize; ++i) {
        // The engine's 32-bit elements are cut to their low 16 bits, two bytes each in the
        // machine's own byte order.
        const auto unit = static_cast<std::uint16_t>(units[i]);
        std::memcpy(target + 2 * i, &unit, 2);
      }
      // Toward a Unicode target the position is counted as the output is,
      // two bytes a character, whatever the source.
      written = 2 * outSize;
      inIdx *= 2;
    } else {
      convert_ucs2_to_sbcs(units, static_cast<std::uint32_t>(outSize), trow.table, target, targetCcsid);
      written = outSize;
    }
  }
  *outputLength = static_cast<std::uint32_t>(written);
  *inputIndex = result != 0 ? static_cast<std::uint32_t>(inIdx) : 0;
  // E2BIG from the transform is reported as a target that is too short; other failures share one
  // code.
  if (result != 0) return transformErrno == E2BIG ? kTargetLengthInvalid : kTransformFailed;
  return 0;
}

}  // namespace

extern "C" {

void QTQIBIDI(std::uint32_t sourceCcsid, std::uint32_t* sourceStringType, const unsigned char* source,
              std::int32_t sourceLength, std::uint32_t targetCcsid, std::uint32_t* targetStringType,
              std::int32_t targetLength, unsigned char* target, std::uint32_t* outputLength,
              std::uint32_t* inputIndex, std::uint64_t* returnCode) {
  const std::uint64_t code = tqz::boundary::guardedOr<std::uint64_t>(
      "QTQIBIDI", rc::kTransformFailed, rc::kTransformFailed, [&] {
        return convert(sourceCcsid, sourceStringType, source, sourceLength, targetCcsid, targetStringType,
                       targetLength, target, outputLength, inputIndex);
      });
  // Success leaves the word as it was, so the caller should clear it before the call. A null
  // pointer is accepted and the code is then lost.
  if (code != 0 && returnCode) *returnCode = code;
}

std::uint32_t qtq_get_ST(std::uint32_t ccsid, const BidiCcsidRow* table, std::int32_t rows,
                         std::uint32_t* stringType) {
  // Returns 0 when the CCSID is found and 1 when not, and leaves stringType alone in the second
  // case. The scan goes through the whole table, so with duplicate rows the last would win, while
  // qtq_get_CCSIDinfo_ndx takes the first; keep each CCSID unique.
  if (!table || rows < 1) return 1;
  std::uint32_t found = 1;
  for (std::int32_t i = 0; i < rows; ++i)
    if (table[i].ccsid == ccsid) {
      if (stringType) *stringType = table[i].stringType;
      found = 0;
    }
  return found;
}

std::uint32_t qtq_get_CCSIDinfo_ndx(std::uint32_t ccsid, const BidiCcsidRow* table, std::int32_t rows) {
  if (!table || rows < 1) return 0xFFFFFFFF;
  for (std::int32_t i = 0; i < rows; ++i)
    if (table[i].ccsid == ccsid) return static_cast<std::uint32_t>(i);
  return 0xFFFFFFFF;
}

void qtq_get_modifier(std::uint32_t sourceStringType, std::uint32_t targetStringType,
                      const std::uint32_t (*modifiers)[6], std::int32_t rows, LayoutValueRecord* records,
                      LayoutTextDescriptorRec* descriptors) {
  // The order matches columns 1 to 5 of the modifier tables. TypeOfText has to come first, because
  // setting Numerals is checked against the text type already stored.
  static const std::uint32_t ids[5] = {TypeOfText, Numerals, Orientation, TextShaping, Swapping};
  // The source type's row supplies the names and input values, the target type's row the output
  // values; one row serves both when the types are equal. For 4 to 5 the text type goes from
  // visual to implicit and swapping from no to yes. A type without a row leaves its half
  // untouched.
  for (std::int32_t r = 0; r < rows; ++r) {
    if (modifiers[r][0] == sourceStringType)
      for (int k = 0; k < 5; ++k) {
        records[k].name = ids[k];
        descriptors[k].inp = modifiers[r][1 + k];
      }
    if (modifiers[r][0] == targetStringType)
      for (int k = 0; k < 5; ++k) descriptors[k].out = modifiers[r][1 + k];
  }
  // The records only point at the descriptors, so the descriptor array must live as long as the
  // records are in use.
  for (int k = 0; k < 5; ++k) records[k].value = &descriptors[k];
}

void convert_sbcs_to_ucs2(const unsigned char* bytes, std::uint32_t count, std::uint32_t table,
                          std::uint32_t* units) {
  // A table number out of range returns without touching the output, so the caller must have
  // checked it or filled the buffer beforehand.
  if (table >= kSingleByteTableCount) return;
  for (std::uint32_t i = 0; i < count; ++i) units[i] = kCodePageTables[table].toUnicode[bytes[i]];
}

void convert_ucs2_to_sbcs(std::uint32_t* units, std::uint32_t count, std::uint32_t table, unsigned char* bytes,
                          std::uint32_t ccsid) {
  if (table >= kSingleByteTableCount) return;
  const bool fold = foldsPresentationForms(ccsid);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Folding changes the caller's units in place, before the page lookup, so the array no longer
    // holds the original text afterwards.
    if (fold) units[i] = foldForTable(units[i]);
    bytes[i] = fromUnicode(kCodePageTables[table], units[i] & 0xFFFF);
  }
}

}  // extern "C"
