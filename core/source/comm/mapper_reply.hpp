#pragma once
// The reply of the host's server mapper (TCP port 449): "+" (0x2B) and the
// service's port as a big-endian u32. Kept apart from the socket so the bytes
// can be checked (and fuzzed) on their own.
#include <cstddef>
#include <cstdint>

#include "platform/export.hpp"

namespace tqz::comm {

constexpr std::size_t kMapperReplyLength = 5;

// 0 and the port for a whole reply whose port is a TCP port (1 to 65535);
// 8407 for anything else: fewer than five bytes, a first byte other than "+",
// or a port out of range.
TQZ_EXPORT unsigned int parseMapperReply(const std::uint8_t* reply, std::size_t length, unsigned int& port);

}  // namespace tqz::comm
