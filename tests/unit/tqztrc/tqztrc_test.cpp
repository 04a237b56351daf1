// tqztrc as a user runs it: a child process with the test's HOME; the test
// reads what it printed and the settings file it wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the tool with different switches and checks its exit status, its listing and the values
// left in the settings file. tqztrc() captures the output, afterBanner() cuts off the banner, and
// the rest is compared with text built from kFormat, status() and the two default sections, while
// storedValues() reads back what was written. Settings stay in the home folder between runs, so a
// later run in the same test sees what an earlier one stored unless the file is removed. Accepted
// input is expected to end with 0; rejected arguments or a setting that cannot be stored end with
// 20.
struct ToolRun {
  int status = -1;
  std::string output;
};

// The arguments are pasted unquoted into one command line, so a blank separates two of them. Error
// output is folded into standard output, which lets the tests find messages on either stream.
ToolRun tqztrc(const std::string& arguments) {
  ToolRun run;
  run.output = tqztest::runCommand(std::string(TQZ_TQZTRC) + " " + arguments + " 2>&1", &run.status);
  return run;
}

std::string userFolder() { return tqztest::homeDir() + "/.TalvexAccess"; }
std::string settingsFile() { return userFolder() + "/tqz_userprefs.ini"; }

// The values of one key of the per-user settings file, read in the file's
// line format: name -> value text ("attr_dwd:0x00000001", "attr_str:...").
std::map<std::string, std::string> storedValues(const std::string& key) {
  // The header is compared with the whole line, so any difference in case or spacing makes the
  // section look absent and the result empty.
  const std::string header = "[TQZ_CURRUSER\\Software\\QEV\\Quenlar Express\\CurrentVersion\\Service\\" + key + "]";
  std::map<std::string, std::string> values;
  std::istringstream lines(tqztest::readFile(settingsFile()));
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    // Any line starting with a bracket ends the section before it, and only the exact header opens
    // the wanted one.
    if (!line.empty() && line[0] == '[') {
      inside = line == header;
      continue;
    }
    // The split is at the first equals sign, so a value may contain more of them. A name that
    // occurs twice keeps its last value, which means size() counts distinct names.
    const std::size_t eq = line.find('=');
    if (inside && eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

// Numbers are stored as eight lower-case hex digits: 4000 becomes attr_dwd:0x00000fa0.
std::string dwd(unsigned value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "attr_dwd:0x%08x", value);
  return buf;
}

// The listings as the tool's documentation gives them.
const std::string kFormat =
    "Format:\n\n"
    "TQZTRC              \tDETAIL TRACE\n"
    "         [ /DT:0-1 ]\t\ton/off\n"
    "         [ /DPATH:path ]\tpath\n"
    "         [ /DWRAP:0-4000 ]\twrap (MB)\n"
    "         [ /DFLTR:0-1 ]\t\tfilter on/off\n"
    "         [ /DCOMP:abc,abc ]\tfilter component list\n"
    "         [ /DTICK:0-1 ]\t\ttime format\n"
    "         [ /DFRMT:0-1 ]\t\tlimit hex data on/off\n"
    "                    \tHISTORY LOG\n"
    "         [ /HL:0-1 ]\t\ton/off\n"
    "         [ /HPATH:path ]\tpath\n"
    "         [ /HWRAP:0-4000 ]\twrap (MB)\n"
    "         [ /HFLTR:0-1 ]\t\tfilter on/off\n"
    "         [ /HCOMP:abc,abc ]\tfilter component list\n"
    "         [ /HTICK:0-1 ]\t\ttime format\n"
    "\n"
    "         Filter List: Configuration,Communication,Comm-API,Comm-SPI,Comm-System\n"
    "                      Comm-Base,NLS,ODBC,ODBC-Error,Emulator,Remote Command,Service\n"
    "                      Security\n";

std::string status(const std::string& detail, const std::string& history) {
  return "Status:\n\n  DETAIL TRACE\n" + detail + "\n  HISTORY LOG\n" + history + "\n";
}

std::string defaultDetail() {
  return "    Status: OFF\n    Path:   " + userFolder() +
         "\n    Wrap:   100 MB\n    Filter: OFF\n      List:\n    Tick:   OFF\n    Format: OFF\n";
}
// This section differs from the detail one in small ways that the exact comparisons depend on: no
// colon after Status, a blank after "List:", and no Format line.
std::string defaultHistory() {
  return "    Status  OFF\n    Path:   " + userFolder() + "\n    Wrap:   100 MB\n    Filter: OFF\n      List: \n    Tick:   OFF\n";
}

// What follows the banner (its last line is empty).
std::string afterBanner(const std::string& output) {
  // When the format listing is printed it comes before the status, so it is looked for first.
  // Adding 2 skips the two line ends and starts the result at "Format:".
  const std::size_t at = output.find("\n\nFormat:\n");
  if (at != std::string::npos) return output.substr(at + 2);
  const std::size_t status = output.find("Status:\n");
  // Without the format listing, the result starts after the last blank line above "Status:". Lines
  // standing directly on top of the status are therefore kept and would show up in an exact
  // comparison.
  return status == std::string::npos ? output : output.substr(output.rfind("\n\n", status - 1) + 2);
}

TEST(Tqztrc, BannerFirst) {
  const ToolRun run = tqztrc("");
  std::istringstream lines(run.output);
  std::vector<std::string> first;
  // The size is tested before reading, so the loop stops after nine lines, or earlier if the
  // output is shorter. The assertion below then guards the indexing.
  for (std::string line; first.size() < 9 && std::getline(lines, line);) first.push_back(line);
  ASSERT_EQ(first.size(), 9u) << run.output;
  EXPECT_EQ(first[0], "");
  EXPECT_EQ(first[1], "Morvanta");
  EXPECT_EQ(first[3], "TQZTRC");
  EXPECT_EQ(first[8], "");
}

TEST(Tqztrc, NoArgumentsShowFormatAndStatus) {
  const ToolRun run = tqztrc("");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(afterBanner(run.output), kFormat + status(defaultDetail(), defaultHistory()));
}

TEST(Tqztrc, DetailTraceOnWithComponentsIsStoredAndListed) {
  const ToolRun run = tqztrc("/DT:1 /DCOMP:comm-api,NLS");
  ASSERT_EQ(run.status, 0) << run.output;
  const auto detail = storedValues("DetailTrace");
  EXPECT_EQ(detail.at("Active"), dwd(1));
  EXPECT_EQ(detail.at("Components"), "attr_str:comm-api,NLS");
  // Two switches give exactly two stored values: settings that were not named are not written out
  // with their defaults.
  EXPECT_EQ(detail.size(), 2u);
  EXPECT_TRUE(storedValues("HistoryLog").empty());
  std::string expected = defaultDetail();
  // The expected text is the default section with two spots changed; 11 and 6 are the lengths of
  // the pieces replaced. The list shows "comm-api" as typed, although the help spells it Comm-API.
  expected.replace(expected.find("Status: OFF"), 11, "Status: ON");
  expected.replace(expected.find("List:\n"), 6, "List: comm-api,NLS\n");
  EXPECT_EQ(afterBanner(run.output), status(expected, defaultHistory()));
}

struct SwitchCase {
  const char* arguments;
  const char* setting;
  std::string stored;
};

// Runs each case on a fresh settings file and checks the one value stored.
void expectStored(const char* key, const std::vector<SwitchCase>& cases) {
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    // Starting without a file is what makes the size check below meaningful, because a value left
    // by the previous case would be counted too.
    std::filesystem::remove(settingsFile());
    const ToolRun run = tqztrc(c.arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    const auto values = storedValues(key);
    // This has to stop the test before at() is reached, since at() throws for a missing name.
    ASSERT_EQ(values.count(c.setting), 1u) << tqztest::readFile(settingsFile());
    EXPECT_EQ(values.at(c.setting), c.stored);
    EXPECT_EQ(values.size(), 1u);
  }
}

TEST(Tqztrc, EachDetailTraceSwitchStoresItsSetting) {
  // A bare on/off switch stores 0, and a number other than 0 is stored as 1, so /DT:5 gives 1. For
  // the wrap size 4000 is the highest value kept: 4001 falls back to 100, while a bare /DWRAP
  // stores 1.
  expectStored("DetailTrace", {
                                  {"/DT", "Active", dwd(0)},
                                  {"/DT:5", "Active", dwd(1)},
                                  {"-dt:1", "Active", dwd(1)},
                                  {"/DSSL:1", "ShowSSL", dwd(1)},
                                  {"/DFRMT:1", "Format", dwd(1)},
                                  {"/DFLTR:1", "UseFilter", dwd(1)},
                                  {"/DTICK:1", "UseTicks", dwd(1)},
                                  {"/DPATH:/var/tmp/traces", "Path", "attr_str:/var/tmp/traces"},
                                  {"/DWRAP:4000", "MaxFileSize", dwd(4000)},
                                  {"/DWRAP:4001", "MaxFileSize", dwd(100)},
                                  {"/DWRAP", "MaxFileSize", dwd(1)},
                              });
}

TEST(Tqztrc, EachHistoryLogSwitchStoresItsSetting) {
  // A wrap size of 0 is in range and stored as given, whereas -5 falls back to 100. A bare /HCOMP
  // stores an empty list rather than leaving the setting out.
  expectStored("HistoryLog", {
                                 {"/HL:1", "Active", dwd(1)},
                                 {"/HFLTR:7", "UseFilter", dwd(1)},
                                 {"/HTICK:0", "UseTicks", dwd(0)},
                                 {"/HPATH:/var/tmp/logs", "Path", "attr_str:/var/tmp/logs"},
                                 {"/HWRAP:0", "MaxFileSize", dwd(0)},
                                 {"/HWRAP:-5", "MaxFileSize", dwd(100)},  // not a huge size
                                 {"/HCOMP:NLS,Security", "Components", "attr_str:NLS,Security"},
                                 {"/HCOMP", "Components", "attr_str:"},
                             });
}

TEST(Tqztrc, UnknownComponentsAreDroppedWithANotice) {
  // The list holds a known name, an empty entry and an unknown name. Only the known one is stored,
  // in the spelling typed, and dropping the others still counts as success.
  const ToolRun run = tqztrc("/DCOMP:odbc,,Bogus");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("!!!!Ignoring unknown component: Bogus\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Ignoring unknown component: odbc"), std::string::npos);
  EXPECT_EQ(storedValues("DetailTrace").at("Components"), "attr_str:odbc");
  EXPECT_NE(run.output.find("      List: odbc\n"), std::string::npos);
}

TEST(Tqztrc, AVeryLongUnknownComponentIsNamedWholeOnItsOwnLine) {
  // The name is long enough to show any cut made by a fixed-size buffer on the way to the notice,
  // and the valid entry after it must still be stored.
  const std::string name(5000, 'Q');
  const ToolRun run = tqztrc("/DCOMP:" + name + ",NLS");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("!!!!Ignoring unknown component: " + name + "\n"), std::string::npos);
  EXPECT_EQ(storedValues("DetailTrace").at("Components"), "attr_str:NLS");
}

TEST(Tqztrc, EmptyPathRemovesTheStoredPath) {
  // A path is stored first so that its removal can be seen; afterwards the listing shows the
  // per-user folder again.
  ASSERT_EQ(tqztrc("/DPATH:/var/tmp/t").status, 0);
  ASSERT_EQ(storedValues("DetailTrace").count("Path"), 1u);
  const ToolRun run = tqztrc("/DPATH:");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(storedValues("DetailTrace").count("Path"), 0u);
  EXPECT_NE(run.output.find("    Path:   " + userFolder() + "\n"), std::string::npos) << run.output;
  // Nothing stored: removing it again is no failure.
  EXPECT_EQ(tqztrc("/DPATH:").status, 0);
}

TEST(Tqztrc, HelpOrAPositionalArgumentAloneShowFormatAndStatus) {
  // The last two have no slash or dash and so are plain arguments. Alone they bring up the listing
  // with status 0; next to a switch, as in the following test, such an argument is an error.
  for (const char* arguments : {"/help", "-?", "/HELP", "HELP", "file"}) {
    const ToolRun run = tqztrc(arguments);
    EXPECT_EQ(run.status, 0) << arguments;
    EXPECT_EQ(afterBanner(run.output), kFormat + status(defaultDetail(), defaultHistory())) << arguments;
  }
}

TEST(Tqztrc, InvalidArgumentsShowSyntaxChangeNothingAndExit20) {
  struct Case {
    const char* arguments;
    const char* named;
  };
  // The message shows a rejected switch with a slash even when it was typed with a dash, so -hl:1
  // is named as /hl:1, and a plain argument is named as it stands. Repeats are recognised
  // regardless of case, and the second one is reported.
  const std::vector<Case> cases = {
      {"/BOGUS:1", "/BOGUS:1"},     {"/HELP:1", "/HELP:1"},  {"/DT:1 /dt:0", "/dt:0"},
      {"/DT:1 file", "file"},       {"-DT:1 /HL -hl:1", "/hl:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = tqztrc(c.arguments);
    EXPECT_EQ(run.status, 20);
    EXPECT_EQ(afterBanner(run.output), kFormat + status(defaultDetail(), defaultHistory()) +
                                           "\n!!!!Invalid parameter specified: " + c.named + " \n");
    // Some cases begin with a valid /DT:1. Nothing may be stored for it, so the whole command line
    // has to be checked before the first setting is written.
    EXPECT_TRUE(storedValues("DetailTrace").empty());
    EXPECT_TRUE(storedValues("HistoryLog").empty());
  }
}

TEST(Tqztrc, ANumberThatDoesNotReadAsWrittenChangesNothingAndExits20) {
  // Values other than the defaults are stored first, so that a case which wrote anything, or reset
  // a setting, would alter the file.
  ASSERT_EQ(tqztrc("/DT:1 /DWRAP:50 /HL:1").status, 0);
  const std::string before = tqztest::readFile(settingsFile());
  struct Case {
    const char* arguments;
    const char* named;
  };
  // 4294967346 is 2 to the power of 32 plus 50. Cut to 32 bits it would read as 50, which is in
  // range and equals the value already stored, so only the exit status and the message would
  // reveal the mistake.
  const std::vector<Case> cases = {
      {"/DWRAP:4294967346", "/DWRAP:4294967346"},
      {"/DT:0 /HWRAP:99999999999", "/HWRAP:99999999999"},
      {"/DT:abc", "/DT:abc"},
      {"/HL:0 /DTICK:1x", "/DTICK:1x"},
      {"/DFRMT:-", "/DFRMT:-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = tqztrc(c.arguments);
    EXPECT_EQ(run.status, 20);
    EXPECT_NE(run.output.find("\n!!!!Invalid parameter specified: " + std::string(c.named) + " \n"),
              std::string::npos)
        << run.output;
    // Comparing the whole file also covers the valid switches placed before the bad one, such as
    // /DT:0 and /HL:0.
    EXPECT_EQ(tqztest::readFile(settingsFile()), before);
  }
}

TEST(Tqztrc, SettingThatCannotBeStoredFailsWithExit20) {
  // The per-user folder is a plain file: no settings file can be written
  // below it, whoever runs the tool.
  fs::remove_all(userFolder());
  tqztest::writeFile(userFolder(), "not a folder");
  ASSERT_TRUE(fs::is_regular_file(userFolder()));
  const ToolRun run = tqztrc("/DT:1");
  EXPECT_EQ(run.status, 20) << run.output;
  // The message of the core message file names the switch; without the
  // message files installed the reader's stand-in text shows in its place.
  const bool named = run.output.find("TQZ1147 - ") != std::string::npos &&
                     run.output.find("DT") != std::string::npos;
  const bool standIn = run.output.find("\nTQZNL0202 - tqzcomsg.dll(1147)\nStatus:") != std::string::npos;
  EXPECT_TRUE(named || standIn) << run.output;
  // The status listing is still printed after the failure.
  EXPECT_NE(run.output.find("Status:\n"), std::string::npos);
}

TEST(Tqztrc, TracesItsCommandLineWhenTheDetailTraceIsOn) {
  // The first run only turns the trace on. The second one starts with it on and must record its
  // command line, even though that same command turns the trace off.
  ASSERT_EQ(tqztrc("/DT:1").status, 0);
  const ToolRun run = tqztrc("/DT:0");
  ASSERT_EQ(run.status, 0);
  std::string trace;
  for (const auto& entry : fs::directory_iterator(userFolder())) {
    // File names vary after this prefix, so the text of all matching files is joined before the
    // search.
    if (entry.path().filename().string().rfind("tqzdetail64-tqztrc-", 0) == 0) trace += tqztest::readFile(entry.path());
  }
  EXPECT_NE(trace.find(";TQZTRC:cmdLine: " + std::string(TQZ_TQZTRC) + "  /DT:0  \n"), std::string::npos) << trace;
}

}  // namespace
