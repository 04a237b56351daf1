// The object ID of a system object and the trace prefix made from it.
#include "comm/SYSTEMPARMS.hpp"

#include <cstdio>

void SYSTEMPARMS::setObjectID(std::uint32_t id) {
  objectID = id;
  std::snprintf(tracePrefix, sizeof tracePrefix, "SysObj %u", static_cast<unsigned int>(id % 10000));
}

namespace tqz::comm {

std::uint32_t takeObjectID(std::uint32_t& next) {
  if (next < 1 || next > SYSTEMPARMS::kMaxObjectID) next = 1;
  std::uint32_t id = next;
  next = id == SYSTEMPARMS::kMaxObjectID ? 1 : id + 1;
  return id;
}

}  // namespace tqz::comm
