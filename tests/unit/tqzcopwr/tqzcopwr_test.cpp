// tqzcopwr as a user runs it: the installed program with the test's HOME.
// The systems it works on are configured in the settings file first; what it
// stored is read back from that file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "comm/PiCoParms.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "installed_tools.hpp"
#include "system/PiCoSystem.hpp"
#include "system/system_fill.hpp"

namespace {

using tooltest::runTool;
using tooltest::ToolRun;

std::string settingsFile() { return tqztest::homeDir() + "/.TalvexAccess/tqz_userprefs.ini"; }

// Every stored override: section (the key path) -> service key -> record.
std::map<std::string, std::map<std::string, PiCoPerfSettings>> storedOverrides() {
  // One pass over the file, with the latest bracketed line as the current section. A line counts
  // when it holds =attr_bin: and its section's key path ends in \Communication; others are passed
  // over.
  std::map<std::string, std::map<std::string, PiCoPerfSettings>> found;
  std::istringstream lines(tqztest::readFile(settingsFile()));
  std::string section;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '[') {
      section = line;
      continue;
    }
    // The marker is 10 characters long. In 1=attr_bin:00ff eq is 1, so the key is the one
    // character before it and the hex digits start at 11.
    const std::size_t eq = line.find("=attr_bin:");
    if (eq == std::string::npos || section.find("\\Communication]") == std::string::npos) continue;
    const std::string hex = line.substr(eq + 10);
    PiCoPerfSettings record{};
    // Two hex digits per byte: a value of another length cannot be this record and is skipped
    // without a report.
    if (hex.size() != 2 * sizeof record) continue;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // The digits are the record's bytes in memory order, so they can be written straight over the
    // struct: digits 2*i and 2*i+1 give byte i, and ff becomes 255.
    for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    found[section][line.substr(0, eq)] = record;
  }
  return found;
}

// The one global override of the service key; fails the test when missing.
PiCoPerfSettings globalOverride(const std::string& key) {
  // Sections under Environments belong to single systems, so the first other section holding the
  // key is taken as the global one.
  for (const auto& [section, records] : storedOverrides()) {
    if (section.find("Environments") != std::string::npos) continue;
    auto at = records.find(key);
    if (at != records.end()) return at->second;
  }
  // ADD_FAILURE does not leave the test: the caller gets a zeroed record and its own checks go on,
  // so one missing override can show as several failures.
  ADD_FAILURE() << "no global override of service " << key << "\n" << tqztest::readFile(settingsFile());
  return PiCoPerfSettings{};
}

// Global and per-system records count alike, so a service overridden globally and for one system
// adds two.
std::size_t overrideCount() {
  std::size_t n = 0;
  for (const auto& entry : storedOverrides()) n += entry.second.size();
  return n;
}

PiCoPerfSettings defaults(unsigned long service) {
  PiCoPerfSettings record{};
  PiCoSystemConfig::getSrvPerfDefaults(service, reinterpret_cast<unsigned char*>(&record), sizeof record);
  return record;
}

// The table row of a service key ("%2s %-9s | ...").
std::string tableRow(const std::string& output, const std::string& keyAndName) {
  // The caller passes the padded key and name, 2 + 1 + 9 = 12 characters. Asking for the first bar
  // at column 12 as well keeps out other lines that begin the same. No match gives an empty
  // string.
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, keyAndName.size(), keyAndName) == 0 && line.find(" | ") == 12) return line;
  return "";
}

// A failed create leaves this helper at the ASSERT, before the pointer is used, but not the
// calling test. Saving is checked with EXPECT so that the system object, owned here, is destroyed
// either way.
void configureSystem(const wchar_t* environment, const char* name) {
  PiCoSystemConfig config;
  config.createEnvironmentW(environment);
  PiCoSystem* system = nullptr;
  ASSERT_EQ(PiCoSystem::create(&system, name, nullptr), 0u);
  EXPECT_EQ(tqz::system::saveToSettings(config, system, 1, environment), 0u);
  PiCoSystem::destroy(system);
}

class Tqzcopwr : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tooltest::installBuild(); }
  // Overrides left by an earlier test would spoil the counts. The file may be absent, so the
  // result of remove is not looked at.
  void SetUp() override { std::remove(settingsFile().c_str()); }
};

// Each case checks both ends, the stored record and the printed row. One /SC value sets cache and
// threshold alike; a bare /SC gives 8192 for both. Timeouts are stored in milliseconds and shown
// in seconds: 30 is stored as 30000 and shown as 30, while 10500 is stored as 500, the part above
// 10000, and shown as 0.
TEST_F(Tqzcopwr, ChangeRunsStoreTheRecordAndMarkTheChangedColumns) {
  struct Case {
    const char* arguments;
    void (*check)(const PiCoPerfSettings&);
    const char* rowText;  // a text the changed row of service 1 holds, or null
  } cases[] = {
      {"/SVC:1 /SC:4096", [](const PiCoPerfSettings& r) { EXPECT_EQ(r.sendCacheSize, 4096u); EXPECT_EQ(r.sendThreshHold, 4096u); },
       "*  4096 |*  4096 |"},
      {"/SVC:1 /SC", [](const PiCoPerfSettings& r) { EXPECT_EQ(r.sendCacheSize, 8192u); EXPECT_EQ(r.sendThreshHold, 8192u); },
       "*  8192 |*  8192 |"},
      {"/SVC:1 /RT:10500", [](const PiCoPerfSettings& r) { EXPECT_EQ(r.recvTimeout, 500u); }, "*   0 |"},
      {"/SVC:1 /RT:30", [](const PiCoPerfSettings& r) { EXPECT_EQ(r.recvTimeout, 30000u); }, "*  30 |"},
      {"/SVC:1 /SMX:2147483647", [](const PiCoPerfSettings& r) { EXPECT_EQ(r.sendMaxSize, 0x7FFFFFFFu); }, "* NoMax |"},
      {"/SVC:1 /NGL:0 /KA:1",
       [](const PiCoPerfSettings& r) {
         EXPECT_FALSE(r.nagleEnabled());
         EXPECT_TRUE(r.keepAlivesEnabled());
       },
       " | G01*|"},
  };
  for (const Case& c : cases) {
    std::remove(settingsFile().c_str());
    const ToolRun run = runTool("tqzcopwr", c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
    c.check(globalOverride("1"));
    EXPECT_EQ(overrideCount(), 1u) << c.arguments;
    const std::string row = tableRow(run.output, " 1 central  ");
    EXPECT_NE(row.find(c.rowText), std::string::npos) << c.arguments << "\n" << row;
    EXPECT_EQ(tableRow(run.output, " 2 file     ").find('*'), std::string::npos) << c.arguments;
  }
}

TEST_F(Tqzcopwr, AThresholdAboveTheCacheIsRefusedAndNothingWritten) {
  const ToolRun run = runTool("tqzcopwr", "/SVC:1 /SC:100,200");
  // A refused value is told in the output alone; the exit status stays 0.
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("*ERROR* Invalid Send Cache/Threshold Value"), std::string::npos) << run.output;
  EXPECT_EQ(overrideCount(), 0u);
}

// The cases cover text, a sign, trailing characters and values too large. 4294967296 is one more
// than 32 bits hold. 4294968 fits as a number, but as seconds it makes 4294968000 milliseconds,
// over the limit of 4294967295; 4294967 would still fit.
TEST_F(Tqzcopwr, ANumberThatDoesNotReadAsWrittenIsReportedAndNotAppliedTheOthersAre) {
  struct Case {
    const char* bad;
    const char* reported;
  } cases[] = {
      {"/SC:abc", "*ERROR* Invalid Send Cache/Threshold Value"},
      {"/SC:4096,x", "*ERROR* Invalid Send Cache/Threshold Value"},
      {"/SC:-5", "*ERROR* Invalid Send Cache/Threshold Value"},
      {"/RT:-5", "*ERROR* Invalid Receive Timeout Value"},
      {"/RT:99999999999", "*ERROR* Invalid Receive Timeout Value"},
      {"/ST:4294968", "*ERROR* Invalid Send Timeout Value"},
      {"/SMX:12abc", "*ERROR* Invalid Send Maximum Value"},
      {"/WSS:-2", "*ERROR* Invalid Send Buffer Value"},
      {"/WSR:4294967296", "*ERROR* Invalid Receive Buffer Value"},
      {"/NGL:abc", "*ERROR* Invalid Nagle Value"},
      {"/KA:1x", "*ERROR* Invalid Keepalive Value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bad);
    // The service's record as stored before, byte for byte.
    std::remove(settingsFile().c_str());
    ASSERT_EQ(runTool("tqzcopwr", "/SVC:1 /SMX:1000").status, 0);
    const std::string before = tqztest::readFile(settingsFile());
    ToolRun run = runTool("tqzcopwr", std::string("/SVC:1 ") + c.bad);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output;
    EXPECT_EQ(tqztest::readFile(settingsFile()), before);
    // The other switches of the same run still apply.
    const bool badMax = std::string(c.bad).rfind("/SMX", 0) == 0;
    // A switch given twice is a syntax error, so the good switch must differ from the bad one:
    // /SMX:2000 goes with the bad value, except where /SMX itself is bad and /WSS:4096 takes its
    // place.
    run = runTool("tqzcopwr", std::string("/SVC:1 ") + (badMax ? "/WSS:4096 " : "/SMX:2000 ") + c.bad);
    EXPECT_NE(run.output.find(c.reported), std::string::npos) << run.output;
    const PiCoPerfSettings stored = globalOverride("1");
    if (badMax) {
      EXPECT_EQ(stored.wsSendBufferSize, 4096u);
      EXPECT_EQ(stored.sendMaxSize, 1000u);
    } else {
      EXPECT_EQ(stored.sendMaxSize, 2000u);
    }
  }
}

TEST_F(Tqzcopwr, ServiceListsAllAndRepeatsSelectTheirRows) {
  ToolRun run = runTool("tqzcopwr", "/SVC:1,CENTRAL /SMX:1000");
  EXPECT_EQ(globalOverride("1").sendMaxSize, 1000u);
  EXPECT_EQ(overrideCount(), 1u);
  std::remove(settingsFile().c_str());
  run = runTool("tqzcopwr", "/SVC:ALL /SMX:1000");
  // ALL stands for services 1 to 18; the reserved service 0 is left out, hence 18 and not 19.
  EXPECT_EQ(overrideCount(), 18u) << run.output;
  for (int s = 1; s <= 18; ++s) EXPECT_EQ(globalOverride(std::to_string(s)).sendMaxSize, 1000u) << s;
  EXPECT_EQ(tableRow(run.output, " 0 reserved ").find('*'), std::string::npos);
}

TEST_F(Tqzcopwr, ServiceZeroByKeyOrNameIsTheReservedRow) {
  // Service 0 can be changed when named outright, although ALL passes it by. Its name is taken in
  // small letters or capitals.
  for (const char* svc : {"/SVC:0", "/SVC:reserved", "/SVC:RESERVED"}) {
    std::remove(settingsFile().c_str());
    const ToolRun run = runTool("tqzcopwr", std::string(svc) + " /SMX:1000");
    EXPECT_EQ(run.status, 0) << svc << "\n" << run.output;
    EXPECT_EQ(globalOverride("0").sendMaxSize, 1000u) << svc;
    EXPECT_EQ(overrideCount(), 1u) << svc;
    EXPECT_NE(tableRow(run.output, " 0 reserved ").find("*  1000 |"), std::string::npos) << svc << "\n" << run.output;
    EXPECT_EQ(tableRow(run.output, " 1 central  ").find('*'), std::string::npos) << svc;
  }
}

TEST_F(Tqzcopwr, SetToCopiesTheOtherServiceIgnoringValueSwitches) {
  // Service 8 has no override here, as SetUp removed the settings file, so what gets copied is its
  // defaults.
  const ToolRun run = runTool("tqzcopwr", "/SVC:1 /SETTO:8 /NGL:0");
  EXPECT_EQ(run.status, 0) << run.output;
  const PiCoPerfSettings stored = globalOverride("1");
  const PiCoPerfSettings signon = defaults(8);
  EXPECT_EQ(std::memcmp(&stored, &signon, sizeof stored), 0);
}

TEST_F(Tqzcopwr, AServiceAloneWritesNothingAndMarksNothing) {
  const ToolRun run = runTool("tqzcopwr", "/SVC:1");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(overrideCount(), 0u);
  EXPECT_EQ(tableRow(run.output, " 1 central  ").find('*'), std::string::npos) << run.output;
}

TEST_F(Tqzcopwr, SystemOverridesNeedAConfiguredSystem) {
  configureSystem(L"My Connections", "HOSTA");
  ToolRun run = runTool("tqzcopwr", "/SVC:2 /SYS:HOSTA /SMX:5000");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Current Configuration: My Connections - HOSTA"), std::string::npos) << run.output;
  // S marks a row whose values come from a system's override; a global one shows G, as in the
  // change cases above.
  EXPECT_NE(tableRow(run.output, " 2 file     ").find(" | S"), std::string::npos) << run.output;
  run = runTool("tqzcopwr", "/SVC:2 /SYS:NOSUCH /SMX:5000");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("*ERROR* System named does not exist"), std::string::npos) << run.output;
  EXPECT_EQ(overrideCount(), 1u);
  run = runTool("tqzcopwr", "/SYS:HOSTA");
  EXPECT_EQ(run.status, 20);
  EXPECT_NE(run.output.find("*ERROR* Invalid Syntax"), std::string::npos);
}

TEST_F(Tqzcopwr, ClearRemovesEveryOverrideOnlyAfterYes) {
  configureSystem(L"My Connections", "HOSTA");
  configureSystem(L"Second", "HOSTB");
  ASSERT_EQ(runTool("tqzcopwr", "/SVC:1,2 /SMX:1000").status, 0);
  ASSERT_EQ(runTool("tqzcopwr", "/SVC:3 /SYS:HOSTA /SMX:1000").status, 0);
  const std::size_t before = overrideCount();
  ASSERT_EQ(before, 3u);
  const std::string no = "n\n";
  ToolRun run = runTool("tqzcopwr", "/CLR", &no);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(overrideCount(), before);
  const std::string yes = "y\n";
  run = runTool("tqzcopwr", "/CLR", &yes);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(overrideCount(), 0u) << run.output;
  EXPECT_NE(run.output.find("     HOSTA"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  Global Server Overrides"), std::string::npos);
}

// A system whose name does not fit the tool's 256-byte buffer makes its
// environment's list end with 111 instead of the end-of-list code: that is
// reported and the run fails, while the other environments and the global
// overrides are still cleared.
TEST_F(Tqzcopwr, ASystemListThatEndsEarlyIsReportedAndTheClearFails) {
  // One system per environment, so that the list that breaks is separate from the two that must
  // still be cleared.
  configureSystem(L"My Connections", "HOSTA");
  configureSystem(L"Second", "HOSTB");
  configureSystem(L"Broken", "HOSTC");
  // The tool's settings file names systems as key paths; HOSTC's sections
  // are renamed to a name of 300 characters.
  const std::string longName(300, 'L');
  std::string text = tqztest::readFile(settingsFile());
  // In \Broken\HOSTC two backslashes and six letters come before the system name, so it starts at
  // at + 8 and is 5 characters long. A replaced place no longer matches, so the search moves on
  // and ends.
  for (std::size_t at = text.find("\\Broken\\HOSTC"); at != std::string::npos;
       at = text.find("\\Broken\\HOSTC", at + 1))
    text.replace(at + 8, 5, longName);
  ASSERT_NE(text.find(longName), std::string::npos) << text;
  {
    FILE* f = std::fopen(settingsFile().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  // Set after the rename, one for HOSTA and one global. Broken gets none, which is why the count
  // can still reach 0 at the end.
  ASSERT_EQ(runTool("tqzcopwr", "/SVC:1 /SYS:HOSTA /SMX:1000").status, 0);
  ASSERT_EQ(runTool("tqzcopwr", "/SVC:1 /SMX:1000").status, 0);
  const std::string yes = "y\n";
  const ToolRun run = runTool("tqzcopwr", "/CLR", &yes);
  EXPECT_EQ(run.status, 20) << run.output;
  EXPECT_NE(run.output.find("*ERROR* 111: An error occured while removing overrides, operation may not have completed."),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("     HOSTA"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("     HOSTB"), std::string::npos) << run.output;
  EXPECT_EQ(overrideCount(), 0u) << run.output;
}

// Asking for help or giving no arguments is no error and exits 0. An unknown switch, a repeated
// one (in whatever case) and a value without /SVC exit 20. The usage text is printed either way.
TEST_F(Tqzcopwr, SyntaxAndInvalidCommandLines) {
  struct Case {
    const char* arguments;
    int status;
  } cases[] = {{"", 0}, {"/HELP", 0}, {"-?", 0}, {"/SVC:1 /BOGUS", 20}, {"/SVC:1 /svc:2", 20}, {"/SMX:4", 20}};
  for (const Case& c : cases) {
    const ToolRun run = runTool("tqzcopwr", c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find("Possible names for configurable services:"), std::string::npos) << c.arguments;
    EXPECT_NE(run.output.find("See " + std::string(TQZ_TOOLS_INSTALL_DIR) + "/doc/tqzcopwr.htm"), std::string::npos);
  }
  const std::string no = "n\n";
  EXPECT_EQ(runTool("tqzcopwr", "/HELPDETAILS", &no).status, 0);
}

// A per-user folder that is a plain file makes every write fail, even for
// root: the failure is reported and the run fails.
TEST_F(Tqzcopwr, AFailedWriteIsReportedWithExit20) {
  const std::string folder = tqztest::homeDir() + "/.TalvexAccess";
  // Takes away the folder with its settings so that a plain file can have its name. A path below a
  // plain file cannot be opened, whatever the user's rights.
  std::filesystem::remove_all(folder);
  { FILE* f = std::fopen(folder.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  const ToolRun run = runTool("tqzcopwr", "/SVC:1 /SMX:1000");
  // Done before the checks, so that later tests can create the folder again even when a check
  // fails.
  std::filesystem::remove(folder);
  EXPECT_EQ(run.status, 20) << run.output;
  EXPECT_NE(run.output.find("*ERROR* service 1"), std::string::npos) << run.output;
}

}  // namespace

namespace {

void writeScript(const std::string& path, const std::string& body) {
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(("#!/bin/sh\n" + body).c_str(), f);
  std::fclose(f);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

TEST(TqzcopwrHelp, YesRunsTheConfiguredOpenerByItsPathNeverOneFromPath) {
  const std::string home = tqztest::homeDir();
  // Two opener names are planted at the front of PATH. If the tool looked its opener up by one of
  // them, the script would run and leave fake-open-ran behind.
  const std::string fakeBin = home + "/fakebin";
  std::filesystem::create_directories(fakeBin);
  writeScript(fakeBin + "/open", "echo ran > " + home + "/fake-open-ran\n");
  writeScript(fakeBin + "/xdg-open", "echo ran > " + home + "/fake-open-ran\n");
  // The stub records the path it was started by and its first argument, which shows both which
  // opener ran and what it was asked to open.
  writeScript(TQZCOPWR_STUB_OPENER, "printf '%s|%s' \"$0\" \"$1\" > \"$HOME/opened\"\n");
  int status = -1;
  // PATH is set for the tool alone, not for echo, and the status is that of the last command in
  // the pipe, again the tool.
  const std::string output = tqztest::runCommand(
      "echo y | PATH=" + fakeBin + ":/usr/bin:/bin " + TQZCOPWR_STUB + " /HELPDETAILS 2>&1", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(tqztest::readFile(home + "/opened"),
            std::string(TQZCOPWR_STUB_OPENER) + "|" + TQZ_TOOLS_INSTALL_DIR + "/doc/tqzcopwr.htm");
  EXPECT_FALSE(std::filesystem::exists(home + "/fake-open-ran"));
  // With the opener gone the same yes must fail to launch and send the user to the manual's path
  // instead.
  std::filesystem::remove(TQZCOPWR_STUB_OPENER);
  const std::string failed = tqztest::runCommand("echo y | " + std::string(TQZCOPWR_STUB) + " /HELPDETAILS 2>&1", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(failed.find("Failed to launch open utility: "), std::string::npos) << failed;
  EXPECT_NE(failed.find("Please refer to " + std::string(TQZ_TOOLS_INSTALL_DIR) + "/doc/tqzcopwr.htm for more information."),
            std::string::npos);
}

}  // namespace

namespace {

// The TCP defaults rows against what Python's socket module reads from fresh
// sockets of each family.
TEST(TqzcopwrDefaults, TheIPv4AndIPv6RowsShowWhatAFreshSocketHas) {
  tooltest::installBuild();
  const ToolRun run = runTool("tqzcopwr", "/SVC:1");
  const char* script =
      "import socket, struct\n"
      "for fam in (socket.AF_INET, socket.AF_INET6):\n"
      "    s = socket.socket(fam, socket.SOCK_STREAM)\n"
      "    on, time = struct.unpack('ii', s.getsockopt(socket.SOL_SOCKET, socket.SO_LINGER, 8))\n"
      "    print(s.getsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY), on, time,\n"
      "          s.getsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF), s.getsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF),\n"
      "          s.getsockopt(socket.SOL_SOCKET, socket.SO_KEEPALIVE))\n";
  int status = -1;
  // The quoted PYEOF keeps the shell from expanding anything in the script, and the command
  // substitution hands it to python3 as one argument.
  const std::string python = tqztest::runCommand("/usr/bin/python3 -c \"$(cat <<'PYEOF'\n" + std::string(script) + "PYEOF\n)\"", &status);
  ASSERT_EQ(status, 0) << python;
  std::istringstream values(python);
  // The order matches the families in the script, IPv4 then IPv6, since each pass reads the next
  // six numbers.
  for (const char* name : {"   IPv4 defs", "   IPv6 defs"}) {
    long noDelay = 0, lingerOn = 0, lingerTime = 0, sendBuf = 0, recvBuf = 0, keepAlive = 0;
    ASSERT_TRUE(values >> noDelay >> lingerOn >> lingerTime >> sendBuf >> recvBuf >> keepAlive) << python;
    char expected[160];
    // Two things are turned round here. The first flag shows Nagle, which is on when TCP_NODELAY
    // is 0, and the linger time is printed before the on value although it is read after it. With
    // TCP_NODELAY 0 and keepalive 0 the flags are 10.
    std::snprintf(expected, sizeof expected, "%s |  %c%c | %6ld | %6ld |      0 | %7ld | %7ld |    - |    - |", name,
                  noDelay == 0 ? '1' : '0', keepAlive != 0 ? '1' : '0', lingerTime, lingerOn, sendBuf, recvBuf);
    EXPECT_EQ(tableRow(run.output, name), expected) << run.output;
  }
}

}  // namespace
