#pragma once
// The pair conversions between host or client code pages (single-byte, mixed
// and double-byte) and between them and UTF-16, as functions over a view of
// the loaded conversion table. The converter's members hand them the view of
// their table; the tests hand them tables of their own.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "nls/PiNlConverter.hpp"

namespace tqz::nls {

class SbcsReverse;

// Where a loaded table keeps what the pair conversions read.
struct HostTable {
  // Single-byte table: 256 target bytes, or 256 big-endian UTF-16 units.
  // Double-byte table: the single-byte part of its header (same forms).
  const unsigned char* sbcsMap = nullptr;
  const unsigned char* leadMap = nullptr;   // row of a lead byte, 255: none
  const unsigned char* trailMap = nullptr;  // column of a trail byte, 255: none
  const unsigned char* dbcsMap = nullptr;   // two bytes at row x rowWidth + column
  std::uint32_t rowWidth = 0;               // valid trail bytes of the source
  std::uint16_t sub1 = 0;                   // the target's double-byte substitution characters
  std::uint16_t sub2 = 0;
  bool version2 = false;  // single-byte characters sit in the double-byte map as 00 b
  // Code-point map of the table (variation selectors, values beyond the BMP)
  // and the value a miss gives.
  const std::map<std::uint32_t, std::uint32_t>* varMap = nullptr;
  std::uint16_t mapMiss = 0xFFFD;
  // UTF-16 to double-byte: codes the table writes for several characters
  // where no reading can tell them apart (sorted); null when there are none.
  const std::vector<std::uint16_t>* writtenBySeveral = nullptr;
  // UTF-16 to single-byte: where each unit is in the single-byte map (of the
  // table itself, or of the converter from the target's single-byte part).
  const SbcsReverse* reverse = nullptr;
  // Single-byte to UTF-16: the map's units in both byte orders and which bytes
  // are substitutions, prepared once (built per call when absent).
  const struct SbcsWide* wide = nullptr;
};

// A single-byte map of UTF-16 units, ready to store: `be` holds each unit so
// that storing it writes big-endian bytes, `le` little-endian ones.
struct SbcsWide {
  std::uint16_t be[256];
  std::uint16_t le[256];
  unsigned char high[256];  // each unit's bytes apart, for lookups 64 bytes at a time
  unsigned char low[256];
  bool substitution[256];  // the entry is the map's substitution character (byte 00's)
  bool anySubstitution;
  explicit SbcsWide(const unsigned char* units);
};

// A single-byte map straight to UTF-8, built once from the map's units: text
// that would go to UTF-16 and on to UTF-8 takes one lookup per byte instead.
// Not built (null) when a unit is a surrogate: the step through UTF-16 pairs
// or replaces those, which one byte at a time cannot.
struct SbcsUtf8 {
  unsigned char bytes[256][4];  // each byte's UTF-8 form, zeros behind it
  unsigned char length[256];
  unsigned char single[256];  // the form's one byte, or 0x80 when it has more
  bool substitution[256];     // as in SbcsWide
  bool anySubstitution;
  static std::unique_ptr<SbcsUtf8> of(const SbcsWide& wide);
};

// Single-byte text to another single-byte code page where the pair runs in
// two steps through UTF-16: what both steps give for each byte, built once
// from the steps themselves. Built only where the steps work byte by byte:
// each byte one UTF-16 unit (no surrogate) and that unit one byte.
struct SbcsComposite {
  unsigned char map[256];
  unsigned char substitutions[256];  // what the two steps count for the byte: 0, 1 or 2
  unsigned char firstStep[256];      // what the first step alone counts for it: 0 or 1
  bool anyFirstStep;                 // whether any byte has a first-step substitution
  bool wholePatterns;                // padding as the second step pads: whole patterns, else the first pad byte
  // Whether the second step counts the substitution of the unit at its full
  // point (a host table does, glibc's iconv stops there first).
  bool countsAtFullPoint;
};

// What a conversion needs besides the table.
struct PairContext {
  unsigned long sourceCcsid = 0;
  unsigned long targetCcsid = 0;
  std::uint64_t padLength = 0;
  unsigned char padBytes[8] = {};
};

// Both, as a converter keeps them.
struct HostPairs {
  HostTable table;
  PairContext context;
  std::unique_ptr<SbcsWide> wide;
  std::unique_ptr<SbcsUtf8> utf8;
  std::unique_ptr<SbcsComposite> composite;
};

// Reads the maps of a loaded image (the whole table file).
HostTable viewSingleByteImage(const unsigned char* image);
HostTable viewDoubleByteImage(const unsigned char* image);

// Byte order of the UTF-16 side.
bool littleEndianForSbcsToUtf16(unsigned long ccsid);  // 1202, 1234, 13490
bool bigEndianUtf16(unsigned long ccsid);              // 1200, 1232, 13488, 61952

enum class SbcsSource { kSingleByte, kMixedAscii, kMixedEbcdic };

unsigned sbcsToSbcs(const HostTable&, const PairContext&, SbcsSource kind, const unsigned char* source,
                    unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                    PiNlConversionDetail& detail);
unsigned sbcsToUtf16(const HostTable&, const PairContext&, const unsigned char* source, unsigned char* target,
                     std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);
// Single-byte text to UTF-8 in one pass, with the results the two steps
// through UTF-16 give (single-byte to 13488, then 13488 to UTF-8): the
// substitutions of the whole source, the full point at the first character
// that does not fit whole, and bytes read at the full point counted in
// source bytes when the byte counts are wanted, else in UTF-16 bytes (twice
// as many), as the second step leaves it.
unsigned sbcsToUtf8(const SbcsUtf8&, const PairContext&, const unsigned char* source, unsigned char* target,
                    std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);
unsigned utf16ToSbcs(const HostTable&, const PairContext&, const unsigned char* source, unsigned char* target,
                     std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);
// The two steps single-byte to 13488 to single-byte through a composite
// table, for a target that holds the whole text (targetLength >= sourceLength):
// the same output, counts, first index and padding.
unsigned sbcsComposite(const SbcsComposite&, const PairContext&, const unsigned char* source, unsigned char* target,
                       std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);
// The same for a target too small for the text (targetLength < sourceLength):
// the bytes that fit, and the counts of the two steps: their full point (in
// source bytes when the byte counts are wanted, else in UTF-16 bytes, as the
// second step leaves it), the first step's substitutions of the whole
// source and the second step's up to its full point (all of them, and the
// required length, when measuring).
unsigned sbcsCompositeCut(const SbcsComposite&, const unsigned char* source, unsigned char* target,
                          std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);
// The two steps UTF-8 to 13488 to single-byte in one pass over the table's
// reverse map (t.reverse, t.sbcsMap): the same output, substitutions (an
// ill-formed sequence counts once for U+FFFD, and again where the map lacks
// U+FFFD), first index in source bytes and padding. Returns 111 as soon as
// the target is full, with nothing else settled: the caller then runs the
// two steps for the full point and the counts they report.
unsigned utf8ToSbcs(const HostTable& t, const PairContext&, const unsigned char* source, unsigned char* target,
                    std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);

unsigned mixedAsciiToMixedEbcdic(const HostTable&, const PairContext&, const unsigned char* source,
                                 unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                                 PiNlConversionDetail& detail);
unsigned mixedEbcdicToMixedAscii(const HostTable&, const PairContext&, const unsigned char* source,
                                 unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                                 PiNlConversionDetail& detail);
unsigned pureDbcsToPureDbcs(const HostTable&, const PairContext&, const unsigned char* source,
                            unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                            PiNlConversionDetail& detail);

unsigned mixedEbcdicToUtf16(const HostTable&, const PairContext&, const unsigned char* source,
                            unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                            PiNlConversionDetail& detail);
unsigned pureDbcsToUtf16(const HostTable&, const PairContext&, const unsigned char* source, unsigned char* target,
                         std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);
// `reverse` of the table: the single-byte part of the target (flag-clear
// tables find their single-byte characters there); null gives 6101.
unsigned utf16ToMixedEbcdic(const HostTable&, const PairContext&, const unsigned char* source,
                            unsigned char* target, std::uint64_t sourceLength, std::uint64_t targetLength,
                            PiNlConversionDetail& detail);
unsigned utf16ToPureDbcs(const HostTable&, const PairContext&, const unsigned char* source, unsigned char* target,
                         std::uint64_t sourceLength, std::uint64_t targetLength, PiNlConversionDetail& detail);

}  // namespace tqz::nls
