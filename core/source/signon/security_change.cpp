// Password change and profile tokens through the sign-on server.
#include <cwchar>

#include "base/trace/PiSvTrcData.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "signon/PiSySecurity.hpp"

// Changes a user's password and requests profile tokens on behalf of a security object.
// changePasswordW checks its arguments and calls changePwdW, which runs the exchange on the
// object's socket and then stores the new credentials; the callback entry points go to changePwdW
// directly. passwordChangeRunning_ tells changePwdW which of the two ways it was reached. Token
// requests use a separate socket, so they leave the object's sign-on data alone.
unsigned int PiSySecurity::changePasswordW(const wchar_t* userID, const wchar_t* oldPassword,
                                           const wchar_t* newPassword) {
  const bool took = lockThis();
  // While this is set, changePwdW leaves out its follow-up sign-on. It is cleared before the
  // unlock, so that a later direct call does sign on again.
  passwordChangeRunning_ = 1;
  unsigned int rc = 0;
  // A null user ID or old password is let through to changePwdW; only the new password must be
  // present. A length equal to the maximum is still accepted.
  if (userID != nullptr && std::wcslen(userID) > kMaxUserID) {
    logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    rc = tqz::rc::kBadUserID;
  } else if (oldPassword != nullptr && std::wcslen(oldPassword) > kMaxPassword) {
    logMsgW(1422, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    rc = tqz::rc::kPasswordTooLong;
  } else if (newPassword == nullptr) {
    logMsgW(4014, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    rc = tqz::rc::kNullPointer;
  } else if (std::wcslen(newPassword) > kMaxPassword) {
    logMsgW(1422, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
    rc = tqz::rc::kPasswordTooLong;
  } else {
    rc = changePwdW(userID, oldPassword, newPassword);
  }
  passwordChangeRunning_ = 0;
  if (took) unlockThis();
  return rc;
}

unsigned int PiSySecurity::changePwdW(const wchar_t* userID, const wchar_t* oldPassword,
                                      const wchar_t* newPassword) {
  const bool took = lockThis();
  unsigned int rc = socket_.changePasswordW(parms_, userID, oldPassword, newPassword, nullptr);
  if (rc != 0) {
    setErrorUserIDW(userID);
  } else {
    // The object holds the new password, not yet validated: the next
    // sign-on decides again.
    setUserIDW(userID);
    setPasswordW(newPassword);
    if (!passwordChangeRunning_) {
      // Signs on with the new password to refresh the socket's data for saveSignonDataW. The
      // result is dropped: rc stays that of the change, which has already succeeded.
      socket_.validateSignonInfoW(parms_, userID, newPassword, nullptr);
      if (!socket_.isCCSIDFromSignonServer()) {
        setUserIDW(userID);
        setPasswordW(newPassword);
        socket_.exchangeAttrCentral(parms_, nullptr);
      }
      saveSignonDataW(userID);
    } else {
      // The messages of the change-password reply reach the history log.
      socket_.parseHostMessages();
    }
  }
  logRCW(rc);
  if (took) unlockThis();
  return rc;
}

unsigned int PiSySecurity::changePwdCallbackW(const wchar_t* userID, const wchar_t* oldPassword,
                                              const wchar_t* newPassword, unsigned int* level) {
  unsigned int rc = changePwdW(userID, oldPassword, newPassword);
  // Asked for after a failed change too. Its own return code is dropped, so the caller sees the
  // outcome of the change.
  if (level != nullptr) socket_.getHostPasswordLevel(level);
  return rc;
}

unsigned int PiSySecurity::changePwdCallbackProcW(const wchar_t* userID, const wchar_t* oldPassword,
                                                  const wchar_t* newPassword, unsigned int* level, long object) {
  PiSySecurity* security = reinterpret_cast<PiSySecurity*>(object);
  if (security == nullptr) return tqz::rc::kNullPointer;
  return security->changePwdCallbackW(userID, oldPassword, newPassword, level);
}

// There is no dialog on this platform: the caller learns that nothing was
// changed, rather than taking the password as changed.
unsigned int PiSySecurity::changePasswordPromptW(const wchar_t*) {
  trace() << objectID_ << ": sec::changePasswordPromptW entry" << std::endl;
  trace() << objectID_ << ": sec::changePasswordPromptW exit rc=" << tqz::rc::kNotSupported << std::endl;
  return tqz::rc::kNotSupported;
}

unsigned int PiSySecurity::generateProfileToken(unsigned char tokenType, unsigned long timeout,
                                                unsigned char* existingToken, unsigned char* newToken) {
  // An existing token can be presented without an earlier sign-on; with none, the object must
  // already be validated.
  if (existingToken == nullptr && !validated_) return tqz::rc::kNotSignedOn;
  if (newToken == nullptr) {
    logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  // A socket of its own: the object's socket and its sign-on data stay as
  // they are.
  PiSySocket request;
  request.setSysObjID(objectID_);
  request.setCredentialsMode(socket_.getCredentialsMode());
  std::wstring user, password;
  std::uint64_t generation = 0;
  readCredentials(user, password, generation);
  unsigned int rc = request.generateProfileTokenW(parms_, user.c_str(), password.c_str(), tokenType, timeout,
                                                  existingToken, newToken, nullptr);
  tqz::platform::wipeSecret(password);
  if (rc != 0) {
    const bool took = lockThis();
    // Points error reporting at the local socket, which holds this request's codes. It must be set
    // back before the function returns, or it would refer to a destroyed object.
    reportingSocket_ = &request;
    char reported[11] = {};
    request.getCredentialsUserID(reported);
    setErrorUserIDW(PiNlString::other(reported).c_str());
    logRCW(rc);
    reportingSocket_ = &socket_;
    if (took) unlockThis();
  }
  return rc;
}
