#pragma once
// Message files in tests: the build turns the message texts into message files
// below <build>/messages/<language folder>/; a test that reads texts copies
// them into its own install folder, where the library looks for them.
#include <filesystem>
#include <string>

#include "nls/PiNlStrFile.hpp"
#include "platform/build_config.hpp"
#include "support/test_support.hpp"

namespace tqztest {

// The language folder below the test's install folder, ending in "/".
inline std::string messageFolder(const std::string& language = "mri2924") {
  return tqz::platform::installDir() + "/" + language + "/";
}

// Copies the built message files of a language folder into the test's install
// folder; returns that folder (ending in "/").
inline std::string installMessageFiles(const std::string& language = "mri2924") {
  namespace fs = std::filesystem;
  const std::string target = messageFolder(language);
  fs::create_directories(target);
  fs::copy(binaryDir() + "/messages/" + language, target,
           fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  return target;
}

// Takes an installed message file away from under a reader that may have
// mapped it already: what a process meets when the file is missing.
inline void removeMessageFile(PiNlStrFile& file) {
  (void)file.gets(1);  // settles the language folder
  std::filesystem::remove(messageFolder() + file.name());
  file.cleanup();
}

}  // namespace tqztest
