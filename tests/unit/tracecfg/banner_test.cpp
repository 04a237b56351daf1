// The tools' banner and command-line splitter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/service/PiBbBanner.hpp"
#include "base/service/PiNlMriFile.hpp"
#include "nls/PiNlStrFile.hpp"
#include "base/util/PiBbCommandLine.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "support/message_files.hpp"
#include "support/test_support.hpp"

namespace {

// Checks the banner the tools print, the part of it that reaches the history log, and the
// splitting of a command line into switches and arguments. The banner tests first install the
// message files and open a history log in the test's home folder, then compare captured output and
// the log with text taken directly from the message source. The command-line tests need neither
// and work on small argument arrays.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Text of a message number read straight from the message source in the
// repository (not through the message-file reader).
std::string sourceText(unsigned int id) {
  // The tab belongs to the key, and the key must stand at the start of the line, so looking for
  // 955 does not stop at a longer number such as 9550. An unknown number fails the test but still
  // returns an empty string, so the caller carries on.
  std::ifstream in(tqztest::sourceDir() + "/core/messages/mri2924/tqzcomsg.txt");
  const std::string key = std::to_string(id) + "\t";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  ADD_FAILURE() << "no text " << id << " in the message source";
  return "";
}

TEST(Banner, ShowsProductVersionToolLineAndNoticesAndLogsVersionAndToolLine) {
  tqztest::installMessageFiles();
  const std::string log = tqztest::homeDir() + "/history.csv";
  // The queue has to be on before display() runs, since the log is read back afterwards.
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, log, tqz::trace::QueueSettings()));

  PiBbBanner banner("Communication");
  banner.setProgramTitle("TQZTRC");
  testing::internal::CaptureStdout();
  banner.display();
  const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());

  std::string version = sourceText(956);
  // The three inserts become 1, 1 and 0; insert[1] is the digit after the percent sign. A text
  // lacking one of them would make replace() throw.
  for (const char* insert : {"%1", "%2", "%3"}) {
    version.replace(version.find(insert), 2, insert[1] == '3' ? "0" : "1");
  }
  const std::vector<std::string> expected = {"",
                                             "Morvanta",
                                             version,
                                             "TQZTRC",
                                             sourceText(955),
                                             sourceText(961),
                                             sourceText(962),
                                             sourceText(964),
                                             ""};
  EXPECT_EQ(lines, expected);

  // Only the version and the tool's line reach the history log, as
  // information messages of the banner's component.
  std::vector<std::string> logged;
  for (const std::string& line : linesOf(tqztest::readFile(log))) {
    // The message text lies between this marker, five characters long, and the last semicolon of
    // the line. Lines without the marker are passed over.
    const std::size_t at = line.find(";I - ");
    if (at == std::string::npos) continue;
    EXPECT_NE(line.find(";Communication;"), std::string::npos) << line;
    logged.push_back(line.substr(at + 5, line.rfind(';') - at - 5));
  }
  EXPECT_EQ(logged, (std::vector<std::string>{version, "TQZTRC"}));
}

TEST(Banner, ToolLineComesFromTheToolsMessageFileWhenAnIdIsSet) {
  tqztest::installMessageFiles();
  const std::string log = tqztest::homeDir() + "/history.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, log, tqz::trace::QueueSettings()));
  // The cases hold references to the message files, so this object must outlive the loop.
  const PiNlStrFile missing("tqznone.dll");
  struct Case {
    const PiNlMriFile& file;
    unsigned int id;
    std::string line;
  } cases[] = {{CO_MsgFile, 1068, sourceText(1068)},
               // a missing file: its stand-in, once, with the number meant
               {missing, 1068, "TQZNL0202 - tqznone.dll(1068)"},
               // id 0: the title
               {CO_MsgFile, 0, "TITLE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PiBbBanner banner("Communication");
    banner.setProgramTitle("TITLE");
    banner.setProgramMessage(c.file, c.id);
    testing::internal::CaptureStdout();
    banner.display();
    const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStdout());
    ASSERT_GE(lines.size(), 4u);
    // The tool's line is the fourth one, after the empty line, the company line and the version.
    EXPECT_EQ(lines[3], c.line);
    EXPECT_NE(tqztest::readFile(log).find(";I - " + c.line + ";"), std::string::npos);
  }
}

TEST(CommandLine, SplitsSwitchesFromArgumentsInOrder) {
  struct Case {
    std::vector<const char*> argv;
    std::vector<std::string> switches;
    std::vector<std::string> arguments;
  };
  // The program name lands in neither list. Just one leading slash or dash is removed, so "--DT:1"
  // keeps its second dash and a lone "/" becomes an empty switch. Repeated switches are all kept,
  // in order.
  const std::vector<Case> cases = {
      {{"tool", "/Host:a", "-v", "file"}, {"Host:a", "v"}, {"file"}},
      {{"tool"}, {}, {}},
      {{"tool", "a", "/", "-", "b", "/x:1:2", "/x:3"}, {"", "", "x:1:2", "x:3"}, {"a", "b"}},
      {{"tool", "--DT:1", "//p"}, {"-DT:1", "/p"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    PiBbCommandLine line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(std::vector<std::string>(line.switches().begin(), line.switches().end()), c.switches);
    EXPECT_EQ(std::vector<std::string>(line.arguments().begin(), line.arguments().end()), c.arguments);
  }
}

TEST(CommandLine, UpperCaseAllChangesSwitchesAndArguments) {
  // These are string literals, which must not be written to, so the test relies on upperCaseAll()
  // changing the object's own copies. A switch's value is changed along with its name.
  const char* argv[] = {"tool", "/dt:on", "file.x"};
  PiBbCommandLine line(3, const_cast<char**>(argv));
  line.upperCaseAll();
  EXPECT_EQ(line.switches()[0], "DT:ON");
  EXPECT_EQ(line.arguments()[0], "FILE.X");
}

TEST(CommandLine, WriteEndsTheLineOnlyWhenAsked) {
  testing::internal::CaptureStdout();
  PiBbCommandLine::Write("a", false);
  // A null text adds nothing itself but still ends the line, which is where the line end after "a"
  // comes from.
  PiBbCommandLine::Write(nullptr, true);
  PiBbCommandLine::Write("b", true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\nb\n");
}

}  // namespace
