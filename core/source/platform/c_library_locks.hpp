#pragma once
// Our calls into the C library that take one of its own process-wide locks
// which glibc's fork (2.36) leaves in the child as the parent's threads held
// them: the converters' (iconv_open, iconv_close; an iconv_open may load a
// converter module and hold it for long), the time zone's (localtime_r,
// mktime, a strftime that reads the zone) and the locales' (newlocale, a
// setlocale that changes one). A child forked while a thread of ours was
// inside one would wait for ever at its own first such call. So each of
// those calls of ours is made under a lock of ours that a fork takes
// (base/os/fork_guard.cpp lists them): no fork starts while one runs, and
// one asked for while a fork is under way waits until the fork is over.
//
// One lock of ours in front of each of the C library's, never one for all:
// taken just before the C library's own and let go just after it, it adds
// no order among locks the C library does not have already (a shared one
// would make a thread in the loader's lock that wants the time zone wait
// for one that loads a converter module and wants the loader's lock).
// A hold covers the call and nothing of ours: no trace, no lock of ours,
// nothing that waits. Not for iconv() itself (no global lock), nor for the
// name look-ups (glibc's fork makes their state new, and a look-up may wait
// for seconds), nor for the per-character calls (mbrtowc and kin take the
// converters' lock only at the first use in a locale, which a hold per call
// would make every character pay for).
#include <mutex>

#include "platform/export.hpp"

namespace tqz::platform {

enum class CLibraryLock { kConverters, kTimeZone, kLocales };

// Constant-initialised, so usable by any initialiser.
TQZ_EXPORT std::mutex& cLibraryLock(CLibraryLock which) noexcept;

class CLibraryHold {
 public:
  explicit CLibraryHold(CLibraryLock which) : lock_(cLibraryLock(which)) { lock_.lock(); }
  ~CLibraryHold() { lock_.unlock(); }
  CLibraryHold(const CLibraryHold&) = delete;
  CLibraryHold& operator=(const CLibraryHold&) = delete;

 private:
  std::mutex& lock_;
};

}  // namespace tqz::platform
