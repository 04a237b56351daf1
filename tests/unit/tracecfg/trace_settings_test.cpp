// Trace settings as a program meets them: the test stores settings in its own
// HOME, then runs a program linked against libtqzcore.so with that HOME; the
// library reads the settings when it is loaded and opens the files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "probe_run.hpp"

namespace {

namespace fs = std::filesystem;

using namespace tracecfgtest;

// The probe's records in a trace file (marked by the text "probe trace of "
// or "probe message of "), by component (the third field).
std::vector<std::string> recordComponents(const std::string& content, const std::string& marker) {
  // Lines without the marker drop out, so the column line and the end mark never count. File order
  // and repeats are kept, which lets the callers compare against an ordered list.
  std::vector<std::string> components;
  std::istringstream lines(content);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find(marker) == std::string::npos) continue;
    std::vector<std::string> fields;
    std::istringstream f(line);
    // Splitting at each semicolon puts the component at index 2: "d;t;NLS;12;34;5;probe trace of
    // x" gives "NLS". A semicolon inside the text only adds fields behind it.
    for (std::string field; std::getline(f, field, ';');) fields.push_back(field);
    // A line with fewer than three fields is passed over instead of being indexed past its end.
    if (fields.size() > 2) components.push_back(fields[2]);
  }
  return components;
}

TEST(TraceSettings, DetailOnHistoryOffCreatesOnlyTheDetailFileInTheConfiguredFolder) {
  // Both queues point at the same folder, so a history file made in spite of Active 0 would show
  // up next to the detail file.
  const std::string dir = tqztest::makeTempDir("traces");
  storeSettings(section("DetailTrace", {num("Active", 1), str("Path", dir)}) +
                section("HistoryLog", {num("Active", 0), str("Path", dir)}));
  const ProbeRun run = runProbe();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.queues.at("detail"), 1u);
  EXPECT_EQ(run.queues.at("history"), 0u);

  // The name carries the process ID the probe reported, in hex: process 4660 gives
  // tqzdetail64-tracecfg_probe-1234.csv.
  const std::string file = dir + "/" + run.fileName("tqzdetail64");
  const std::string content = tqztest::readFile(file);
  // The search is bound to position 0, so a result of 0 means the file starts with the column
  // line. It must stay an ASSERT: it also proves the content is long enough for the size() - 5
  // below.
  ASSERT_EQ(content.rfind(kColumnLine, 0), 0u) << "no column line at the start of " << file << ":\n" << content;
  // The end mark is the last five bytes, with no newline after it.
  EXPECT_EQ(content.substr(content.size() - 5), "<EOF>");
  const std::vector<std::string> expected = {"Communication", "Comm-API", "Comm-SPI", "Comm-System",
                                             "NLS",           "Security", "Configuration"};
  EXPECT_EQ(recordComponents(content, ";probe trace of "), expected);
  // A record: date;time;component;pid;thread;trace ID;text.
  const std::string pidField = ";Communication;" + std::to_string(run.pid) + ";";
  // Inside a record the process ID is decimal, unlike in the file name.
  EXPECT_NE(content.find(pidField), std::string::npos) << content;

  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "trace files may hold communication dumps";

  // The whole list is compared, so a second detail file would fail as well as a missing one.
  EXPECT_EQ(filesIn(dir, "tqzdetail64"), std::vector<std::string>{run.fileName("tqzdetail64")});
  EXPECT_TRUE(filesIn(dir, "tqzhistory64").empty());
  // The per-user folder is where files go without a Path; nothing may land there once a Path is
  // set. The settings file lives there too but does not match either stem.
  EXPECT_TRUE(filesIn(userFolder(), "tqzhistory64").empty());
  EXPECT_TRUE(filesIn(userFolder(), "tqzdetail64").empty());
}

TEST(TraceSettings, InactiveQueuesCreateNoFileAndReadNothingElse) {
  const std::string unused = tqztest::homeDir() + "/never-made";
  // No settings at all and an explicit 0 must both leave the queues off. The first element is
  // spelled std::string() because a braced list in a range-for needs a single element type.
  for (const std::string& settings :
       {std::string(), section("DetailTrace", {num("Active", 0), str("Path", unused)}) +
                           section("HistoryLog", {num("Active", 0), str("Path", unused)})}) {
    storeSettings(settings);
    const ProbeRun run = runProbe();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.queues.at("detail"), 0u);
    EXPECT_EQ(run.queues.at("history"), 0u);
    // filesIn also returns an empty list for a folder it cannot read, but storeSettings has just
    // made this one, so empty really means no file.
    EXPECT_TRUE(filesIn(userFolder(), "tqzdetail64").empty());
    EXPECT_TRUE(filesIn(userFolder(), "tqzhistory64").empty());
    EXPECT_FALSE(fs::exists(unused)) << "the folder of an inactive queue is not made";
    for (const auto& [component, state] : run.objects) EXPECT_EQ(state.second, 0) << component;
  }
}

TEST(TraceSettings, WithoutPathTheFileGoesToThePerUserFolder) {
  storeSettings(section("HistoryLog", {num("Active", 1)}));
  const ProbeRun run = runProbe();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.queues.at("history"), 1u);
  EXPECT_EQ(run.queues.at("detail"), 0u);
  const std::string content = tqztest::readFile(userFolder() + "/" + run.fileName("tqzhistory64"));
  EXPECT_EQ(content.rfind(kColumnLine, 0), 0u) << content;
  // History records come from a different set than detail records: ODBC is in, while Comm-SPI,
  // Comm-System and Configuration are not. The extra parentheses keep the macro from splitting the
  // list at its commas.
  EXPECT_EQ(recordComponents(content, ";I - probe message of "),
            (std::vector<std::string>{"Communication", "Comm-API", "NLS", "Security", "ODBC"}));
  EXPECT_TRUE(filesIn(userFolder(), "tqzdetail64").empty());
}

TEST(TraceSettings, MissingFolderIsMadeOwnerOnly) {
  // The test only names this folder and never makes it, so its existence after the run is the
  // library's doing.
  const std::string dir = tqztest::homeDir() + "/fresh";
  storeSettings(section("DetailTrace", {num("Active", 1), str("Path", dir)}));
  const ProbeRun run = runProbe();
  ASSERT_EQ(run.status, 0) << run.output;
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(dir + "/" + run.fileName("tqzdetail64")));
}

// Each row gives both queues the same filter and states what each file must then hold. Names match
// without regard to case, but " NLS" with its leading blank matches nothing, and "odbc" shows up
// in history alone because no detail record has that component.
TEST(TraceSettings, ComponentFiltersSelectRecordsOfEachQueue) {
  struct Case {
    const char* name;
    unsigned useFilter;
    const char* components;
    std::vector<std::string> detailRecords;
    std::vector<std::string> historyRecords;
  };
  const std::vector<Case> cases = {
      {"filter on, mixed case list", 1, "comm-api,NLS", {"Comm-API", "NLS"}, {"Comm-API", "NLS"}},
      {"filter on, empty list", 1, "", {}, {}},
      {"filter on, entries not trimmed", 1, " NLS,security,odbc", {"Security"}, {"Security", "ODBC"}},
      {"filter off, list ignored", 0, "NLS",
       {"Communication", "Comm-API", "Comm-SPI", "Comm-System", "NLS", "Security", "Configuration"},
       {"Communication", "Comm-API", "NLS", "Security", "ODBC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps the files of earlier runs out of the comparison.
    const std::string dir = tqztest::makeTempDir("filter");
    const std::vector<std::string> entries = {num("Active", 1), str("Path", dir), num("UseFilter", c.useFilter),
                                              str("Components", c.components)};
    storeSettings(section("DetailTrace", entries) + section("HistoryLog", entries));
    const ProbeRun run = runProbe();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(recordComponents(tqztest::readFile(dir + "/" + run.fileName("tqzdetail64")), ";probe trace of "),
              c.detailRecords);
    EXPECT_EQ(recordComponents(tqztest::readFile(dir + "/" + run.fileName("tqzhistory64")), ";I - probe message of "),
              c.historyRecords);
  }
}

}  // namespace
