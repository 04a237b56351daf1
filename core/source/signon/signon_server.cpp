// The sign-on server's operations, each over a private connection that is
// closed again at its end, and the central server's attribute exchange.
#include <cstring>
#include <cwchar>
#include <string>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoServer.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "security/password_convert.hpp"
#include "signon/PiSySocket.hpp"

namespace {

// Runs each public operation through overPrivateConnection, which connects, sets current_, runs
// the operation's steps and disconnects. The sign-on operations start with exchangeAttrSignon,
// because what follows depends on the password level and the server level. A step builds its
// request, checks pendingError_ where the builder can fail, sends, receives and parses; apart from
// the first attribute round, a code other than 0 ends the operation and goes back to the caller.
// Password copies and the requests that held credentials are wiped on the way out.
constexpr unsigned long kSignonService = 8;
constexpr unsigned long kCentralService = 1;

PiSvTrcData& trace() { return dTraceSY; }

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

}  // namespace

// Lends current_ to the steps, which run only when the connect succeeded. Null parms are refused
// before any state changes, and the result is that of the connect or the steps, not of the
// disconnect.
template <class Steps>
unsigned int PiSySocket::overPrivateConnection(const SYSTEMPARMS* parms, PiCoCallback* callback,
                                               unsigned long service, bool clearFirst, Steps steps) {
  if (parms == nullptr) return tqz::rc::kNullPointer;
  // The callback goes into a copy, so the caller's parameters stay as they were.
  SYSTEMPARMS copy = *parms;
  copy.callback = callback;
  PiCoServer server(service, copy);
  current_ = &server;
  if (clearFirst) resetSignonInfo();
  unsigned int rc = server.connect();
  if (rc == 0) rc = steps();
  // Reached after a failed connect as well. current_ must be cleared next, as server is a local
  // object and the pointer would dangle.
  server.disconnect(false);
  current_ = nullptr;
  return rc;
}

// Returns a send failure and a receive failure alike; exchangeAttrSignon does not use it, because
// it treats the two differently. The argument what only names the step in the trace.
unsigned int PiSySocket::sendAndReceive(const unsigned char* request, std::size_t length, const char* what,
                                        std::string& reply) {
  trace() << sysObjID_ << ": sock::" << what << " send" << std::endl;
  unsigned int rc = current_->send(request, static_cast<unsigned long>(length));
  if (rc != 0) return rc;
  trace() << sysObjID_ << ": sock::" << what << " reply" << std::endl;
  return receiveReply(reply);
}

// ---- operations with a connection of their own

unsigned int PiSySocket::validateSignonInfoW(const SYSTEMPARMS* parms, const wchar_t* userID,
                                             const wchar_t* password, PiCoCallback* callback) {
  // Of the operations here only this one passes true, so the sign-on information is reset even
  // when the connect then fails.
  return overPrivateConnection(parms, callback, kSignonService, true, [&]() -> unsigned int {
    unsigned int rc = exchangeAttrSignon();
    if (rc != 0) return rc;
    std::wstring user = modifyOnLeadingNumeric(userID);
    std::wstring secret = modifyOnLeadingNumericPwd(password);
    rc = getSignonInfoW(user.c_str(), secret.c_str());
    tqz::platform::wipeSecret(secret);
    return rc;
  });
}

unsigned int PiSySocket::changePasswordW(const SYSTEMPARMS* parms, const wchar_t* userID,
                                         const wchar_t* oldPassword, const wchar_t* newPassword,
                                         PiCoCallback* callback) {
  return overPrivateConnection(parms, callback, kSignonService, false, [&]() -> unsigned int {
    unsigned int rc = exchangeAttrSignon();
    if (rc != 0) return rc;
    // Has to follow the exchange, after which the password level is known. At levels 0 and 1 ten
    // characters pass and eleven are refused; from level 2 on this check lets any length through,
    // and a null password is left to the later steps. The length is taken before
    // modifyOnLeadingNumericPwd runs.
    if (newPassword != nullptr && hostPasswordLevel_ < 2 && std::wcslen(newPassword) >= 11) {
      trace() << sysObjID_ << ": sock::changePassword new password too long for the password level" << std::endl;
      return tqz::rc::kNewPasswordTooLong;
    }
    std::wstring user = modifyOnLeadingNumeric(userID);
    std::wstring oldSecret = modifyOnLeadingNumericPwd(oldPassword);
    std::wstring newSecret = modifyOnLeadingNumericPwd(newPassword);
    rc = changePwdW(user.c_str(), oldSecret.c_str(), newSecret.c_str());
    tqz::platform::wipeSecret(oldSecret);
    tqz::platform::wipeSecret(newSecret);
    return rc;
  });
}

unsigned int PiSySocket::generateProfileTokenW(const SYSTEMPARMS* parms, const wchar_t* userID,
                                               const wchar_t* password, unsigned char tokenType,
                                               unsigned long timeout, const unsigned char* existingToken,
                                               unsigned char* newToken, PiCoCallback* callback) {
  return overPrivateConnection(parms, callback, kSignonService, false, [&]() -> unsigned int {
    unsigned int rc = exchangeAttrSignon();
    if (rc != 0) return rc;
    // A server below level 2 is refused before a copy of the password is made.
    if (serverLevel_ < 2) return tqz::rc::kRequestNotSupported;
    std::wstring user = modifyOnLeadingNumeric(userID);
    std::wstring secret = modifyOnLeadingNumericPwd(password);
    rc = genProfileTokenW(user.c_str(), secret.c_str(), tokenType, timeout, existingToken, newToken);
    tqz::platform::wipeSecret(secret);
    return rc;
  });
}

unsigned int PiSySocket::exchangeAttrSignon(const SYSTEMPARMS* parms, PiCoCallback* callback) {
  return overPrivateConnection(parms, callback, kSignonService, false, [&] { return exchangeAttrSignon(); });
}

unsigned int PiSySocket::exchangeAttrCentral(const SYSTEMPARMS* parms, PiCoCallback* callback) {
  return overPrivateConnection(parms, callback, kCentralService, false, [&] { return exchangeAttrCentral(); });
}

// ---- steps on the current connection

unsigned int PiSySocket::exchangeAttrSignon() {
  unsigned char request[kExchangeAttrSignonLength];
  std::string reply;
  // The exchange runs twice on the connection; the first outcome is not
  // looked at. Only a first reply that could not be received whole ends the
  // step: the stream would no longer start at a header.
  for (int round = 0; round < 2; ++round) {
    const std::size_t length = buildExchangeAttrSignonRQ(request);
    trace() << sysObjID_ << ": sock::exchangeAttrSignon send" << std::endl;
    unsigned int rc = current_->send(request, static_cast<unsigned long>(length));
    // A failed send in round 0 is passed over, and the request is built and sent anew; in round 1
    // it is the result.
    if (rc != 0) {
      if (round == 1) return rc;
      continue;
    }
    trace() << sysObjID_ << ": sock::exchangeAttrSignon reply" << std::endl;
    rc = receiveReply(reply);
    if (rc != 0) return rc;
    // In round 0 the code from here on is dropped, so a host error or a bad password level counts
    // only when round 1 gives it again.
    rc = parseExchangeAttrSignonRP(bytesOf(reply), reply.size());
    if (rc == 0) rc = validatePasswordLevel();
    if (round == 1) {
      // Checked only in round 1, and only when the second reply and its password level were
      // accepted.
      if (rc == 0) rc = validateKerberosUsage();
      return rc;
    }
  }
  return 0;
}

unsigned int PiSySocket::exchangeAttrCentral() {
  unsigned char request[kExchangeAttrCentralLength];
  const std::size_t length = buildExchangeAttrCentralRQ(request);
  std::string reply;
  unsigned int rc = sendAndReceive(request, length, "exchangeAttrCentral", reply);
  if (rc == 0) rc = parseExchangeAttrCentralRP(bytesOf(reply), reply.size());
  return rc;
}

unsigned int PiSySocket::getSignonInfoW(const wchar_t* userID, const wchar_t* password) {
  std::string request(kGetSignonRequestSize, '\0');
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&request[0]);
  const std::size_t length = buildGetSignonRQ(bytes, request.size(), userID, password);
  // The builder returns a length even when it failed, so its error must be picked up before
  // anything is sent.
  unsigned int rc = pendingError_;
  std::string reply;
  if (rc == 0) rc = sendAndReceive(bytes, length, "getSignonInfo", reply);
  // Wiped whatever the outcome, and before the parse, which needs only the reply.
  tqz::platform::wipeSecret(request);
  if (rc == 0) rc = parseGetSignonRP(bytesOf(reply), reply.size());
  return rc;
}

unsigned int PiSySocket::changePwdW(const wchar_t* userID, const wchar_t* oldPassword, const wchar_t* newPassword) {
  // Two protected passwords of at most 260 bytes each and small items.
  std::string request(1024, '\0');
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&request[0]);
  const std::size_t length = buildChangePwdRQ(bytes, request.size(), userID, oldPassword, newPassword);
  unsigned int rc = pendingError_;
  std::string reply;
  if (rc == 0) rc = sendAndReceive(bytes, length, "changePwd", reply);
  tqz::platform::wipeSecret(request);
  if (rc == 0) rc = parseChangePwdRP(bytesOf(reply), reply.size());
  return rc;
}

unsigned int PiSySocket::genProfileTokenW(const wchar_t* userID, const wchar_t* password, unsigned char tokenType,
                                          unsigned long timeout, const unsigned char* existingToken,
                                          unsigned char* newToken) {
  std::string request(kProfileTokenRequestSize, '\0');
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&request[0]);
  const std::size_t length =
      buildGenProfileTokenRQ(bytes, request.size(), userID, password, tokenType, timeout, existingToken);
  unsigned int rc = pendingError_;
  std::string reply;
  if (rc == 0) rc = sendAndReceive(bytes, length, "genProfileToken", reply);
  tqz::platform::wipeSecret(request);
  if (rc == 0) rc = parseGenProfileTokenRP(bytesOf(reply), reply.size());
  // On failure the caller's buffer stays untouched. It must hold kProfileTokenLength bytes; null
  // is allowed and leaves the token in profileToken_ only.
  if (rc == 0 && newToken != nullptr) std::memcpy(newToken, profileToken_, kProfileTokenLength);
  return rc;
}
