#pragma once
// The replies of the sign-on server and the central server's attribute
// reply, read from their whole bytes without trusting any length in them:
// pure functions over bytes, apart from the socket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.hpp"
#include "security/signon_types.hpp"

namespace tqz::signon {

enum class SignonReplyKind { ExchangeAttributes, GetSignon, ChangePassword, ProfileToken };

// The dates of a get-sign-on reply, in the order the socket keeps them.
enum SignonDate : std::size_t {
  kCurrentSignon = 0, kPreviousSignon, kPasswordExpiration, kUserProfileUsage, kFunctionUsage,
  kFunctionHierarchy, kLocalizedProfile, kCentralizedProfile, kDateCount
};

struct SignonReply {
  std::uint16_t primary = 0;
  std::uint16_t secondary = 0;
  // exchange attributes
  bool hasVRM = false;
  std::uint32_t vrm = 0;
  bool hasServerLevel = false;
  std::uint16_t serverLevel = 0;
  bool hasSeed = false;
  unsigned char serverSeed[8] = {};
  bool hasPasswordLevel = false;
  std::uint8_t passwordLevel = 0;
  std::string jobName;
  // get sign-on, change password, profile token
  _tqz_DateTime dates[kDateCount] = {};
  bool hasDate[kDateCount] = {};
  bool hasUserID = false;
  std::string userID;
  bool hasFailedSignons = false;
  std::uint16_t failedSignons = 0;
  bool hasMaxSignons = false;
  std::uint16_t maxSignons = 0;
  bool hasCCSID = false;
  std::uint32_t ccsid = 0;
  bool hasTokenExpiration = false;
  std::uint32_t tokenExpiration = 0;
  bool hasAdminIndicator = false;
  int adminIndicator = 0;
  bool hasAdminProfileType = false;
  std::uint8_t adminProfileType = 0;
  bool hasLocalizedID = false;
  std::string localizedID;
  bool hasCentralizedID = false;
  std::string centralizedID;
  bool hasMessageCount = false;
  std::uint16_t messageCount = 0;
  std::vector<std::string> messages;  // whole 0x112B items
  bool hasProfileToken = false;
  unsigned char profileToken[32] = {};
  // what went wrong in the items
  bool verifyMismatch = false;  // a verify token differed: the walk stopped there
  bool wrongLength = false;     // a known item of fixed length had another LL
  bool broken = false;          // an LL below 6 or past the end: the walk stopped there
};

// 8006 for a reply of 23 bytes or fewer, or one whose header lengths do not
// fit its bytes; otherwise 0 with the fields filled. The verify tokens the
// request computed (null: not compared) end the walk when an item differs.
TQZ_EXPORT unsigned int parseSignonReply(SignonReplyKind kind, const unsigned char* data, std::size_t length,
                                         const unsigned char* verifyDES, const unsigned char* verifySHA1,
                                         SignonReply& reply);

// The host return code a sign-on reply's walk ends with: the host's own
// when not 0, else 8019 after a verify-token difference, else 8006 for a
// malformed item, else 0.
TQZ_EXPORT unsigned int signonReplyResult(const SignonReply& reply, unsigned int hostRC);

struct CentralReply {
  std::uint16_t primary = 0;
  std::uint16_t secondary = 0;
  std::uint32_t ccsid = 0;
};

// The central server's exchange-attributes reply: 8006 when it is too short
// to hold the CCSID (32 bytes) or its header lengths do not fit; else 0.
TQZ_EXPORT unsigned int parseCentralReply(const unsigned char* data, std::size_t length, CentralReply& reply);

}  // namespace tqz::signon
