#pragma once
// The tools as a user runs them: the build installed into its install folder
// (once per test process, serialised between processes), then each tool a
// child process with the test's HOME.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace tooltest {

struct ToolRun {
  int status = -1;
  std::string output;
};

inline void installBuild() {
  static bool installed = false;
  if (installed) return;
  int status = -1;
  const std::string log = tqztest::runCommand(std::string("flock ") + TQZ_BUILD_DIR + "/.tools-install.lock cmake --install " +
                                                  TQZ_BUILD_DIR + " --prefix " + TQZ_TOOLS_INSTALL_DIR + " 2>&1",
                                              &status);
  ASSERT_EQ(status, 0) << log;
  installed = true;
}

inline std::string installedTool(const std::string& name) { return std::string(TQZ_TOOLS_INSTALL_DIR) + "/bin/" + name; }

// Runs the installed tool with the arguments (a shell command line's rest,
// redirections allowed); stdin text goes in through a pipe when given.
inline ToolRun runTool(const std::string& name, const std::string& arguments, const std::string* input = nullptr) {
  ToolRun run;
  std::string command = installedTool(name) + " " + arguments + " 2>&1";
  if (input != nullptr) {
    const std::string file = tqztest::homeDir() + "/.tool-input";
    FILE* out = std::fopen(file.c_str(), "w");
    if (out != nullptr) {
      std::fwrite(input->data(), 1, input->size(), out);
      std::fclose(out);
    }
    command += " < " + file;
  } else {
    command += " < /dev/null";
  }
  run.output = tqztest::runCommand(command, &run.status);
  return run;
}

}  // namespace tooltest
