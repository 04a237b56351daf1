// A server connection's work queue is handed to the clients waiting for it
// in the order they asked: a thread that holds it request after request, and
// asks again as soon as it lets it go, waits behind a client that asked
// during its hold, whether that client's wait can be ended
// (requestExclusiveAccessUnless) or not. A waiter whose wait is ended leaves
// the line at once, holding nothing, and the holder takes the queue again
// inside its own hold whoever waits.
//
// The waiters are held where they stand (ThreadHold) when the queue is let
// go: a queue that is only let go, not handed over, is then taken back by
// the thread that let it go, every time.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/PiCoServer.hpp"
#include "comm/SYSTEMPARMS.hpp"
#include "support/thread_hold.hpp"

namespace {

using tqztest::ThreadHold;
using tqztest::threadSleeps;
using tqztest::waitUntil;

bool stopWhenSet(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }

// A thread that takes the queue the way its row says and notes its turn.
struct Client {
  enum class Way { kPlain, kCancellable };
  Way way = Way::kPlain;
  std::string name;
  std::atomic<bool> stop{false};
  std::atomic<pid_t> tid{0};
  std::atomic<int> outcome{-1};  // 1 had the queue, 0 its wait was ended
  std::thread thread;
};

class QueueTurns : public ::testing::Test {
 protected:
  // The order of the holds, written by whoever holds the queue; read and
  // cleared.
  void note(const std::string& who) { turns_.push_back(who); }
  std::vector<std::string> turns() {
    server.requestExclusiveAccess();
    std::vector<std::string> out;
    out.swap(turns_);
    server.releaseExclusiveAccess();
    return out;
  }

  void start(Client& c) {
    c.thread = std::thread([this, &c] {
      c.tid = tqztest::currentThreadId();
      const bool had = c.way == Client::Way::kPlain
                           ? (server.requestExclusiveAccess(), true)
                           : server.requestExclusiveAccessUnless(&stopWhenSet, &c.stop);
      if (had) {
        note(c.name);
        server.releaseExclusiveAccess();
      }
      c.outcome = had ? 1 : 0;
    });
  }
  // Started, and asleep in the line.
  bool waiting(Client& c) {
    return waitUntil([&] { return c.tid.load() != 0 && threadSleeps(c.tid.load()); });
  }

  SYSTEMPARMS parms;
  PiCoServer server{4, parms};  // never connected: its exclusive access alone

 private:
  std::vector<std::string> turns_;
};

// The holder: takes the queue, waits for the word to go on, lets the queue
// go (a nested take and release first, whoever waits) and asks for it again
// at once, twice over.
class Holder {
 public:
  explicit Holder(PiCoServer& server, std::function<void(const std::string&)> note)
      : thread_([this, &server, note] {
          tid_ = tqztest::currentThreadId();
          server.requestExclusiveAccess();
          {
            std::unique_lock<std::mutex> hold(lock_);
            holding_ = true;
            changed_.notify_all();
            changed_.wait(hold, [&] { return go_; });
          }
          server.requestExclusiveAccess();  // its own take inside its hold
          server.releaseExclusiveAccess();
          note("H1");
          server.releaseExclusiveAccess();
          letGo_ = true;
          for (const char* name : {"H2", "H3"}) {
            server.requestExclusiveAccess();
            heldAgain_ = true;
            note(name);
            server.releaseExclusiveAccess();
          }
        }) {}
  ~Holder() {
    if (thread_.joinable()) thread_.join();
  }
  void awaitHolding() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return holding_; });
  }
  void go() {
    std::lock_guard<std::mutex> hold(lock_);
    go_ = true;
    changed_.notify_all();
  }
  // It let the queue go and then had it again, or waits for it in the line.
  bool askedAgain() {
    return waitUntil([&] { return letGo_.load() && (heldAgain_.load() || threadSleeps(tid_.load())); });
  }
  void join() { thread_.join(); }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool holding_ = false;
  bool go_ = false;
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> letGo_{false};
  std::atomic<bool> heldAgain_{false};
  std::thread thread_;
};

TEST_F(QueueTurns, AClientThatAskedDuringAHoldGetsTheQueueRightAfterItNotTheHolderAskingAgain) {
  for (Client::Way way : {Client::Way::kPlain, Client::Way::kCancellable}) {
    SCOPED_TRACE(way == Client::Way::kPlain ? "plain waiter" : "waiter that a cancel may end");
    ThreadHold holds;
    Holder holder(server, [this](const std::string& who) { note(who); });
    holder.awaitHolding();
    Client waiter;
    waiter.way = way;
    waiter.name = "W";
    start(waiter);
    ASSERT_TRUE(waiting(waiter));
    ASSERT_TRUE(holds.hold(waiter.thread.native_handle()));
    holder.go();
    ASSERT_TRUE(holder.askedAgain());
    holds.releaseAll();
    holder.join();
    waiter.thread.join();
    EXPECT_EQ(waiter.outcome.load(), 1);
    EXPECT_EQ(turns(), (std::vector<std::string>{"H1", "W", "H2", "H3"}));
  }
}

TEST_F(QueueTurns, WaitersGetTheQueueInTheOrderTheyAskedAndOneWhoseWaitIsEndedLeavesTheLineAtOnce) {
  ThreadHold holds;
  Holder holder(server, [this](const std::string& who) { note(who); });
  holder.awaitHolding();
  Client clients[4];
  const Client::Way ways[4] = {Client::Way::kPlain, Client::Way::kCancellable, Client::Way::kCancellable,
                               Client::Way::kPlain};
  for (int n = 0; n < 4; ++n) {
    clients[n].way = ways[n];
    clients[n].name = "W" + std::to_string(n + 1);
    start(clients[n]);
    ASSERT_TRUE(waiting(clients[n])) << clients[n].name;
  }

  // W2's wait is ended while the queue is held: it is back without it, the
  // others wait on.
  clients[1].stop = true;
  server.wakeExclusiveAccessWaiters();
  clients[1].thread.join();
  EXPECT_EQ(clients[1].outcome.load(), 0) << "a waiter whose wait was ended had the queue";
  for (int n : {0, 2, 3}) EXPECT_EQ(clients[n].outcome.load(), -1) << clients[n].name;
  bool tookFromTheHolder = true;
  std::thread([&] {
    tookFromTheHolder = server.tryExclusiveAccess();
    if (tookFromTheHolder) server.releaseExclusiveAccess();
  }).join();
  EXPECT_FALSE(tookFromTheHolder);

  for (int n : {0, 2, 3}) ASSERT_TRUE(holds.hold(clients[n].thread.native_handle())) << clients[n].name;
  holder.go();
  ASSERT_TRUE(holder.askedAgain());
  holds.releaseAll();
  holder.join();
  for (int n : {0, 2, 3}) {
    clients[n].thread.join();
    EXPECT_EQ(clients[n].outcome.load(), 1) << clients[n].name;
  }
  EXPECT_EQ(turns(), (std::vector<std::string>{"H1", "W1", "W3", "W4", "H2", "H3"}));
  EXPECT_TRUE(server.tryExclusiveAccess()) << "the queue stayed taken after the last hold";
  server.releaseExclusiveAccess();
}

}  // namespace
