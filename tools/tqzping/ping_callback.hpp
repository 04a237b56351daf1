#pragma once
// The status callback of a verification: each message goes out with a
// prefix by its class, and the cancel code set by Ctrl-C stops the run.
#include <csignal>
#include <string>

#include "comm/PiCoCallback.hpp"

namespace tqz::ping {

constexpr unsigned int kCancelled = 8013;

class PingCallback : public PiCoCallback {
 public:
  // Loads the prefixes once, before anything can be reported.
  void loadTexts();
  void setVerbose(bool on) { verbose_ = on; }

  unsigned int reportMsg(unsigned int step, PiSvMessage& message) override;
  unsigned int group(unsigned int kind, PiSvMessage& message) override;

 private:
  unsigned int cancelCode();

  static constexpr std::size_t kLineBuffer = 4100;
  bool verbose_ = false;
  std::string prefixes_[3];
  std::string line_;
};

extern PingCallback pingCallback;

// Set by the Ctrl-C handler; the callback and the throughput test poll it.
extern volatile std::sig_atomic_t cancelRequested;
// Installs the handler for SIGINT and SIGQUIT; notice is written once, at
// the first signal.
void installCtrlHandler(const std::string& notice);

}  // namespace tqz::ping
