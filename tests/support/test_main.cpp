// Every test process runs with its own temporary HOME and its own install
// folder, so no test reads or writes the user's settings or the real install
// folder, and tests running side by side never share a settings file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/build_config.hpp"
#include "shared/startup.hpp"

// Under AddressSanitizer and ThreadSanitizer, an allocation no memory can
// satisfy returns null (as it does without the sanitizer) instead of ending
// the test process, so tests can show that such a failure is reported. The
// environment's ASAN_OPTIONS and TSAN_OPTIONS still decide every other option.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  char pattern[] = "/tmp/tqztest.XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) return 2;
  const std::string home = std::string(root) + "/home";
  const std::string install = std::string(root) + "/install";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(install + "/etc");
  setenv("HOME", home.c_str(), 1);
  tqz::platform::setInstallDirForTesting(install);

  tqz::platform::initializeLibrary();
  int rc = RUN_ALL_TESTS();

  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return rc;
}
