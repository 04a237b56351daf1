// Feeds arbitrary bytes as the server mapper's reply: a port comes out only
// for exactly "+" and a big-endian port from 1 to 65535, and nothing is read
// past the bytes given.
#include <cstdint>
#include <cstdlib>

#include "comm/mapper_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned int port = 0;
  unsigned int rc = tqz::comm::parseMapperReply(data, size, port);
  if (rc == 0) {
    const std::uint32_t value = (std::uint32_t{data[1]} << 24) | (std::uint32_t{data[2]} << 16) |
                                (std::uint32_t{data[3]} << 8) | data[4];
    if (size != 5 || data[0] != '+' || port != value || port == 0 || port > 65535) std::abort();
  } else if (rc != 8407) {
    std::abort();
  }
  return 0;
}
