// The checks a table image passes before any lookup may index into it. Kept
// apart from the table object so the file parser can be fuzzed on its own.
#include <string>

#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConversionTable.hpp"

namespace {
bool singleByteSource(const PiNlCodePage& s) { return s.family == PiNlCodePage::kSingleByte; }
}  // namespace

namespace tqz::nls {

std::string checkTableImage(const unsigned char* img, std::size_t size, unsigned long sourceCcsid,
                            unsigned long targetCcsid) {
  if (size < kMinTableFile || size > kMaxTableFile) return "size out of range";
  if (le32(img) != size) return "size word does not match the file";
  const PiNlCodePage& s = PiNlCodePage::getCodePage(static_cast<long>(sourceCcsid));
  const PiNlCodePage& t = PiNlCodePage::getCodePage(static_cast<long>(targetCcsid));
  if (singleByteSource(s)) {
    std::size_t want = t.family == PiNlCodePage::kUnicode ? kSbcsUnicodeFileSize : kSbcsFileSize;
    return size == want ? "" : "single-byte table of the wrong size";
  }
  if (size < kDbcsHeaderSize + kTableItemPrefix) return "shorter than the double-byte header";
  std::uint32_t itemLength = le32(img + kDbcsHeaderSize);
  if (itemLength < kTableItemPrefix || itemLength > size - kDbcsHeaderSize) return "table item length out of range";
  std::size_t tableEnd = kDbcsHeaderSize + itemLength;
  std::uint32_t mapOffset = le32(img + 148);
  if (mapOffset == 0) {
    if (tableEnd != size) return "bytes after the table";
  } else {
    if (mapOffset != tableEnd || size - tableEnd < 4) return "variation map misplaced";
    std::uint64_t count = le32(img + tableEnd);
    if (size - tableEnd - 4 != count * 6) return "variation map of the wrong size";
  }
  // Every lookup indexes the map at (lead row) x (row width) + (trail column):
  // the maps must stay inside the counts, the counts inside the table.
  unsigned leadCount = le16(img + 72);
  unsigned trailCount = le16(img + 70);
  for (int i = 0; i < 256; ++i) {
    if (img[768 + i] != 0xFF && img[768 + i] >= leadCount && img[768 + i] < 254) return "lead-byte map past the table";
    if (img[1024 + i] != 0xFF && img[1024 + i] >= trailCount) return "trail-byte map past the table";
  }
  if (std::uint64_t(itemLength - kTableItemPrefix) < 2ull * leadCount * trailCount) return "table shorter than its maps";
  return "";
}

}  // namespace tqz::nls
