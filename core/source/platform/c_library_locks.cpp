/*
 * Maps each kind of C library call to its own mutex.
 */
#include "platform/c_library_locks.hpp"

#include "platform/constant_init.hpp"

namespace tqz::platform {
namespace {

TQZ_CONSTINIT std::mutex g_converters;
TQZ_CONSTINIT std::mutex g_timeZone;
TQZ_CONSTINIT std::mutex g_locales;

}  // namespace

std::mutex& cLibraryLock(CLibraryLock which) noexcept {
  switch (which) {
    case CLibraryLock::kConverters: return g_converters;
    case CLibraryLock::kTimeZone: return g_timeZone;
    // Leaves the switch for the return below, so a value outside the enum gets a mutex too.
    case CLibraryLock::kLocales: break;
  }
  return g_locales;
}

}  // namespace tqz::platform
