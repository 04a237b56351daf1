/*
 * Answers where the program is installed: a folder set at run time, else the compiled one, both
 * reached under one mutex.
 */
#include "platform/build_config.hpp"
#include "platform/lasting.hpp"

#include <mutex>

namespace tqz::platform {
namespace {
std::mutex& overrideLock() {
  static std::mutex m;
  return m;
}
std::string& overrideDir() {
  static std::string& dir = tqz::keep<std::string>();
  return dir;
}
}  // namespace

std::mutex& installDirLock() { return overrideLock(); }

std::string installDir() {
  std::lock_guard<std::mutex> hold(overrideLock());
  // The copy is made under the lock, so a later override leaves it unchanged.
  if (!overrideDir().empty()) return overrideDir();
  return kCompiledInstallDir;
}

void setInstallDirForTesting(const std::string& dir) {
  std::lock_guard<std::mutex> hold(overrideLock());
  overrideDir() = dir;
}

}  // namespace tqz::platform
