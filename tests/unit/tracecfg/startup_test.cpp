// Library start-up as a program meets it: a fresh process that links
// libtqzcore.so runs the start-up steps in their order when the library is
// loaded, and the loading writes nothing outside HOME and the install folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/build_config.hpp"
#include "support/test_support.hpp"
#include "probe_run.hpp"

namespace {

namespace fs = std::filesystem;
using tracecfgtest::runProbe;

TEST(LibraryStartup, StepsRunInTheirOrderAndTraceObjectsFollowTheSettings) {
  tracecfgtest::storeSettings(tracecfgtest::section("DetailTrace", {tracecfgtest::num("Active", 1)}));
  const tracecfgtest::ProbeRun run = runProbe();
  ASSERT_EQ(run.status, 0) << run.output;
  // The load-time steps in the library's own order, then
  // the two that later layers added after them. The Kerberos library's holder
  // has no step: sign-on with Kerberos is not built here.
  const std::vector<std::string> loadOrder = {
      "cfg_",                                   // the two trace queues
      "svRuntimeConfig",                        // reads the trace and history-log settings
      "dTraceCO,dTraceCO1,dTraceCO2,dTraceCO3,dTraceNL,dTraceSY,dTraceCF",  // seven trace objects
      "pibbprod",    "pinlkeyword",             // product, then national-language keyword
      "CO_MsgFile",  "CO_DlgFile",              // the two core message files
      "syinit",                                 // the scrambler's session keys
  };
  const std::vector<std::string> laterSteps = {"instList_", "nlsSystemLink", "forkHandlers"};
  std::vector<std::string> expected = loadOrder;
  expected.insert(expected.end(), laterSteps.begin(), laterSteps.end());
  EXPECT_EQ(run.steps, expected);

  // What the steps left behind, seen from outside, so a step that records its
  // name but no longer runs still shows: the settings were read before the
  // queues opened (detail on, history off, as stored) ...
  EXPECT_EQ(run.queues.at("detail"), 1u);
  EXPECT_EQ(run.queues.at("history"), 0u);
  // ... and the scrambler has its session keys.
  EXPECT_EQ(run.effects.at("session_keys"), "1");
  // The trace objects take their IDs in table order, and their active state
  // from settings that were read before them.
  const char* components[] = {"Communication", "Comm-API", "Comm-SPI", "Comm-System",
                              "NLS",           "Security", "Configuration"};
  unsigned long long id = 0;
  for (const char* c : components) {
    ASSERT_EQ(run.objects.count(c), 1u) << c;
    EXPECT_EQ(run.objects.at(c).first, ++id) << c;
    EXPECT_EQ(run.objects.at(c).second, 1) << c;
  }
}

// A program built to the library's interface names its exported objects by
// their own names and types (the probe declares `extern PiSvTrcData
// dTraceCO;` and the others, and `extern PiNlStrFile CO_MsgFile;`): it links,
// loads, writes a record through each trace object (the trace settings
// tests read them back) and reads through the core message file's object.
TEST(LibraryStartup, AProgramNamingTheExportedObjectsLinksLoadsAndUsesThem) {
  tracecfgtest::storeSettings(tracecfgtest::section("DetailTrace", {tracecfgtest::num("Active", 1)}));
  const tracecfgtest::ProbeRun run = runProbe();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.objects.size(), 7u) << run.output;
  ASSERT_EQ(run.named.count("CO_MsgFile.name"), 1u) << run.output;
  EXPECT_EQ(run.named.at("CO_MsgFile.name"), "tqzcomsg.dll");
  // The probe reads the build's install folder, which holds the message
  // files once a test installed the build there: the text, or the one that
  // names the missing file.
  const std::string text = run.named.at("CO_MsgFile.text");
  EXPECT_TRUE(text == "TQZ4011 - Argument %1 of %2 is not valid." || text == "TQZNL0202 - tqzcomsg.dll(4011)")
      << text;
}

// The quoted arguments of a system-call trace line ("pid name(args...").
std::vector<std::string> quotedArguments(const std::string& args) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != '"') continue;
    std::string text;
    for (++i; i < args.size() && args[i] != '"'; ++i) {
      if (args[i] == '\\' && i + 1 < args.size()) ++i;
      text += args[i];
    }
    out.push_back(text);
  }
  return out;
}

// Each path the process (and its threads) created, wrote, removed, renamed
// or changed, from a system-call trace.
std::vector<std::string> changedPaths(const std::string& log) {
  std::vector<std::string> paths;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t blank = line.find(' ');
    const std::size_t paren = line.find('(');
    if (blank == std::string::npos || paren == std::string::npos || paren < blank) continue;
    const std::string name = line.substr(line.find_first_not_of(' ', blank), paren - line.find_first_not_of(' ', blank));
    const std::string args = line.substr(paren + 1);
    if (name == "openat" || name == "open") {
      if (args.find("O_WRONLY") == std::string::npos && args.find("O_RDWR") == std::string::npos &&
          args.find("O_CREAT") == std::string::npos && args.find("O_TRUNC") == std::string::npos)
        continue;
    }
    for (const std::string& path : quotedArguments(args)) paths.push_back(path);
  }
  return paths;
}

TEST(LibraryStartup, LoadingWritesNothingOutsideHomeAndInstallFolder) {
  // Both queues on, so the load writes what it can write: the settings
  // folder, the lock and the two trace files.
  tracecfgtest::storeSettings(tracecfgtest::section("DetailTrace", {tracecfgtest::num("Active", 1)}) +
                              tracecfgtest::section("HistoryLog", {tracecfgtest::num("Active", 1)}));
  const std::string log = tqztest::homeDir() + "/../load.strace";
  int status = -1;
  const std::string out = tqztest::runCommand(
      // The leak checker cannot run under a tracer.
      "ASAN_OPTIONS=\"${ASAN_OPTIONS}:detect_leaks=0\" strace -f -qq -o '" + log +
          "' -e trace=open,openat,creat,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat,rmdir,"
          "link,linkat,symlink,symlinkat,truncate,chmod,fchmodat,chown,lchown,fchownat,utimensat,mknod,"
          "mknodat " +
          TQZ_TRACE_PROBE + " 2>&1",
      &status);
  ASSERT_EQ(status, 0) << "strace could not run the program: " << out;
  const std::string trace = tqztest::readFile(log);
  const std::vector<std::string> changed = changedPaths(trace);
  int traceFiles = 0;
  for (const std::string& path : changed) traceFiles += path.find("/tqzdetail64-") != std::string::npos ||
                                                        path.find("/tqzhistory64-") != std::string::npos;
  ASSERT_EQ(traceFiles, 2) << "the system-call trace does not show both trace files opened:\n" << trace;

  const std::string home = fs::canonical(tqztest::homeDir()).string() + "/";
  const std::string install = std::string(tqz::platform::kCompiledInstallDir) + "/";
  for (const std::string& path : changed) {
    const bool inside = path.rfind(home, 0) == 0 || path.rfind(tqztest::homeDir() + "/", 0) == 0 ||
                        path.rfind(install, 0) == 0;
    EXPECT_TRUE(inside) << "loading the library changed " << path;
  }
}

}  // namespace
