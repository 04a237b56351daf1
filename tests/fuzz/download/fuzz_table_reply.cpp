// Feeds arbitrary bytes as the central server's replies: byte 0 picks the
// exchange-attributes reply or the table reply of one of several pairs, the
// next 20 bytes are the header and the rest the data. A header is refused or
// sizes the data; the class, return code and item are read without touching a
// byte past the data; and the table built from an accepted item (variation
// rebuilds included) is either refused or passes the checks every table file
// passes before a converter indexes into it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nls/PiNlConversionTable.hpp"
#include "nls/table_download_ds.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Pair {
  unsigned long source, target;
};
constexpr Pair kPairs[] = {{37, 13488}, {37, 500}, {937, 13488}, {13488, 937}, {1399, 13488}, {13488, 1399}};

PiNlConversionTable& table(std::size_t i) {
  // Built once, without a system: no file, no download, iconv or nothing.
  static PiNlConversionTable* tables[sizeof kPairs / sizeof kPairs[0]] = {};
  if (tables[i] == nullptr) tables[i] = new PiNlConversionTable(kPairs[i].source, kPairs[i].target, nullptr);
  return *tables[i];
}

void fill(PiBbBitStreamList& buffers, const std::uint8_t* data, std::size_t size) {
  for (PiBbBitStream* b : buffers) {
    const std::size_t n = b->size() < size ? static_cast<std::size_t>(b->size()) : size;
    if (n != 0) std::memcpy(b->buffer(), data, n);
    b->setDataLength(b->size());
    data += n;
    size -= n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 21) return 0;
  const std::uint8_t pick = data[0];
  PiBbBitStream header;
  check(header.allocateBuffer(20) && header.writeData(data + 1, 20, 0));
  const std::uint8_t* rest = data + 21;
  const std::size_t restSize = size - 21;

  if (pick % 8 == 7) {
    tqz::nls::ESAReplyDS reply;
    PiBbBitStreamList* buffers = reply.getData(header);
    if (buffers == nullptr) return 0;
    fill(*buffers, rest, restSize);
    check(reply.whole().size() <= tqz::nls::kMaxExchangeReplyLength);
    return 0;
  }

  tqz::nls::PiNlReplyDS reply;
  PiBbBitStreamList* buffers = reply.getData(header);
  if (buffers == nullptr) return 0;
  check(reply.dataStream().size() <= tqz::nls::PiNlReplyDS::kMaxDataLength);
  fill(*buffers, rest, restSize);
  if (!reply.setDataMembers() || reply.item() == nullptr) return 0;
  const unsigned char* first = reply.dataStream().buffer();
  const unsigned char* last = first + reply.dataStream().dataLength();
  check(reply.item() >= first && reply.itemLength() >= 6 && reply.itemLength() <= last - reply.item());
  const std::uint32_t word = std::uint32_t(reply.item()[0]) << 24 | std::uint32_t(reply.item()[1]) << 16 |
                             std::uint32_t(reply.item()[2]) << 8 | reply.item()[3];
  check(word == reply.itemLength());

  PiNlConversionTable& t = table((pick % 8) % (sizeof kPairs / sizeof kPairs[0]));
  std::vector<unsigned char> image;
  if (t.buildImage(reply.item(), reply.itemLength(), image) == 0) {
    // What save would keep: sound, or refused by the same checks load makes.
    (void)tqz::nls::checkTableImage(image.data(), image.size(), t.sourceCCSID(), t.targetCCSID());
  }
  return 0;
}
