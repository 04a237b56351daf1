/*
 * Finds numbered texts in the string tables of a 32-bit PE module held in memory.
 * locateStringTables walks the headers and the section table to the resource section and records
 * where the string blocks lie. findText takes that record and goes from block to language to data,
 * then steps through the block to the wanted text. Both read through Bytes, which refuses offsets
 * outside the image. Nothing is copied or kept between calls, so a StringTables belongs to the
 * image it was made from, and a found text is valid only as long as that image is.
 */
#include "nls/mriPeImage.hpp"

#include <cstring>

namespace tqz::nls::mri {
namespace {

// Layout of the modules we read (32-bit, optional header of 224 bytes).
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kSignatureOffsetField = 60;
// Counted from the signature: its 4 bytes, then 2 bytes into the file header.
constexpr std::size_t kSectionCountField = 6;      // after the signature
// 4 bytes of signature, 20 of file header and 224 of optional header. The optional header's size
// is assumed here, not read from the file.
constexpr std::size_t kSectionTableOffset = 248;   // after the signature
constexpr std::size_t kSectionEntrySize = 40;
constexpr std::size_t kSectionVirtualAddress = 12;
constexpr std::size_t kSectionRawDataOffset = 20;
constexpr std::size_t kDirectoryHeaderSize = 16;
constexpr std::size_t kDirectoryNamedCount = 12;
constexpr std::size_t kDirectoryIdCount = 14;
constexpr std::size_t kDirectoryEntrySize = 8;
constexpr std::size_t kDataEntrySize = 16;
// Set in an entry's offset field when the entry leads to another directory, clear when it leads to
// data.
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kStringTableType = 6;
constexpr unsigned int kTextsPerBlock = 16;

// Bounds-checked little-endian reads over the mapped file.
class Bytes {
 public:
  // Borrows the bytes; the caller keeps them alive.
  Bytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // Compares by subtraction because offset + length could wrap. With 100 bytes, offset 98 and
  // length 4, the test is 4 <= 2 and fails.
  bool has(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool u16(std::size_t offset, std::uint32_t& value) const {
    if (!has(offset, 2)) return false;
    value = std::uint32_t(data_[offset]) | std::uint32_t(data_[offset + 1]) << 8;
    return true;
  }
  bool u32(std::size_t offset, std::uint32_t& value) const {
    if (!has(offset, 4)) return false;
    // Each byte is widened to unsigned before shifting, as a shift by 24 could otherwise reach the
    // sign bit of an int. Building the value by hand also makes it independent of the machine's
    // byte order.
    value = std::uint32_t(data_[offset]) | std::uint32_t(data_[offset + 1]) << 8 |
            std::uint32_t(data_[offset + 2]) << 16 | std::uint32_t(data_[offset + 3]) << 24;
    return true;
  }
  bool equals(std::size_t offset, const char* text, std::size_t length) const {
    return has(offset, length) && std::memcmp(data_ + offset, text, length) == 0;
  }
  // Does no check of its own: call it only for a range that has() or a read has confirmed.
  const unsigned char* at(std::size_t offset) const { return data_ + offset; }

 private:
  const unsigned char* data_;
  std::size_t size_;
};

// Counts of a resource directory; false when its header is not all there.
bool directoryCounts(const Bytes& file, std::size_t dir, std::uint32_t& named, std::uint32_t& ids) {
  return file.has(dir, kDirectoryHeaderSize) && file.u16(dir + kDirectoryNamedCount, named) &&
         file.u16(dir + kDirectoryIdCount, ids);
}

// The offset field of the ID entry whose ID is wanted (named entries come
// first and are skipped); false when there is none or an entry is cut off.
bool findIdEntry(const Bytes& file, std::size_t dir, std::uint32_t wanted, std::uint32_t& offset) {
  std::uint32_t named = 0, ids = 0;
  if (!directoryCounts(file, dir, named, ids)) return false;
  for (std::uint32_t i = 0; i < ids; ++i) {
    // With 2 named entries, the first ID entry lies at dir + 16 + 8 * 2 = dir + 32.
    std::size_t entry = dir + kDirectoryHeaderSize + kDirectoryEntrySize * (std::size_t(named) + i);
    std::uint32_t id = 0;
    // offset is overwritten by each entry read, so it means something only when the result is
    // true. An entry beyond the file ends the search, whatever the count claims.
    if (!file.u32(entry, id) || !file.u32(entry + 4, offset)) return false;
    if (id == wanted) return true;
  }
  return false;
}

// File offset of a subdirectory an entry points to; false when the entry
// points to data instead or the directory header lies outside the file.
bool subdirectory(const Bytes& file, std::size_t resourceBase, std::uint32_t entryOffset, std::size_t& dir) {
  if ((entryOffset & kSubdirectoryBit) == 0) return false;
  // Offsets count from the start of the resource section, not from the parent directory:
  // 0x80000030 means resourceBase + 0x30.
  dir = resourceBase + (entryOffset & ~kSubdirectoryBit);
  return file.has(dir, kDirectoryHeaderSize);
}

}  // namespace

// Fills where only on success. The first section named ".rsrc" decides: if it has no string
// tables, no later section is tried.
bool locateStringTables(const unsigned char* image, std::size_t size, StringTables& where) {
  if (image == nullptr) return false;
  Bytes file(image, size);
  std::uint32_t signature = 0;
  if (!file.has(0, kDosHeaderSize) || !file.equals(0, "MZ", 2) ||
      !file.u32(kSignatureOffsetField, signature) || !file.equals(signature, "PE\0\0", 4))
    return false;

  std::uint32_t sections = 0;
  if (!file.u16(std::size_t(signature) + kSectionCountField, sections)) return false;
  std::size_t table = std::size_t(signature) + kSectionTableOffset;
  for (std::uint32_t i = 0; i < sections; ++i) {
    std::size_t entry = table + kSectionEntrySize * i;
    if (!file.has(entry, kSectionEntrySize)) return false;
    // Section names fill 8 bytes padded with zeros, so comparing all 8 rejects longer names that
    // merely begin the same.
    if (!file.equals(entry, ".rsrc\0\0\0", 8)) continue;

    std::uint32_t virtualAddress = 0, rawOffset = 0;
    // The results need no test, since the whole 40-byte entry was found to be inside the file
    // above.
    file.u32(entry + kSectionVirtualAddress, virtualAddress);
    file.u32(entry + kSectionRawDataOffset, rawOffset);
    std::uint32_t typeEntry = 0;
    std::size_t stringDir = 0;
    if (!findIdEntry(file, rawOffset, kStringTableType, typeEntry) ||
        !subdirectory(file, rawOffset, typeEntry, stringDir))
      return false;
    where.resourceBase = rawOffset;
    where.stringDir = stringDir;
    where.rvaToFile = std::int64_t(rawOffset) - std::int64_t(virtualAddress);
    return true;
  }
  return false;
}

bool findText(const unsigned char* image, std::size_t size, const StringTables& where,
              unsigned int id, const unsigned char** units, std::size_t* count) {
  if (image == nullptr) return false;
  Bytes file(image, size);

  // Block (id / 16) + 1, its first language, and that language's data entry.
  std::uint32_t blockEntry = 0;
  std::size_t languageDir = 0;
  // Blocks hold 16 texts and are numbered from 1: id 12437 gives 12437 / 16 = 777, so block 778,
  // and remainder 5 is its place there.
  std::uint32_t block = std::uint32_t(id / kTextsPerBlock) + 1;
  if (!findIdEntry(file, where.stringDir, block, blockEntry) ||
      !subdirectory(file, where.resourceBase, blockEntry, languageDir))
    return false;
  std::uint32_t named = 0, ids = 0, dataOffset = 0;
  // Takes the first entry whatever its language, named or not. At this level it must lead to data,
  // so the subdirectory bit has to be clear.
  if (!directoryCounts(file, languageDir, named, ids) || named + ids == 0 ||
      !file.u32(languageDir + kDirectoryHeaderSize + 4, dataOffset) || (dataOffset & kSubdirectoryBit) != 0)
    return false;
  std::size_t dataEntry = where.resourceBase + dataOffset;
  std::uint32_t dataAddress = 0, dataSize = 0;
  if (!file.has(dataEntry, kDataEntrySize) || !file.u32(dataEntry, dataAddress) ||
      !file.u32(dataEntry + 4, dataSize))
    return false;
  // The data entry holds a virtual address. For a section at 0x1000 stored at file offset 0x400,
  // rvaToFile is -0xC00, and address 0x1050 becomes 0x450. A negative result must be refused
  // before the cast makes it a huge offset.
  std::int64_t blockStart = std::int64_t(dataAddress) + where.rvaToFile;
  if (blockStart < 0 || !file.has(std::size_t(blockStart), dataSize)) return false;

  // Walk the texts in front of ours, never leaving the block's data.
  std::size_t position = std::size_t(blockStart);
  const std::size_t end = position + dataSize;
  // Each text is a 16-bit length followed by that many units; an empty place still takes its 2
  // length bytes. The loop ends by returning, at the latest when skip is 0, so skip never wraps.
  for (unsigned int skip = id % kTextsPerBlock;; --skip) {
    std::uint32_t length = 0;
    if (end - position < 2 || !file.u16(position, length)) return false;
    position += 2;
    // Compares in units, as length counts units: 5 bytes left hold 2.
    if ((end - position) / 2 < length) return false;
    if (skip == 0) {
      // A length of 0 marks a number without a text.
      if (length == 0) return false;
      *units = file.at(position);
      *count = length;
      return true;
    }
    position += std::size_t(length) * 2;
  }
}

}  // namespace tqz::nls::mri
