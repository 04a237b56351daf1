#pragma once
// The statements of a connection's package as the host returns them (return
// package information, code point 0x380B), read without changing the reply:
// every offset, length and count is checked against the parameter's LL
// before anything is read, names are converted into buffers of their own,
// and a reply that fails any check is not used at all.
//
// The parameter, offsets from its LL: the package CCSID (u16) at 10, the
// statement count (u16) at 30, then 64-byte entries from 44. An entry: the
// statement name (18 bytes in the package CCSID) at 0, then the statement
// text's offset (u32, from the LL) and length (u32, bytes in the package
// CCSID: UTF-16 for 1200 and 13488) at 20 and 24, and its SQLDA's offset and
// length at 28 and 32.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PackageCacheEntry {
  const unsigned char* rawName = nullptr;  // the 18 bytes inside the kept reply, as the host sent them
  std::wstring name;                       // converted
  const unsigned char* text = nullptr;
  std::uint32_t textBytes = 0;
  const unsigned char* sqlda = nullptr;
  std::uint32_t sqldaBytes = 0;
};

// What a statement takes from the cache: copies, which stay sound whatever
// another statement does to the cache afterwards.
struct PackageCacheHit {
  unsigned char rawName[18] = {};     // as the host sent it
  bool hasSqlda = false;
  std::vector<unsigned char> sqlda;
};

struct PackageCache {
  std::unique_ptr<unsigned char[]> reply;  // the whole reply, kept
  std::uint32_t replyLength = 0;
  std::uint16_t ccsid = 0;
  std::vector<PackageCacheEntry> entries;
  bool unicode() const { return ccsid == 1200 || ccsid == 13488; }
};

namespace odbcpkg {

constexpr std::size_t kEntriesAt = 44;
constexpr std::size_t kEntrySize = 64;
constexpr std::size_t kNameBytes = 18;

// Reads the 0x380B parameter (param points at its LL, inside a reply already
// walked) into out.entries. hostName converts an 18-byte name of a package
// that is not Unicode. 0 or 30187.
unsigned int readPackageInfo(const unsigned char* param, PackageCache& out,
                             const std::function<std::wstring(const unsigned char*, std::size_t)>& hostName);

// The first entry whose text has the same length and bytes, or null.
const PackageCacheEntry* findStatement(const PackageCache& cache, const std::vector<unsigned char>& text);

// Wide text as UTF-16BE bytes (surrogate pairs above 0xFFFF).
std::vector<unsigned char> toUtf16be(const wchar_t* text, std::size_t chars);

}  // namespace odbcpkg
