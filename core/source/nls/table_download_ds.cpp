/*
 * Lays out the two requests sent to the central server and takes its replies apart. A reply is
 * handled in steps: getData checks the header and returns buffers sized from it, the caller fills
 * them from the connection, and only then may the contents be read. A null list means the reply
 * was refused or memory ran out, while an empty list means that no bytes follow the header.
 */
#include "nls/table_download_ds.hpp"

#include <cstring>

#include "base/stream/byte_reader.hpp"
#include "nls/PiNlCodePage.hpp"

namespace tqz::nls {

using tqz::base::ByteReader;
using tqz::base::ByteWriter;
using tqz::base::kHeaderLength;

void buildExchangeAttributes(std::uint32_t clientCcsid, unsigned char out[kExchangeAttributesLength]) {
  ByteWriter w(out, kExchangeAttributesLength);
  w.u32(kExchangeAttributesLength);
  w.u16(0);
  w.u16(kCentralServerID);
  w.u32(0);
  w.u32(0);
  // Counts the bytes after the 20-byte header: 4 + 4 + 2 + 2 + 4 + 2 = 18, which makes 38 in all.
  w.u16(18);
  w.u16(kExchangeAttributesID);
  w.u32(0);
  w.u32(clientCcsid);
  w.u16(3);
  w.u16(0x0100);
  w.u32(0);
  w.u16(1);
}

PiBbBitStreamList* ESAReplyDS::getData(const PiBbBitStream& header) {
  list_.clear();
  if (!setHeader(header)) return nullptr;
  const std::uint32_t dataLength = getDataLength();
  // The limit covers header and data together: with a 20-byte header, 65516 data bytes pass and
  // 65517 do not.
  if (dataLength > kMaxExchangeReplyLength - kHeaderLength) return nullptr;
  header_ = header;
  data_.releaseBuffer();
  if (dataLength != 0) {
    if (!data_.allocateBuffer(dataLength)) return nullptr;
    list_.push_back(&data_);
  }
  return &list_;
}

std::vector<unsigned char> ESAReplyDS::whole() const {
  std::vector<unsigned char> out(header_.buffer(), header_.buffer() + header_.dataLength());
  if (data_.buffer() != nullptr) out.insert(out.end(), data_.buffer(), data_.buffer() + data_.size());
  return out;
}

namespace {

// The list goes with the request as the code page record gives it; a code
// page without a record lists the 256 single bytes.
std::size_t listLength(const PiNlCodePage& cp) { return cp.ccsid != 0 ? cp.defListBytes() : 256; }

// A double-byte code page is asked for by its double-byte component.
std::uint32_t requestCcsid(unsigned long ccsid, const PiNlCodePage& cp) {
  if (cp.ccsid != 0 && cp.family == PiNlCodePage::kDoubleByte && cp.dbcsCcsid != 0)
    return static_cast<std::uint32_t>(cp.dbcsCcsid);
  return static_cast<std::uint32_t>(ccsid);
}

}  // namespace

PiNlRequestDS::PiNlRequestDS(std::uint32_t correlationID, unsigned long sourceCcsid, unsigned long targetCcsid,
                             std::uint16_t one) {
  const PiNlCodePage& source = PiNlCodePage::getCodePage(static_cast<long>(sourceCcsid));
  const PiNlCodePage& target = PiNlCodePage::getCodePage(static_cast<long>(targetCcsid));
  const std::size_t list = listLength(source);
  // Header 20, template 14 and item prefix 6 make the 40. With a list of 256 bytes the total is
  // 296 and the item length written below is 262.
  const std::size_t total = 40 + list;
  if (!stream_.allocateBuffer(total)) return;
  unsigned char* out = stream_.buffer();
  ByteWriter w(out, total);
  w.u32(static_cast<std::uint32_t>(total));
  w.u16(0);
  w.u16(kCentralServerID);
  w.u32(0);
  w.u32Host(correlationID);
  w.u16(14);
  w.u16(kTableRequestID);
  w.u16(0);
  w.u32(requestCcsid(sourceCcsid, source));
  w.u32(requestCcsid(targetCcsid, target));
  w.u16(one);
  w.u16(1);
  w.u32(static_cast<std::uint32_t>(list + 6));
  w.u16(kTableItemCodePoint);
  // The list goes in where the writer stopped, so exactly 40 bytes must be written by now. Each
  // early return leaves ok_ false, and getData() then gives null.
  if (!w.ok() || w.remaining() != list) return;
  if (source.ccsid != 0) {
    if (!source.writeDefCP(targetCcsid, out, total, w.written())) return;
  } else {
    for (std::size_t i = 0; i < 256; ++i) out[w.written() + i] = static_cast<unsigned char>(i);
  }
  stream_.setDataLength(total);
  PiBbBitStream header;
  header.setBufferAddress(out, kHeaderLength);
  header.setDataLength(kHeaderLength);
  ok_ = setHeader(header);
}

std::uint32_t PiNlRequestDS::getDataLength() const {
  return ok_ ? static_cast<std::uint32_t>(stream_.dataLength() - kHeaderLength) : 0;
}

PiBbBitStreamList* PiNlRequestDS::getData() {
  list_.clear();
  if (!ok_) return nullptr;
  list_.push_back(&stream_);
  return &list_;
}

PiBbBitStreamList* PiNlReplyDS::getData(const PiBbBitStream& header) {
  list_.clear();
  item_ = nullptr;
  itemLength_ = 0;
  if (!setHeader(header)) return nullptr;
  ds_header h{};
  getHeader(&h);
  if (h.serverID != kCentralServerID || h.requestID != kTableRequestID) return nullptr;
  const std::uint32_t dataLength = getDataLength();
  if (dataLength > kMaxDataLength) return nullptr;
  // Kept for setDataMembers, which tells by it whether an item follows the template.
  templateLength_ = h.templateLength;
  data_.releaseBuffer();
  if (dataLength != 0 && !data_.allocateBuffer(dataLength)) return nullptr;
  data_.setDataLength(dataLength);
  if (dataLength != 0) list_.push_back(&data_);
  return &list_;
}

bool PiNlReplyDS::setDataMembers() {
  item_ = nullptr;
  itemLength_ = 0;
  done_ = true;
  ByteReader r(data_.buffer(), static_cast<std::size_t>(data_.dataLength()));
  std::uint16_t ignored = 0;
  r.u16(ignored);
  r.u16(class_);
  r.u16(returnCode_);
  if (!r.ok()) return false;
  // A reply without an item still succeeds; item_ stays null and itemLength_ 0, which the caller
  // has to check.
  if (data_.dataLength() <= templateLength_) return true;
  // The item follows the 8-byte template; its length counts its own 6 bytes.
  ByteReader at(data_.buffer(), static_cast<std::size_t>(data_.dataLength()));
  std::uint32_t length = 0;
  at.skip(8);
  at.u32(length);
  // The length includes its own 4 bytes, already read here. With 270 data bytes 258 remain, so a
  // length of 262 passes and 263 fails. Testing for less than 6 first keeps the subtraction from
  // wrapping.
  if (!at.ok() || length < 6 || length - 4 > at.remaining()) return false;
  // Points into data_ without copying, so the item is gone once getData(header) releases that
  // buffer for another reply.
  item_ = data_.buffer() + 8;
  itemLength_ = length;
  return true;
}

}  // namespace tqz::nls
