// Feeds arbitrary host values, column records and target sizes to
// tqzDbConvSQLtoC. Input: host type selector, C type, CCSID selector, scale,
// precision, offset, format code, target length, then the value's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tqzdbconv.h"

namespace {

const std::int32_t kHostTypes[] = {452, 448, 456, 468, 464, 472, 500, 496, 492, 484, 488, 480, 404, 960, 408,
                                   964, 412, 968, 384, 388, 392, 396, 904, 912, 908, 996, 2452, 2436, 1000};
const std::uint16_t kCcsids[] = {37, 1208, 13488, 1200, 61952, 65535, 300, 1202, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::int32_t host = kHostTypes[data[0] % (sizeof kHostTypes / sizeof kHostTypes[0])] + (data[0] >> 6);
  const std::int32_t ctype = data[1] % 21;
  TqzDbColInfo src{};
  TqzDbColInfo dst{};
  src.ccsid = kCcsids[data[2] % (sizeof kCcsids / sizeof kCcsids[0])];
  dst.ccsid = kCcsids[(data[2] >> 4) % (sizeof kCcsids / sizeof kCcsids[0])];
  src.scale = data[3] % 48;
  dst.scale = data[3] >> 6;
  dst.precision = data[4] % 40;
  src.offset = data[5];
  src.dateTimeFormat = data[6] % 10;
  const std::uint64_t dstLen = data[7];
  // Exact-size buffers, so any read or write past them is caught.
  std::vector<std::uint8_t> value(data + 8, data + size);
  std::vector<unsigned char> target(dstLen);
  const TqzDbConvInfo info{};
  std::uint64_t outLen = 0;
  tqzDbConvSQLtoC(host, ctype, value.data(), target.data(), value.size(), dstLen, &src, &dst, &outLen, nullptr,
                  &info);
  return 0;
}
