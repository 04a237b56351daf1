// Sign-on decisions, the start-server flow of a new connection, and the
// object lock.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoServer.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "platform/thread_id.hpp"
#include "signon/PiSySecurity.hpp"

bool PiSySecurity::lockThis() {
  const std::uint64_t me = tqz::platform::currentThreadId();
  if (lockOwner_.load() == me) return false;
  mutex_.lock();
  lockOwner_.store(me);
  return true;
}

void PiSySecurity::unlockThis() {
  lockOwner_.store(0);
  mutex_.unlock();
}

unsigned int PiSySecurity::validateSignonInfoW(const wchar_t*, const wchar_t*) {
  // Only a resource sign-on asks the sign-on server; every other sign-on is
  // checked by the start-server exchange of the first connection.
  const bool resource = resourceSignon_ == 1 && !resourceText_.empty() && resourceText_[0] == L'*';
  if (!resource) return 0;
  trace() << objectID_ << ": sec::validateSignonInfo - the sign-on server is not available" << std::endl;
  return static_cast<unsigned int>(logRCW(tqz::rc::kNotSupported));
}

unsigned int PiSySecurity::signon() {
  const bool took = lockThis();
  unsigned int rc = 0;
  bool decided = false;
  if (validateMode_ == ValidateNever) {
    decided = true;
  } else if (validated_ && !forceValidate_) {
    trace() << objectID_ << ": sec::signon - userID/pwd already validated" << std::endl;
    decided = true;
  }
  if (!decided) {
    validated_ = 0;
    setPromptMode(promptMode_);
    if (userIDW_[0] != L'\0') {
      socket_.setCredentialsMode(PiSySocket::UserIDPassword);
      std::wstring password = passwordText();
      trace() << objectID_
              << (passwordHeld_ ? ": sec::signon - userID/pwd are set" : ": sec::signon - userID set, no pwd, check cache")
              << std::endl;
      rc = validateSignonInfoW(userIDW_, password.c_str());
      tqz::platform::wipeSecret(password);
    } else {
      trace() << objectID_ << ": sec::signon - no userID set, determine signon mode" << std::endl;
      passwordFromCaller_ = 0;
      switch (defaultUserMode_) {
        case UseDefault:
          trace() << objectID_ << ": sec::signon - Mode: Use default userID" << std::endl;
          userIDOrigin_ = 2;
          if (defaultUserIDW_[0] == L'\0') {
            rc = static_cast<unsigned int>(logRCW(tqz::rc::kBadUserID));
          } else {
            rc = setUserIDW(defaultUserIDW_);
            if (rc == 0) rc = validateSignonInfoW(defaultUserIDW_, L"");
          }
          break;
        case UseWinlogon:
          rc = tqz::rc::kPasswordLevelOrConversion;
          break;
        case UseKerberos:
          trace() << objectID_ << ": sec::signon - Mode: Use kerberos principal" << std::endl;
          userIDOrigin_ = 4;
          rc = validateSignonInfoW(L"", L"");
          break;
        case IgnoreDefault:
          trace() << objectID_ << ": sec::signon - Mode: Always prompt" << std::endl;
          userIDOrigin_ = 1;
          rc = static_cast<unsigned int>(logRCW(tqz::rc::kBadUserID));
          break;
        default:
          // No default-user mode is known without the sign-on cache.
          rc = static_cast<unsigned int>(logRCW(tqz::rc::kBadUserID));
          break;
      }
    }
    forceValidate_ = 0;
  }
  if (rc == 0) {
    forceValidate_ = 0;
    if (!validated_ && validateMode_ != ValidateNever) validated_ = 1;
  }
  if (took) unlockThis();
  return rc;
}

bool PiSySecurity::signonCouldCure(unsigned int rc) const {
  if (promptMode_ == PromptNever) return false;
  switch (rc) {
    case tqz::rc::kSignonUserUnknown:
    case tqz::rc::kSignonPasswordIncorrect:
    case tqz::rc::kPasswordTooLong:
    case tqz::rc::kSignonPasswordExpired:
    case tqz::rc::kBadUserID: return true;
    default: return false;
  }
}

unsigned int PiSySecurity::flowStartServerSecurity(PiCoServer* server) {
  if (server == nullptr) return tqz::rc::kNullPointer;
  PiSySocket exchange;
  exchange.setSysObjID(objectID_);
  exchange.setCredentialsMode(socket_.getCredentialsMode());
  std::wstring password = passwordText();
  std::wstring user = userIDW_;
  unsigned int rc = exchange.exchangeSeedandUidPwdW(server, user.c_str(), password.c_str());
  tqz::platform::wipeSecret(password);
  unsigned int level = 0;
  if (exchange.getHostPasswordLevel(&level) == 0) {
    hostPasswordLevel_ = level;
    hostPasswordLevelKnown_ = true;
  }
  if (rc >= tqz::rc::kSignonFirst && rc <= tqz::rc::kSignonLast) {
    // The host did not accept these credentials: they are no longer taken
    // as validated, so the caller can set others.
    validated_ = 0;
  }
  if (rc != 0) {
    currentServer_ = server;
    reportingSocket_ = &exchange;
    char reported[11] = {};
    exchange.getCredentialsUserID(reported);
    std::snprintf(errorUserID_, sizeof errorUserID_, "%s", reported);
    for (char* c = errorUserID_; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    logRCW(rc);
    currentServer_ = nullptr;
    reportingSocket_ = &socket_;
  }
  return rc;
}
