// The host values and sign-on data a security object reports: from the last
// reply its socket holds, else from the per-user sign-on cache; and the
// saving of a reply's data into that cache.
#include <cstring>
#include <ctime>
#include <cwchar>

#include "base/trace/PiSvTrcData.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/c_library_locks.hpp"
#include "platform/return_codes.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "security/PiSyVolatilePwdCache.hpp"
#include "signon/PiSySecurity.hpp"

namespace {

// Answers questions about the host and the user by trying sources in turn: in most getters the
// socket, then the volatile cache, and for some host values a field of the object. saveSignonDataW
// copies the socket's data into the cache, where the getters, the cached sign-on check and the
// expiry calculation find it later. Cache entries are kept per system name, some also per user ID.
// A date with all bytes 0xFF stands for one the host did not report and can itself be stored in
// the cache.
const _tqz_DateTime kUnknownDate = {0xFFFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Compares the bytes of the whole structure, so a date with even one ordinary field is not taken
// as unknown.
bool isUnknown(const _tqz_DateTime& d) { return std::memcmp(&d, &kUnknownDate, sizeof d) == 0; }

}  // namespace

// Prefers the user ID that saveSignonDataW filed the data under to the one set on the object. The
// result is empty when neither is set, and callers test for that before a per-user lookup.
std::wstring PiSySecurity::cacheUserW() const {
  return signedOnUserIDW_[0] != L'\0' ? std::wstring(signedOnUserIDW_) : std::wstring(userIDW_);
}

// ---- host values

unsigned int PiSySecurity::setHostVRM(unsigned long vrm) {
  trace() << objectID_ << ": sec::setHostVRM=" << toHex(static_cast<std::uint32_t>(vrm)) << std::endl;
  socket_.setHostVRM(vrm);
  // Without a system name there is no key to file the value under, so it stays in the socket and
  // in this object.
  if (!systemNameW_.empty()) PiSyVolatilePwdCache().setHostVRM(systemNameW_.c_str(), vrm);
  hostVRM_ = vrm;
  hostVRMKnown_ = true;
  return 0;
}

unsigned int PiSySecurity::getHostVRM(unsigned long* vrm) const {
  if (vrm == nullptr) {
    const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  unsigned long value = 0;
  // A value of 0 counts as not known, here and in the cache, and moves the search on to the next
  // source.
  if (socket_.getHostVRM(&value) == 0 && value != 0) {
    *vrm = value;
    return 0;
  }
  if (PiSyVolatilePwdCache().getHostVRM(systemNameW_.c_str(), &value) == 0 && value != 0) {
    *vrm = value;
    return 0;
  }
  // The last source is what setHostVRM recorded, returned as it is once the flag is set. When this
  // fails too, the caller's variable has not been written.
  if (!hostVRMKnown_) return tqz::rc::kSignonValueUnknown;
  *vrm = hostVRM_;
  return 0;
}

unsigned int PiSySecurity::setHostCCSID(unsigned long ccsid) {
  trace() << objectID_ << ": sec::setHostCCSID=" << ccsid << std::endl;
  if (!systemNameW_.empty()) {
    PiSyVolatilePwdCache cache;
    // Filed under the signed-on user when there is one, otherwise for the system as a whole.
    // getHostCCSID looks in the same order, the user's entry before the system's.
    if (signedOnUserIDW_[0] != L'\0')
      cache.setHostCCSID(systemNameW_.c_str(), signedOnUserIDW_, ccsid);
    else
      cache.setHostCCSID(systemNameW_.c_str(), ccsid);
  }
  hostCCSID_ = ccsid;
  hostCCSIDKnown_ = true;
  return 0;
}

unsigned int PiSySecurity::getHostCCSID(unsigned long* ccsid) const {
  if (ccsid == nullptr) {
    const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  // The socket's value is accepted on its return code alone, while a cached value must also be
  // nonzero to count.
  if (socket_.getHostCCSID(ccsid) == 0) return 0;
  PiSyVolatilePwdCache cache;
  const std::wstring user = cacheUserW();
  unsigned long value = 0;
  if (!user.empty() && cache.getHostCCSID(systemNameW_.c_str(), user.c_str(), &value) == 0 && value != 0) {
    *ccsid = value;
    return 0;
  }
  // Recorded for the system by an earlier sign-on (of this process or, saved
  // with the system's settings, of an earlier one).
  if (!systemNameW_.empty() && cache.getHostCCSIDW(systemNameW_.c_str(), &value) == 0 && value != 0) {
    *ccsid = value;
    return 0;
  }
  if (!hostCCSIDKnown_) return tqz::rc::kSignonValueUnknown;
  *ccsid = hostCCSID_;
  return 0;
}

unsigned int PiSySecurity::getHostPasswordLevel(unsigned int* level) const {
  if (level == nullptr) {
    const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  if (socket_.getHostPasswordLevel(level) == 0) return 0;
  if (PiSyVolatilePwdCache().getHostPasswordLevel(systemNameW_.c_str(), level) == 0) return 0;
  if (!hostPasswordLevelKnown_) return tqz::rc::kSignonValueUnknown;
  *level = hostPasswordLevel_;
  return 0;
}

unsigned int PiSySecurity::setAdminSystemIndicator(int value) {
  trace() << objectID_ << ": sec::setAdminSystemIndicator=" << value << std::endl;
  socket_.setAdminSystemIndicator(value);
  if (!systemNameW_.empty()) PiSyVolatilePwdCache().setAdminSystemIndicator(systemNameW_.c_str(), value);
  adminSystemIndicator_ = value;
  adminSystemIndicatorKnown_ = true;
  return 0;
}

unsigned int PiSySecurity::getAdminSystemIndicator(int* value) const {
  if (value == nullptr) {
    const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  // The socket is not asked here. Its indicator arrives through the cache, where
  // setAdminSystemIndicator and saveSignonDataW put it.
  if (PiSyVolatilePwdCache().getAdminSystemIndicator(systemNameW_.c_str(), value) == 0) return 0;
  if (!adminSystemIndicatorKnown_) return tqz::rc::kSignonValueUnknown;
  *value = adminSystemIndicator_;
  return 0;
}

// ---- dates and counts of a user

#define TQZ_USER_GETTER(name, socketGetter, cacheGetter)                                  \
  unsigned int PiSySecurity::name(_tqz_DateTime* date) const {                            \
    if (date == nullptr) {                                                                \
      const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);                     \
      return tqz::rc::kNullPointer;                                                       \
    }                                                                                     \
    if (socket_.socketGetter(date) == 0) return 0;                                        \
    const std::wstring user = cacheUserW();                                               \
    if (user.empty()) return tqz::rc::kSignonValueUnknown;                                \
    if (PiSyVolatilePwdCache().cacheGetter(systemNameW_.c_str(), user.c_str(), date) == 0) return 0; \
    return tqz::rc::kSignonValueUnknown;                                                  \
  }
// Each use expands to a whole getter: null check, socket, then the cache entry of the user from
// cacheUserW. These dates have no field to fall back on, so a missing user or entry ends in
// kSignonValueUnknown.
TQZ_USER_GETTER(getSignonDate, getSignonDate, getSignonDate)
TQZ_USER_GETTER(getPrevSignonDate, getPrevSignonDate, getPrevSignonDate)
TQZ_USER_GETTER(getPasswordExpireDate, getPasswordExpireDate, getPasswordExpireDate)
#undef TQZ_USER_GETTER

unsigned int PiSySecurity::getFailedSignons(unsigned short* count) const {
  if (count == nullptr) {
    const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  if (socket_.getFailedSignons(count) == 0) return 0;
  const std::wstring user = cacheUserW();
  if (user.empty()) return tqz::rc::kSignonValueUnknown;
  PiSyVolatilePwdCache cache;
  // Looks for the entry by name before reading it, so that a count never stored is reported as
  // unknown and not as a number.
  if (!cache.hasUserValue(systemNameW_.c_str(), user.c_str(), L"Number of Failed Signons"))
    return tqz::rc::kSignonValueUnknown;
  return cache.getFailedSignons(systemNameW_.c_str(), user.c_str(), *count) == 0 ? 0
                                                                                 : tqz::rc::kSignonValueUnknown;
}

unsigned int PiSySecurity::getAdminTimeStamps(_tqz_DateTime* userProfileUsage, _tqz_DateTime* functionUsage,
                                              _tqz_DateTime* functionHierarchy) const {
  if (userProfileUsage == nullptr || functionUsage == nullptr || functionHierarchy == nullptr) {
    const_cast<PiSySecurity*>(this)->logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  PiSyVolatilePwdCache cache;
  const std::wstring user = cacheUserW();
  // Collected in locals first, so the caller's three dates are written together or, on any error,
  // not at all.
  _tqz_DateTime a{}, b{}, c{};
  // Only this date is cached per user and needs a user ID; the two function dates are cached per
  // system.
  if (socket_.getUserProfileUsageChgDate(&a) != 0 &&
      (user.empty() || cache.getUserProfileUsageChgDate(systemNameW_.c_str(), user.c_str(), &a) != 0))
    return tqz::rc::kSignonValueUnknown;
  if (socket_.getFuncUsageChgDate(&b) != 0 && cache.getFuncUsageChgDate(systemNameW_.c_str(), &b) != 0)
    return tqz::rc::kSignonValueUnknown;
  if (socket_.getFuncHierarchyChgDate(&c) != 0 && cache.getFuncHierarchyChgDate(systemNameW_.c_str(), &c) != 0)
    return tqz::rc::kSignonValueUnknown;
  // saveSignonDataW stores the all-0xFF date when a reply lacks one. The lookup then succeeds, and
  // this separate code tells "the host gave no date" from "nothing was ever saved".
  if (isUnknown(a) || isUnknown(b) || isUnknown(c)) return tqz::rc::kAdminDateUnknown;
  *userProfileUsage = a;
  *functionUsage = b;
  *functionHierarchy = c;
  return 0;
}

unsigned int PiSySecurity::getAppAdminInfoW(tqz_AppAdminInfoW* info) {
  if (info == nullptr) {
    logRCW(tqz::rc::kNullPointer);
    return tqz::rc::kNullPointer;
  }
  // The caller must set size to exactly this structure's size before the call; any other value is
  // refused before anything is written.
  if (info->size != sizeof(tqz_AppAdminInfoW)) return tqz::rc::kInvalidUserIdType;
  // Clears all but the first four bytes, so that an optional value found nowhere below reads as
  // zero. The clearing also stands when the time stamps then fail.
  std::memset(reinterpret_cast<unsigned char*>(info) + 4, 0, sizeof(tqz_AppAdminInfoW) - 4);
  _tqz_DateTime a{}, b{}, c{};
  unsigned int rc = getAdminTimeStamps(&a, &b, &c);
  if (rc != 0) return static_cast<unsigned int>(logRCW(rc));
  std::memcpy(&info->userProfileUsage, &a, sizeof a);
  std::memcpy(&info->functionUsage, &b, sizeof b);
  std::memcpy(&info->functionHierarchy, &c, sizeof c);
  PiSyVolatilePwdCache cache;
  const wchar_t* system = systemNameW_.c_str();
  _tqz_DateTime d{};
  // From here on a missing value is no error: its field stays zero and the function still returns
  // 0.
  if (socket_.getLocalizedProfileDate(&d) == 0 || cache.getLocalizedProfileDate(system, &d) == 0)
    std::memcpy(&info->localizedProfile, &d, sizeof d);
  if (socket_.getCentralizedProfileDate(&d) == 0 || cache.getCentralizedProfileDate(system, &d) == 0)
    std::memcpy(&info->centralizedProfile, &d, sizeof d);
  wchar_t id[11] = {};
  if (socket_.getLocalizedProfileIDW(id) == 0 || cache.getLocalizedProfileID(system, id) == 0)
    std::memcpy(info->localizedProfileID, id, sizeof id);
  // The whole array is copied out each time, so leftovers of the localized ID must not remain
  // behind a shorter centralized one.
  std::memset(id, 0, sizeof id);
  if (socket_.getCentralizedProfileIDW(id) == 0 || cache.getCentralizedProfileID(system, id) == 0)
    std::memcpy(info->centralizedProfileID, id, sizeof id);
  int indicator = 0;
  if (getAdminSystemIndicator(&indicator) == 0) std::memcpy(&info->adminSystemIndicator, &indicator, 4);
  unsigned char type = 0;
  if (socket_.getAdminProfileType(&type) == 0 || cache.getAdminProfileType(system, &type) == 0)
    info->adminProfileType = type;
  return 0;
}

// ---- the cache

int PiSySecurity::getCachedPwdW(const wchar_t* userID, wchar_t* password, long& stamp) {
  stamp = 0;
  if (password != nullptr) password[0] = L'\0';
  if (userID == nullptr || password == nullptr) return 0;
  // An entry with an empty password counts as no entry; the stamp is then set back to 0 as well.
  if (PiSyVolatilePwdCache().getPasswordW(systemNameW_.c_str(), userID, password, stamp) == 0 &&
      password[0] != L'\0') {
    trace() << "sec::getCachedPwd - FoundInVolatile" << std::endl;
    return 1;
  }
  password[0] = L'\0';
  stamp = 0;
  trace() << "sec::getCachedPwd - NoCacheEntry" << std::endl;
  return 0;
}

int PiSySecurity::isSignonDataCachedW(const wchar_t* userID) {
  // The current sign-on timestamp stands for the user's whole set of data. saveSignonDataW writes
  // it only when the socket has a sign-on date.
  const bool cached = PiSyVolatilePwdCache().hasUserValue(systemNameW_.c_str(), userID, L"Current Signon Timestamp");
  trace() << (cached ? "sec::isSignonDataCached - Yes" : "sec::isSignonDataCached - No") << std::endl;
  return cached ? 1 : 0;
}

bool PiSySecurity::isCachedPwdExpired(long stamp) {
  // The stamp is read as an unsigned 32-bit number before it is widened. One that has become
  // negative in a 32-bit long, such as -2147483648, is thus compared as 2147483648.
  return !tqz::security::cacheStampFresh(static_cast<std::int64_t>(static_cast<std::uint32_t>(stamp)),
                                         tqz::security::signonNow());
}

long PiSySecurity::getCachedPwdTimeStampW(const wchar_t* userID) {
  // getCachedPwdW finds nothing without a password buffer, so one is supplied just to learn the
  // stamp and cleared afterwards. With no entry the stamp is 0.
  wchar_t password[PiSyVolatilePwdCache::kMaxCachedPassword + 1] = {};
  long stamp = 0;
  getCachedPwdW(userID, password, stamp);
  std::memset(password, 0, sizeof password);
  return stamp;
}

// All four conditions must hold: a fresh stamp, cached sign-on data, a mode other than
// ValidateAlways and no forced validation. The stamp must belong to the same user ID, since only
// the data lookup uses that ID.
bool PiSySecurity::cacheShortcutAllowed(const wchar_t* userID, long stamp) {
  return !isCachedPwdExpired(stamp) && isSignonDataCachedW(userID) != 0 && validateMode_ != ValidateAlways &&
         forceValidate_ == 0;
}

unsigned int PiSySecurity::saveSignonDataW(const wchar_t* userID) {
  trace() << "sec::saveSignonDataW" << std::endl;
  if (userID == nullptr) return 0;
  // wcsncpy writes no terminator when the ID fills the limit, hence the explicit one below. From
  // here on cacheUserW returns this user.
  std::wcsncpy(signedOnUserIDW_, userID, kMaxUserID);
  signedOnUserIDW_[kMaxUserID] = L'\0';
  PiSyVolatilePwdCache cache;
  const wchar_t* system = systemNameW_.c_str();
  _tqz_DateTime d{};
  // A value the reply did not carry is skipped here, which leaves any earlier cache entry in
  // place.
  if (socket_.getSignonDate(&d) == 0) cache.setSignonDateW(system, userID, &d);
  if (socket_.getPrevSignonDate(&d) == 0) cache.setPrevSignonDateW(system, userID, &d);
  if (socket_.getPasswordExpireDate(&d) == 0) cache.setPasswordExpireDateW(system, userID, &d);
  unsigned short failed = 0;
  if (socket_.getFailedSignons(&failed) == 0) cache.setFailedSignonsW(system, userID, failed);
  // The three administration dates are written in every case, with the unknown date for a missing
  // one, so that no date of an earlier sign-on survives as if it were current.
  cache.setUserProfileUsageChgDateW(system, userID, socket_.getUserProfileUsageChgDate(&d) == 0 ? &d : &kUnknownDate);
  cache.setFuncUsageChgDateW(system, socket_.getFuncUsageChgDate(&d) == 0 ? &d : &kUnknownDate);
  cache.setFuncHierarchyChgDateW(system, socket_.getFuncHierarchyChgDate(&d) == 0 ? &d : &kUnknownDate);
  int indicator = 0;
  if (socket_.getAdminSystemIndicator(&indicator) == 0) cache.setAdminSystemIndicator(system, indicator);
  unsigned char type = 0;
  if (socket_.getAdminProfileType(&type) == 0) cache.setAdminProfileType(system, type);
  if (socket_.getLocalizedProfileDate(&d) == 0) cache.setLocalizedProfileDate(system, &d);
  if (socket_.getCentralizedProfileDate(&d) == 0) cache.setCentralizedProfileDate(system, &d);
  wchar_t id[11] = {};
  if (socket_.getLocalizedProfileIDW(id) == 0) cache.setLocalizedProfileID(system, id);
  if (socket_.getCentralizedProfileIDW(id) == 0) cache.setCentralizedProfileID(system, id);
  unsigned long vrm = 0;
  if (socket_.getHostVRM(&vrm) == 0) cache.setHostVRM(system, vrm);
  unsigned long ccsid = 0;
  // With no CCSID reported, 500 is saved for the user. getHostCCSID then finds it there and does
  // not go on to the system's entry.
  if (socket_.getHostCCSID(&ccsid) != 0) ccsid = 500;
  cache.setHostCCSID(system, userID, ccsid);
  unsigned int level = 0;
  if (socket_.getHostPasswordLevel(&level) == 0) cache.setHostPasswordLevelW(system, level);
  // The messages are handled with validated_ raised, and the earlier value is put back afterwards,
  // so saving data does not by itself mark the object as validated.
  const int held = validated_;
  validated_ = 1;
  socket_.parseHostMessages();
  validated_ = held;
  return 0;
}

// ---- the expiry warning

long PiSySecurity::createDate(const _tqz_DateTime* date) {
  if (date == nullptr) return -1;
  std::tm t{};
  // std::tm counts years from 1900 and months from 0: 15 March 2024 becomes 124, 2 and 15. The
  // time of day stays at midnight, so two results differ by whole days.
  t.tm_year = static_cast<int>(date->year) - 1900;
  t.tm_mon = static_cast<int>(date->month) - 1;
  t.tm_mday = date->day;
  // Standard time is forced for each date, which keeps a change to or from summer time between
  // them from making a day of 23 or 25 hours.
  t.tm_isdst = 0;
  // mktime works with the time zone state shared by the whole process, so the lock is held until
  // the function returns.
  tqz::platform::CLibraryHold zone(tqz::platform::CLibraryLock::kTimeZone);
  return static_cast<long>(std::mktime(&t));
}

// Counts from the cached sign-on date to the expiry date, not from today, so saveSignonDataW must
// have run for this user. If either date is missing, unknown or cannot be converted, the result is
// 4294967295.
unsigned long PiSySecurity::getDaysRemainingW(const wchar_t* userID) {
  constexpr unsigned long kNoMax = 4294967295UL;
  PiSyVolatilePwdCache cache;
  _tqz_DateTime signedOn{}, expires{};
  // A date the host did not report means no expiry is known.
  const bool have = userID != nullptr && cache.getSignonDate(systemNameW_.c_str(), userID, &signedOn) == 0 &&
                    cache.getPasswordExpireDate(systemNameW_.c_str(), userID, &expires) == 0 &&
                    !isUnknown(signedOn) && !isUnknown(expires) && expires.year != 0;
  const long from = have ? createDate(&signedOn) : -1;
  const long to = have ? createDate(&expires) : -1;
  if (from == -1 || to == -1) {
    trace() << "sec::days until password expires=*NOMAX" << std::endl;
    return kNoMax;
  }
  const double d = std::difftime(static_cast<std::time_t>(to), static_cast<std::time_t>(from));
  // Whole days, rounded down but at least 1. Sign-on on 1 March and expiry on 8 March give 604800
  // / 86400 = 7; expiry on the same day, or already past, gives 1.
  const unsigned long days = d < 86400.0 ? 1UL : static_cast<unsigned long>(d / 86400.0);
  trace() << objectID_ << ": sec::days until password expires=" << days << std::endl;
  return days;
}

// Reads the setting afresh on each call. A result of 0 means the warning is off, not that it is
// due at once.
unsigned long PiSySecurity::getWarningInterval() {
  const unsigned long days = PiSySecurityConfig().getWarningDays();
  if (days == 0)
    trace() << objectID_ << ": sec::password warning disabled" << std::endl;
  else
    trace() << objectID_ << ": sec::password warning interval=" << days << std::endl;
  return days;
}

void PiSySecurity::logUserIDOrigin() {
  // Origin 4 goes on even with tracing off, because it also writes a log message at the end. The
  // other origins are only traced.
  if (!trace().isTraceActive() && userIDOrigin_ != 4) return;
  const char* name = "NotSet";
  switch (userIDOrigin_) {
    case 1: name = "Prompt"; break;
    case 2: name = "DefaultUser"; break;
    case 3: name = "WinLogon"; break;
    case 4: name = "Kerberos"; break;
    case 8: name = "API"; break;
    default: break;
  }
  trace() << "sec::userIDOrigin=" << name << std::endl;
  if (userIDOrigin_ == 4) {
    wchar_t user[11] = {};
    socket_.getCredentialsUserIDW(user);
    logMsgW(1478, user, systemNameW_.c_str(), nullptr, nullptr, PiSvMessage::Information);
  }
}
