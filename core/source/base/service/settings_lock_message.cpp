#include "base/service/settings_lock_message.hpp"

#include "base/service/PiNlMriFile.hpp"
#include "base/service/PiSvLogMessage.hpp"
#include "platform/return_codes.hpp"

namespace tqz::service {

void reportSettingsFileLocked(const std::string& path, std::chrono::milliseconds waited) {
  // Whole seconds, rounded up: a wait of less than one is still "1".
  const std::string seconds = std::to_string((waited.count() + 999) / 1000);
  PiSV_Log_Message(nullptr, PiNlString("Configuration"), coreMessageFile(), tqz::rc::kIniFailed, PiSvMessage::Error,
                   path.c_str(), seconds.c_str(), nullptr, nullptr, nullptr, 0);
}

}  // namespace tqz::service
