// The sign-on server's replies and the central server's attribute reply,
// read item by item within the bytes received.
#include "signon/signon_replies.hpp"

#include <algorithm>
#include <cstring>

#include "base/stream/ds_header.hpp"
#include "platform/return_codes.hpp"
#include "security/password_convert.hpp"

namespace tqz::signon {
namespace {

constexpr std::size_t kRepliesAtLeast = 24;  // header and the two return codes
constexpr std::size_t kItemHead = 6;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t u32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

bool replyFrame(const unsigned char* data, std::size_t length, std::size_t& itemsAt) {
  if (data == nullptr || length < kRepliesAtLeast) return false;
  if (u32(data) != length) return false;
  std::size_t at = base::kHeaderLength + u16(data + 16);
  if (at > length) return false;
  itemsAt = std::max(at, kRepliesAtLeast);
  return true;
}

// Text behind a CCSID (or from the item's start), converted and cut at the
// first blank; at most 10 characters.
std::string idText(const unsigned char* body, std::size_t size) {
  char text[11] = {};
  convert_E2A(body, size, reinterpret_cast<unsigned char*>(text), sizeof text, false, true);
  text[10] = '\0';
  return text;
}

_tqz_DateTime dateOf(const unsigned char* body) {
  _tqz_DateTime d;
  d.year = u16(body);
  d.month = body[2];
  d.day = body[3];
  d.hour = body[4];
  d.minute = body[5];
  d.second = body[6];
  d.extra = body[7];
  return d;
}

// The required LL of a code point in a reply of the kind; 0: any length;
// -1: not known in this kind.
long requiredLength(SignonReplyKind kind, std::uint16_t cp) {
  switch (kind) {
    case SignonReplyKind::ExchangeAttributes:
      switch (cp) {
        case 0x1101: return 10;
        case 0x1102: return 8;
        case 0x1103: return 14;
        case 0x1119: return 7;
        case 0x111F: return 0;
        default: return -1;
      }
    case SignonReplyKind::GetSignon:
      switch (cp) {
        case 0x1104: case 0x1122: case 0x1124: case 0x112B: return 0;
        case 0x1106: case 0x1107: case 0x1108: case 0x1110: case 0x1111: case 0x1112: case 0x1123: case 0x1125:
        case 0x110B: return 14;
        case 0x1109: case 0x110A: case 0x112A: return 8;
        case 0x110E: case 0x1120: case 0x1121: return 7;
        case 0x1114: case 0x1118: return 10;
        case 0x111A: return 26;
        default: return -1;
      }
    case SignonReplyKind::ChangePassword:
      switch (cp) {
        case 0x110B: return 14;
        case 0x111A: return 26;
        case 0x112A: return 8;
        case 0x112B: return 0;
        default: return -1;
      }
    case SignonReplyKind::ProfileToken:
      switch (cp) {
        case 0x1104: case 0x112B: return 0;
        case 0x1115: return 38;
        case 0x1118: return 10;
        case 0x112A: return 8;
        default: return -1;
      }
  }
  return -1;
}

bool differs(const unsigned char* a, const unsigned char* b, std::size_t n) {
  unsigned char acc = 0;
  for (std::size_t i = 0; i < n; ++i) acc = static_cast<unsigned char>(acc | (a[i] ^ b[i]));
  return acc != 0;
}

std::size_t dateSlot(std::uint16_t cp) {
  switch (cp) {
    case 0x1106: return kCurrentSignon;
    case 0x1107: return kPreviousSignon;
    case 0x1108: return kPasswordExpiration;
    case 0x1110: return kUserProfileUsage;
    case 0x1111: return kFunctionUsage;
    case 0x1112: return kFunctionHierarchy;
    case 0x1123: return kLocalizedProfile;
    case 0x1125: return kCentralizedProfile;
    default: return kDateCount;
  }
}

// One known item of the right length; false ends the walk.
bool take(SignonReplyKind kind, std::uint16_t cp, const unsigned char* body, std::size_t size,
          const unsigned char* verifyDES, const unsigned char* verifySHA1, SignonReply& r) {
  const std::size_t slot = dateSlot(cp);
  if (slot != kDateCount) {
    r.dates[slot] = dateOf(body);
    r.hasDate[slot] = true;
    return true;
  }
  switch (cp) {
    case 0x1101:
      r.hasVRM = true;
      r.vrm = u32(body);
      break;
    case 0x1102:
      r.hasServerLevel = true;
      r.serverLevel = u16(body);
      break;
    case 0x1103:
      r.hasSeed = true;
      std::memcpy(r.serverSeed, body, 8);
      break;
    case 0x1119:
      r.hasPasswordLevel = true;
      r.passwordLevel = body[0];
      break;
    case 0x111F:
      if (size >= 4) {
        char text[30] = {};
        convert_E2A(body + 4, size - 4, reinterpret_cast<unsigned char*>(text), sizeof text, false, false);
        text[29] = '\0';
        r.jobName = text;
      }
      break;
    case 0x1104:
      r.hasUserID = true;
      r.userID = size >= 4 ? idText(body + 4, size - 4) : std::string();
      break;
    case 0x1109:
      r.hasFailedSignons = true;
      r.failedSignons = u16(body);
      break;
    case 0x110A:
      r.hasMaxSignons = true;
      r.maxSignons = u16(body);
      break;
    case 0x110B:
      if (verifyDES != nullptr && differs(body, verifyDES, 8)) {
        r.verifyMismatch = true;
        return false;
      }
      break;
    case 0x111A:
      if (verifySHA1 != nullptr && differs(body, verifySHA1, 20)) {
        r.verifyMismatch = true;
        return false;
      }
      break;
    case 0x1114:
      r.hasCCSID = true;
      r.ccsid = u32(body);
      break;
    case 0x1115:
      r.hasProfileToken = true;
      std::memcpy(r.profileToken, body, 32);
      break;
    case 0x1118:
      r.hasTokenExpiration = true;
      r.tokenExpiration = u32(body);
      break;
    case 0x1120:
      r.hasAdminIndicator = true;
      r.adminIndicator = body[0] == 1 ? 1 : 0;
      break;
    case 0x1121:
      r.hasAdminProfileType = true;
      r.adminProfileType = body[0];
      break;
    case 0x1122:
      r.hasLocalizedID = true;
      r.localizedID = idText(body, size);
      break;
    case 0x1124:
      r.hasCentralizedID = true;
      r.centralizedID = idText(body, size);
      break;
    case 0x112A:
      r.hasMessageCount = true;
      r.messageCount = u16(body);
      break;
    case 0x112B:
      r.messages.emplace_back(reinterpret_cast<const char*>(body - kItemHead), size + kItemHead);
      break;
    default:
      break;
  }
  (void)kind;
  return true;
}

}  // namespace

unsigned int parseSignonReply(SignonReplyKind kind, const unsigned char* data, std::size_t length,
                              const unsigned char* verifyDES, const unsigned char* verifySHA1, SignonReply& reply) {
  reply = SignonReply();
  std::size_t at = 0;
  if (!replyFrame(data, length, at)) return rc::kSignonMalformedReply;
  reply.primary = u16(data + 20);
  reply.secondary = u16(data + 22);
  while (at < length) {
    if (length - at < kItemHead) {
      reply.broken = true;
      break;
    }
    const std::uint32_t ll = u32(data + at);
    const std::uint16_t cp = u16(data + at + 4);
    if (ll < kItemHead || ll > length - at) {
      reply.broken = true;
      break;
    }
    const long required = requiredLength(kind, cp);
    const unsigned char* body = data + at + kItemHead;
    const std::size_t size = ll - kItemHead;
    at += ll;
    if (required < 0) continue;  // not known here: skipped
    if (required > 0 && ll != static_cast<std::uint32_t>(required)) {
      reply.wrongLength = true;
      if (kind == SignonReplyKind::ExchangeAttributes) break;
      continue;
    }
    if (!take(kind, cp, body, size, verifyDES, verifySHA1, reply)) break;
  }
  return 0;
}

unsigned int signonReplyResult(const SignonReply& reply, unsigned int hostRC) {
  if (hostRC != 0) return hostRC;
  if (reply.verifyMismatch) return rc::kSignonVerifyMismatch;
  if (reply.wrongLength || reply.broken) return rc::kSignonMalformedReply;
  return 0;
}

unsigned int parseCentralReply(const unsigned char* data, std::size_t length, CentralReply& reply) {
  reply = CentralReply();
  std::size_t at = 0;
  if (!replyFrame(data, length, at) || length < 32) return rc::kSignonMalformedReply;
  reply.primary = u16(data + 22);
  reply.secondary = u16(data + 24);
  reply.ccsid = u32(data + 28);
  return 0;
}

}  // namespace tqz::signon
