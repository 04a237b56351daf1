#include "platform/startup.hpp"

#include <mutex>

namespace tqz::platform {

void initializeLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Start-up steps are added here, in order, as the subsystems that own
    // them are built.
  });
}

}  // namespace tqz::platform
