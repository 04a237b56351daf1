#pragma once
// The 20-byte header that begins every data stream to and from a host server,
// and the length / code point items inside data streams.
//
// On the wire every number is big-endian except the correlation ID: the
// requester writes it in its own byte order and the host echoes the four
// bytes unchanged, so it is copied, never swapped.
#include <cstddef>
#include <cstdint>

#include "base/stream/byte_reader.hpp"
#include "platform/export.hpp"

// The header as values in host order; correlationID holds the four wire
// bytes as they stand in memory.
struct ds_header {
  std::uint32_t totalLength;  // the whole data stream, these 20 bytes included
  std::uint16_t headerID;
  std::uint16_t serverID;
  std::uint32_t instance;
  std::uint32_t correlationID;
  std::uint16_t templateLength;
  std::uint16_t requestID;
};
static_assert(sizeof(ds_header) == 20, "ds_header must stay the 20 bytes of the wire header");

namespace tqz::base {

constexpr std::size_t kHeaderLength = 20;
constexpr std::uint16_t kCentralServerID = 0xE000;

// The header in its wire form.
TQZ_EXPORT void writeHeader(const ds_header& header, std::uint8_t out[kHeaderLength]);
TQZ_EXPORT ds_header readHeader(const std::uint8_t in[kHeaderLength]);
TQZ_EXPORT bool writeHeader(ByteWriter& out, const ds_header& header);
TQZ_EXPORT bool readHeader(ByteReader& in, ds_header& header);

// Opens one whole reply of `length` bytes: reads the header and checks that
// its total length is exactly what is there and that its template fits in the
// data; on success `templ` covers the template and `items` what follows it.
// Any mismatch fails without reading past the bytes given.
TQZ_EXPORT bool openReply(const std::uint8_t* data, std::size_t length, ds_header& header,
                          ByteReader& templ, ByteReader& items);

// LL/CP item: LL (u32, the whole item), CP (u16), then for text built from
// wide characters a CCSID (u32: 00 00 and the two CCSID bytes), then the data.
constexpr std::size_t kItemHeaderLength = 6;
constexpr std::size_t kItemCcsidHeaderLength = 10;

struct LLCPItem {
  std::uint16_t codePoint = 0;
  const std::uint8_t* data = nullptr;  // points into the reader's buffer
  std::size_t length = 0;              // LL less the 6 bytes of LL and CP
};

// Reads one item; fails (and fails the reader) when LL is below 6 or claims
// more bytes than remain. Inline: replies are walked item by item from the
// driver too.
inline bool readItem(ByteReader& in, LLCPItem& item) {
  std::uint32_t ll = 0;
  std::uint16_t cp = 0;
  if (!in.u32(ll)) return false;
  if (ll < kItemHeaderLength || ll - 4 > in.remaining()) {
    in.fail();
    return false;
  }
  in.u16(cp);
  item.codePoint = cp;
  item.length = ll - kItemHeaderLength;
  return in.view(item.data, item.length);
}

// Writes one item; fails when the item does not fit or its LL would not fit
// in 32 bits.
TQZ_EXPORT bool writeItem(ByteWriter& out, std::uint16_t codePoint, const void* data,
                          std::size_t length);
TQZ_EXPORT bool writeItem(ByteWriter& out, std::uint16_t codePoint, std::uint16_t ccsid,
                          const void* data, std::size_t length);

}  // namespace tqz::base
