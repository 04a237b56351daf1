/*
 * Runs the Python host as a child process and talks to it in lines: JSON commands go to its
 * standard input, answers come back from its standard output. The constructor sets the pid and
 * both pipe ends, and the address only once the host has printed its READY line. Answers pair with
 * commands by order alone, since readLine is the one reader of the pipe and keeps what follows a
 * newline in pending_. Log queries leave the pipes alone: each rereads the log file from its
 * start, and the waiting calls repeat such a query until it is satisfied or time runs out.
 */
#include "support/hostsim.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "support/test_support.hpp"

extern char** environ;

namespace tqztest {

namespace {

// No fixed limit for what the host is sure to answer (its start, a control
// command): on a loaded machine it starts and answers at the machine's pace,
// and its output ends if it dies. The test's own time-out covers a host
// that hangs.
constexpr std::chrono::milliseconds kUntilAnswered = std::chrono::milliseconds::max();

// Setting -1 makes a second call harmless: stop() runs again in the destructor after a failed
// start.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

HostSim::HostSim() : HostSim(std::vector<unsigned int>()) {}

HostSim::HostSim(const std::vector<unsigned int>& requiredPorts) {
  // A host that went away must fail the test, not kill it on the next write.
  ::signal(SIGPIPE, SIG_IGN);
  logPath_ = makeTempDir("hostsim") + "/requests.log";
  int in[2], out[2];
  // Close-on-exec keeps these ends out of other programs the test starts; a stray copy of in[1]
  // would hide the end of input from the host. The dup2 copies on 0 and 1 lose the flag, so the
  // host does get those.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "hostsim: pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);

  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    // The 11 characters include the "=", so only this very variable is dropped, leaving the one
    // appended below as the sole entry.
    if (std::strncmp(*e, "PYTHONPATH=", 11) != 0) envText.emplace_back(*e);
  }
  envText.push_back("PYTHONPATH=" + sourceDir() + "/tests/hostsim");
  envText.push_back("PYTHONDONTWRITEBYTECODE=1");
  // The pointers lead into envText's strings, so they are taken only after its last push_back; a
  // later one could move the strings.
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  std::string python = TQZ_TEST_PYTHON;
  std::vector<std::string> argText = {python, "-m", "hostsim", "--log", logPath_};
  if (!requiredPorts.empty()) {
    std::string list;
    for (unsigned int port : requiredPorts) list += (list.empty() ? "" : ",") + std::to_string(port);
    argText.push_back("--require");
    argText.push_back(list);
  }
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  int rc = posix_spawn(&pid_, python.c_str(), &actions, nullptr, argv.data(), env.data());
  // The host's ends are closed here as well: with out[1] still open in this process, a host that
  // died would never show as end of output, and readLine would wait forever.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  toHost_ = in[1];
  fromHost_ = out[0];
  // posix_spawn returns the error number itself, so the message uses rc, not errno.
  if (rc != 0) {
    pid_ = -1;
    ADD_FAILURE() << "hostsim: cannot start " << python << ": " << std::strerror(rc);
    return;
  }
  std::string ready = readLine(kUntilAnswered);
  if (ready.rfind("READY ", 0) != 0) {
    ADD_FAILURE() << "hostsim did not start: '" << ready << "'";
    stop();
    return;
  }
  address_ = ready.substr(6);
}

HostSim::~HostSim() { stop(); }

void HostSim::stop() {
  closeFd(toHost_);  // end of input: the host stops
  if (pid_ > 0) {
    int status = 0;
    // About 5 seconds (100 times 50 ms) to end by itself before it is killed; either way it is
    // reaped, leaving no zombie.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  // Closed only after the host is gone, so that what it prints while stopping does not meet a
  // broken pipe.
  closeFd(fromHost_);
}

// Gives the next line without its newline, or "" when the time is up, the output ends or reading
// fails.
std::string HostSim::readLine(std::chrono::milliseconds limit) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    int wait = -1;
    if (limit != kUntilAnswered) {
      // Counted from the start on each round, so interruptions and partial lines do not stretch
      // the limit.
      const auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      if (left.count() <= 0) return "";
      // poll takes an int, so a longer wait is cut to 1 << 30 ms and the loop goes round again.
      wait = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
    }
    if (fromHost_ < 0) return "";
    pollfd p{fromHost_, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0 && errno != EINTR) return "";
    if (ready <= 0) continue;
    char buffer[4096];
    ssize_t n = ::read(fromHost_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string HostSim::command(const std::string& members) {
  std::string line = "{" + members + "}\n";
  if (toHost_ < 0 || ::write(toHost_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    ADD_FAILURE() << "hostsim: cannot send " << line;
    return "";
  }
  std::string answer = readLine(kUntilAnswered);
  // The match is on text, with exactly one space after the colon; an empty answer from a host that
  // ended fails here too.
  if (answer.find("\"ok\": true") == std::string::npos) ADD_FAILURE() << "hostsim refused " << line << answer;
  return answer;
}

void HostSim::misbehave(unsigned int port, const std::string& action, int count, const std::string& extra) {
  std::string members = "\"cmd\": \"misbehave\", \"port\": " + std::to_string(port) + ", \"action\": \"" + action +
                        "\", \"count\": " + std::to_string(count);
  if (!extra.empty()) members += ", " + extra;
  command(members);
}

void HostSim::refuse(unsigned int port) { command("\"cmd\": \"refuse\", \"port\": " + std::to_string(port)); }
void HostSim::restore(unsigned int port) { command("\"cmd\": \"restore\", \"port\": " + std::to_string(port)); }
void HostSim::blackhole(unsigned int port) { command("\"cmd\": \"blackhole\", \"port\": " + std::to_string(port)); }
void HostSim::clear() { command("\"cmd\": \"clear\""); }

std::vector<std::string> HostSim::log() const {
  std::vector<std::string> lines;
  std::string all = readFile(logPath_);
  std::size_t from = 0;
  for (;;) {
    std::size_t end = all.find('\n', from);
    if (end == std::string::npos) break;  // a line still being written is left out
    lines.push_back(all.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// The closing quote is part of the key, so "close" does not match an event whose name merely
// begins with it.
std::vector<std::string> HostSim::events(const std::string& event) const {
  std::vector<std::string> found;
  const std::string key = "\"event\": \"" + event + "\"";
  for (std::string& line : log())
    if (line.find(key) != std::string::npos) found.push_back(std::move(line));
  return found;
}

// The predicate is asked before the clock, so it runs at least once even with a limit of zero.
bool HostSim::waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> HostSim::waitForEvents(const std::string& event, std::size_t count,
                                                std::chrono::milliseconds limit) const {
  std::vector<std::string> found;
  waitFor(
      [&] {
        found = events(event);
        return found.size() >= count;
      },
      limit);
  // May hold fewer than count lines when time ran out, so callers check the size before indexing.
  return found;
}

// From {"event": "request", "port": 8471}, "event" gives request and "port" gives 8471. A string
// ends at the next quote and anything else at the next comma or brace, so escapes and nested
// values are not handled.
std::string HostSim::text(const std::string& line, const std::string& name) {
  const std::string key = "\"" + name + "\": ";
  std::size_t at = line.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  if (at < line.size() && line[at] == '"') {
    std::size_t end = line.find('"', at + 1);
    return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
  }
  std::size_t end = line.find_first_of(",}", at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A missing member gives -1, the same as a logged -1; text that is no number makes stoll throw.
long long HostSim::number(const std::string& line, const std::string& name) {
  std::string value = text(line, name);
  return value.empty() ? -1 : std::stoll(value);
}

std::string HostSim::bytes(const std::string& line, const std::string& name) {
  std::string hex = text(line, name);
  std::string out;
  // Two digits a byte: "0aff" gives 0x0A and 0xFF, and an odd last digit is dropped.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace tqztest
