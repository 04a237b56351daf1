// Reading the package's statements from the host's reply, and finding a
// statement text among them.
#include "datastream/odbcpkg_cache.hpp"

#include <cstring>

#include "base/util/byte_order.hpp"
#include "frame/odbcmsgids.hpp"

using tqz::base::getU16BE;
using tqz::base::getU32BE;

namespace {

// Whether [offset, offset + length) lies inside a parameter of ll bytes.
bool inside(std::uint64_t offset, std::uint64_t length, std::uint64_t ll) {
  // Comparing with ll - offset avoids a sum that could wrap. In 100 bytes, offset 90 with length
  // 20 fails as 20 > 10, while offset 100 with length 0 passes.
  return offset <= ll && length <= ll - offset;
}

// Joins surrogate pairs: 0xD83D 0xDE00 gives 0x1F600. An unpaired surrogate is kept as it is, an
// odd last byte is dropped, and trailing blanks and nulls are cut.
std::wstring utf16beName(const unsigned char* p, std::size_t bytes) {
  std::wstring out;
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    std::uint32_t u = getU16BE(p + i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes) {
      const std::uint32_t low = getU16BE(p + i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    out += static_cast<wchar_t>(u);
  }
  while (!out.empty() && (out.back() == L' ' || out.back() == L'\0')) out.pop_back();
  return out;
}

}  // namespace

namespace odbcpkg {

// The entries point into param's memory, so the reply must outlive them. On failure out.entries is
// left empty, though ccsid may already be replaced.
unsigned int readPackageInfo(const unsigned char* param, PackageCache& out,
                             const std::function<std::wstring(const unsigned char*, std::size_t)>& hostName) {
  out.entries.clear();
  if (param == nullptr) return odbcmsg::kMalformedReply;
  const std::uint32_t ll = getU32BE(param);
  // Must precede the reads at 10 and 30, which lie inside these 44 bytes.
  if (ll < kEntriesAt) return odbcmsg::kMalformedReply;
  // Set before the loop, where unicode() reads it to choose the name conversion.
  out.ccsid = getU16BE(param + 10);
  const std::uint16_t count = getU16BE(param + 30);
  // An LL of 172 leaves 128 bytes, room for two entries; a count of 3 needs 192 and is refused.
  if (static_cast<std::uint64_t>(count) * kEntrySize > ll - kEntriesAt) return odbcmsg::kMalformedReply;
  std::vector<PackageCacheEntry> entries(count);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* e = param + kEntriesAt + i * kEntrySize;
    PackageCacheEntry& entry = entries[i];
    const std::uint32_t textAt = getU32BE(e + 20), textBytes = getU32BE(e + 24);
    const std::uint32_t sqldaAt = getU32BE(e + 28), sqldaBytes = getU32BE(e + 32);
    if (!inside(textAt, textBytes, ll) || !inside(sqldaAt, sqldaBytes, ll)) return odbcmsg::kMalformedReply;
    entry.rawName = e;
    entry.name = out.unicode() ? utf16beName(e, kNameBytes) : hostName(e, kNameBytes);
    entry.text = param + textAt;
    entry.textBytes = textBytes;
    entry.sqlda = sqldaBytes != 0 ? param + sqldaAt : nullptr;
    entry.sqldaBytes = sqldaBytes;
  }
  // Handed over only after every entry has passed, so a bad last entry leaves none behind.
  out.entries = std::move(entries);
  return 0;
}

// Compares raw bytes, so text must already be in the package's encoding, and a difference in case
// or blanks is a miss. The result points into cache.entries and is lost when they are read again.
const PackageCacheEntry* findStatement(const PackageCache& cache, const std::vector<unsigned char>& text) {
  for (const PackageCacheEntry& e : cache.entries) {
    if (e.textBytes == text.size() && (text.empty() || std::memcmp(e.text, text.data(), text.size()) == 0)) return &e;
  }
  return nullptr;
}

std::vector<unsigned char> toUtf16be(const wchar_t* text, std::size_t chars) {
  std::vector<unsigned char> out;
  out.reserve(chars * 2);
  auto put = [&](std::uint32_t u) {
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u));
  };
  for (std::size_t i = 0; i < chars; ++i) {
    const auto c = static_cast<std::uint32_t>(text[i]);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      // 0x1F600 less 0x10000 is 0xF600: its top bits give 0xD83D, its low ten bits 0xDE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

}  // namespace odbcpkg
