// Host BLOB values into SQL_C_CHAR and SQL_C_WCHAR (upper-case hexadecimal,
// two digits a byte: odbcconv::hexTextToC) and SQL_C_BINARY, piece by
// piece: the pre-step hands over what is left of the value, each call
// delivers what its buffer takes and advances the column's bytes-returned
// counter by the bytes handed out, so repeated calls walk the value once.
#include <cstdint>
#include <cstring>

#include "odbcconv_fromhost.hpp"
#include "odbcconv_fromhost_common.hpp"
#include "odbcconv_hostchar_util.hpp"
#include "odbcconv_column.hpp"
#include "frame/odbcmsgids.hpp"
#include "odbcconv_context.hpp"

namespace {

using namespace odbcconv::fromhost;

void advance(COLUMN_INFO& column, std::size_t bytes) {
  const std::uint64_t next = std::uint64_t{column.bytesReturned} + bytes;
  column.bytesReturned = next > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(next);
}

}  // namespace

unsigned int odbcConv_SQLVELK_BLOB_to_C_CHAR(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, false, hostColumn, outLength);
}

unsigned int odbcConv_SQLVELK_BLOB_to_C_WCHAR(ODBCCONV_FROMHOST_ARGS) {
  return odbcconv::hexTextToC(context, source, sourceLength, target, targetLength, true, hostColumn, outLength);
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
