#pragma once
// The client side of the host's sign-on exchanges: the start-server exchange
// every new server connection runs (seed exchange, then the user ID with the
// password substitute of the host's password level), and the sign-on
// server's own requests (exchange attributes, get sign-on information,
// change password, profile token) with the central server's attribute
// exchange, each over a private connection of its own. The object keeps the
// sign-on data of the last reply and the host messages it carried.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.hpp"
#include "security/signon_types.hpp"
#include "signon/kept_key.hpp"
#include "signon/signon_replies.hpp"

class PiCoCallback;
class PiCoServer;
struct SYSTEMPARMS;

namespace tqz::signon {

// What a start-server reply (or a seed-exchange reply) says, read from its
// whole bytes without trusting any length in it.
struct StartServerReply {
  std::uint16_t primary = 0;
  std::uint16_t secondary = 0;
  std::uint8_t passwordLevel = 0;      // header byte 5 of a seed reply
  unsigned char serverSeed[8] = {};    // of a seed reply
  bool hasSeed = false;
  std::string userID;                  // item 0x1104, converted, cut at the first blank
  bool hasUserID = false;
  std::string jobName;                 // item 0x111F, for the trace
  bool malformed = false;              // an item whose LL does not fit
};

// 8006 for a reply of 23 bytes or fewer (or one whose header lengths do not
// fit the bytes); otherwise 0 with the fields filled.
TQZ_EXPORT unsigned int parseExchangeSeedReply(const unsigned char* data, std::size_t length,
                                               StartServerReply& reply);
TQZ_EXPORT unsigned int parseStartServerReply(const unsigned char* data, std::size_t length,
                                              StartServerReply& reply);
// The host's primary and secondary return codes as a return code.
TQZ_EXPORT unsigned int mapHostRC(std::uint16_t primary, std::uint16_t secondary, bool kerberos);
// The password encryption type of a host password level (0 from level 5).
TQZ_EXPORT std::uint8_t encryptionType(unsigned int level);

}  // namespace tqz::signon

class TQZ_EXPORT PiSySocket {
 public:
  enum CredentialsMode : std::uint32_t { UserIDPassword = 0, KerberosTicket = 1 };

  // Largest reply taken from a header.
  static constexpr std::uint32_t kMaxReplyLength = 1u << 20;
  static constexpr std::size_t kStartServerRequestSize = 131107;
  static constexpr std::size_t kGetSignonRequestSize = 131123;
  static constexpr std::size_t kProfileTokenRequestSize = 131124;
  static constexpr std::size_t kExchangeAttrSignonLength = 52;
  static constexpr std::size_t kExchangeAttrCentralLength = 38;
  static constexpr std::size_t kProfileTokenLength = 32;

  PiSySocket();
  virtual ~PiSySocket();
  PiSySocket(const PiSySocket&) = delete;
  PiSySocket& operator=(const PiSySocket&) = delete;

  // ---- operations over a private connection (0 or a return code)
  unsigned int validateSignonInfoW(const SYSTEMPARMS* parms, const wchar_t* userID, const wchar_t* password,
                                   PiCoCallback* callback);
  unsigned int changePasswordW(const SYSTEMPARMS* parms, const wchar_t* userID, const wchar_t* oldPassword,
                               const wchar_t* newPassword, PiCoCallback* callback);
  unsigned int generateProfileTokenW(const SYSTEMPARMS* parms, const wchar_t* userID, const wchar_t* password,
                                     unsigned char tokenType, unsigned long timeout,
                                     const unsigned char* existingToken, unsigned char* newToken,
                                     PiCoCallback* callback);
  unsigned int exchangeAttrSignon(const SYSTEMPARMS* parms, PiCoCallback* callback);
  unsigned int exchangeAttrCentral(const SYSTEMPARMS* parms, PiCoCallback* callback);

  // ---- steps on the current connection
  unsigned int exchangeAttrSignon();
  unsigned int exchangeAttrCentral();
  unsigned int getSignonInfoW(const wchar_t* userID, const wchar_t* password);
  unsigned int changePwdW(const wchar_t* userID, const wchar_t* oldPassword, const wchar_t* newPassword);
  unsigned int genProfileTokenW(const wchar_t* userID, const wchar_t* password, unsigned char tokenType,
                                unsigned long timeout, const unsigned char* existingToken, unsigned char* newToken);

  // ---- the start-server exchange on a connected server
  unsigned int exchangeSeedandUidPwdW(PiCoServer* server, const wchar_t* userID, const wchar_t* password);
  std::size_t buildExchangeSeedRQ(unsigned char* request, std::uint16_t serverID);
  unsigned int parseExchangeSeedRP(const unsigned char* reply, std::size_t length);
  // The request length, or 0 when a pending error stops it.
  std::size_t buildStartServerRQ(unsigned char* request, std::size_t size, std::uint16_t serverID,
                                 const wchar_t* userID, const wchar_t* password);
  unsigned int parseStartServerRP(const unsigned char* reply, std::size_t length);

  // ---- requests and replies (builders return the request length, or 0
  // when a pending error stops the request)
  std::size_t buildExchangeAttrSignonRQ(unsigned char* request);
  std::size_t buildGetSignonRQ(unsigned char* request, std::size_t size, const wchar_t* userID,
                               const wchar_t* password);
  std::size_t buildChangePwdRQ(unsigned char* request, std::size_t size, const wchar_t* userID,
                               const wchar_t* oldPassword, const wchar_t* newPassword);
  std::size_t buildGenProfileTokenRQ(unsigned char* request, std::size_t size, const wchar_t* userID,
                                     const wchar_t* password, unsigned char tokenType, unsigned long timeout,
                                     const unsigned char* existingToken);
  std::size_t buildExchangeAttrCentralRQ(unsigned char* request);
  unsigned int parseExchangeAttrSignonRP(const unsigned char* reply, std::size_t length);
  unsigned int parseGetSignonRP(const unsigned char* reply, std::size_t length);
  unsigned int parseChangePwdRP(const unsigned char* reply, std::size_t length);
  unsigned int parseGenProfileTokenRP(const unsigned char* reply, std::size_t length);
  unsigned int parseExchangeAttrCentralRP(const unsigned char* reply, std::size_t length);
  // Writes one item at `item` (the caller has made room); returns its end.
  static unsigned char* buildLLCP(unsigned char* item, std::uint16_t codePoint, const void* data,
                                  std::size_t length);
  // The return-messages item when the server level is 5 or higher.
  unsigned char* buildReturnMsgLLCP(unsigned char* item);
  // Writes the credentials items at `item` (room bytes); returns the end.
  unsigned char* buildUidPwdRQ(unsigned char* item, std::size_t room, const wchar_t* userID,
                               const wchar_t* password, std::uint8_t type);
  unsigned char* buildKerbTicketRQ(unsigned char* item, std::size_t room);
  unsigned int parseRCs(std::uint16_t primary, std::uint16_t secondary);
  unsigned int parseRCsCentral(std::uint16_t primary, std::uint16_t secondary);
  unsigned int validatePasswordLevel();
  unsigned int validateKerberosUsage();
  // Reads one whole reply of the current connection into `reply`.
  unsigned int receiveReply(std::string& reply);

  // ---- host messages and return codes as text
  // The last host return codes as decimal digits: the primary, a 0 when the
  // secondary is below 10, the secondary.
  void getRC(char* text) const;
  void getRCW(wchar_t* text) const;
  std::wstring getRCW() const;
  unsigned int parseHostMsg(const std::string& item);
  unsigned int parseHostMessages();
  std::size_t pendingHostMessages() const { return hostMessages_.size(); }

  // ---- sign-on data of the last reply (4014 for a null output; 8402 when
  // the reply did not carry a value its flag guards)
  unsigned int getSignonDate(_tqz_DateTime* date) const;
  unsigned int getPrevSignonDate(_tqz_DateTime* date) const;
  unsigned int getPasswordExpireDate(_tqz_DateTime* date) const;
  unsigned int getUserProfileUsageChgDate(_tqz_DateTime* date) const;
  unsigned int getFuncUsageChgDate(_tqz_DateTime* date) const;
  unsigned int getFuncHierarchyChgDate(_tqz_DateTime* date) const;
  unsigned int getLocalizedProfileDate(_tqz_DateTime* date) const;
  unsigned int getCentralizedProfileDate(_tqz_DateTime* date) const;
  unsigned int getFailedSignons(unsigned short* count) const;
  unsigned int getHostCCSID(unsigned long* ccsid) const;
  unsigned int getHostPasswordLevel(unsigned int* level) const;
  unsigned int getAdminProfileType(unsigned char* type) const;
  unsigned int getLocalizedProfileID(char* id) const;
  unsigned int getCentralizedProfileID(char* id) const;
  unsigned int getLocalizedProfileIDW(wchar_t* id) const;
  unsigned int getCentralizedProfileIDW(wchar_t* id) const;
  unsigned int getHostVRM(unsigned long* vrm) const;
  unsigned int getAdminSystemIndicator(int* indicator) const;
  unsigned int setHostVRM(unsigned long vrm);
  unsigned int setAdminSystemIndicator(int indicator);
  // The user ID the host reported (or the one the request named), upper-cased.
  void getCredentialsUserID(char* buffer) const;
  void getCredentialsUserIDW(wchar_t* buffer) const;
  unsigned long getServerLevel() const { return serverLevel_; }
  std::uint32_t getTokenExpiration() const { return tokenExpiration_; }

  // ---- other members
  void setCredentialsMode(CredentialsMode mode) { credentialsMode_ = mode; }
  CredentialsMode getCredentialsMode() const { return credentialsMode_; }
  void setSysObjID(const char* id);
  void setSysObjIDW(const wchar_t* id);
  // Where a level-4 start-server request finds, or leaves, the key of the
  // credentials of this generation.
  void keepKeyIn(tqz::signon::KeptKey* kept, std::uint64_t generation) {
    keptKey_ = kept;
    keptGeneration_ = generation;
  }
  const char* getSysObjID() const { return sysObjID_; }
  static bool isLeadingNumeric(const wchar_t* text, std::size_t length);
  static std::wstring modifyOnLeadingNumeric(const wchar_t* text);
  std::wstring modifyOnLeadingNumericPwd(const wchar_t* text) const;
  bool isCCSIDFromSignonServer() const { return ccsidFromSignon_; }
  bool isExchangeFlowComplete() const { return exchangeComplete_; }
  void resetSignonInfo();
  std::uint16_t primaryRC() const { return primaryRC_; }
  std::uint16_t secondaryRC() const { return secondaryRC_; }
  unsigned int pendingError() const { return pendingError_; }

 protected:
  // Runs `steps` over a private connection to the service; the connection is
  // closed again whatever happens.
  template <class Steps>
  unsigned int overPrivateConnection(const SYSTEMPARMS* parms, PiCoCallback* callback, unsigned long service,
                                     bool clearFirst, Steps steps);
  unsigned int sendAndReceive(const unsigned char* request, std::size_t length, const char* what,
                              std::string& reply);
  void applySignonData(const tqz::signon::SignonReply& reply);
  void queueHostMessages(const tqz::signon::SignonReply& reply);

  PiCoServer* current_ = nullptr;
  tqz::signon::KeptKey* keptKey_ = nullptr;
  std::uint64_t keptGeneration_ = 0;
  _tqz_DateTime dates_[tqz::signon::kDateCount] = {};
  bool dateKnown_[tqz::signon::kDateCount] = {};
  char sysObjID_[5] = {};
  std::uint16_t failedSignons_ = 0;
  std::uint16_t maxSignons_ = 0;
  unsigned char verifyDES_[8] = {};
  // The SHA-1 slot and the level-4 slot follow each other: a level-4 change
  // of password keeps its 64-byte verify token across both.
  unsigned char verifyTokens_[20 + 64] = {};
  unsigned char* verifySHA1() { return verifyTokens_; }
  unsigned char* verifyLVL4() { return verifyTokens_ + 20; }
  unsigned long hostVRM_ = 0;
  unsigned long serverLevel_ = 0;
  unsigned long hostCCSID_ = 0;
  std::uint32_t hostPasswordLevel_ = 0;
  int adminSystemIndicator_ = 0;
  std::uint8_t adminProfileType_ = 255;
  char localizedProfileID_[11] = {};
  char centralizedProfileID_[11] = {};
  char signedOnUserID_[11] = {};
  unsigned char profileToken_[32] = {};
  std::uint32_t tokenExpiration_ = 0;
  unsigned int pendingError_ = 0;
  std::uint16_t primaryRC_ = 0;
  std::uint16_t secondaryRC_ = 0;
  CredentialsMode credentialsMode_ = UserIDPassword;
  std::vector<std::string> hostMessages_;
  bool ccsidFromSignon_ = false;
  bool exchangeComplete_ = false;
  bool failedSignonsKnown_ = false;
  bool hostCCSIDKnown_ = false;
  bool adminProfileTypeKnown_ = false;
  bool localizedIDKnown_ = false;
  bool centralizedIDKnown_ = false;
};
