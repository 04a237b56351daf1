// The sign-on server's replies and the central server's attribute reply,
// read item by item within the bytes received.
#include "signon/signon_replies.hpp"

#include <algorithm>
#include <cstring>

#include "base/stream/byte_reader.hpp"
#include "base/stream/ds_header.hpp"
#include "platform/return_codes.hpp"
#include "security/password_convert.hpp"

namespace tqz::signon {
namespace {

constexpr std::size_t kRepliesAtLeast = 24;  // header and the two return codes
// The item's length field counts these bytes too, so an item of length 14 has a body of 8.
constexpr std::size_t kItemHead = 6;

// Header and template of a reply: the return codes stand at 20 whatever the
// template length, the items after both. False when the reply is too short
// or its header lengths do not fit its bytes.
bool replyFrame(const unsigned char* data, std::size_t length, base::ByteReader& codes, base::ByteReader& items) {
  if (data == nullptr || length < kRepliesAtLeast) return false;
  ds_header header;
  base::ByteReader templ;
  base::ByteReader rest;
  if (!base::openReply(data, length, header, templ, rest)) return false;
  // The items start behind the template but not inside the return codes: a template length of 0
  // gives 20, raised to 24, while 8 gives 28. The subtraction two lines below needs openReply to
  // have checked that the lengths fit.
  const std::size_t itemsAt = std::max<std::size_t>(base::kHeaderLength + header.templateLength, kRepliesAtLeast);
  // This reader runs to the end of the reply, not just over the two codes, because
  // parseCentralReply reads its CCSID through it.
  codes = base::ByteReader(data + base::kHeaderLength, length - base::kHeaderLength);
  items = base::ByteReader(data + itemsAt, length - itemsAt);
  return true;
}

// Text behind a CCSID (or from the item's start), converted and cut at the
// first blank; at most 10 characters.
std::string idText(base::ByteReader& in) {
  const unsigned char* body = nullptr;
  const std::size_t size = in.remaining();
  if (!in.view(body, size)) return std::string();
  char text[11] = {};
  convert_E2A(body, size, reinterpret_cast<unsigned char*>(text), sizeof text, false, true);
  // Ensures a terminator even if the conversion filled the whole array.
  text[10] = '\0';
  return text;
}

// Reads 2 + 6 × 1 = 8 bytes, which with the 6-byte head is the length 14 that requiredLength
// demands for the date items.
_tqz_DateTime dateOf(base::ByteReader& in) {
  _tqz_DateTime d = {};
  in.u16(d.year);
  in.u8(d.month);
  in.u8(d.day);
  in.u8(d.hour);
  in.u8(d.minute);
  in.u8(d.second);
  in.u8(d.extra);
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
    // A code point is accepted per kind of reply: 0x1101 is valid in an exchange reply but yields
    // -1 here and is skipped. A new item needs an entry here as well as a case in take.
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

// Too few bytes count as different. The loop collects the differences of all n bytes instead of
// stopping at the first, so its running time does not depend on where they differ.
bool differs(base::ByteReader& in, const unsigned char* b, std::size_t n) {
  const unsigned char* a = nullptr;
  if (!in.view(a, n)) return true;
  unsigned char acc = 0;
  for (std::size_t i = 0; i < n; ++i) acc = static_cast<unsigned char>(acc | (a[i] ^ b[i]));
  return acc != 0;
}

// kDateCount is no valid slot; it tells take that the code point is not a date.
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

// One known item of the right length, read from its body; false ends the
// walk.
bool take(std::uint16_t cp, base::ByteReader& body, const unsigned char* item, const unsigned char* verifyDES,
          const unsigned char* verifySHA1, SignonReply& r) {
  const std::size_t slot = dateSlot(cp);
  if (slot != kDateCount) {
    r.dates[slot] = dateOf(body);
    r.hasDate[slot] = true;
    return true;
  }
  switch (cp) {
    case 0x1101:
      // Here and in the similar cases the flag is the reader's own result, so a failed read leaves
      // the item marked as absent.
      r.hasVRM = body.u32(r.vrm);
      break;
    case 0x1102:
      r.hasServerLevel = body.u16(r.serverLevel);
      break;
    case 0x1103:
      r.hasSeed = body.bytes(r.serverSeed, 8);
      break;
    case 0x1119:
      r.hasPasswordLevel = body.u8(r.passwordLevel);
      break;
    case 0x111F:
      // The first four bytes, the CCSID, are passed over and do not influence the conversion. The
      // name is cut to 29 characters.
      if (body.remaining() >= 4) {
        const unsigned char* text = nullptr;
        body.skip(4);
        const std::size_t size = body.remaining();
        body.view(text, size);
        char out[30] = {};
        convert_E2A(text, size, reinterpret_cast<unsigned char*>(out), sizeof out, false, false);
        out[29] = '\0';
        r.jobName = out;
      } else {
        body.skip(body.remaining());
      }
      break;
    case 0x1104:
      // The flag is set even if the item is too short for a CCSID. The ID is then empty, and
      // storing it clears an earlier one.
      r.hasUserID = true;
      if (body.remaining() >= 4) {
        body.skip(4);
        r.userID = idText(body);
      } else {
        // The leftover bytes are consumed so that the end check in parseSignonReply does not
        // report a wrong length.
        body.skip(body.remaining());
        r.userID = std::string();
      }
      break;
    case 0x1109:
      r.hasFailedSignons = body.u16(r.failedSignons);
      break;
    case 0x110A:
      r.hasMaxSignons = body.u16(r.maxSignons);
      break;
    case 0x110B:
      if (verifyDES != nullptr) {
        // A mismatch ends the walk: items already read stay in the reply, later ones are not
        // looked at.
        if (differs(body, verifyDES, 8)) {
          r.verifyMismatch = true;
          return false;
        }
      } else {
        // Without an expected value nothing is compared, but the bytes must still be consumed for
        // the end check.
        body.skip(8);
      }
      break;
    case 0x111A:
      if (verifySHA1 != nullptr) {
        if (differs(body, verifySHA1, 20)) {
          r.verifyMismatch = true;
          return false;
        }
      } else {
        body.skip(20);
      }
      break;
    case 0x1114:
      r.hasCCSID = body.u32(r.ccsid);
      break;
    case 0x1115:
      r.hasProfileToken = body.bytes(r.profileToken, 32);
      break;
    case 0x1118:
      r.hasTokenExpiration = body.u32(r.tokenExpiration);
      break;
    case 0x1120: {
      std::uint8_t indicator = 0;
      r.hasAdminIndicator = body.u8(indicator);
      // Only the value 1 counts as set; any other byte becomes 0.
      r.adminIndicator = indicator == 1 ? 1 : 0;
      break;
    }
    case 0x1121:
      r.hasAdminProfileType = body.u8(r.adminProfileType);
      break;
    case 0x1122:
      r.hasLocalizedID = true;
      r.localizedID = idText(body);
      break;
    case 0x1124:
      r.hasCentralizedID = true;
      r.centralizedID = idText(body);
      break;
    case 0x112A:
      r.hasMessageCount = body.u16(r.messageCount);
      break;
    case 0x112B:
      // Kept whole with its head, since parseHostMsg counts its offsets from the start of the
      // item. This must come before the skip, which would reduce remaining() to 0.
      r.messages.emplace_back(reinterpret_cast<const char*>(item), body.remaining() + kItemHead);
      body.skip(body.remaining());
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

unsigned int parseSignonReply(SignonReplyKind kind, const unsigned char* data, std::size_t length,
                              const unsigned char* verifyDES, const unsigned char* verifySHA1, SignonReply& reply) {
  // Whatever the caller had in the reply is discarded, so flags from an earlier parse cannot show
  // through.
  reply = SignonReply();
  base::ByteReader codes;
  base::ByteReader items;
  if (!replyFrame(data, length, codes, items)) return rc::kSignonMalformedReply;
  codes.u16(reply.primary);
  codes.u16(reply.secondary);
  base::LLCPItem item;
  while (items.remaining() != 0) {
    // Saved before readItem moves the reader on, because a message item is stored from its head.
    const unsigned char* at = items.position();
    if (!base::readItem(items, item)) {
      // The rest cannot be divided into items any more. What was read so far is kept, and
      // signonReplyResult turns the flag into an error.
      reply.broken = true;
      break;
    }
    const long required = requiredLength(kind, item.codePoint);
    if (required < 0) continue;  // not known here: skipped whole
    // A date item passes with 8 + 6 = 14.
    if (required > 0 && item.length + kItemHead != static_cast<std::size_t>(required)) {
      reply.wrongLength = true;
      // An exchange reply is given up at the first wrong length; the other kinds skip the item and
      // read on, so that later messages still reach the caller.
      if (kind == SignonReplyKind::ExchangeAttributes) break;
      continue;
    }
    base::ByteReader body(item.data, item.length);
    if (!take(item.codePoint, body, at, verifyDES, verifySHA1, reply)) break;
    // A known item is read to its last byte: what its LL holds beyond its
    // fields is not the item the host sends.
    if (!body.atEnd()) {
      reply.wrongLength = true;
      if (kind == SignonReplyKind::ExchangeAttributes) break;
    }
  }
  // 0 means only that the frame was readable. Refusals, mismatches and bad items are in the reply
  // and need signonReplyResult.
  return 0;
}

// The order sets the priority: the host's own refusal hides a verification mismatch, and a
// mismatch hides a malformed item.
unsigned int signonReplyResult(const SignonReply& reply, unsigned int hostRC) {
  if (hostRC != 0) return hostRC;
  if (reply.verifyMismatch) return rc::kSignonVerifyMismatch;
  if (reply.wrongLength || reply.broken) return rc::kSignonMalformedReply;
  return 0;
}

unsigned int parseCentralReply(const unsigned char* data, std::size_t length, CentralReply& reply) {
  reply = CentralReply();
  base::ByteReader codes;
  base::ByteReader items;
  // 32 is where the CCSID ends: 20 for the header, four 2-byte fields and 4 bytes of CCSID. This
  // check covers the fixed reads below.
  if (!replyFrame(data, length, codes, items) || length < 32) return rc::kSignonMalformedReply;
  // The return codes and the CCSID stand at fixed places of this reply.
  codes.skip(2);
  // Counted from the start of the reply, the primary code is at 22, the secondary at 24 and the
  // CCSID at 28; in the sign-on replies the codes begin at 20.
  codes.u16(reply.primary);
  codes.u16(reply.secondary);
  codes.skip(2);
  codes.u32(reply.ccsid);
  return 0;
}

}  // namespace tqz::signon
