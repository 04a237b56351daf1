#pragma once
// The client side of the host's sign-on exchanges. This part carries what
// every new server connection needs: the start-server exchange (seed
// exchange, then the user ID with the password substitute of the host's
// password level), the credentials items, the mapping of the host's return
// codes and the state the exchange leaves behind. The sign-on server's own
// requests build on the same object.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.hpp"

class PiCoServer;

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

  // Largest reply of the start-server exchange taken from a header.
  static constexpr std::uint32_t kMaxReplyLength = 1u << 20;
  static constexpr std::size_t kStartServerRequestSize = 131107;

  PiSySocket();
  virtual ~PiSySocket();
  PiSySocket(const PiSySocket&) = delete;
  PiSySocket& operator=(const PiSySocket&) = delete;

  // The whole start-server exchange on a connected server; 0 or a code.
  unsigned int exchangeSeedandUidPwdW(PiCoServer* server, const wchar_t* userID, const wchar_t* password);

  std::size_t buildExchangeSeedRQ(unsigned char* request, std::uint16_t serverID);
  unsigned int parseExchangeSeedRP(const unsigned char* reply, std::size_t length);
  // The request length, or 0 when a pending error stops it.
  std::size_t buildStartServerRQ(unsigned char* request, std::size_t size, std::uint16_t serverID,
                                 const wchar_t* userID, const wchar_t* password);
  unsigned int parseStartServerRP(const unsigned char* reply, std::size_t length);
  // Writes the credentials items at `item` (room bytes); returns the end.
  unsigned char* buildUidPwdRQ(unsigned char* item, std::size_t room, const wchar_t* userID,
                               const wchar_t* password, std::uint8_t type);
  unsigned char* buildKerbTicketRQ(unsigned char* item, std::size_t room);
  unsigned int parseRCs(std::uint16_t primary, std::uint16_t secondary);
  unsigned int validatePasswordLevel();
  // Reads one whole reply of the current connection into `reply`.
  unsigned int receiveReply(std::string& reply);

  void setCredentialsMode(CredentialsMode mode) { credentialsMode_ = mode; }
  CredentialsMode getCredentialsMode() const { return credentialsMode_; }
  void setSysObjID(const char* id);
  const char* getSysObjID() const { return sysObjID_; }
  // The user ID the host reported (or the one the request named).
  void getCredentialsUserID(char* buffer) const;
  unsigned int getHostPasswordLevel(unsigned int* level) const;
  bool isExchangeFlowComplete() const { return exchangeComplete_; }
  std::uint16_t primaryRC() const { return primaryRC_; }
  std::uint16_t secondaryRC() const { return secondaryRC_; }
  // The last host return codes as the text of a message insert.
  std::wstring getRCW() const;
  unsigned int pendingError() const { return pendingError_; }

 protected:
  PiCoServer* current_ = nullptr;
  char sysObjID_[5] = {};
  unsigned char verifyDES_[8] = {};
  unsigned char verifySHA1_[20] = {};
  unsigned char verifyLVL4_[64] = {};
  std::uint32_t hostPasswordLevel_ = 0;
  unsigned int pendingError_ = 0;
  std::uint16_t primaryRC_ = 0;
  std::uint16_t secondaryRC_ = 0;
  CredentialsMode credentialsMode_ = UserIDPassword;
  char signedOnUserID_[11] = {};
  bool exchangeComplete_ = false;
};
