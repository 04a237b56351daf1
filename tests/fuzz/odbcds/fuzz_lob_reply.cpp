// Feeds arbitrary bytes as the reply of a LOB read (0x1816) to the rule that
// reads it. The first four bytes are the length asked; the rest is the
// reply. A piece that is read must lie inside its parameter and inside what
// was asked; everything else is refused with 30187.
#include "fuzz_common.hpp"
#include "odbcfetch_lob.hpp"
#include "odbcmsgids.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 65536) return 0;
  const std::size_t asked = static_cast<std::size_t>(data[0]) << 24 | static_cast<std::size_t>(data[1]) << 16 |
                            static_cast<std::size_t>(data[2]) << 8 | data[3];
  ParameterPointers pp;
  fuzzds::load(pp, data + 4, size - 4);
  if (size - 4 < 40 || odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  fuzzds::checkInside(pp);
  odbclob::LobChunk chunk;
  const unsigned int rc = odbclob::readLobReply(pp, asked, chunk);
  if (rc != 0) {
    if (rc != odbcmsg::kMalformedReply || chunk.data != nullptr) std::abort();
    return 0;
  }
  const unsigned char* end = pp.resultData + ParameterPointers::ll(pp.resultData);
  if (chunk.data != pp.resultData + 12 || chunk.data + chunk.bytes != end) std::abort();
  if (chunk.bytes > asked) std::abort();
  if (asked != 0 && chunk.length != chunk.bytes) std::abort();
  return 0;
}
