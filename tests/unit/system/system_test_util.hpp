/*
 * Gives tests a simulated host and the means to talk to it. SystemTest starts from a running host,
 * hostSecurity tells it which user and password to accept, and makeSystem creates a system object
 * with the same credentials, aimed at the host's address. EchoOrder builds a request by hand and
 * keeps the reply, while RecordingCallback notes the messages reported to it and can ask for a
 * cancel. What the host saw is read back from its event lines.
 */
#pragma once
// Shared pieces of the system-object tests: a simulated host with users and
// a password level, a system object aimed at it, a recording callback, and
// raw work orders that echo through the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "comm/PiCoCallback.hpp"
#include "comm/PiCoServer.hpp"
#include "comm/PiCoWorkOrder.hpp"
#include "support/hostsim.hpp"
#include "support/message_files.hpp"
#include "system/PiCoSystem.hpp"

namespace systest {

constexpr unsigned long kDatabase = 4;
constexpr unsigned long kDataQueue = 6;
constexpr unsigned long kFile = 2;
constexpr unsigned int kDatabasePort = 8471;
constexpr const char* kUser = "tqzuser";
constexpr const char* kPassword = "Secret12";

// Records the message numbers a callback receives.
class RecordingCallback : public PiCoCallback {
 public:
  // The lock is held until the base class returns, and std::mutex is not recursive, so nothing
  // called from here may use ids() or saw().
  unsigned int reportMsg(unsigned int step, PiSvMessage& message) override {
    std::lock_guard<std::mutex> hold(lock_);
    ids_.push_back(message.getHelpID());
    texts_.push_back(message.getText());
    // Only messages with the chosen number are counted, and the cancel is requested at the match
    // numbered cancelAfter: with 3, the first two pass. A cancelAt of 0 turns this off.
    if (cancelAt != 0 && message.getHelpID() == cancelAt && ++seen_ == cancelAfter) setPendingResult(1);
    return PiCoCallback::reportMsg(step, message);
  }
  unsigned int startup(unsigned int total) override {
    started.push_back(total);
    return PiCoCallback::startup(total);
  }
  std::vector<unsigned int> ids() const {
    std::lock_guard<std::mutex> hold(lock_);
    return ids_;
  }
  bool saw(unsigned int id) const {
    // Searches a copy, so the lock is free again before the search starts.
    auto all = ids();
    return std::find(all.begin(), all.end(), id) != all.end();
  }
  std::vector<unsigned int> started;
  unsigned int cancelAt = 0;
  int cancelAfter = 1;

 private:
  mutable std::mutex lock_;
  std::vector<unsigned int> ids_;
  std::vector<std::wstring> texts_;
  int seen_ = 0;
};

// Deletes a system object the test created.
struct SystemDeleter {
  void operator()(PiCoSystem* system) const { PiCoSystem::destroy(system); }
};
using SystemPtr = std::unique_ptr<PiCoSystem, SystemDeleter>;

// A raw work order whose reply is read into one buffer sized from its header.
class EchoOrder : public PiCoWorkOrder {
 public:
  EchoOrder(PiCoServerWorkQueue& queue, const std::string& payload) {
    setCorrelationIDField(queue.getCorrelationID());
    request_.assign(20 + payload.size(), 0);
    const std::uint32_t total = static_cast<std::uint32_t>(request_.size());
    // The total length, header included, goes out high byte first: a payload of 5 bytes gives 25,
    // stored as 00 00 00 19.
    request_[0] = static_cast<unsigned char>(total >> 24);
    request_[1] = static_cast<unsigned char>(total >> 16);
    request_[2] = static_cast<unsigned char>(total >> 8);
    request_[3] = static_cast<unsigned char>(total);
    request_[6] = 0xE0;
    request_[7] = 0x04;
    const std::uint32_t id = getCorrelationID();
    // Copied in the machine's own byte order, unlike the length above.
    std::memcpy(&request_[12], &id, 4);
    request_[18] = 0x18;
    request_[19] = 0x05;
    std::copy(payload.begin(), payload.end(), request_.begin() + 20);
    send_.count = 1;
    send_.totalBytes = total;
    send_.entries[0].length = total;
    // The list points into this object's own buffer, so request_ must not be resized and the order
    // must stay alive and in place while it is in use.
    send_.entries[0].address = request_.data();
    sendList = &send_;
  }
  bool isReceiveDone() override { return received_; }
  PiCoBufferList* recvbs(const ds_header& header) override {
    reply_.assign(header.totalLength, 0);
    receive_.count = 1;
    receive_.totalBytes = header.totalLength;
    receive_.entries[0].length = header.totalLength;
    receive_.entries[0].address = reply_.data();
    // Set when the buffer is handed out, so isReceiveDone speaks of buffers still wanted, not of
    // bytes that have arrived.
    received_ = true;
    return &receive_;
  }
  std::string payload() const {
    // A reply of 20 bytes or fewer has no payload and yields an empty string.
    return reply_.size() > 20 ? std::string(reply_.begin() + 20, reply_.end()) : std::string();
  }
  // Clears only the flag; the request and its correlation ID stay as built.
  void reset() { received_ = false; }

 private:
  std::vector<unsigned char> request_;
  std::vector<unsigned char> reply_;
  PiCoBufferList send_{};
  PiCoBufferList receive_{};
  bool received_ = false;
};

class SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    PiSvMessage::clearMessageList();
    ASSERT_TRUE(host.running());
  }

  // The host's password level and its one user.
  void hostSecurity(int level, const std::string& extra = "") {
    // `extra` is appended right after the users' closing brace, so it must bring its own leading
    // comma.
    host.command(R"("cmd": "security", "level": )" + std::to_string(level) + R"(, "users": {")" +
                 std::string(kUser) + R"(": ")" + kPassword + R"("})" + extra);
  }

  // A null user or password leaves that setting untouched. If creation fails, the test is marked
  // as failed and an empty pointer comes back.
  SystemPtr makeSystem(const char* user = kUser, const char* password = kPassword) {
    PiCoSystem* system = nullptr;
    EXPECT_EQ(PiCoSystem::create(&system, host.address().c_str(), nullptr), 0u);
    if (system == nullptr) return SystemPtr();
    system->setPortLookupMode(2);
    system->setConnectTimeout(10);
    if (user != nullptr) {
      EXPECT_EQ(system->setUserID(user), 0u);
    }
    if (password != nullptr) {
      EXPECT_EQ(system->setPassword(password), 0u);
    }
    return SystemPtr(system);
  }

  std::vector<std::string> requestsWithID(long long requestID) const {
    std::vector<std::string> out;
    for (const std::string& line : host.events("request"))
      if (tqztest::HostSim::number(line, "request_id") == requestID) out.push_back(line);
    return out;
  }

  // gtest builds a fixture per test, so each has its own host, which outlives the system objects
  // local to the test body.
  tqztest::HostSim host;
};

inline long long elapsedMs(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace systest
