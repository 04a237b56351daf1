#pragma once
// Shared pieces of the communications tests: a status callback that records
// the message numbers, a system parameter block aimed at an address, and
// seams over the socket calls and the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "comm/PiCoCallback.hpp"
#include "comm/PiCoParms.hpp"
#include "comm/PiCoSockets.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "comm/socket_system.hpp"
#include "support/hostsim.hpp"
#include "support/message_files.hpp"

namespace commtest {

struct Reported {
  unsigned int id;
  std::uint32_t messageClass;
  std::wstring text;
};

// Records every message the socket layer hands to the callback. Announcing
// a total makes the layer report even without an active trace.
class RecordingCallback : public PiCoCallback {
 public:
  RecordingCallback() { startup(1); }
  unsigned int reportMsg(unsigned int, PiSvMessage& message) override {
    std::lock_guard<std::mutex> hold(lock_);
    reported_.push_back({message.getHelpID(), message.getMessageClass(), message.getText()});
    if (stopAt != 0 && message.getHelpID() == stopAt) return stopWith;
    return 0;
  }
  std::vector<unsigned int> ids() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<unsigned int> out;
    for (const Reported& r : reported_) out.push_back(r.id);
    return out;
  }
  std::vector<unsigned int> errors() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<unsigned int> out;
    for (const Reported& r : reported_)
      if (r.messageClass == PiSvMessage::Error) out.push_back(r.id);
    return out;
  }
  bool saw(unsigned int id) const {
    std::vector<unsigned int> all = ids();
    return std::find(all.begin(), all.end(), id) != all.end();
  }
  std::wstring textOf(unsigned int id) const {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Reported& r : reported_)
      if (r.id == id) return r.text;
    return L"";
  }
  void reset() {
    std::lock_guard<std::mutex> hold(lock_);
    reported_.clear();
  }

  unsigned int stopAt = 0;
  unsigned int stopWith = 0;

 private:
  mutable std::mutex lock_;
  std::vector<Reported> reported_;
};

// A system's parameter block: its name (often the simulated host's address),
// lookup modes and connect time-out, with a recording callback.
struct TestSystem {
  explicit TestSystem(const std::string& systemName, unsigned long portLookupMode = 2,
                      unsigned long ipLookupMode = 0, unsigned long timeout = 10)
      : name(systemName), wideName(systemName.begin(), systemName.end()) {
    parms.systemName = name.c_str();
    parms.systemNameW = wideName.c_str();
    parms.portLookupMode = portLookupMode;
    parms.ipAddressLookupMode = ipLookupMode;
    parms.timeout = timeout;
    parms.callback = &callback;
  }
  void useConfiguration() {
    config = std::make_unique<PiCoSystemConfig>();
    parms.configuration = config.get();
  }

  std::string name;
  std::wstring wideName;
  RecordingCallback callback;
  std::unique_ptr<PiCoSystemConfig> config;
  SYSTEMPARMS parms;
};

// Installs itself as the socket calls for its lifetime; by default every call
// is the real one.
class SocketSeam : public tqz::comm::SocketSystem {
 public:
  SocketSeam() { previous_ = tqz::comm::setSocketSystemForTesting(this); }
  ~SocketSeam() override { tqz::comm::setSocketSystemForTesting(previous_); }

 private:
  tqz::comm::SocketSystem* previous_;
};

class FixedClock : public tqz::comm::WallClock {
 public:
  explicit FixedClock(std::int64_t now) : now_(now) { previous_ = tqz::comm::setWallClockForTesting(this); }
  ~FixedClock() override { tqz::comm::setWallClockForTesting(previous_); }
  std::int64_t nowSeconds() override { return now_; }
  void set(std::int64_t now) { now_ = now; }

 private:
  std::int64_t now_;
  tqz::comm::WallClock* previous_;
};

// A data stream: the 20-byte header (big-endian, correlation ID as given)
// and `payload` behind it.
inline std::vector<unsigned char> dataStream(std::uint16_t serverID, std::uint16_t requestID,
                                             std::uint32_t correlation, const std::string& payload) {
  std::vector<unsigned char> out(20 + payload.size());
  const std::uint32_t total = static_cast<std::uint32_t>(out.size());
  out[0] = static_cast<unsigned char>(total >> 24);
  out[1] = static_cast<unsigned char>(total >> 16);
  out[2] = static_cast<unsigned char>(total >> 8);
  out[3] = static_cast<unsigned char>(total);
  out[6] = static_cast<unsigned char>(serverID >> 8);
  out[7] = static_cast<unsigned char>(serverID);
  std::memcpy(&out[12], &correlation, 4);
  out[18] = static_cast<unsigned char>(requestID >> 8);
  out[19] = static_cast<unsigned char>(requestID);
  std::copy(payload.begin(), payload.end(), out.begin() + 20);
  return out;
}

// The test process's fixture: message files in place before the first text
// is read, and the process-wide message list empty.
class CommTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    PiSvMessage::clearMessageList();
  }
};

}  // namespace commtest

namespace commtest {

// Milliseconds since a point of the steady clock.
inline long long elapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace commtest
