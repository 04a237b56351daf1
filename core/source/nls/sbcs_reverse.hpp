#pragma once
// Where each UTF-16 unit stands in a single-byte map of 256 big-endian units:
// the reverse of the map, built once, so that converting to a single-byte code
// page never searches the map per character. Where several bytes map to the
// same unit the first (lowest) byte wins, as a search from entry 0 would find.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tqz::nls {

class SbcsReverse {
 public:
  static constexpr std::uint16_t kNone = 0x100;

  // From `entries` big-endian units (at most 256). Surrogate units are never
  // found: the conversions treat them before they look.
  SbcsReverse(const unsigned char* units, std::size_t entries);
  SbcsReverse(const SbcsReverse&) = delete;
  SbcsReverse& operator=(const SbcsReverse&) = delete;

  // The byte for a unit, or kNone.
  std::uint16_t find(std::uint16_t unit) const { return pages_[unit >> 8][unit & 0xFF]; }
  // The 256 answers for the units high << 8 to high << 8 | 0xFF.
  const std::uint16_t* page(std::uint8_t high) const { return pages_[high]; }

  // The shared reverse of a map that lives until the process ends (a loaded
  // table's); built on first request, then kept.
  static const SbcsReverse& of(const unsigned char* units, std::size_t entries);

 private:
  using Page = std::array<std::uint16_t, 256>;
  const std::uint16_t* pages_[256];
  std::vector<Page> store_;
};

}  // namespace tqz::nls
