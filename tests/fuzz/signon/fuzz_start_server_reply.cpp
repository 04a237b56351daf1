// Feeds arbitrary bytes as a seed-exchange reply and as a start-server
// reply: each is refused as malformed or read without touching a byte past
// the given ones, and the user ID it yields fits its field.
#include <cstdint>
#include <cstdlib>

#include "signon/PiSySocket.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tqz::signon::StartServerReply reply;
  unsigned int rc = tqz::signon::parseExchangeSeedReply(data, size, reply);
  if (rc != 0 && rc != 8006) std::abort();
  if (rc == 0 && reply.hasSeed && size < 32) std::abort();
  rc = tqz::signon::parseStartServerReply(data, size, reply);
  if (rc != 0 && rc != 8006) std::abort();
  if (reply.userID.size() > 10) std::abort();
  (void)tqz::signon::mapHostRC(reply.primary, reply.secondary, false);
  return 0;
}
