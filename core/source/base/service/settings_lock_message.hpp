#pragma once
// The message a program's user gets when a settings file stayed locked by
// someone else past the wait limit: it names the file, so the user can find
// the program that holds it.
#include <chrono>
#include <string>

namespace tqz::service {

// Message 4096 of the core message file, as an error: to the calling
// thread's message list, the history log and the detail trace.
void reportSettingsFileLocked(const std::string& path, std::chrono::milliseconds waited);

}  // namespace tqz::service
