/*
 * Translates headers field by field between host values and their 20 wire bytes, splits a reply
 * into template and items, and writes items. The array forms hold the layout; the reader and
 * writer forms pass through a local array, so a header is moved whole or not at all. Replies are
 * opened header first, because its lengths decide where the template and items lie.
 */
#include "base/stream/ds_header.hpp"

#include <limits>

#include "base/util/byte_order.hpp"

namespace tqz::base {

void writeHeader(const ds_header& header, std::uint8_t out[kHeaderLength]) {
  putU32BE(out, header.totalLength);
  putU16BE(out + 4, header.headerID);
  putU16BE(out + 6, header.serverID);
  putU32BE(out + 8, header.instance);
  putU32Host(out + 12, header.correlationID);
  putU16BE(out + 16, header.templateLength);
  putU16BE(out + 18, header.requestID);
}

ds_header readHeader(const std::uint8_t in[kHeaderLength]) {
  ds_header h;
  h.totalLength = getU32BE(in);
  h.headerID = getU16BE(in + 4);
  h.serverID = getU16BE(in + 6);
  h.instance = getU32BE(in + 8);
  h.correlationID = getU32Host(in + 12);
  h.templateLength = getU16BE(in + 16);
  h.requestID = getU16BE(in + 18);
  return h;
}

bool writeHeader(ByteWriter& out, const ds_header& header) {
  std::uint8_t bytes[kHeaderLength];
  writeHeader(header, bytes);
  return out.bytes(bytes, kHeaderLength);
}

bool readHeader(ByteReader& in, ds_header& header) {
  std::uint8_t bytes[kHeaderLength];
  if (!in.bytes(bytes, kHeaderLength)) return false;
  header = readHeader(bytes);
  return true;
}

bool openReply(const std::uint8_t* data, std::size_t length, ds_header& header,
               ByteReader& templ, ByteReader& items) {
  ByteReader in(data, length);
  if (!readHeader(in, header)) return false;
  if (header.totalLength != length) return false;
  // The order matters: remaining() must be taken after the template is split off. For a 60-byte
  // reply with a 12-byte template, items gets 60 - 20 - 12 = 28 bytes.
  return in.sub(header.templateLength, templ) && in.sub(in.remaining(), items);
}

namespace {
bool writeItemHeader(ByteWriter& out, std::size_t headerLength, std::uint16_t codePoint,
                     std::size_t length) {
  // The first test keeps the sum in the second from wrapping. Checking the whole item here means
  // one that is too long leaves no partial header behind.
  if (length > std::numeric_limits<std::uint32_t>::max() - headerLength ||
      headerLength + length > out.remaining()) {
    out.fail();
    return false;
  }
  return out.u32(static_cast<std::uint32_t>(headerLength + length)) && out.u16(codePoint);
}
}  // namespace

bool writeItem(ByteWriter& out, std::uint16_t codePoint, const void* data, std::size_t length) {
  return writeItemHeader(out, kItemHeaderLength, codePoint, length) && out.bytes(data, length);
}

bool writeItem(ByteWriter& out, std::uint16_t codePoint, std::uint16_t ccsid, const void* data,
               std::size_t length) {
  // Eight bytes of text give an LL of 18. readItem reports such an item with length 12, its data
  // starting at the four CCSID bytes.
  return writeItemHeader(out, kItemCcsidHeaderLength, codePoint, length) && out.u32(ccsid) &&
         out.bytes(data, length);
}

}  // namespace tqz::base
