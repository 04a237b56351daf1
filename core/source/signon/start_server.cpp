// The start-server exchange on a new server connection: the seed exchange,
// then the user ID and the password substitute of the host's password level.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/stream/ds_header.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "base/util/winapi.hpp"
#include "comm/PiCoServer.hpp"
#include "nls/PiNlStrFile.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/password_substitutes.hpp"
#include "signon/PiSySocket.hpp"

namespace {

// Starts a server on a connection the caller already holds. exchangeSeedandUidPwdW sends the
// client seed, takes the server seed and the password level from the reply, and uses them to build
// the start-server request, whose reply gives the final code. The order is fixed, because the
// encryption type depends on the level and the substitute on both seeds. current_,
// hostPasswordLevel_ and pendingError_ carry the state between the methods. receiveReply,
// buildUidPwdRQ and buildKerbTicketRQ also serve the sign-on server's operations.
constexpr std::uint16_t kSeedRequest = 0x7001;
constexpr std::uint16_t kStartServerRequest = 0x7002;
constexpr std::uint16_t kCpUserID = 0x1104;
constexpr std::uint16_t kCpSubstitute = 0x1105;
constexpr unsigned int kMsgStartServer = 1150;
constexpr std::size_t kSeedRequestLength = 28;

const unsigned char kFirstSequence[8] = {0, 0, 0, 0, 0, 0, 0, 1};

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
// The high bytes are widened before the shift, since an int shifted by 24 would overflow for a
// first byte of 0x80 or more.
std::uint32_t u32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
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

PiSvTrcData& trace() { return dTraceSY; }

// A user ID is at most ten characters: a longer one is kept cut, terminated.
template <std::size_t N>
void keepUserID(char (&kept)[N], const std::string& userID) {
  // One byte is held back for the terminator, so an 11-byte array keeps ten characters.
  const std::size_t n = std::min(userID.size(), N - 1);
  std::memcpy(kept, userID.data(), n);
  kept[n] = '\0';
}

}  // namespace

PiSySocket::PiSySocket() = default;

PiSySocket::~PiSySocket() {
  tqz::platform::wipeSecret(verifyDES_, sizeof verifyDES_);
  tqz::platform::wipeSecret(verifyTokens_, sizeof verifyTokens_);
  tqz::platform::wipeSecret(profileToken_, sizeof profileToken_);
}

unsigned int PiSySocket::parseRCs(std::uint16_t primary, std::uint16_t secondary) {
  primaryRC_ = primary;
  secondaryRC_ = secondary;
  trace() << sysObjID_ << ": sock::parseRCs primary rc=" << toHex(primary) << " secondary rc=" << toHex(secondary)
          << std::endl;
  return tqz::signon::mapHostRC(primary, secondary, credentialsMode_ == KerberosTicket);
}

unsigned int PiSySocket::validatePasswordLevel() {
  // Levels 0 to 4 pass. The check must come before the level is used to choose an encryption type.
  if (hostPasswordLevel_ >= 5) {
    trace() << sysObjID_ << ": sock::validatePasswordLevel invalid serverPwdLevel " << hostPasswordLevel_ << std::endl;
    return tqz::rc::kPasswordLevelOrConversion;
  }
  return 0;
}

std::size_t PiSySocket::buildExchangeSeedRQ(unsigned char* request, std::uint16_t serverID) {
  std::memset(request, 0, kSeedRequestLength);
  put32(request, kSeedRequestLength);
  request[4] = 0x08;
  put16(request + 6, serverID);
  // The seed is the template itself, not an item, so its 8 bytes follow the header directly at
  // offset 20.
  put16(request + 16, 8);
  put16(request + 18, kSeedRequest);
  if (current_ != nullptr) std::memcpy(request + 20, current_->clientSeed(), 8);
  return kSeedRequestLength;
}

unsigned int PiSySocket::parseExchangeSeedRP(const unsigned char* reply, std::size_t length) {
  tqz::signon::StartServerReply parsed;
  // A malformed reply returns before any member changes.
  if (tqz::signon::parseExchangeSeedReply(reply, length, parsed) != 0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  unsigned int rc = parseRCs(parsed.primary, parsed.secondary);
  // The seed and the level are kept even when the host's code is an error; buildUidPwdRQ later
  // reads the seed back from the connection.
  if (parsed.hasSeed && current_ != nullptr) current_->setServerSeed(parsed.serverSeed);
  hostPasswordLevel_ = parsed.passwordLevel;
  exchangeComplete_ = true;
  trace() << sysObjID_ << ": sock::parseExchangeSeedRP cp=serverPwdLevel  " << hostPasswordLevel_ << std::endl;
  // A seed reply that carries no seed cannot start a server.
  if (rc == 0 && !parsed.hasSeed) rc = tqz::rc::kSignonMalformedReply;
  return rc;
}

unsigned char* PiSySocket::buildKerbTicketRQ(unsigned char* item, std::size_t room) {
  // The ticket source of this platform has no Kerberos and refuses.
  unsigned long length = 0;
  unsigned long rc = pisykerb().getKerberosTicket("", nullptr, &length);
  trace() << sysObjID_ << ": sock::buildKerbTicketRQ cp=kerbTicket" << std::endl;
  // Even a call that reports success ends in an error here, so pendingError_ is never 0 afterwards
  // and the unmoved item pointer is not mistaken for a ticket.
  if (rc == 0) rc = tqz::rc::kKerberosNotAvailable;
  pendingError_ = static_cast<unsigned int>(rc);
  (void)room;
  return item;
}

// Appends the user ID and the password substitute and returns the place after them. Failure shows
// only in pendingError_, which the caller must zero first, as success leaves it alone. current_
// must be set, for both seeds come from it.
unsigned char* PiSySocket::buildUidPwdRQ(unsigned char* item, std::size_t room, const wchar_t* userID,
                                         const wchar_t* password, std::uint8_t type) {
  std::string user = PiNlWString::other(userID != nullptr ? userID : L"");
  // Keeps the ID as passed in, before upper-casing and before *CURRENT is replaced; a start-server
  // reply with a user ID overwrites it.
  keepUserID(signedOnUserID_, user);
  std::string upper = user;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "*CURRENT") {
    char login[11] = {};
    unsigned int size = sizeof login;
    if (tqz::winapi::GetUserName(login, &size) == 0 || std::strlen(login) > 10) {
      pendingError_ = tqz::rc::kSignonUserUnknown;
      return item;
    }
    upper = login;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const std::size_t n = std::min<std::size_t>(upper.size(), 10);
  unsigned char substitute[64];
  std::size_t substituteLength = 0;
  unsigned int rc = 0;
  const unsigned char* clientSeed = current_->clientSeed();
  const unsigned char* serverSeed = current_->serverSeed();
  const wchar_t* wide = password != nullptr ? password : L"";
  if (type == 7) {
    if (keptKey_ == nullptr) {
      rc = encryptPassword_LVL4(upper.c_str(), wide, kFirstSequence, clientSeed, serverSeed, substitute, verifyLVL4());
    } else {
      tqz::platform::SecretBytes<tqz::signon::KeptKey::kSize> key;
      // find tells whether key already holds the key for this user and generation, and the flag
      // given passes that on to the encryption call.
      const bool given = keptKey_->find(keptGeneration_, upper, key.data());
      rc = encryptPassword_LVL4Key(upper.c_str(), wide, kFirstSequence, clientSeed, serverSeed, substitute,
                                   verifyLVL4(), key.data(), given);
      // Only a key the call has just filled in is stored, and only after success, so the result of
      // a failed call is not used again.
      if (rc == 0 && !given) keptKey_->keep(keptGeneration_, upper, key.data());
    }
    substituteLength = 64;
  } else if (type == 3) {
    rc = encryptPassword_SHA1(upper.c_str(), wide, kFirstSequence, clientSeed, serverSeed, substitute, verifySHA1());
    substituteLength = 20;
  } else {
    std::string narrow;
    // A password of eleven characters or more is replaced as a whole, not cut to its first ten.
    if (std::wcslen(wide) > 10) {
      narrow = "??????????";
    } else {
      narrow = PiNlWString::other(wide);
      for (char& c : narrow) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    rc = encryptPassword_DES(upper.c_str(), narrow.c_str(), kFirstSequence, clientSeed, serverSeed, substitute,
                             verifyDES_);
    tqz::platform::wipeSecret(narrow);
    substituteLength = 8;
  }
  // The 12 is two item heads of 6 bytes. Ten characters and a 64-byte substitute need 86 bytes, or
  // 108 with the 22 in front of them in a start-server request. The test comes before the first
  // write, so a buffer that is too small gets no item.
  if (room < 12 + n + substituteLength) {
    pendingError_ = tqz::rc::kGeneralFailure;
    tqz::platform::wipeSecret(substitute, sizeof substitute);
    return item;
  }
  // The user ID as sent: upper-cased (or the login name) through the table.
  put32(item, static_cast<std::uint32_t>(n + 6));
  put16(item + 4, kCpUserID);
  convert_A2E(reinterpret_cast<const unsigned char*>(upper.data()), n, item + 6, 10, false);
  item += 6 + n;
  trace() << sysObjID_ << ": sock::buildUidPwdRQ cp=uid/pwd" << std::endl;
  // The encryption result is looked at only now, so on failure the user ID is already written but
  // no substitute follows.
  if (rc != 0) {
    pendingError_ = rc;
    tqz::platform::wipeSecret(substitute, sizeof substitute);
    return item;
  }
  put32(item, static_cast<std::uint32_t>(substituteLength + 6));
  put16(item + 4, kCpSubstitute);
  std::memcpy(item + 6, substitute, substituteLength);
  tqz::platform::wipeSecret(substitute, sizeof substitute);
  return item + 6 + substituteLength;
}

// Returns 0 on failure, unlike the sign-on server's builders, which return a length; the reason is
// in pendingError_. size must be at least 22, or the room passed on would wrap.
std::size_t PiSySocket::buildStartServerRQ(unsigned char* request, std::size_t size, std::uint16_t serverID,
                                           const wchar_t* userID, const wchar_t* password) {
  pendingError_ = 0;
  std::memset(request, 0, 22);
  request[4] = 0x08;
  put16(request + 6, serverID);
  put16(request + 16, 2);
  put16(request + 18, kStartServerRequest);
  const std::uint8_t type =
      credentialsMode_ == KerberosTicket ? 5 : tqz::signon::encryptionType(hostPasswordLevel_);
  request[20] = type;
  request[21] = 1;
  unsigned char* end = type == 5 ? buildKerbTicketRQ(request + 22, size - 22)
                                 : buildUidPwdRQ(request + 22, size - 22, userID, password, type);
  if (pendingError_ != 0) return 0;
  std::size_t length = static_cast<std::size_t>(end - request);
  put32(request, static_cast<std::uint32_t>(length));
  trace() << sysObjID_ << ": sock::buildStartServerRQ request" << std::endl;
  return length;
}

unsigned int PiSySocket::parseStartServerRP(const unsigned char* reply, std::size_t length) {
  tqz::signon::StartServerReply parsed;
  if (tqz::signon::parseStartServerReply(reply, length, parsed) != 0) {
    trace() << sysObjID_ << ": sock::parseHeader - invalid reply header" << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  unsigned int rc = parseRCs(parsed.primary, parsed.secondary);
  // Stored even when the host's code is an error. After a sign-on with *CURRENT this puts the user
  // ID the host sent in place of that special value.
  if (parsed.hasUserID) {
    keepUserID(signedOnUserID_, parsed.userID);
    trace() << sysObjID_ << ": sock::parseStartServerRP cp=userID  " << signedOnUserID_ << std::endl;
  }
  if (!parsed.jobName.empty())
    trace() << sysObjID_ << ": sock::parseStartServerRP cp=qualifiedJobName  " << parsed.jobName.c_str() << std::endl;
  // The host's own code wins; a malformed item counts only when that code mapped to 0.
  if (rc == 0 && parsed.malformed) rc = tqz::rc::kSignonMalformedReply;
  return rc;
}

unsigned int PiSySocket::receiveReply(std::string& reply) {
  reply.clear();
  unsigned int rc = current_->flush();
  if (rc != 0) return rc;
  unsigned char header[tqz::base::kHeaderLength];
  unsigned long got = sizeof header;
  rc = current_->receive(header, &got, sizeof header);
  if (rc != 0) return rc;
  const std::uint32_t total = u32(header);
  const std::uint16_t templateLength = u16(header + 16);
  // total must cover the header and the template: with a template of 8 bytes, anything under the
  // header length + 8 is refused. This keeps the subtraction for rest from wrapping, and the upper
  // bound keeps the host's number from deciding how much memory is allocated.
  if (total < tqz::base::kHeaderLength + static_cast<std::uint32_t>(templateLength) || total > kMaxReplyLength) {
    trace() << sysObjID_ << ": sock::receiveReply - reply length out of range " << total << std::endl;
    return tqz::rc::kSignonMalformedReply;
  }
  reply.assign(reinterpret_cast<const char*>(header), sizeof header);
  reply.resize(total);
  unsigned long rest = total - tqz::base::kHeaderLength;
  if (rest != 0) {
    got = rest;
    rc = current_->receive(reinterpret_cast<unsigned char*>(&reply[tqz::base::kHeaderLength]), &got, rest);
  }
  // Every request of these exchanges carries correlation ID 0: a reply with
  // another one answers no request of ours and is never taken as the answer.
  if (rc == 0 && u32(header + 12) != 0) {
    trace() << sysObjID_ << ": sock::receiveReply - reply for no request, correlation " << toHex(u32(header + 12))
            << std::endl;
    // The whole reply was read before this refusal, so the stream stands past it; clearing leaves
    // nothing for a caller to parse.
    reply.clear();
    rc = tqz::rc::kUntrustedReply;
  }
  return rc;
}

// The connection stays the caller's: it is neither opened nor closed here. After the null check no
// path returns early, so current_ is cleared at the end whether the exchange worked or not.
unsigned int PiSySocket::exchangeSeedandUidPwdW(PiCoServer* server, const wchar_t* userID, const wchar_t* password) {
  if (server == nullptr) return tqz::rc::kNullPointer;
  current_ = server;
  const PiCoParms& parms = server->parms();
  trace() << sysObjID_ << ": sock::exchangeSeed serverName=" << parms.serviceName() << std::endl;
  {
    PiSvMessage status("Quenlar", "Security", &CO_MsgFile, kMsgStartServer, PiSvMessage::Information);
    parms.callback().reportMsg(0, status);
  }
  const std::uint16_t serverID = static_cast<std::uint16_t>(parms.servParmsRow().serverID);
  unsigned char seedRequest[kSeedRequestLength];
  buildExchangeSeedRQ(seedRequest, serverID);
  trace() << sysObjID_ << ": sock::exchangeSeed send" << std::endl;
  unsigned int rc = server->send(seedRequest, sizeof seedRequest);
  std::string reply;
  if (rc == 0) {
    trace() << sysObjID_ << ": sock::exchangeSeed reply" << std::endl;
    rc = receiveReply(reply);
  }
  // This must be done before the start-server request is built, as it sets the level that picks
  // the password handling below and the encryption type.
  if (rc == 0) rc = parseExchangeSeedRP(reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
  if (rc == 0) rc = validatePasswordLevel();
  if (rc == 0) {
    std::wstring user = modifyOnLeadingNumeric(userID);
    // Below level 2 a password is adjusted like a user ID; from level 2 on it goes on unchanged,
    // with null taken as empty.
    std::wstring secret = hostPasswordLevel_ < 2 ? modifyOnLeadingNumeric(password)
                                                 : std::wstring(password != nullptr ? password : L"");
    // A Kerberos ticket may fill the largest request; a user ID and its
    // substitute take about a hundred bytes, and zeroing and wiping the
    // largest size on every connect cost a tenth of the connect.
    std::string request(credentialsMode_ == KerberosTicket ? kStartServerRequestSize : 256, '\0');
    unsigned char* bytes = reinterpret_cast<unsigned char*>(&request[0]);
    std::size_t length = buildStartServerRQ(bytes, request.size(), serverID, user.c_str(), secret.c_str());
    // The clear text is no longer needed once the request holds the substitute, so it goes before
    // the wait for the host.
    tqz::platform::wipeSecret(secret);
    // A length of 0 means the builder refused, and no start-server request is sent.
    if (length == 0) {
      rc = pendingError_;
    } else {
      trace() << sysObjID_ << ": sock::startServer send" << std::endl;
      rc = server->send(bytes, static_cast<unsigned long>(length));
      if (rc == 0) {
        trace() << sysObjID_ << ": sock::startServer reply" << std::endl;
        rc = receiveReply(reply);
      }
      if (rc == 0) rc = parseStartServerRP(reinterpret_cast<const unsigned char*>(reply.data()), reply.size());
    }
    tqz::platform::wipeSecret(request);
  }
  current_ = nullptr;
  return rc;
}
