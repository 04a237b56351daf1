#pragma once
#include <mutex>
#include <string>

#include "platform/export.hpp"

namespace tqz::platform {

// Values fixed when the build was configured.
extern const char* const kCompiledInstallDir;
extern const char* const kVersionText;

// The folder everything is installed below ("lib", "etc", "conv_tables", the
// language folders). It is the build setting; tests may point it elsewhere
// through the seam below so that none of them touches the real folder.
TQZ_EXPORT std::string installDir();

// Test seam: an empty text goes back to the build setting. Not a user setting.
TQZ_EXPORT void setInstallDirForTesting(const std::string& dir);

// The lock installDir reads under, which a fork takes.
std::mutex& installDirLock();

}  // namespace tqz::platform
