#pragma once
// The per-user cache of passwords and sign-on data, per host system and per
// user, kept for the life of the process (never in a settings file). A cache
// object holds no data of its own: callers build one for each access.
//
// Keys: "Time Stamps\<system>" (data of a system), "Time Stamps\<system>\<user>"
// (data of a user), "Time Stamps\.keydb" (the key database's password).
// Each operation exists with narrow and wide texts.
//
// Passwords are kept scrambled twice: with keys made of the moment of
// storing, and with the machine's session keys. The "PasswordCaching"
// setting decides whether user passwords are kept at all.
#include <cstdint>
#include <string>

#include "base/settings/PiAdSignonCacheKeys.hpp"
#include "platform/export.hpp"
#include "security/signon_types.hpp"

class TQZ_EXPORT PiSyVolatilePwdCache : public PiAdSignonCacheKeys {
 public:
  static constexpr std::size_t kRecordSize = 268;
  static constexpr std::size_t kMaxCachedPassword = 64;

  PiSyVolatilePwdCache();
  ~PiSyVolatilePwdCache() override;

  // ---- passwords
  unsigned long setPasswordW(const wchar_t* system, const wchar_t* user, const wchar_t* password, void* ignored,
                             int persistent);
  unsigned long setPassword(const char* system, const char* user, const char* password, int persistent);
  unsigned long setPasswordKeyNameW(const wchar_t* key, const wchar_t* password, void* ignored, int persistent);
  unsigned long setPasswordKeyName(const char* key, const char* password, int persistent);
  unsigned long getPasswordW(const wchar_t* system, const wchar_t* user, wchar_t* out, long& stamp);
  unsigned long getPassword(const char* system, const char* user, char* out, long& stamp);
  unsigned long getPasswordKeyNameW(const wchar_t* key, wchar_t* out, long& stamp);
  unsigned long getPasswordKeyName(const char* key, char* out, long& stamp);
  unsigned long getSSLDatabasePassword(char* out, long& stamp);
  unsigned long getSSLDatabasePasswordW(wchar_t* out, long& stamp);
  unsigned long setSSLDatabasePasswordW(const wchar_t* password, int persistent);

  // ---- entries
  unsigned long clearCache();
  PiNlString buildKeyName(const char* system, const char* user) const;
  unsigned long getUserID(const char* system, char* out);
  unsigned long getUserIDW(const wchar_t* system, wchar_t* out);

  // ---- dates of a user
  unsigned long getAUserDate(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date, const wchar_t* name);
  unsigned long setAUserDate(const wchar_t* system, const wchar_t* user, const _tqz_DateTime* date,
                             const wchar_t* name);
  unsigned long getSignonDate(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date);
  unsigned long getSignonDate(const char* system, const char* user, _tqz_DateTime* date);
  unsigned long setSignonDateW(const wchar_t* system, const wchar_t* user, const _tqz_DateTime* date);
  unsigned long getPrevSignonDate(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date);
  unsigned long setPrevSignonDateW(const wchar_t* system, const wchar_t* user, const _tqz_DateTime* date);
  unsigned long getPasswordExpireDate(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date);
  unsigned long setPasswordExpireDateW(const wchar_t* system, const wchar_t* user, const _tqz_DateTime* date);
  unsigned long getUserProfileUsageChgDate(const wchar_t* system, const wchar_t* user, _tqz_DateTime* date);
  unsigned long setUserProfileUsageChgDateW(const wchar_t* system, const wchar_t* user, const _tqz_DateTime* date);

  // ---- dates of a system
  unsigned long getASystemDate(const wchar_t* system, _tqz_DateTime* date, const wchar_t* name);
  unsigned long setASystemDate(const wchar_t* system, const _tqz_DateTime* date, const wchar_t* name);
  unsigned long getFuncUsageChgDate(const wchar_t* system, _tqz_DateTime* date);
  unsigned long setFuncUsageChgDateW(const wchar_t* system, const _tqz_DateTime* date);
  unsigned long getFuncHierarchyChgDate(const wchar_t* system, _tqz_DateTime* date);
  unsigned long setFuncHierarchyChgDateW(const wchar_t* system, const _tqz_DateTime* date);
  unsigned long getLocalizedProfileDate(const wchar_t* system, _tqz_DateTime* date);
  unsigned long setLocalizedProfileDate(const wchar_t* system, const _tqz_DateTime* date);
  unsigned long getCentralizedProfileDate(const wchar_t* system, _tqz_DateTime* date);
  unsigned long setCentralizedProfileDate(const wchar_t* system, const _tqz_DateTime* date);

  // ---- numbers and texts
  unsigned long getFailedSignons(const wchar_t* system, const wchar_t* user, unsigned short& count);
  unsigned long setFailedSignonsW(const wchar_t* system, const wchar_t* user, unsigned short count);
  unsigned long getHostVRM(const wchar_t* system, unsigned long* vrm);
  unsigned long setHostVRM(const wchar_t* system, unsigned long vrm);
  unsigned long getHostPasswordLevel(const wchar_t* system, unsigned int* level);
  unsigned long setHostPasswordLevelW(const wchar_t* system, unsigned int level);
  unsigned long getDefaultUserMode(const wchar_t* system, unsigned long* mode);
  unsigned long setDefaultUserMode(const wchar_t* system, unsigned long mode);
  unsigned long getAdminSystemIndicator(const wchar_t* system, int* indicator);
  unsigned long setAdminSystemIndicator(const wchar_t* system, int indicator);
  unsigned long getAdminProfileType(const wchar_t* system, unsigned char* type);
  unsigned long setAdminProfileType(const wchar_t* system, unsigned char type);
  unsigned long getLocalizedProfileID(const wchar_t* system, wchar_t* out);
  unsigned long setLocalizedProfileID(const wchar_t* system, const wchar_t* id);
  unsigned long getCentralizedProfileID(const wchar_t* system, wchar_t* out);
  unsigned long setCentralizedProfileID(const wchar_t* system, const wchar_t* id);
  unsigned long getDefaultUserID(const wchar_t* system, wchar_t* out);
  unsigned long setDefaultUserIDW(const wchar_t* system, const wchar_t* id);
  // Per user; the two-name setter writes the user's key and then the system's.
  using PiAdSignonCacheKeys::getHostCCSID;
  using PiAdSignonCacheKeys::getHostCCSIDW;
  unsigned long getHostCCSID(const wchar_t* system, const wchar_t* user, unsigned long* ccsid);
  unsigned long setHostCCSID(const wchar_t* system, const wchar_t* user, unsigned long ccsid);
  unsigned long setHostCCSID(const wchar_t* system, unsigned long ccsid);

  // Whether the user's key holds a value of that name (any kind).
  bool hasUserValue(const wchar_t* system, const wchar_t* user, const wchar_t* name);

 private:
  unsigned long getSystemInt(const wchar_t* system, const wchar_t* name, long& value);
  unsigned long setSystemInt(const wchar_t* system, const wchar_t* name, long value);
  unsigned long getSystemText(const wchar_t* system, const wchar_t* name, wchar_t* out);
  unsigned long setSystemText(const wchar_t* system, const wchar_t* name, const wchar_t* text);
};
