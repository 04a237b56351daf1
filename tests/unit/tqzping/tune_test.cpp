// tqzping /TUNE as a user runs it: connections and echo frames to the
// simulated host's echo service, the frames checked in the host's log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "installed_tools.hpp"
#include "support/hostsim.hpp"

namespace {

using tooltest::runTool;
using tooltest::ToolRun;

class TqzpingTune : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tooltest::installBuild(); }

  void SetUp() override {
    ASSERT_TRUE(host.running());
    host.command(R"("cmd": "security", "level": 2, "users": {"tqzuser": "Secret12"})");
  }

  ToolRun tune(const std::string& value) {
    return runTool("tqzping", host.address() + " /USER:tqzuser /PASSWORD:Secret12 /TUNE:" + value);
  }

  tqztest::HostSim host;
};

std::vector<std::string> linesStartingWith(const std::string& output, const std::string& prefix) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

TEST_F(TqzpingTune, EchoedFramesAreCountedTimedAndSeenByTheHost) {
  const ToolRun run = tune("7,2,3,100,on");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(has(run.output, "serv:7 conns:2 frames:3 size:100 echo-type:on quiet:off")) << run.output;
  EXPECT_TRUE(has(run.output, "Connecting to port:8475 using the following performance settings.")) << run.output;
  EXPECT_TRUE(has(run.output, "|   # 7      | ")) << run.output;
  EXPECT_EQ(linesStartingWith(run.output, "cnt: ").size(), 2u) << run.output;
  EXPECT_EQ(linesStartingWith(run.output, "dsc: ").size(), 2u);
  const auto sends = linesStartingWith(run.output, "snd: ");
  const auto receives = linesStartingWith(run.output, "rcv: ");
  ASSERT_EQ(sends.size(), 6u) << run.output;
  ASSERT_EQ(receives.size(), 6u);
  EXPECT_EQ(sends[0].substr(0, 40), "snd: cn 00001-00002 fr 00001-00003 sz   ");
  EXPECT_EQ(receives[5].substr(0, 40), "rcv: cn 00002-00002 fr 00003-00003 sz   ");
  EXPECT_TRUE(has(sends[0], " sz     100 ")) << sends[0];
  const auto summary = linesStartingWith(run.output, "---: ");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_TRUE(has(summary[0], " sum    1200 ")) << summary[0];

  const auto frames = host.waitForEvents("echo", 6);
  ASSERT_EQ(frames.size(), 6u);
  for (const std::string& frame : frames) {
    EXPECT_EQ(tqztest::HostSim::number(frame, "length"), 100);
    EXPECT_EQ(tqztest::HostSim::number(frame, "server_id"), 0xFFFF);
    EXPECT_EQ(tqztest::HostSim::number(frame, "request_id"), 0x7FFE);
    EXPECT_EQ(tqztest::HostSim::text(frame, "filler"), std::string(1, static_cast<char>('A' + 100 % 26)));
    EXPECT_EQ(tqztest::HostSim::text(frame, "final"), "#");
    EXPECT_TRUE(has(frame, "\"uniform\": true")) << frame;
  }
}

TEST_F(TqzpingTune, NoFramesMeansConnectionsOnly) {
  const ToolRun run = tune("7,2,0");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(linesStartingWith(run.output, "cnt: ").size(), 2u) << run.output;
  EXPECT_TRUE(linesStartingWith(run.output, "snd: ").empty());
  EXPECT_TRUE(host.events("echo").empty());
}

TEST_F(TqzpingTune, QuietSmallFrameIsTwentyBytesWithoutStepLines) {
  const ToolRun run = tune("7,1,1,10,on,on");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(linesStartingWith(run.output, "snd: ").empty()) << run.output;
  EXPECT_TRUE(linesStartingWith(run.output, "rcv: ").empty());
  const auto frames = host.waitForEvents("echo", 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(tqztest::HostSim::number(frames[0], "length"), 20);
  EXPECT_EQ(tqztest::HostSim::text(frames[0], "final"), "");
}

TEST_F(TqzpingTune, AFrameOfTwentyOneBytesCarriesOnlyTheFinalMark) {
  const ToolRun run = tune("7,1,1,21,off");
  ASSERT_EQ(run.status, 0) << run.output;
  // Echo off is not raw: the service is connected through the sign-on and
  // sends nothing.
  EXPECT_TRUE(host.events("echo").empty());
  const ToolRun raw = tune("7,1,2,21,on");
  ASSERT_EQ(raw.status, 0) << raw.output;
  const auto frames = host.waitForEvents("echo", 2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(tqztest::HostSim::number(frames[0], "length"), 21);
  EXPECT_EQ(tqztest::HostSim::text(frames[0], "filler"), "");
  EXPECT_EQ(tqztest::HostSim::text(frames[0], "final"), "#");
}

TEST_F(TqzpingTune, QuestionMarkShowsTheHelp) {
  const ToolRun run = tune("?");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(has(run.output, "***Tune Parmeters***")) << run.output;
  EXPECT_TRUE(host.events("echo").empty());
}


// The tool started directly (no shell between), its output into a file, so
// the test can signal it while it runs.
struct Child {
  pid_t pid = -1;
  std::string outputPath;
};

Child startTool(const std::vector<std::string>& arguments) {
  Child child;
  child.outputPath = tqztest::homeDir() + "/.tool-output";
  std::vector<std::string> argv = {tooltest::installedTool("tqzping")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  child.pid = ::fork();
  if (child.pid == 0) {
    FILE* out = std::freopen(child.outputPath.c_str(), "w", stdout);
    if (out == nullptr) ::_exit(127);
    ::dup2(STDOUT_FILENO, STDERR_FILENO);
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  return child;
}

// The exit status, or -1 when the child did not end within the limit (it is
// then killed).
int waitExit(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

TEST_F(TqzpingTune, SeveralInterruptsCancelOnceWithExit10) {
  // Every echo comes back a byte at a time: the test runs slowly, frame by
  // frame, while the signals arrive.
  host.misbehave(8475, "split", -1, R"("segments": [1], "delay_ms": 20)");
  const Child child = startTool({host.address(), "/USER:tqzuser", "/PASSWORD:Secret12", "/TUNE:7,3,1000,20,on"});
  ASSERT_GT(child.pid, 0);
  const auto frames = host.waitForEvents("echo", 2);
  ASSERT_GE(frames.size(), 2u);
  for (int i = 0; i < 3; ++i) {
    ::kill(child.pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  EXPECT_EQ(waitExit(child.pid, std::chrono::seconds(60)), 10);
  const std::string output = tqztest::readFile(child.outputPath);
  std::size_t notices = 0;
  for (std::size_t at = output.find("TQZ1137"); at != std::string::npos; at = output.find("TQZ1137", at + 1)) ++notices;
  EXPECT_EQ(notices, 1u) << output;
  // The test ends with the connection it was in.
  EXPECT_EQ(linesStartingWith(output, "cnt: ").size(), 1u) << output;
  EXPECT_EQ(linesStartingWith(output, "---: ").size(), 1u) << output;
}

// A host that stops answering in the middle of an echo: the receive ends
// with its time-out (the service's own, or the connect time-out when the
// service has none), the error line names the receive, and the run ends.
TEST_F(TqzpingTune, AStalledHostEndsTheRunWithATimeOutInsteadOfAHang) {
  struct Case {
    const char* name;
    const char* action;       // what the host does with the echo connections
    const char* override;     // tqzcopwr switches stored first, or null
    const char* timeout;      // the connect time-out switch, or ""
    const char* shownRcvTO;   // the receive time-out in the settings row
    bool interrupt;           // Ctrl-C while the host stalls
    int status;
  } cases[] = {
      {"connect time-out", "stall_after_header", nullptr, "/TIMEOUT:2", "|     2 |", false, 20},
      {"stored override", "silent", "/SVC:7 /RT:1", "", "|     1 |", false, 20},
      {"Ctrl-C while stalled", "silent", nullptr, "/TIMEOUT:2", "|     2 |", true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.command(R"("cmd": "clear")");
    host.misbehave(8475, c.action, -1);
    if (c.override != nullptr) {
      ASSERT_EQ(tooltest::runTool("tqzcopwr", c.override).status, 0);
    }
    std::vector<std::string> arguments = {host.address(), "/USER:tqzuser", "/PASSWORD:Secret12", "/TUNE:7,2,3,100,on"};
    if (*c.timeout != '\0') arguments.push_back(c.timeout);
    const std::size_t framesBefore = host.events("echo").size();
    const Child child = startTool(arguments);
    ASSERT_GT(child.pid, 0);
    ASSERT_GT(host.waitForEvents("echo", framesBefore + 1).size(), framesBefore);
    if (c.interrupt) {
      ::kill(child.pid, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ::kill(child.pid, SIGINT);
    }
    EXPECT_EQ(waitExit(child.pid, std::chrono::seconds(90)), c.status);
    const std::string output = tqztest::readFile(child.outputPath);
    if (c.override != nullptr) tooltest::runTool("tqzcopwr", "/SVC:7 /RMV");
    EXPECT_TRUE(has(output, c.shownRcvTO)) << output;
    EXPECT_TRUE(has(output, "Error! ")) << output;
    EXPECT_TRUE(has(output, "port:8475 tqzCO_Recv: rc=")) << output;
    // The first frame never came back: one connection, one frame, no more.
    EXPECT_EQ(linesStartingWith(output, "cnt: ").size(), 1u) << output;
    EXPECT_EQ(linesStartingWith(output, "snd: ").size(), 1u) << output;
    EXPECT_EQ(linesStartingWith(output, "dsc: ").size(), 1u) << output;
    EXPECT_EQ(linesStartingWith(output, "---: ").size(), 1u) << output;
    EXPECT_EQ(has(output, "TQZ1137"), c.interrupt) << output;
  }
}

}  // namespace
