// The requests of the sign-on server and the central server's attribute
// request, built into byte records.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "comm/PiCoServer.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "security/password_substitutes.hpp"
#include "signon/PiSySocket.hpp"

namespace {

// Lays out each request as a 20-byte header, a template of fixed size and, where needed, a run of
// items. A builder clears the header, appends items through a moving pointer and writes the total
// length last, when the end is known. The credential builders reset pendingError_ first and leave
// a failure there while still returning a length, so a caller must test pendingError_ before it
// sends. They also read the host's password level, the server level and the seeds, so the
// attribute exchange has to come first.
constexpr std::uint16_t kSignonServer = 0xE009;
constexpr std::uint16_t kCentralServer = 0xE000;
constexpr std::uint16_t kExchangeAttrSignon = 0x7003;
constexpr std::uint16_t kGetSignon = 0x7004;
constexpr std::uint16_t kChangePassword = 0x7005;
constexpr std::uint16_t kGenProfileToken = 0x7007;
constexpr std::uint16_t kExchangeAttrCentral = 0x1301;
constexpr std::uint32_t kClientCCSID = 13488;
// An item starts with a four-byte length, which counts these six bytes too, and a two-byte code
// point.
constexpr std::size_t kItemHead = 6;

const unsigned char kFirstSequence[8] = {0, 0, 0, 0, 0, 0, 0, 1};

// Numbers go out high byte first, whatever the byte order of the machine: 0xE009 becomes E0 09.
void put16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void put32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Header with instance and correlation 0; the total length comes last.
void header(unsigned char* request, std::uint16_t serverID, std::uint16_t templateLength, std::uint16_t requestID) {
  // Clearing comes first because only three fields are set here: the length at 0 stays zero until
  // finish, and the correlation ID at 12 must be zero, since receiveReply refuses a reply that
  // carries another.
  std::memset(request, 0, 20);
  put16(request + 6, serverID);
  put16(request + 16, templateLength);
  put16(request + 18, requestID);
}

std::size_t finish(unsigned char* request, unsigned char* end) {
  const std::size_t length = static_cast<std::size_t>(end - request);
  put32(request, static_cast<std::uint32_t>(length));
  return length;
}

std::string upperNarrow(const wchar_t* text) {
  std::string narrow = PiNlWString::other(text != nullptr ? text : L"");
  for (char& c : narrow) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return narrow;
}

PiSvTrcData& trace() { return dTraceSY; }

}  // namespace

// Writes one item and returns the place for the next, so that calls can be chained: 4 bytes of
// data give a length of 10 and move the pointer by 10. There is no room check, so the caller must
// have length + 6 bytes free.
unsigned char* PiSySocket::buildLLCP(unsigned char* item, std::uint16_t codePoint, const void* data,
                                     std::size_t length) {
  put32(item, static_cast<std::uint32_t>(length + kItemHead));
  put16(item + 4, codePoint);
  // With length 0 the copy is skipped, so data may then be null.
  if (length != 0) std::memcpy(item + kItemHead, data, length);
  return item + kItemHead + length;
}

unsigned char* PiSySocket::buildReturnMsgLLCP(unsigned char* item) {
  // Below server level 5 the pointer comes back unmoved, so callers may append without a test of
  // their own; otherwise the item takes 7 bytes.
  if (serverLevel_ < 5) return item;
  const unsigned char one = 1;
  return buildLLCP(item, 0x1128, &one, 1);
}

std::size_t PiSySocket::buildExchangeAttrSignonRQ(unsigned char* request) {
  header(request, kSignonServer, 0, kExchangeAttrSignon);
  unsigned char version[4];
  put32(version, 1);
  unsigned char level[2];
  put16(level, 8);
  // The three items take 10, 8 and 14 bytes, so with the header the request is 52 bytes long, and
  // the caller's buffer must hold that.
  unsigned char* at = buildLLCP(request + 20, 0x1101, version, 4);
  trace() << sysObjID_ << ": sock::buildExchangeAttrSignonRQ cp=clientVersion" << std::endl;
  at = buildLLCP(at, 0x1102, level, 2);
  trace() << sysObjID_ << ": sock::buildExchangeAttrSignonRQ cp=clientLevel" << std::endl;
  static const unsigned char kNoSeed[8] = {};
  at = buildLLCP(at, 0x1103, current_ != nullptr ? current_->clientSeed() : kNoSeed, 8);
  return finish(request, at);
}

std::size_t PiSySocket::buildGetSignonRQ(unsigned char* request, std::size_t size, const wchar_t* userID,
                                         const wchar_t* password) {
  // The credential builders report failure only through pendingError_ and do not clear it on
  // success, so an old error must go first.
  pendingError_ = 0;
  header(request, kSignonServer, 1, kGetSignon);
  const std::uint8_t type =
      credentialsMode_ == KerberosTicket ? 5 : tqz::signon::encryptionType(hostPasswordLevel_);
  request[20] = type;
  // Room left after the credentials for the three small items that follow.
  const std::size_t tail = 7 + 10 + 7;
  // size must be at least 45, or the unsigned subtraction would wrap and the room check in
  // buildUidPwdRQ would mean nothing.
  unsigned char* at = type == 5 ? buildKerbTicketRQ(request + 21, size - 21 - tail)
                                : buildUidPwdRQ(request + 21, size - 21 - tail, userID, password, type);
  if (pendingError_ == 0) {
    unsigned char reg = 0;
    // From 0x050200 on the value is 3, from 0x040300 up to there it is 1, and a lower VRM gets no
    // item at all.
    if (hostVRM_ >= 0x050200)
      reg = 3;
    else if (hostVRM_ >= 0x040300)
      reg = 1;
    if (reg != 0) {
      at = buildLLCP(at, 0x110F, &reg, 1);
      trace() << sysObjID_ << ": sock::buildGetSignonRQ cp=funcReg" << std::endl;
    }
    if (serverLevel_ != 0) {
      unsigned char ccsid[4];
      put32(ccsid, kClientCCSID);
      at = buildLLCP(at, 0x1113, ccsid, 4);
      trace() << sysObjID_ << ": sock::buildGetSignonRQ cp=clientCCSID" << std::endl;
    }
  }
  at = buildReturnMsgLLCP(at);
  return finish(request, at);
}

// One encryption call, chosen by type (1 DES, 3 SHA-1, otherwise level 4), yields the substitute,
// both protected passwords and the verify token, which is kept in a member for the reply. current_
// must be set, because its seeds go into the call.
std::size_t PiSySocket::buildChangePwdRQ(unsigned char* request, std::size_t size, const wchar_t* userID,
                                         const wchar_t* oldPassword, const wchar_t* newPassword) {
  pendingError_ = 0;
  header(request, kSignonServer, 1, kChangePassword);
  const std::uint8_t type = tqz::signon::encryptionType(hostPasswordLevel_);
  request[20] = type;
  unsigned char* at = request + 21;
  const std::string user = upperNarrow(userID);
  // At most ten characters of the user ID are sent, and the item length follows the real count:
  // ALICE gives 5 + 6 = 11.
  const std::size_t n = std::min<std::size_t>(user.size(), 10);
  put32(at, static_cast<std::uint32_t>(n + kItemHead));
  put16(at + 4, 0x1104);
  convert_A2E(reinterpret_cast<const unsigned char*>(user.data()), n, at + kItemHead, 10, false);
  at += kItemHead + n;
  trace() << sysObjID_ << ": sock::buildChangePwdRQ cp=uid/old/new" << std::endl;

  const unsigned char* clientSeed = current_->clientSeed();
  const unsigned char* serverSeed = current_->serverSeed();
  tqz::platform::SecretBytes<64> substitute;
  tqz::platform::SecretBytes<260> protectedOld;
  tqz::platform::SecretBytes<260> protectedNew;
  tqz::platform::SecretBytes<64> verify;
  unsigned long oldLength = 0, newLength = 0, oldUnicode = 0, newUnicode = 0;
  std::size_t substituteLength = 0;
  unsigned int rc = 0;
  const wchar_t* oldText = oldPassword != nullptr ? oldPassword : L"";
  std::string oldNarrow, newNarrow;
  if (type == 1) {
    // An old password of more than ten characters becomes ten question marks instead of being cut,
    // so its first ten characters alone cannot pass for it.
    oldNarrow = std::wcslen(oldText) > 10 ? std::string("??????????") : upperNarrow(oldText);
    newNarrow = upperNarrow(newPassword);
    rc = encryptNewPassword_DES(user.c_str(), oldNarrow.c_str(), newNarrow.c_str(), kFirstSequence, clientSeed,
                                serverSeed, substitute.data(), protectedOld.data(), &oldLength, protectedNew.data(),
                                &newLength, verifyDES_);
    substituteLength = 8;
  } else {
    oldNarrow = PiNlWString::other(oldText);
    newNarrow = PiNlWString::other(newPassword != nullptr ? newPassword : L"");
    if (type == 3) {
      rc = encryptNewPassword_SHA1(user.c_str(), oldNarrow.c_str(), newNarrow.c_str(), kFirstSequence, clientSeed,
                                   serverSeed, substitute.data(), protectedOld.data(), &oldLength, &oldUnicode,
                                   protectedNew.data(), &newLength, &newUnicode, verifySHA1());
      substituteLength = 20;
    } else {
      // Its 64 bytes run over the SHA-1 slot into the level-4 slot: the
      // reply's 0x111A item is compared with the first 20.
      rc = encryptNewPassword_LVL4(user.c_str(), oldNarrow.c_str(), newNarrow.c_str(), kFirstSequence, clientSeed,
                                   serverSeed, substitute.data(), protectedOld.data(), &oldLength, &oldUnicode,
                                   protectedNew.data(), &newLength, &newUnicode, verify.data());
      std::memcpy(verifyTokens_, verify.data(), 64);
      substituteLength = 64;
    }
  }
  // Wiped before rc is looked at, so the clear passwords go on the failing path too.
  tqz::platform::wipeSecret(oldNarrow);
  tqz::platform::wipeSecret(newNarrow);
  // Three item heads, the data, two 10-byte length items and the 7-byte message item. Two 260-byte
  // passwords and a 64-byte substitute need 629 bytes, after at most 37 for header, type and user
  // ID. Type 1 sends no length items, so for it the test is 20 bytes stricter.
  const std::size_t needed = 3 * kItemHead + substituteLength + oldLength + newLength + 2 * 10 + 7;
  if (rc == 0 && static_cast<std::size_t>(at - request) + needed > size) rc = tqz::rc::kGeneralFailure;
  if (rc != 0) {
    pendingError_ = rc;
  } else {
    at = buildLLCP(at, 0x1105, substitute.data(), substituteLength);
    at = buildLLCP(at, 0x110C, protectedOld.data(), oldLength);
    at = buildLLCP(at, 0x110D, protectedNew.data(), newLength);
    if (type != 1) {
      unsigned char length[4];
      put32(length, static_cast<std::uint32_t>(oldUnicode));
      at = buildLLCP(at, 0x111C, length, 4);
      put32(length, static_cast<std::uint32_t>(newUnicode));
      at = buildLLCP(at, 0x111D, length, 4);
    }
  }
  at = buildReturnMsgLLCP(at);
  return finish(request, at);
}

std::size_t PiSySocket::buildGenProfileTokenRQ(unsigned char* request, std::size_t size, const wchar_t* userID,
                                               const wchar_t* password, unsigned char tokenType,
                                               unsigned long timeout, const unsigned char* existingToken) {
  pendingError_ = 0;
  header(request, kSignonServer, 2, kGenProfileToken);
  std::uint8_t type = 0;
  if (existingToken != nullptr)
    type = 2;
  else if (credentialsMode_ == KerberosTicket)
    type = 5;
  else
    type = tqz::signon::encryptionType(hostPasswordLevel_);
  request[20] = type;
  request[21] = 1;
  const std::size_t tail = 7 + 10 + 7;
  unsigned char* at = request + 22;
  if (type == 2) {
    at = buildLLCP(at, 0x1115, existingToken, kProfileTokenLength);
  } else if (type == 5) {
    at = buildKerbTicketRQ(at, size - 22 - tail);
  } else {
    at = buildUidPwdRQ(at, size - 22 - tail, userID, password, type);
  }
  // Appended even when the credentials failed; genProfileTokenW sees pendingError_ and does not
  // send the request.
  at = buildLLCP(at, 0x1116, &tokenType, 1);
  trace() << sysObjID_ << ": sock::buildGenProfileTokenRQ cp=tokenType" << std::endl;
  unsigned char wait[4];
  // Only the low 32 bits of timeout are sent where unsigned long is wider.
  put32(wait, static_cast<std::uint32_t>(timeout));
  at = buildLLCP(at, 0x1117, wait, 4);
  trace() << sysObjID_ << ": sock::buildGenProfileTokenRQ cp=timeout" << std::endl;
  at = buildReturnMsgLLCP(at);
  return finish(request, at);
}

std::size_t PiSySocket::buildExchangeAttrCentralRQ(unsigned char* request) {
  header(request, kCentralServer, 18, kExchangeAttrCentral);
  // header clears only the first 20 bytes, so the 18-byte template needs its own clearing; the two
  // values below land at its offsets 4 and 8.
  std::memset(request + 20, 0, 18);
  put32(request + 24, kClientCCSID);
  put32(request + 28, 1);
  return finish(request, request + kExchangeAttrCentralLength);
}
