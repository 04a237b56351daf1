// Feeds arbitrary values, column records and target sizes to the host data
// conversions of both directions: the bytes as a host value into a C type
// (tqzDbConvSQLtoC), as a C value into a host type (tqzDbConvCtoSQL), as a
// DECFLOAT image and as C text through tqzDbConvDecFloat, and as 16-bit
// decimal text through the two text utilities. Input: host type selector, C
// type, CCSID selector, scale, precision, offset, format code, target length,
// then the value's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tqzdbconv.h"

namespace {

const std::int32_t kHostTypes[] = {452, 448, 456, 468, 464, 472, 500, 496, 492, 484, 488, 480, 404, 960, 408,
                                   964, 412, 968, 384, 388, 392, 396, 904, 912, 908, 996, 2452, 2436, 1000};
const std::uint16_t kCcsids[] = {37, 1208, 13488, 1200, 61952, 65535, 300, 1202, 0};

// Fixed-width C values are read at their own width (up to the 19 bytes of the
// numeric structure) whatever length is passed: the buffer holds at least that.
constexpr std::size_t kWidestCValue = 24;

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
  src.precision = data[4] & 1 ? 16 : 34;  // a DECFLOAT source: decimal64 or decimal128
  src.dateTimeFormat = data[6] % 10;
  dst.dateTimeFormat = data[6] >> 4;
  dst.dateTimeSeparator = data[5] % 6;
  const std::uint64_t dstLen = data[7];
  TqzDbConvInfo info{};
  info.padOutput = data[5] & 1;
  info.inDecimalSeparator = (data[5] >> 1) & 1;
  info.outDecimalSeparator = (data[5] >> 2) & 1;
  info.roundingOption = data[4] % 9;
  info.textCcsid = src.ccsid;
  const std::size_t valueLen = size - 8;
  std::uint64_t outLen = 0;

  // Host to C: exact-size buffers, so any read or write past them is caught.
  {
    std::vector<std::uint8_t> value(data + 8, data + size);
    std::vector<unsigned char> target(dstLen);
    tqzDbConvSQLtoC(host, ctype, value.data(), target.data(), value.size(), dstLen, &src, &dst, &outLen, nullptr,
                    &info);
  }
  // C to host: the target holds a length prefix of up to 4 bytes and dstLen bytes.
  {
    const bool fixedWidth = ctype != TQZ_C_CHAR && ctype != TQZ_C_WCHAR && ctype != TQZ_C_BINARY &&
                            ctype != TQZ_C_DATAXFER;
    std::vector<std::uint8_t> value(fixedWidth ? std::max(valueLen, kWidestCValue) : valueLen);
    if (valueLen) std::memcpy(value.data(), data + 8, valueLen);
    std::vector<unsigned char> target(dstLen + 4);
    tqzDbConvCtoSQL(ctype, host, value.data(), target.data(), valueLen, dstLen, &src, &dst, &outLen, nullptr, &info);
    // DECFLOAT both ways through the driver's entry.
    std::vector<unsigned char> image(std::min<std::uint64_t>(dstLen, 16));
    tqzDbConvDecFloat(ctype, TQZ_SQLVELK_DECFLOAT, valueLen, image.size(), value.data(), image.data(), &outLen,
                      info.roundingOption, info.inDecimalSeparator, dst.scale);
    std::vector<std::uint8_t> exact(data + 8, data + size);
    std::vector<unsigned char> cValue(dstLen);
    tqzDbConvDecFloat(TQZ_SQLVELK_DECFLOAT, ctype, exact.size(), cValue.size(), exact.data(), cValue.data(), nullptr,
                      0, info.outDecimalSeparator, dst.scale);
  }
  // The text utilities on the value as zero-terminated 16-bit units.
  {
    std::vector<std::uint16_t> units(valueLen / 2 + 1, 0);
    std::memcpy(units.data(), data + 8, valueLen / 2 * 2);
    units.back() = 0;
    std::vector<std::uint16_t> normal(dstLen / 2 + 1);
    tqzDbNormalizeDecimalString(units.data(), normal.data(), data[3] & 1, static_cast<std::uint32_t>(dstLen));
    const std::uint16_t one[] = {'1', 0};
    tqzDbCompNurvak(units.data(), one);
  }
  return 0;
}
