#include "platform/startup.hpp"

#include <mutex>

#include "base/PiSvTrcData.hpp"
#include "security/tqzSY_scramble.hpp"

namespace tqz::platform {

void initializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Start-up steps are added here, in order, as the subsystems that own
    // them are built.
    // The trace settings are read before this (once they exist), so the
    // global trace objects take their active state from them.
    tqz::trace::startGlobalTraceObjects();
    // The password scrambling keys, after the trace objects.
    syinit = tqzSY_InitSessionKeys();
  });
}

}  // namespace tqz::platform
