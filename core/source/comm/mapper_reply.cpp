// Reading the server mapper's reply.
#include "comm/mapper_reply.hpp"

#include "base/stream/byte_reader.hpp"
#include "platform/return_codes.hpp"

namespace tqz::comm {

// Takes the port from a reply of exactly five bytes and writes it only on success: 2B 00 00 21 0A
// gives 8458, while 2B 00 01 00 00 holds 65536 and leaves port untouched.
unsigned int parseMapperReply(const std::uint8_t* reply, std::size_t length, unsigned int& port) {
  if (reply == nullptr || length != kMapperReplyLength) return tqz::rc::kBadServerMapperReply;
  tqz::base::ByteReader in(reply, length);
  std::uint8_t plus = 0;
  std::uint32_t value = 0;
  if (!in.u8(plus) || !in.u32(value) || !in.atEnd()) return tqz::rc::kBadServerMapperReply;
  if (plus != '+' || value == 0 || value > 0xFFFF) return tqz::rc::kBadServerMapperReply;
  port = value;
  return 0;
}

}  // namespace tqz::comm
