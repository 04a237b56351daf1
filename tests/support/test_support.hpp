#pragma once
#include <string>
#include <vector>

namespace tqztest {

// The repository's top folder and the build folder.
std::string sourceDir();
std::string binaryDir();

// The temporary HOME this test process runs with (made fresh for every process).
std::string homeDir();

// A fresh empty folder below the temporary HOME.
std::string makeTempDir(const std::string& stem = "t");

// Runs /usr/bin/python3 with the script (relative to the repository's top
// folder) and arguments; returns its standard output. The exit status goes
// to *status when given, else a failing script fails the test.
std::string runPython(const std::string& script, const std::vector<std::string>& args,
                      int* status = nullptr);

// Runs a shell command line; returns its standard output and the exit status.
std::string runCommand(const std::string& commandLine, int* status);

// Whole file into a byte string; empty when it cannot be read.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// glibc's iconv of the whole text from one charset to another, brought back
// to its initial state at the end (a stateful charset's closing shift-in):
// an oracle of code-page conversions. Empty when iconv refuses any of it.
std::string iconvText(const std::string& in, const char* from, const char* to);

// UTF-8 text as the body of a JSON string for the simulated host's control
// commands: printable ASCII as it is, everything else (quotes, backslashes,
// control characters, every character beyond ASCII: a surrogate pair beyond
// the BMP) as \u escapes.
std::string jsonText(const std::string& utf8);

}  // namespace tqztest
