// Host BLOB values into SQL_C_CHAR and SQL_C_WCHAR (upper-case hexadecimal,
// two digits a byte) and SQL_C_BINARY, piece by piece: the pre-step hands
// over what is left of the value, each call delivers as many whole bytes as
// its buffer takes and advances the column's bytes-returned counter by them,
// so repeated calls walk the value once.
#include <cstdint>
#include <cstring>

#include "odbcconv_fromhost.hpp"
#include "odbcconv_fromhost_common.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using namespace odbcconv::fromhost;

constexpr char kHexDigits[] = "0123456789ABCDEF";

void advance(COLUMN_INFO& column, std::size_t bytes) {
  const std::uint64_t next = std::uint64_t{column.bytesReturned} + bytes;
  column.bytesReturned = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(next);
}

// Hexadecimal text in characters of `unit` bytes (1 narrow, 2 wide).
unsigned int hexToC(ConversionContext& context, const unsigned char* source, SQLLEN sourceLength,
                    unsigned char* target, SQLLEN targetLength, COLUMN_INFO& hostColumn, SQLLEN& outLength,
                    std::size_t unit) {
  const std::size_t m = source != nullptr && sourceLength > 0 ? static_cast<std::size_t>(sourceLength) : 0;
  outLength = static_cast<SQLLEN>(2 * m * unit);
  const std::size_t slots = target != nullptr && targetLength > 0 ? static_cast<std::size_t>(targetLength) / unit : 0;
  std::size_t bytes = 0;
  if (slots > 0) {
    // Whole bytes only, a terminator always.
    const std::size_t fit = (slots - 1) / 2;
    bytes = fit < m ? fit : m;
    for (std::size_t i = 0; i < 2 * bytes; ++i) {
      const unsigned char b = source[i / 2];
      const char digit = kHexDigits[(i % 2 == 0 ? b >> 4 : b) & 0x0F];
      if (unit == 2) {
        const std::uint16_t u = static_cast<unsigned char>(digit);
        std::memcpy(target + 2 * i, &u, 2);
      } else {
        target[i] = static_cast<unsigned char>(digit);
      }
    }
    std::memset(target + 2 * bytes * unit, 0, unit);
    advance(hostColumn, bytes);
  }
  if (bytes < m) warn(context, odbcmsg::kValueTruncated);
  return 0;
}

}  // namespace

unsigned int odbcConv_SQLVELK_BLOB_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return hexToC(context, source, sourceLength, target, targetLength, hostColumn, outLength, 1);
}

unsigned int odbcConv_SQLVELK_BLOB_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return hexToC(context, source, sourceLength, target, targetLength, hostColumn, outLength, 2);
}

unsigned int odbcConv_SQLVELK_BLOB_to_C_BINARY(ODBCCONV_FROMHOST_ARGS) {
  const std::size_t m = source != nullptr && sourceLength > 0 ? static_cast<std::size_t>(sourceLength) : 0;
  const std::size_t room = target != nullptr && targetLength > 0 ? static_cast<std::size_t>(targetLength) : 0;
  const std::size_t copied = m < room ? m : room;
  if (copied > 0) std::memcpy(target, source, copied);
  advance(hostColumn, copied);
  outLength = static_cast<SQLLEN>(m);
  if (copied < m) warn(context, odbcmsg::kStringTruncated);
  return 0;
}
