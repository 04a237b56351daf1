/*
 * Turns verification messages into output lines and carries a Ctrl-C into the running operation.
 * The signal handler only sets cancelRequested and writes a prepared notice; cancelCode later
 * turns that flag into the pending result that reportMsg and group return. loadTexts has to run
 * before the first report, or the prefixes are empty.
 */
#include "ping_callback.hpp"

#include <unistd.h>

#include <cstring>

#include "base/service/PiSvMessage.hpp"
#include "ping_output.hpp"

namespace tqz::ping {

PingCallback pingCallback;
volatile std::sig_atomic_t cancelRequested = 0;

namespace {

// The notice lives in static storage so the handler only writes bytes.
char gNotice[512];
std::size_t gNoticeLength = 0;

void ctrlHandler(int) {
  if (cancelRequested == 0) {
    cancelRequested = 1;
    const ssize_t written = ::write(STDOUT_FILENO, gNotice, gNoticeLength);
    (void)written;
  }
}

}  // namespace

void installCtrlHandler(const std::string& notice) {
  const std::string line = notice + "\n";
  // Longer notices are cut to the 512 bytes of the static buffer, which is filled before the
  // handler that reads it is installed.
  gNoticeLength = std::min(line.size(), sizeof gNotice);
  std::memcpy(gNotice, line.data(), gNoticeLength);
  struct sigaction action {};
  action.sa_handler = ctrlHandler;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART a blocking system call can return with EINTR instead of resuming after the
  // signal.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
}

void PingCallback::loadTexts() {
  prefixes_[0] = messageText(1138);
  prefixes_[1] = messageText(1139);
  prefixes_[2] = messageText(1140);
}

unsigned int PingCallback::cancelCode() {
  if (cancelRequested != 0) setPendingResult(kCancelled);
  return getPendingResult();
}

unsigned int PingCallback::reportMsg(unsigned int, PiSvMessage& message) {
  const std::uint32_t messageClass = message.getMessageClass();
  // Classes above 2 have no prefix entry and are indented by four blanks instead.
  line_ = messageClass <= 2 ? prefixes_[messageClass] : std::string("    ");
  line_ += narrowText(message.getText());
  if (line_.size() >= kLineBuffer) line_.resize(kLineBuffer - 1);
  // Without /V only classes 1 and 2 are written at once; other text waits in line_, where the next
  // message replaces it.
  if (verbose_ || messageClass == 1 || messageClass == 2) {
    write(line_);
    line_.clear();
  }
  return cancelCode();
}

unsigned int PingCallback::group(unsigned int, PiSvMessage&) {
  // Quiet runs print the last line held back here; verbose runs have already printed it and get an
  // empty line as a separator.
  write(verbose_ ? std::string() : line_);
  return cancelCode();
}

}  // namespace tqz::ping
