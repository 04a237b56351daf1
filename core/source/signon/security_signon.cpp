// The sign-on decision, the sign-on server's checks of a user ID and
// password, the start-server flow of a new connection, and the object lock.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoServer.hpp"
#include "nls/nls_services.hpp"
#include "platform/return_codes.hpp"
#include "platform/secret_wipe.hpp"
#include "platform/thread_id.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "signon/PiSySecurity.hpp"

namespace {

// Equal texts, compared without an early exit.
bool sameSecret(const std::wstring& a, const std::wstring& b) {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned long diff = a.size() ^ b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned long x = i < a.size() ? static_cast<unsigned long>(a[i]) : 0;
    const unsigned long y = i < b.size() ? static_cast<unsigned long>(b[i]) : 0;
    diff |= x ^ y;
  }
  return diff == 0;
}

// Wipes a wide buffer of the cache's password size when it goes.
struct CachedPassword {
  wchar_t text[PiSyVolatilePwdCache::kMaxCachedPassword + 1] = {};
  ~CachedPassword() { tqz::platform::wipeSecret(text, sizeof text); }
};

}  // namespace

bool PiSySecurity::lockThis() {
  const std::uint64_t me = tqz::platform::currentThreadId();
  if (lockOwner_.load() == me) return false;
  mutex_.lock();
  lockOwner_.store(me);
  // Conversions under this lock download no table: a download signs on
  // through this object's system, which takes the lock in another order.
  tqz::nls::TableDownloadHold::enter();
  return true;
}

void PiSySecurity::unlockThis() {
  tqz::nls::TableDownloadHold::leave();
  lockOwner_.store(0);
  mutex_.unlock();
}

void PiSySecurity::readCredentials(std::wstring& userID, std::wstring& password, std::uint64_t& generation) {
  const bool took = lockThis();
  userID = userIDW_;
  password = passwordText();
  generation = credentialGeneration_.load();
  if (took) unlockThis();
}

unsigned int PiSySecurity::validateSignonInfoW(const wchar_t* userID, const wchar_t* password) {
  // Only a resource sign-on asks the sign-on server; every other sign-on is
  // checked by the start-server exchange of the first connection.
  const bool resource = resourceSignon_ == 1 && !resourceText_.empty() && resourceText_[0] == L'*' &&
                        promptMode_ == PromptNever;
  if (!resource) return 0;
  const std::wstring user = userID != nullptr ? userID : L"";
  std::wstring secret = password != nullptr ? password : L"";
  unsigned int rc = socket_.validateSignonInfoW(parms_, user.c_str(), secret.c_str(), nullptr);
  if (rc != 0) {
    char reported[11] = {};
    socket_.getCredentialsUserID(reported);
    setErrorUserIDW(PiNlString::other(reported).c_str());
  } else if (socket_.getCredentialsMode() == PiSySocket::UserIDPassword) {
    setUserIDW(user.c_str());
    setPasswordW(secret.c_str());
    if (!socket_.isCCSIDFromSignonServer()) socket_.exchangeAttrCentral(parms_, nullptr);
    saveSignonDataW(user.c_str());
    hostVerified_ = true;
  } else {
    wchar_t reported[11] = {};
    socket_.getCredentialsUserIDW(reported);
    setUserIDW(reported);
    saveSignonDataW(reported);
    hostVerified_ = true;
  }
  tqz::platform::wipeSecret(secret);
  return static_cast<unsigned int>(logRCW(rc));
}

unsigned int PiSySecurity::signon() {
  const bool took = lockThis();
  unsigned int rc = 0;
  bool decided = false;
  hostVerified_ = false;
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
      const std::wstring user = userIDW_;
      CachedPassword cached;
      long stamp = 0;
      if (passwordHeld_) {
        std::wstring password = passwordText();
        trace() << objectID_ << ": sec::signon - userID/pwd are set" << std::endl;
        const int found = getCachedPwdW(user.c_str(), cached.text, stamp);
        // A cached password that equals the held one exactly may spare the
        // sign-on server; it proves nothing, so the object is not marked
        // validated by it, and a differing one is never used instead.
        if (found && sameSecret(cached.text, password) && cacheShortcutAllowed(user.c_str(), stamp)) {
          trace() << objectID_ << ": sec::signon - cache not expired, use it: 1" << std::endl;
          std::wcscpy(signedOnUserIDW_, user.c_str());
          unsigned long vrm = 0;
          if (getHostVRM(&vrm) != 0 || vrm == 0) rc = validateSignonInfoW(user.c_str(), password.c_str());
        } else {
          rc = validateSignonInfoW(user.c_str(), password.c_str());
        }
        tqz::platform::wipeSecret(password);
      } else {
        trace() << objectID_ << ": sec::signon - userID set, no pwd, check cache" << std::endl;
        // A caller who gave no password is never signed on with a cached one.
        if (!getCachedPwdW(user.c_str(), cached.text, stamp))
          trace() << objectID_ << ": sec::signon - userID set, pwd not in cache" << std::endl;
        rc = validateSignonInfoW(user.c_str(), L"");
      }
    } else {
      trace() << objectID_ << ": sec::signon - no userID set, determine signon mode" << std::endl;
      passwordFromCaller_ = 0;
      bool known = true;
      if (defaultUserMode_ == NotSet) {
        unsigned long cachedMode = 0;
        PiSyVolatilePwdCache cache;
        cache.getDefaultUserMode(systemNameW_.c_str(), &cachedMode);
        if (cachedMode == NotSet || setDefaultUserMode(cachedMode) != 0) {
          known = false;
        } else if (cachedMode == UseDefault) {
          wchar_t user[kMaxUserID + 1] = {};
          if (cache.getDefaultUserID(systemNameW_.c_str(), user) == 0) setDefaultUserIDW(user);
        } else if (cachedMode == IgnoreDefault) {
          setPromptMode(PromptAlways);
        }
      }
      switch (known ? defaultUserMode_ : NotSet) {
        case UseDefault: {
          trace() << objectID_ << ": sec::signon - Mode: Use default userID" << std::endl;
          userIDOrigin_ = 2;
          const std::wstring user = defaultUserIDW_;
          // The default user becomes the user; a password the caller set
          // stays, a cached one is not taken in its place.
          rc = setUserIDW(user.c_str());
          if (rc == 0) {
            std::wstring password = passwordText();
            rc = validateSignonInfoW(user.c_str(), password.c_str());
            tqz::platform::wipeSecret(password);
          }
          break;
        }
        case IgnoreDefault:
          trace() << objectID_ << ": sec::signon - Mode: Always prompt" << std::endl;
          userIDOrigin_ = 1;
          logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
          rc = tqz::rc::kBadUserID;
          break;
        case UseWinlogon:
          rc = tqz::rc::kPasswordLevelOrConversion;
          break;
        case UseKerberos:
          trace() << objectID_ << ": sec::signon - Mode: Use kerberos principal" << std::endl;
          userIDOrigin_ = 4;
          rc = validateSignonInfoW(L"", L"");
          break;
        default:
          logMsgW(1421, nullptr, nullptr, nullptr, nullptr, PiSvMessage::Error);
          rc = tqz::rc::kBadUserID;
          break;
      }
    }
    forceValidate_ = 0;
  }
  if (rc == 0) {
    forceValidate_ = 0;
    if (!validated_ && validateMode_ != ValidateNever) {
      // Only the host's own check marks the object validated; otherwise the
      // start-server exchange of the first connection does.
      if (hostVerified_) validated_ = 1;
      logUserIDOrigin();
    }
  }
  hostVerified_ = false;
  if (took) unlockThis();
  return rc;
}

unsigned int PiSySecurity::verifyUserIDPasswordW(const wchar_t* userID, const wchar_t* password) {
  const bool took = lockThis();
  unsigned int rc = 0;
  if (userID != nullptr && std::wcslen(userID) > kMaxUserID) {
    rc = tqz::rc::kBadUserID;
  } else if (password != nullptr && std::wcslen(password) > kMaxPassword) {
    rc = tqz::rc::kPasswordTooLong;
  } else {
    const PiSySocket::CredentialsMode mode = socket_.getCredentialsMode();
    socket_.setCredentialsMode(PiSySocket::UserIDPassword);
    rc = socket_.validateSignonInfoW(parms_, userID, password, nullptr);
    if (rc != 0) {
      char reported[11] = {};
      socket_.getCredentialsUserID(reported);
      setErrorUserIDW(PiNlString::other(reported).c_str());
    } else {
      if (!socket_.isCCSIDFromSignonServer()) {
        // The central server's start-server exchange runs with the pair
        // being checked; the held credentials come back unchanged after it.
        const std::wstring heldUser = userIDW_;
        unsigned char heldPassword[kPasswordField];
        std::memcpy(heldPassword, password_, sizeof heldPassword);
        const int heldFlag = passwordHeld_;
        const int heldValidated = validated_;
        setUserIDW(userID);
        setPasswordW(password);
        socket_.exchangeAttrCentral(parms_, nullptr);
        setUserIDW(heldUser.c_str());
        std::memcpy(password_, heldPassword, sizeof heldPassword);
        tqz::platform::wipeSecret(heldPassword, sizeof heldPassword);
        passwordHeld_ = heldFlag;
        validated_ = heldValidated;
      }
      saveSignonDataW(userID);
    }
    socket_.setCredentialsMode(mode);
  }
  logRCW(rc);
  if (took) unlockThis();
  return rc;
}

unsigned int PiSySecurity::validateW(const wchar_t* userID, const wchar_t* password, PiCoCallback* callback) {
  // The pair is kept: the object's credentials change under its lock.
  const bool took = lockThis();
  const long stamp = getCachedPwdTimeStampW(userID);
  unsigned int rc = socket_.validateSignonInfoW(parms_, userID, password, callback);
  if (rc != 0) {
    char reported[11] = {};
    socket_.getCredentialsUserID(reported);
    setErrorUserIDW(PiNlString::other(reported).c_str());
  } else if (socket_.getCredentialsMode() == PiSySocket::KerberosTicket) {
    wchar_t reported[11] = {};
    socket_.getCredentialsUserIDW(reported);
    setUserIDW(reported);
    saveSignonDataW(reported);
  } else {
    setUserIDW(userID);
    setPasswordW(password);
    if (!socket_.isCCSIDFromSignonServer()) socket_.exchangeAttrCentral(parms_, callback);
    saveSignonDataW(userID);
    const unsigned long days = getDaysRemainingW(userID);
    const unsigned long interval = getWarningInterval();
    if (days <= interval && isCachedPwdExpired(stamp)) rc = tqz::rc::kPasswordExpiresSoon;
  }
  if (took) unlockThis();
  return rc;
}

unsigned int PiSySecurity::signonPromptW(const wchar_t*) {
  trace() << objectID_ << ": sec::signonPromptW entry" << std::endl;
  trace() << objectID_ << ": sec::signonPromptW exit" << std::endl;
  return 0;
}

unsigned int PiSySecurity::defaultUserPrompt() {
  trace() << objectID_ << ": sec::defaultUserPrompt entry" << std::endl;
  trace() << objectID_ << ": sec::defaultUserPrompt exit" << std::endl;
  return 0;
}

unsigned int PiSySecurity::validateProcW(const wchar_t* userID, const wchar_t* password, PiCoCallback* callback,
                                         long object) {
  PiSySecurity* security = reinterpret_cast<PiSySecurity*>(object);
  if (security == nullptr) return tqz::rc::kNullPointer;
  return security->validateW(userID, password, callback);
}

unsigned int PiSySecurity::threadValidateW(void* record) {
  // Six 64-bit words: three arguments, the function, the fourth argument,
  // the result.
  if (record == nullptr) return tqz::rc::kNullPointer;
  std::uint64_t* words = static_cast<std::uint64_t*>(record);
  using Function = unsigned int (*)(const wchar_t*, const wchar_t*, PiCoCallback*, long);
  Function function = reinterpret_cast<Function>(static_cast<std::uintptr_t>(words[3]));
  if (function == nullptr) return tqz::rc::kNullPointer;
  words[5] = function(reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(words[0])),
                      reinterpret_cast<const wchar_t*>(static_cast<std::uintptr_t>(words[1])),
                      reinterpret_cast<PiCoCallback*>(static_cast<std::uintptr_t>(words[2])),
                      static_cast<long>(words[4]));
  return 0;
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
  std::wstring user, password;
  std::uint64_t generation = 0;
  {
    // Another thread's sign-on can be setting the mode and the credentials:
    // both are read under the object's lock, as one state.
    const bool took = lockThis();
    exchange.setCredentialsMode(socket_.getCredentialsMode());
    readCredentials(user, password, generation);
    if (took) unlockThis();
  }
  exchange.keepKeyIn(&keptKey_, generation);
  unsigned int rc = exchange.exchangeSeedandUidPwdW(server, user.c_str(), password.c_str());
  tqz::platform::wipeSecret(password);
  // A key the host did not accept is not offered again.
  if (rc >= tqz::rc::kSignonFirst && rc <= tqz::rc::kSignonLast) keptKey_.forget();
  const bool took = lockThis();
  unsigned int level = 0;
  if (exchange.getHostPasswordLevel(&level) == 0) {
    hostPasswordLevel_ = level;
    hostPasswordLevelKnown_ = true;
  }
  if (rc == 0) {
    // The host accepted these credentials: unless they changed meanwhile,
    // the object is signed on.
    if (credentialGeneration_.load() == generation && validateMode_ != ValidateNever) validated_ = 1;
  } else if (rc >= tqz::rc::kSignonFirst && rc <= tqz::rc::kSignonLast) {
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
  if (took) unlockThis();
  return rc;
}
