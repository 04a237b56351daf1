#include "platform/startup.hpp"

#include <mutex>

#include "base/PiSvTrcData.hpp"

namespace tqz::platform {

void initializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Start-up steps are added here, in order, as the subsystems that own
    // them are built.
    // The trace settings are read before this (once they exist), so the
    // global trace objects take their active state from them.
    tqz::trace::startGlobalTraceObjects();
  });
}

}  // namespace tqz::platform
