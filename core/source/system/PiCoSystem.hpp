#pragma once
// One host system as a user works with it: its name, user and password,
// sign-on behaviour, address and port lookup settings, TLS, and the 19 server
// connections that may be open to it. The objects live in one process-wide
// registry; a caller reaches an object by its handle and holds it by a use
// count, and the object is deleted when its last user releases it.
//
// A handle is a number the registry hands out once and never again, looked
// up in the registry's table: a handle of a deleted object stays invalid
// even when a new object takes the old one's memory.
#include <cstdint>
#include <memory>
#include <mutex>

#include "comm/PiCoServer.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "platform/export.hpp"
#include "signon/PiSySecurity.hpp"

class PiCoCallback;
class PiCoSystemConfig;

class TQZ_EXPORT PiCoSystem {
 public:
  static constexpr unsigned long kServiceSlots = 19;
  static constexpr unsigned long kAnyService = 100;
  static constexpr unsigned long kAllServices = 101;
  static constexpr std::size_t kMaxDescription = 256;

  // Server states asked of getServer.
  enum ServerState : unsigned int { CreateOrAny = 0, CreateIfNotAlive = 1, AliveOnly = 2, ExistingOnly = 3 };

  virtual ~PiCoSystem();
  PiCoSystem(const PiCoSystem&) = delete;
  PiCoSystem& operator=(const PiCoSystem&) = delete;

  // ---- creation and registry
  static unsigned int create(PiCoSystem** out, const char* systemName, const char* environment);
  static unsigned int createW(PiCoSystem** out, const wchar_t* systemName, const wchar_t* environment);
  static unsigned int createLikeW(PiCoSystem** out, const PiCoSystem& source, const wchar_t* systemName);
  static unsigned int getObject(unsigned long handle, PiCoSystem** out);
  static unsigned int getObject(const char* systemName, PiCoSystem** out, unsigned int connectedState,
                                unsigned long index);
  static unsigned int getObjectW(const wchar_t* systemName, PiCoSystem** out, unsigned int connectedState,
                                 unsigned long index);
  static unsigned int getMostRecentObject(PiCoSystem** out);
  static unsigned int useObject(PiCoSystem* object);
  static unsigned int getObject(PiCoSystem* object) { return useObject(object); }
  static unsigned int releaseObject(PiCoSystem* object);
  static unsigned int destroy(PiCoSystem* object);
  static unsigned int getHandle(const PiCoSystem* object, unsigned long* handle);
  // An object made for the application through the C interface is marked as
  // the application's when its handle is handed out; only such an object may
  // be passed on to another component by its handle (a driver connection
  // that uses it). Objects the library or a driver makes for itself are
  // never marked: getApplicationObject refuses them (4010) as it refuses a
  // deleted or unknown handle, and takes a use of the object otherwise.
  static unsigned int publish(PiCoSystem* object, unsigned long* handle);
  static unsigned int getApplicationObject(unsigned long handle, PiCoSystem** out);
  static bool isApplicationObject(const PiCoSystem* object);
  // Takes the object out of the registry at once: its handle names nothing
  // from now on, while current users keep it alive.
  static unsigned int invalidate(unsigned long handle);
  // The system record: the object's settings in a caller's buffer of
  // kRecordSize bytes (111 and the size needed when it is smaller), and a new
  // registered object made from such a record (0, or 8408 when mandated
  // settings were left out).
  static constexpr unsigned long kRecordSize = 4408;
  unsigned int storeMe(unsigned char* buffer, unsigned long* size) const;
  static unsigned int extractLike(const unsigned char* record, PiCoSystem** out);

  bool operator==(const PiCoSystem& other) const { return this == &other; }
  bool operator!=(const PiCoSystem& other) const { return this != &other; }

  // ---- settings
  unsigned int setUserID(const char* userID);
  unsigned int setUserIDW(const wchar_t* userID);
  unsigned int getUserID(char* buffer) const { return security_.getUserID(buffer); }
  unsigned int getUserIDW(wchar_t* buffer) const { return security_.getUserIDW(buffer); }
  unsigned int setPassword(const char* password);
  unsigned int setPasswordW(const wchar_t* password);
  unsigned int getPassword(char* buffer) const { return security_.getPassword(buffer); }
  unsigned int getPasswordW(wchar_t* buffer) const { return security_.getPasswordW(buffer); }
  unsigned int getDefaultUserID(char* buffer) const { return security_.getDefaultUserID(buffer); }
  unsigned int getDefaultUserIDW(wchar_t* buffer) const { return security_.getDefaultUserIDW(buffer); }
  unsigned int setDefaultUserIDW(const wchar_t* userID);
  unsigned int setPromptMode(unsigned long mode);
  unsigned long getPromptMode() const { return security_.getPromptMode(); }
  unsigned int setValidateMode(unsigned long mode);
  unsigned long getValidateMode() const { return security_.getValidateMode(); }
  unsigned int setDefaultUserMode(unsigned long mode);
  unsigned long getDefaultUserMode() const { return security_.getDefaultUserMode(); }
  unsigned int setPersistenceMode(unsigned long mode);
  unsigned long getPersistenceMode() const { return security_.getPersistenceMode(); }
  unsigned int setUserIDOrigin(unsigned long origin);
  unsigned long getUserIDOrigin() const { return security_.getUserIDOrigin(); }
  unsigned int setWindowHandle(void* window) { return security_.setWindowHandle(window); }
  void* getWindowHandle() const { return security_.getWindowHandle(); }
  unsigned int setResourceSignon(int value) { return security_.setResourceSignon(value); }
  int getResourceSignon() const { return security_.getResourceSignon(); }
  unsigned int setResourceTextW(const wchar_t* text) { return security_.setResourceTextW(text); }
  void setThreadedSignon(bool on) { security_.setThreadedSignon(on); }
  bool getThreadedSignon() const { return security_.getThreadedSignon(); }
  unsigned int setAdminSystemIndicator(int value) { return security_.setAdminSystemIndicator(value); }
  unsigned int getAdminSystemIndicator(int* value) const { return security_.getAdminSystemIndicator(value); }
  unsigned int setUseSecureSockets(int on);
  int getUseSecureSockets() const { return parms_.sslEnabled; }
  unsigned int setIPAddrLookupMode(unsigned long mode);
  unsigned long getIPAddrLookupMode() const { return parms_.ipAddressLookupMode; }
  unsigned int setPortLookupMode(unsigned long mode);
  unsigned long getPortLookupMode() const { return parms_.portLookupMode; }
  unsigned int setIPAddr(const char* address);
  unsigned int getIPAddr(char* buffer);
  unsigned int setConnectTimeout(unsigned long seconds);
  unsigned long getConnectTimeout() const { return parms_.timeout; }
  unsigned int setDescriptionW(const wchar_t* description);
  const char* getDescription() const { return description_.empty() ? nullptr : description_.c_str(); }
  const wchar_t* getDescriptionW() const { return descriptionW_.empty() ? nullptr : descriptionW_.c_str(); }
  void setStatusCallback(PiCoCallback* callback) { parms_.callback = callback; }
  PiCoCallback* getStatusCallback() const { return parms_.callback; }
  const char* getSystemName() const { return security_.getSystemName(); }
  const wchar_t* getSystemNameW() const { return security_.getSystemNameW(); }

  bool getMayChgIPAddrLookupMode() const { return mayChange_[kMayIPLookup] != 0; }
  bool getMayChgIPAddress() const;
  bool getMayChgPortLookupMode() const { return mayChange_[kMayPortLookup] != 0; }
  bool getMayChgSecSockets() const { return mayChange_[kMaySecure] != 0; }
  bool getMayChgPersistenceMode() const { return mayChange_[kMayPersistence] != 0; }
  bool getMayChgDefaultUserMode() const { return mayChange_[kMayDefaultUserMode] != 0; }
  bool getMayChgDefaultUserID() const { return mayChange_[kMayDefaultUserID] != 0; }
  bool getMayChgDescription() const { return mayChange_[kMayDescription] != 0; }

  // ---- sign-on, connect, disconnect
  unsigned int signon();
  unsigned int connect(unsigned long service, PiCoServerWorkQueue** queue);
  unsigned int connect(const char* serviceName, unsigned long port, PiCoServerWorkQueue** queue);
  unsigned int getServer(unsigned long service, PiCoServer** server, unsigned int state);
  unsigned int getServerWorkQueue(unsigned long service, PiCoServerWorkQueue** queue);
  PiCoServerWorkQueue* getServerWorkQueue(unsigned long service);
  unsigned int disconnect(unsigned long service, int force);
  unsigned int isConnected(unsigned long service, unsigned long* count);
  int isValidated() const { return security_.isValidated(); }

  unsigned int getHostVRM(unsigned long* vrm) const;
  unsigned long getHostVRM() const;
  unsigned int setHostVRM(unsigned long vrm) { return security_.setHostVRM(vrm); }
  unsigned int getHostCCSID(unsigned long* ccsid) const;
  unsigned long getHostCCSID() const;
  unsigned int setHostCCSID(unsigned long ccsid) { return security_.setHostCCSID(ccsid); }
  unsigned int getHostPasswordLevel(unsigned int* level) const { return security_.getHostPasswordLevel(level); }
  unsigned int getSignonDate(_tqz_DateTime* date) const { return security_.getSignonDate(date); }
  unsigned int getPrevSignonDate(_tqz_DateTime* date) const { return security_.getPrevSignonDate(date); }
  unsigned int getPasswordExpireDate(_tqz_DateTime* date) const { return security_.getPasswordExpireDate(date); }
  unsigned int getFailedSignons(unsigned short* count) const { return security_.getFailedSignons(count); }
  unsigned int getAdminTimeStamps(_tqz_DateTime* userProfileUsage, _tqz_DateTime* functionUsage,
                                  _tqz_DateTime* functionHierarchy) const {
    return security_.getAdminTimeStamps(userProfileUsage, functionUsage, functionHierarchy);
  }
  unsigned int getAppAdminInfoW(tqz_AppAdminInfoW* info) { return security_.getAppAdminInfoW(info); }

  // ---- password change and profile tokens (through the sign-on server)
  unsigned int verifyUserIDPassword(const char* userID, const char* password);
  unsigned int verifyUserIDPasswordW(const wchar_t* userID, const wchar_t* password);
  unsigned int changePassword(const char* userID, const char* oldPassword, const char* newPassword);
  unsigned int changePasswordW(const wchar_t* userID, const wchar_t* oldPassword, const wchar_t* newPassword);
  unsigned int changePasswordPromptW(const wchar_t* userID) { return security_.changePasswordPromptW(userID); }
  unsigned int generateProfileToken(unsigned char tokenType, unsigned long timeout, unsigned char* existingToken,
                                    unsigned char* newToken) {
    return security_.generateProfileToken(tokenType, timeout, existingToken, newToken);
  }

  // ---- per-service tuning
  unsigned int setNagling(int on, unsigned long service);
  int getNagling(unsigned long service);
  unsigned int setKeepAlive(int on, unsigned long service);
  int getKeepAlive(unsigned long service);
  unsigned int setSendBufSizeAndThreshold(unsigned int size, unsigned int threshold, unsigned long service);
  unsigned int getSendBufSize(unsigned long service);
  unsigned int getSendNBytesThreshold(unsigned long service);
  unsigned int setSendMaxSize(unsigned int size, unsigned long service);
  unsigned int getSendMaxSize(unsigned long service);
  unsigned int setSendTimeout(unsigned int ms, unsigned long service);
  unsigned int getSendTimeout(unsigned long service);
  unsigned int setReceiveTimeout(unsigned int ms, unsigned long service);
  unsigned int getReceiveTimeout(unsigned long service);
  unsigned int setWSSendBufferSize(unsigned int size, unsigned long service);
  unsigned int getWSSendBufferSize(unsigned long service);
  unsigned int setWSRecvBufferSize(unsigned int size, unsigned long service);
  unsigned int getWSRecvBufferSize(unsigned long service);

  // ---- state
  PiSySecurity& security() { return security_; }
  const PiSySecurity& security() const { return security_; }
  SYSTEMPARMS& parms() { return parms_; }
  unsigned long useCount() const;
  unsigned long handle() const { return handle_; }
  std::uint32_t objectID() const { return parms_.objectID; }

  // The may-change flags, in the order the configuration fill sets them.
  enum MayChange : std::size_t { kMayIPLookup = 0, kMayIPAddress, kMayPortLookup, kMaySecure, kMayPersistence,
                                 kMayDefaultUserMode, kMayDefaultUserID, kMayDescription, kMayCount };
  void setMayChange(MayChange which, int value) { mayChange_[which] = value; }

  // Test seam: the next object ID to hand out.
  static void setNextObjectIDForTesting(std::uint32_t next);

 private:
  PiCoSystem();
  unsigned int connectAttempts(PiCoServer* server, bool clearMessages);
  PiCoServer* serverOrNull(unsigned long service, unsigned int state, unsigned int& rc);
  bool mandatedAndDifferent(MayChange which, bool differs, const char* what) const;

  PiCoServer* servers_[kServiceSlots] = {};
  mutable std::recursive_mutex mutex_;
  std::mutex signonMutex_;
  unsigned long useCount_ = 0;
  SYSTEMPARMS parms_;
  int valid_ = 1;
  int mayChange_[kMayCount] = {1, 1, 1, 1, 1, 1, 1, 1};
  PiSySecurity security_;
  unsigned long creationTick_ = 0;
  std::wstring descriptionW_;
  std::string description_;
  std::unique_ptr<PiCoSystemConfig> config_;
  unsigned long handle_ = 0;
  bool applicationOwned_ = false;  // under the registry's lock

  friend class PiCoSystemRegistry;
};

// tqzCO_FullVerify: connects and disconnects each chosen service on a copy
// of the system and reports each service and the whole run.
TQZ_EXPORT bool inDefaultAllPingSet(unsigned long service);
