// Feeds arbitrary bytes as a database-server reply to the reply parse, with
// the expansion of compressed replies: it either refuses them (30187, 30071)
// or records parameters that lie wholly inside the (expanded) reply.
#include "fuzz_common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  CONNECT_INFO& conn = fuzzds::connection();
  ParameterPointers pp;
  fuzzds::load(pp, data, size);
  conn.errList.yesclear();
  conn.connected = 1;
  const unsigned int rc = conn.parseDataStream(pp);
  if (rc != 0 && rc != 30187 && rc != 30071) std::abort();
  if (rc == 0) fuzzds::checkInside(pp);
  return 0;
}
