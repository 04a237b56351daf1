#pragma once
// The fixed facts about the double-byte and Unicode CCSIDs the converters treat
// specially; every other CCSID is single-byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.hpp"

class TQZ_EXPORT PiNlCodePage {
 public:
  enum Family : std::uint32_t { kSingleByte = 0, kDoubleByte = 1, kUnicode = 3 };
  enum Subtype : std::uint32_t {
    kAsciiBased = 0, kEbcdic = 1, kUcs2 = 2, kUtf16 = 3, kUtf32 = 4, kUtf8 = 5
  };

  std::int64_t ccsid;
  std::uint32_t family;
  std::uint32_t subtype;
  std::uint64_t defListLength;
  // A count n, then n inclusive (low, high) pairs.
  const unsigned char* leadRanges;
  const unsigned char* trailRanges;
  std::uint16_t dbcsSpace;
  std::uint16_t subChar1;
  std::uint16_t subChar2;
  std::uint16_t leadCount;
  std::uint16_t trailCount;
  std::int64_t sbcsCcsid;
  std::int64_t dbcsCcsid;
  std::uint64_t sosiFlag;

  static constexpr std::size_t kRows = 55;
  static const PiNlCodePage set[kRows];

  // The row of the CCSID; row 0 (single-byte) for every CCSID not listed.
  static const PiNlCodePage& getCodePage(long ccsid);
  static long cpidToCCSID(long codePage);
  static long ccsidToCPID(long ccsid);

  // The CCSID to use instead of `ccsid` by the administrator's override list.
  static unsigned long overrideCCSID(unsigned long ccsid);
  static unsigned long overrideCCSID(unsigned long ccsid, const std::vector<std::wstring>& list);

  // Numbers the valid lead bytes (which == 1) or trail bytes (otherwise) from 0
  // in range order; every other byte maps to 0xFF.
  void fillMapTable(unsigned char map[256], int which) const;

  // The default character list (every double-byte code, framed by 0E/0F when
  // the record says so) into buffer from offset; refused unless exactly the
  // list fits in the rest of the buffer.
  bool writeDefCP(unsigned long targetCcsid, unsigned char* buffer, std::size_t bufferLength,
                  std::size_t offset) const;
  std::size_t defListBytes() const { return static_cast<std::size_t>(defListLength + 2 * sosiFlag); }
};

// Bidirectional (Arabic and Hebrew) CCSIDs and whether text in them is to be
// transformed.
bool isBidi(long ccsid);
bool isBidiTransformWanted(unsigned long ccsid);

namespace tqz::nls {
// Walks the (low, high) ranges of a record in order.
template <class F>
void forEachInRanges(const unsigned char* ranges, F&& f) {
  if (ranges == nullptr) return;
  for (unsigned i = 0; i < ranges[0]; ++i)
    for (unsigned b = ranges[1 + 2 * i]; b <= ranges[2 + 2 * i]; ++b) f(static_cast<unsigned char>(b));
}
}  // namespace tqz::nls
