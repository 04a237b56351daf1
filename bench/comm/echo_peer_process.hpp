/*
 * Spawns the echo server with its standard input and output on two pipes, reads the port it prints
 * and hands it to the benchmarks through peer(). The constructor works in a fixed order: scratch
 * folders and environment first, then pipes, spawn and port line. The write end of the input pipe
 * stays open for the life of the object, since its closing is what ends the server. The port stays
 * 0 if a pipe or the spawn fails.
 */
#pragma once
// The C echo peer (echo_peer.c) as a child process of a benchmark program,
// started once on first use with a temporary HOME and install folder for the
// library; it ends when the program ends (its input closes).
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/build_config.hpp"

extern char** environ;

namespace tqzbench {

class EchoPeer {
 public:
  EchoPeer() {
    char pattern[] = "/tmp/tqzbench.XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(root_ + "/home");
    std::filesystem::create_directories(root_ + "/install/etc");
    ::setenv("HOME", (root_ + "/home").c_str(), 1);
    tqz::platform::setInstallDirForTesting(root_ + "/install");
    ::signal(SIGPIPE, SIG_IGN);

    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // If the child kept this write end, its own input would never reach end of file, and the
    // destructor's waitpid would block.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(TQZ_ECHO_PEER), nullptr};
    int rc = posix_spawn(&pid_, TQZ_ECHO_PEER, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    toPeer_ = in[1];
    if (rc != 0) return;
    char line[32] = {};
    std::size_t have = 0;
    // Reads byte by byte up to the newline, which stays in the buffer; for "40123\n" have stops at
    // 5 and atoi ends at the newline.
    while (have < sizeof line - 1) {
      ssize_t n = ::read(out[0], line + have, 1);
      if (n <= 0 || line[have] == '\n') break;
      ++have;
    }
    ::close(out[0]);
    port_ = static_cast<unsigned int>(std::atoi(line));
  }
  ~EchoPeer() {
    if (toPeer_ >= 0) ::close(toPeer_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  EchoPeer(const EchoPeer&) = delete;
  EchoPeer& operator=(const EchoPeer&) = delete;

  unsigned int port() const { return port_; }

 private:
  std::string root_;
  pid_t pid_ = -1;
  int toPeer_ = -1;
  unsigned int port_ = 0;
};

inline EchoPeer& peer() {
  static EchoPeer instance;
  return instance;
}

}  // namespace tqzbench
