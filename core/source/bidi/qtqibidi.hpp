// The conversion entry of the bidirectional engine: text of a bidirectional
// single-byte CCSID to or from Unicode (CCSID 13488, 16-bit units in the
// workstation's byte order) or another bidirectional CCSID, with the layout
// transform that the two CCSIDs' string types call for.
#pragma once
#include <cstdint>

#include "platform/export.hpp"

namespace tqz::bidi::rc {
// Codes written through the return-code word; 0 is never written.
constexpr std::uint64_t kSourceCcsidZero = 1000;
constexpr std::uint64_t kSourceCcsidTooLarge = 1001;
constexpr std::uint64_t kTargetCcsidZero = 1002;
constexpr std::uint64_t kTargetCcsidReserved = 1003;
constexpr std::uint64_t kSourceCcsidReserved = 1004;
constexpr std::uint64_t kTargetCcsidTooLarge = 1005;
constexpr std::uint64_t kSourceStringTypeNull = 1006;
constexpr std::uint64_t kTargetStringTypeNull = 1007;
constexpr std::uint64_t kSourceNull = 1008;
constexpr std::uint64_t kTargetNull = 1009;
constexpr std::uint64_t kOutputLengthNull = 1010;
constexpr std::uint64_t kInputIndexNull = 1011;
constexpr std::uint64_t kSourceCcsidUnknown = 1012;
constexpr std::uint64_t kSourceStringTypeInvalid = 1013;
constexpr std::uint64_t kSourceLengthInvalid = 1014;
// Also: the target cannot hold the result (the transform stopped early).
constexpr std::uint64_t kTargetLengthInvalid = 1015;
constexpr std::uint64_t kTargetCcsidUnknown = 1016;
constexpr std::uint64_t kTargetStringTypeInvalid = 1017;
constexpr std::uint64_t kNoRowIndex = 1018;
constexpr std::uint64_t kLayoutNotCreated = 1019;
// The transform failed for another reason (its errno tells which).
constexpr std::uint64_t kTransformFailed = 1020;
// A CCSID whose code-page table this build does not have.
constexpr std::uint64_t kNoCodePageTable = 1021;
}  // namespace tqz::bidi::rc

extern "C" {

struct BidiCcsidRow {
  const char* language;
  std::uint32_t ccsid;
  std::uint32_t table;       // single-byte table index; 11 for Unicode
  std::uint32_t stringType;  // 4-11
};

TQZ_EXPORT extern const BidiCcsidRow map_CCSID_tbl[49];
TQZ_EXPORT extern const std::uint32_t map_to_modifier_tbl[8][6];
TQZ_EXPORT extern const std::uint32_t map_to_modifier_tbl_special[8][6];

// The return code is written only on failure; the output length and input
// index are written once the arguments are accepted.
TQZ_EXPORT void QTQIBIDI(std::uint32_t sourceCcsid, std::uint32_t* sourceStringType, const unsigned char* source,
                         std::int32_t sourceLength, std::uint32_t targetCcsid, std::uint32_t* targetStringType,
                         std::int32_t targetLength, unsigned char* target, std::uint32_t* outputLength,
                         std::uint32_t* inputIndex, std::uint64_t* returnCode);

TQZ_EXPORT std::uint32_t qtq_get_ST(std::uint32_t ccsid, const BidiCcsidRow* table, std::int32_t rows,
                                    std::uint32_t* stringType);
TQZ_EXPORT std::uint32_t qtq_get_CCSIDinfo_ndx(std::uint32_t ccsid, const BidiCcsidRow* table, std::int32_t rows);
// records: at least five; descriptors: five (input, output) pairs.
struct LayoutValueRecord;
struct LayoutTextDescriptorRec;
TQZ_EXPORT void qtq_get_modifier(std::uint32_t sourceStringType, std::uint32_t targetStringType,
                                 const std::uint32_t (*modifiers)[6], std::int32_t rows, LayoutValueRecord* records,
                                 LayoutTextDescriptorRec* descriptors);
TQZ_EXPORT void convert_sbcs_to_ucs2(const unsigned char* bytes, std::uint32_t count, std::uint32_t table,
                                     std::uint32_t* units);
TQZ_EXPORT void convert_ucs2_to_sbcs(std::uint32_t* units, std::uint32_t count, std::uint32_t table,
                                     unsigned char* bytes, std::uint32_t ccsid);

}  // extern "C"
