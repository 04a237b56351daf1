#pragma once
// The records sign-on data travel in: the 8-byte date of a sign-on reply and
// of the sign-on cache, and the administration record of a user.
#include <cstdint>

#include "platform/export.hpp"

// Year in the machine's order, then month, day, hour, minute, second and one
// further byte, all as the host sent them. Eight 0xFF bytes in the cache
// mark a date the host did not report. The public header tqzco.h declares
// the same record for C callers under the same guard.
#ifndef TQZ_DATETIME_DEFINED
#define TQZ_DATETIME_DEFINED
struct _tqz_DateTime {
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t extra;
};
#endif
static_assert(sizeof(_tqz_DateTime) == 8, "a sign-on date is 8 bytes");

// Packed, 137 bytes: the caller sets the size first. The public header
// tqzco.h declares the same record for C callers under the same guard.
#ifndef TQZ_APPADMININFOW_DEFINED
#define TQZ_APPADMININFOW_DEFINED
#pragma pack(push, 1)
struct tqz_AppAdminInfoW {
  std::uint32_t size;
  _tqz_DateTime userProfileUsage;
  _tqz_DateTime functionUsage;
  _tqz_DateTime functionHierarchy;
  _tqz_DateTime localizedProfile;
  _tqz_DateTime centralizedProfile;
  wchar_t localizedProfileID[11];
  wchar_t centralizedProfileID[11];
  std::int32_t adminSystemIndicator;
  std::uint8_t adminProfileType;
};
#pragma pack(pop)
#endif
static_assert(sizeof(tqz_AppAdminInfoW) == 137, "the administration record is 137 bytes");

namespace tqz::security {

// Seconds since 1970, as the sign-on cache and the expiry warning read the
// time. Tests put a clock of their own in (null: the system's again).
using SignonClock = std::int64_t (*)();
TQZ_EXPORT std::int64_t signonNow();
TQZ_EXPORT void setSignonClockForTesting(SignonClock clock);

// The window in which a cached password counts as fresh.
constexpr std::int64_t kCacheWindowSeconds = 86400;

// Fresh: 0 <= now - stamp <= 86400 (a stamp in the future is not).
TQZ_EXPORT bool cacheStampFresh(std::int64_t stamp, std::int64_t now);

}  // namespace tqz::security
