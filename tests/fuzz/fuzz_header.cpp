// Feeds arbitrary bytes as one host-server reply: the header, the template and
// the LL/CP items behind it, and the header once more through a data stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/stream/PiBbDataStream.hpp"
#include "base/stream/ds_header.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class ReplyStream : public PiBbDataStream {
 public:
  bool isDone() const override { return true; }
  PiBbBitStreamList* getData() override { return nullptr; }
  PiBbBitStreamList* getData(const PiBbBitStream&) override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ds_header header{};
  tqz::base::ByteReader templ, items;
  if (tqz::base::openReply(data, size, header, templ, items)) {
    check(header.totalLength == size && templ.remaining() == header.templateLength);
    tqz::base::LLCPItem item;
    std::size_t seen = 0;
    while (items.remaining() > 0 && tqz::base::readItem(items, item)) {
      check(item.data >= data && item.data + item.length <= data + size);
      seen += 6 + item.length;
    }
    check(!items.ok() || seen == size - 20 - header.templateLength);
  }

  // The same bytes as the 20-byte header of a data stream.
  PiBbBitStream wire;
  if (!wire.setBufferAddress(const_cast<std::uint8_t*>(data), size) ||
      !wire.setDataLength(size < 20 ? size : 20))
    std::abort();
  ReplyStream stream;
  const bool stored = stream.setHeader(wire);
  const std::uint32_t total = size >= 20 ? tqz::base::readHeader(data).totalLength : 0;
  check(stored == (total >= 20 && total <= PiBbDataStream::kMaxTotalLength));
  if (stored) {
    PiBbBitStream again;
    check(stream.getHeader(again));
    check(again.dataLength() == 20 && std::memcmp(again.buffer(), data, 20) == 0);
  }
  return 0;
}
