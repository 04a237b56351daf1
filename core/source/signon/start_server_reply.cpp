// The replies of the start-server exchange, read from their whole bytes
// without trusting any length in them.
#include <algorithm>
#include <cstring>

#include "base/stream/byte_reader.hpp"
#include "base/stream/ds_header.hpp"
#include "platform/return_codes.hpp"
#include "security/password_convert.hpp"
#include "signon/PiSySocket.hpp"

namespace {

constexpr std::uint16_t kCpUserID = 0x1104;
constexpr std::uint16_t kCpJobName = 0x111F;
constexpr std::size_t kRepliesAtLeast = 24;  // header and the two return codes

// Header and template of a reply as far as the bytes hold them: the return
// codes stand at 20 whatever the template length, the items after both.
// False when the reply is too short or its header lengths do not match its
// bytes.
bool replyFrame(const unsigned char* data, std::size_t length, tqz::base::ByteReader& codes,
                tqz::base::ByteReader& items) {
  if (data == nullptr || length < kRepliesAtLeast) return false;
  ds_header header;
  tqz::base::ByteReader templ;
  tqz::base::ByteReader rest;
  if (!tqz::base::openReply(data, length, header, templ, rest)) return false;
  const std::size_t itemsAt =
      std::max<std::size_t>(tqz::base::kHeaderLength + header.templateLength, kRepliesAtLeast);
  codes = tqz::base::ByteReader(data + tqz::base::kHeaderLength, length - tqz::base::kHeaderLength);
  items = tqz::base::ByteReader(data + itemsAt, length - itemsAt);
  return true;
}

}  // namespace

namespace tqz::signon {

unsigned int parseExchangeSeedReply(const unsigned char* data, std::size_t length, StartServerReply& reply) {
  reply = StartServerReply();
  base::ByteReader codes;
  base::ByteReader items;
  if (!replyFrame(data, length, codes, items)) return rc::kSignonMalformedReply;
  codes.u16(reply.primary);
  codes.u16(reply.secondary);
  reply.passwordLevel = data[5];
  // The seed stands at 24 of a reply long enough to hold it.
  reply.hasSeed = codes.bytes(reply.serverSeed, sizeof reply.serverSeed);
  if (!reply.hasSeed) std::memset(reply.serverSeed, 0, sizeof reply.serverSeed);
  return 0;
}

unsigned int parseStartServerReply(const unsigned char* data, std::size_t length, StartServerReply& reply) {
  reply = StartServerReply();
  base::ByteReader codes;
  base::ByteReader items;
  if (!replyFrame(data, length, codes, items)) return rc::kSignonMalformedReply;
  codes.u16(reply.primary);
  codes.u16(reply.secondary);
  base::LLCPItem item;
  while (items.remaining() != 0) {
    if (!base::readItem(items, item)) {
      reply.malformed = true;
      break;
    }
    // Text behind a CCSID; any other item is skipped whole.
    if ((item.codePoint == kCpUserID || item.codePoint == kCpJobName) && item.length >= 4) {
      char text[30] = {};
      const std::size_t room = item.codePoint == kCpUserID ? 11 : sizeof text;
      convert_E2A(item.data + 4, item.length - 4, reinterpret_cast<unsigned char*>(text), room, false, true);
      if (item.codePoint == kCpUserID) {
        reply.userID = text;
        reply.hasUserID = true;
      } else {
        reply.jobName = text;
      }
    }
  }
  return 0;
}

}  // namespace tqz::signon
