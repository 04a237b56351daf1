// The replies of the start-server exchange, read from their whole bytes
// without trusting any length in them.
#include <algorithm>
#include <cstring>

#include "base/stream/ds_header.hpp"
#include "platform/return_codes.hpp"
#include "security/password_convert.hpp"
#include "signon/PiSySocket.hpp"

namespace {

constexpr std::uint16_t kCpUserID = 0x1104;
constexpr std::uint16_t kCpJobName = 0x111F;
constexpr std::size_t kRepliesAtLeast = 24;  // header and the two return codes

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t u32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// Header and template of a reply as far as the bytes hold them: false when
// the reply is too short or its header lengths do not match its bytes.
bool replyFrame(const unsigned char* data, std::size_t length, std::size_t& itemsAt) {
  if (data == nullptr || length < kRepliesAtLeast) return false;
  std::uint32_t total = u32(data);
  std::uint16_t templateLength = u16(data + 16);
  if (total != length) return false;
  std::size_t at = tqz::base::kHeaderLength + templateLength;
  if (at > length) return false;
  itemsAt = std::max<std::size_t>(at, kRepliesAtLeast);
  return true;
}

}  // namespace

namespace tqz::signon {

unsigned int parseExchangeSeedReply(const unsigned char* data, std::size_t length, StartServerReply& reply) {
  reply = StartServerReply();
  std::size_t itemsAt = 0;
  if (!replyFrame(data, length, itemsAt)) return rc::kSignonMalformedReply;
  reply.primary = u16(data + 20);
  reply.secondary = u16(data + 22);
  reply.passwordLevel = data[5];
  if (length >= 32) {
    std::memcpy(reply.serverSeed, data + 24, 8);
    reply.hasSeed = true;
  }
  return 0;
}

unsigned int parseStartServerReply(const unsigned char* data, std::size_t length, StartServerReply& reply) {
  reply = StartServerReply();
  std::size_t at = 0;
  if (!replyFrame(data, length, at)) return rc::kSignonMalformedReply;
  reply.primary = u16(data + 20);
  reply.secondary = u16(data + 22);
  while (at < length) {
    if (length - at < base::kItemHeaderLength) {
      reply.malformed = true;
      break;
    }
    std::uint32_t ll = u32(data + at);
    std::uint16_t cp = u16(data + at + 4);
    if (ll < base::kItemHeaderLength || ll > length - at) {
      reply.malformed = true;
      break;
    }
    const unsigned char* body = data + at + base::kItemHeaderLength;
    std::size_t bodyLength = ll - base::kItemHeaderLength;
    if (cp == kCpUserID || cp == kCpJobName) {
      // Text behind a CCSID.
      if (bodyLength >= 4) {
        char text[30] = {};
        std::size_t room = cp == kCpUserID ? 11 : sizeof text;
        convert_E2A(body + 4, bodyLength - 4, reinterpret_cast<unsigned char*>(text), room, false, true);
        if (cp == kCpUserID) {
          reply.userID = text;
          reply.hasUserID = true;
        } else {
          reply.jobName = text;
        }
      }
    }
    at += ll;
  }
  return 0;
}

}  // namespace tqz::signon

