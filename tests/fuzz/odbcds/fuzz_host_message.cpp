// Feeds arbitrary bytes as the reply of the host-message request: the reply
// walk, then the message ID and both texts, whose lengths must lie inside
// their parameters.
#include "fuzz_common.hpp"
#include "odbcerr.hpp"
#include "odbchostmsg.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  CONNECT_INFO& conn = fuzzds::connection();
  ParameterPointers pp;
  fuzzds::load(pp, data, size);
  if (size < 40 || odbcds::recordParameters(pp.reply.get(), pp.replyLength, pp) != 0) return 0;
  HostMessage message;
  const unsigned int rc = odbchostmsg::readHostMessage(conn, pp, message);
  if (rc != 0 && rc != 30187) std::abort();
  if (message.messageId.size() > 7 * 4) std::abort();
  return 0;
}
