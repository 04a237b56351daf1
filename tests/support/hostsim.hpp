#pragma once
// The simulated host (tests/hostsim) as a test fixture: one Python process on
// a loopback address of its own, driven over its control channel, with its
// request log readable while it runs.
//
//   tqztest::HostSim host;                     // started; the test fails if it cannot be
//   host.misbehave(8471, "split", 1, R"("segments": [1], "delay_ms": 1)");
//   ... connect the code under test to host.address() ...
//   auto requests = host.events("request");
//   EXPECT_EQ(tqztest::HostSim::number(requests[0], "request_id"), 0x1234);
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tqztest {

class HostSim {
 public:
  HostSim();
  // Also holding each of requiredPorts (ports the host otherwise takes only
  // when they are free on its address), on an address where all are free.
  explicit HostSim(const std::vector<unsigned int>& requiredPorts);
  HostSim(const HostSim&) = delete;
  HostSim& operator=(const HostSim&) = delete;
  ~HostSim();

  bool running() const { return pid_ > 0 && !address_.empty(); }
  const std::string& address() const { return address_; }
  const std::string& logPath() const { return logPath_; }

  // Sends one control command, given as the members of a JSON object
  // (without braces); returns the answer line. A refused command fails the
  // test.
  std::string command(const std::string& members);
  // Arms an action for the next `count` connections to the port; `extra`
  // adds parameters as JSON members ("\"length\": 2").
  void misbehave(unsigned int port, const std::string& action, int count = 1, const std::string& extra = "");
  void refuse(unsigned int port);
  void restore(unsigned int port);
  void blackhole(unsigned int port);
  void clear();

  // The request log, a JSON object a line.
  std::vector<std::string> log() const;
  // The log lines of one event ("accept", "request", "mapper", "chunk", "close", ...).
  std::vector<std::string> events(const std::string& event) const;
  // Polls until the predicate holds or the time is up; the last answer.
  bool waitFor(const std::function<bool()>& ready,
               std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;
  // Waits until the log holds at least `count` lines of the event.
  std::vector<std::string> waitForEvents(const std::string& event, std::size_t count,
                                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) const;

  // Members of one flat log line: a string member without its quotes, or a
  // number.
  static std::string text(const std::string& line, const std::string& name);
  static long long number(const std::string& line, const std::string& name);
  // The bytes of a hexadecimal member.
  static std::string bytes(const std::string& line, const std::string& name);

 private:
  std::string readLine(std::chrono::milliseconds limit);
  void stop();

  pid_t pid_ = -1;
  int toHost_ = -1;
  int fromHost_ = -1;
  std::string pending_;
  std::string address_;
  std::string logPath_;
};

}  // namespace tqztest
