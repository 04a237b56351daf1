// Feeds arbitrary bytes as the reply of the set-server-attributes request,
// through the reply object's receive list and its parse (parsesa for code
// point 0x3804). The job CCSID is pinned to 37 so that no conversion table
// is looked for.
#include "comm/PiCoWorkOrder.hpp"
#include "fuzz_common.hpp"
#include "odbcsa.hpp"

namespace {
class Order : public PiCoWorkOrder {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  CONNECT_INFO& conn = fuzzds::connection();
  conn.errList.yesclear();
  odbcRpDsOptServerAttr reply(conn);
  Order order;
  ds_header header{};
  header.totalLength = static_cast<std::uint32_t>(size);
  PiCoBufferList* list = reply.recvbs(header, order);
  if (list == nullptr) std::abort();
  // Fill the list as the queue does: what fits, in order.
  std::size_t at = 0;
  const auto* entries = reinterpret_cast<const PiCoBufferEntry*>(reinterpret_cast<const unsigned char*>(list) + 8);
  for (std::uint32_t i = 0; i < list->count && at < size; ++i) {
    const std::size_t n = std::min<std::size_t>(entries[i].length, size - at);
    std::memcpy(entries[i].address, data + at, n);
    at += n;
  }
  // The job's CCSID (offset 27 of every 0x3804 parameter) is pinned to 37:
  // a CCSID the library has no table for would be looked for on a host.
  if (at > 40) {
    unsigned char* params = entries[1].address;
    odbcds::walkParameters(params, at - 40, [&](std::uint16_t cp, const unsigned char* p, std::uint32_t ll) {
      if (cp == 0x3804 && ll >= 29) {
        unsigned char* q = params + (p - params);
        q[27] = 0x00;
        q[28] = 0x25;
      }
      return 0u;
    });
  }
  const unsigned int rc = reply.parseDataStream();
  if (rc != 0 && rc != 30187 && rc != 30176 && rc != 30305) std::abort();
  if (conn.databaseName.size() > 18) std::abort();
  return 0;
}
