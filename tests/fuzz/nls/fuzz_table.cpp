// Feeds arbitrary bytes as a conversion-table file of one of several CCSID
// pairs (chosen by the first byte). Whatever the checks accept must be safe
// for every lookup a converter makes: each map index stays inside the table.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nls/PiNlCodePage.hpp"
#include "nls/PiNlConversionTable.hpp"
#include "nls/nls_services.hpp"

// The code-page records consult the user's national-language settings: the
// fuzzer runs with a HOME of its own, which holds none.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char home[] = "/tmp/fuzz-table.XXXXXX";
  if (::mkdtemp(home) == nullptr || ::setenv("HOME", home, 1) != 0) std::abort();
  return 0;
}

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Pair {
  unsigned long source, target;
};
constexpr Pair kPairs[] = {{37, 13488},   {37, 500},     {943, 13488}, {13488, 943},
                           {937, 13488},  {13488, 1399}, {1399, 13488}, {61952, 13488}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Pair& pair = kPairs[data[0] % (sizeof kPairs / sizeof kPairs[0])];
  const unsigned char* img = data + 1;
  const std::size_t n = size - 1;
  if (!tqz::nls::checkTableImage(img, n, pair.source, pair.target).empty()) return 0;
  using tqz::nls::le16;
  using tqz::nls::le32;
  const PiNlCodePage& s = PiNlCodePage::getCodePage(static_cast<long>(pair.source));
  if (s.family == PiNlCodePage::kSingleByte) {
    check(n >= 6 + 256);  // every byte has its map entry
    return 0;
  }
  const std::size_t tableEnd = tqz::nls::kDbcsHeaderSize + le32(img + tqz::nls::kDbcsHeaderSize);
  const unsigned width = le16(img + 70);
  for (unsigned lead = 0; lead < 256; ++lead) {
    for (unsigned trail = 0; trail < 256; ++trail) {
      unsigned row = img[768 + lead], col = img[1024 + trail];
      if (row >= 254 || col == 0xFF) continue;
      std::size_t at = 1286 + 2 * (static_cast<std::size_t>(row) * width + col);
      check(at + 2 <= tableEnd);
    }
  }
  std::uint32_t mapOffset = le32(img + 148);
  if (mapOffset != 0) {
    std::uint32_t count = le32(img + mapOffset);
    check(mapOffset + 4 + 6ull * count <= n);
  }
  return 0;
}
