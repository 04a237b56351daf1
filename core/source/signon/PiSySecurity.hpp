#pragma once
// The sign-on object of one host system, owned by its system object: who
// signs on to which host (system name, user ID, default user ID, the
// password, kept scrambled), the sign-on modes, the validated state, the
// host values a sign-on learns, and the reporting of return codes as
// service messages. The sign-on decision (validate, persistence and
// default-user modes; the prompt mode is always Never), the sign-on server's
// exchanges, the per-user cache of sign-on data, password change, profile
// tokens and the start-server exchange of every new connection run here.
//
// The object is marked validated only once the host has checked its
// credentials: by the sign-on server, or by the start-server exchange of a
// connection made with them.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "security/signon_types.hpp"
#include "platform/export.hpp"
#include "signon/PiSySocket.hpp"

class PiCoServer;

class TQZ_EXPORT PiSySecurity : public tqz::comm::ServerAuthenticator {
 public:
  static constexpr std::size_t kMaxSystemName = 255;
  static constexpr std::size_t kMaxUserID = 10;
  static constexpr std::size_t kMaxPassword = 256;
  static constexpr std::size_t kPasswordField = 1028;  // 257 wide characters, scrambled

  enum PromptMode : unsigned long { PromptIfNecessary = 0, PromptAlways = 1, PromptNever = 2 };
  enum DefaultUserMode : unsigned long { NotSet = 0, UseDefault = 1, IgnoreDefault = 2, UseWinlogon = 3,
                                         UseKerberos = 4 };
  enum ValidateMode : unsigned long { ValidateIfNecessary = 0, ValidateAlways = 1, ValidateNever = 101 };

  PiSySecurity();
  virtual ~PiSySecurity();
  PiSySecurity(const PiSySecurity&) = delete;
  PiSySecurity& operator=(const PiSySecurity&) = delete;

  // ---- system and parameters
  unsigned int setSystemName(const char* name);
  unsigned int setSystemNameW(const wchar_t* name);
  const char* getSystemName() const { return systemName_.c_str(); }
  const wchar_t* getSystemNameW() const { return systemNameW_.c_str(); }
  // Keeps the block and points its name fields at the names kept here.
  void setSystemParms(SYSTEMPARMS* parms);
  SYSTEMPARMS* getSystemParms() const { return parms_; }

  // ---- user IDs
  unsigned int setUserID(const char* userID);
  unsigned int setUserIDW(const wchar_t* userID);
  unsigned int setUserIDEx(const char* userID);
  unsigned int setUserIDExW(const wchar_t* userID);
  unsigned int getUserID(char* buffer) const;
  unsigned int getUserIDW(wchar_t* buffer) const;
  unsigned int setDefaultUserIDW(const wchar_t* userID);
  unsigned int getDefaultUserID(char* buffer) const;
  unsigned int getDefaultUserIDW(wchar_t* buffer) const;
  void setErrorUserIDW(const wchar_t* userID);
  const char* getErrorUserID() const { return errorUserID_; }

  // ---- password
  unsigned int setPassword(const char* password);
  unsigned int setPasswordW(const wchar_t* password);
  unsigned int setPasswordEx(const char* password);
  unsigned int setPasswordExW(const wchar_t* password);
  unsigned int getPassword(char* buffer) const;
  unsigned int getPasswordW(wchar_t* buffer) const;
  int isPasswordSet() const { return passwordHeld_; }
  unsigned int getEncodedPasswordW(wchar_t* buffer) const;
  unsigned int setEncodedPasswordW(const wchar_t* scrambled);

  // ---- modes and flags
  unsigned int setPromptMode(unsigned long mode);
  unsigned long getPromptMode() const { return promptMode_; }
  unsigned int setDefaultUserMode(unsigned long mode);
  unsigned long getDefaultUserMode() const { return defaultUserMode_; }
  unsigned int setValidateMode(unsigned long mode);
  unsigned long getValidateMode() const { return validateMode_; }
  unsigned int setPersistenceMode(unsigned long mode);
  unsigned long getPersistenceMode() const { return persistenceMode_; }
  unsigned int setUserIDOrigin(unsigned long origin);
  unsigned long getUserIDOrigin() const { return userIDOrigin_; }
  unsigned int setResourceSignon(int value);
  int getResourceSignon() const { return resourceSignon_; }
  unsigned int setResourceTextW(const wchar_t* text);
  unsigned int setWindowHandle(void* window);
  void* getWindowHandle() const { return window_; }
  unsigned int setAdminSystemIndicator(int value);
  unsigned int getAdminSystemIndicator(int* value) const;
  unsigned int setValidateState(int validated);
  int isValidated() const { return validated_; }
  unsigned int forceValidate();
  bool getThreadedSignon() const { return threadedSignon_; }
  void setThreadedSignon(bool on) { threadedSignon_ = on; }

  // ---- host values and sign-on data: the last reply's, else the cache's,
  // else 8402 (a null output: message 4014 and 4014)
  unsigned int setHostVRM(unsigned long vrm);
  unsigned int getHostVRM(unsigned long* vrm) const;
  unsigned int setHostCCSID(unsigned long ccsid);
  unsigned int getHostCCSID(unsigned long* ccsid) const;
  unsigned int getHostPasswordLevel(unsigned int* level) const;
  unsigned int getSignonDate(_tqz_DateTime* date) const;
  unsigned int getPrevSignonDate(_tqz_DateTime* date) const;
  unsigned int getPasswordExpireDate(_tqz_DateTime* date) const;
  unsigned int getFailedSignons(unsigned short* count) const;
  unsigned int getAdminTimeStamps(_tqz_DateTime* userProfileUsage, _tqz_DateTime* functionUsage,
                                  _tqz_DateTime* functionHierarchy) const;
  unsigned int getAppAdminInfoW(tqz_AppAdminInfoW* info);

  // ---- sign-on
  // Decides whether the user is signed on, as the validate and default-user
  // modes ask. 0 or a sign-on code.
  unsigned int signon();
  // Asks the sign-on server when the resource sign-on asks for it; else 0
  // and the start-server exchange of the first connection checks.
  unsigned int validateSignonInfoW(const wchar_t* userID, const wchar_t* password);
  // Asks the sign-on server whether the pair is valid without keeping it.
  unsigned int verifyUserIDPasswordW(const wchar_t* userID, const wchar_t* password);
  // Asks the sign-on server and keeps the pair; 8005 warns of a password
  // that expires within the warning interval.
  unsigned int validateW(const wchar_t* userID, const wchar_t* password, PiCoCallback* callback);
  unsigned int saveSignonDataW(const wchar_t* userID);
  // 1 and the password with its stamp when the cache holds a non-empty
  // password for (system, user); else 0.
  int getCachedPwdW(const wchar_t* userID, wchar_t* password, long& stamp);
  int isSignonDataCachedW(const wchar_t* userID);
  static bool isCachedPwdExpired(long stamp);
  long getCachedPwdTimeStampW(const wchar_t* userID);
  unsigned long getDaysRemainingW(const wchar_t* userID);
  unsigned long getWarningInterval();
  void logUserIDOrigin();
  static long createDate(const _tqz_DateTime* date);
  unsigned int signonPromptW(const wchar_t* text);
  unsigned int defaultUserPrompt();
  // Entry points of a sign-on dialog; nothing in this system calls them.
  static unsigned int validateProcW(const wchar_t* userID, const wchar_t* password, PiCoCallback* callback,
                                    long object);
  static unsigned int threadValidateW(void* record);

  // ---- password change and profile tokens
  unsigned int changePasswordW(const wchar_t* userID, const wchar_t* oldPassword, const wchar_t* newPassword);
  unsigned int changePwdW(const wchar_t* userID, const wchar_t* oldPassword, const wchar_t* newPassword);
  unsigned int changePwdCallbackW(const wchar_t* userID, const wchar_t* oldPassword, const wchar_t* newPassword,
                                  unsigned int* level);
  static unsigned int changePwdCallbackProcW(const wchar_t* userID, const wchar_t* oldPassword,
                                             const wchar_t* newPassword, unsigned int* level, long object);
  unsigned int changePasswordPromptW(const wchar_t* userID);
  // The 32-byte profile token of the user, or of an existing token.
  unsigned int generateProfileToken(unsigned char tokenType, unsigned long timeout, unsigned char* existingToken,
                                    unsigned char* newToken);

  // The start-server exchange on a server that has just connected.
  unsigned int flowStartServerSecurity(PiCoServer* server) override;
  // Whether signing on again could let a connect that failed with rc
  // succeed: a user ID or password the host refused, while a prompt could
  // ask for others.
  bool signonCouldCure(unsigned int rc) const;

  // ---- reporting
  // Issues the message of a return code and returns rc unchanged.
  unsigned long logRCW(unsigned long rc, const wchar_t* text = nullptr);
  void logMsgW(unsigned int id, const wchar_t* ins1, const wchar_t* ins2, const wchar_t* ins3,
               const wchar_t* ins4, PiSvMessage::MessageClass messageClass);
  void logMsgW(const wchar_t* text, PiSvMessage::MessageClass messageClass);
  int issueCallback(PiSvMessage& message, unsigned int id);

  // The object lock: true when this call took it.
  bool lockThis();
  void unlockThis();

  PiSySocket& socket() { return socket_; }
  const char* traceID() const { return objectID_; }

 protected:
  // The descrambled password; the caller wipes it.
  std::wstring passwordText() const;
  // User ID (for per-user cache reads) the getters use: the signed-on one,
  // else the held one.
  std::wstring cacheUserW() const;
  bool cacheShortcutAllowed(const wchar_t* userID, long stamp);
  // The credentials as held now, with the generation they belong to.
  void readCredentials(std::wstring& userID, std::wstring& password, std::uint64_t& generation);
  bool dropsMessages(unsigned int id) const;
  PiSvTrcData& trace() const;

  std::string systemName_;
  std::wstring systemNameW_;
  char userID_[kMaxUserID + 1] = {};
  wchar_t userIDW_[kMaxUserID + 1] = {};
  char defaultUserID_[kMaxUserID + 1] = {};
  wchar_t defaultUserIDW_[kMaxUserID + 1] = {};
  wchar_t signedOnUserIDW_[kMaxUserID + 1] = {};
  char errorUserID_[kMaxUserID + 2] = {};
  unsigned char password_[kPasswordField] = {};
  char objectID_[8] = {};
  std::wstring resourceText_;
  unsigned long promptMode_ = PromptNever;
  unsigned long defaultUserMode_ = NotSet;
  unsigned long validateMode_ = ValidateIfNecessary;
  unsigned long persistenceMode_ = 0;
  unsigned long userIDOrigin_ = 0;
  std::atomic<int> validated_{0};
  int forceValidate_ = 0;
  int passwordHeld_ = 0;
  int resourceSignon_ = 0;
  int passwordFromCaller_ = 0;
  int passwordChangeRunning_ = 0;
  // Set by validateSignonInfoW when the sign-on server accepted the pair.
  bool hostVerified_ = false;
  // Advanced by every change of system name, user ID or password: a
  // start-server success marks the object validated only for the
  // credentials it used.
  std::atomic<std::uint64_t> credentialGeneration_{0};
  bool threadedSignon_ = false;
  SYSTEMPARMS* parms_ = nullptr;
  PiCoServer* currentServer_ = nullptr;
  PiSySocket* reportingSocket_ = nullptr;
  void* window_ = nullptr;
  PiSySocket socket_;
  // The level-4 key of the credentials, for the object's further connections.
  tqz::signon::KeptKey keptKey_;
  unsigned long hostVRM_ = 0;
  bool hostVRMKnown_ = false;
  unsigned long hostCCSID_ = 0;
  bool hostCCSIDKnown_ = false;
  unsigned int hostPasswordLevel_ = 0;
  bool hostPasswordLevelKnown_ = false;
  int adminSystemIndicator_ = 0;
  bool adminSystemIndicatorKnown_ = false;
  std::recursive_mutex mutex_;
  std::atomic<std::uint64_t> lockOwner_{0};
};
