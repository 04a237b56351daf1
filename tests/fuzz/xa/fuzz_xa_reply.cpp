// Feeds arbitrary bytes as an XA reply: the 40-byte header, then the data of
// a recover reply walked item by item (byte 0 gives the caller's room). The
// walk ends with an error on an item length below 6 or past the end, never
// stores more XIDs than the room, never writes past the array, and every XID
// it stores has lengths an XID can hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xa/xa_wire.hpp"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 + tqz::xa::kReplyHeaderLength) return 0;
  tqz::xa::ReplyHeader header;
  if (tqz::xa::readReplyHeader(data + 1, header)) {
    check(header.totalLength >= tqz::xa::kReplyHeaderLength);
    check(header.returnCode >= -32768 && header.returnCode <= 32767);
  }
  const long room = data[0] % 8;
  // Exactly the room, so the sanitizer sees any write past it.
  std::vector<XID> xids(static_cast<std::size_t>(room));
  const std::uint8_t* items = data + 1 + tqz::xa::kReplyHeaderLength;
  const std::size_t length = size - 1 - tqz::xa::kReplyHeaderLength;
  const int stored = tqz::xa::readRecoverData(items, length, room != 0 ? xids.data() : nullptr, room);
  check(stored == XAER_RMERR || (stored >= 0 && stored <= room));
  for (int i = 0; i < stored; ++i)
    check(xids[static_cast<std::size_t>(i)].gtrid_length <= MAXGTRIDSIZE &&
          xids[static_cast<std::size_t>(i)].bqual_length <= MAXBQUALSIZE);
  return 0;
}
