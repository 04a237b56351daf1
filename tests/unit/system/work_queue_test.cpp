// Server connections and their work queues against the simulated host:
// replies matched by correlation ID across threads, nested connects, end
// templates, and connections that end while orders wait.
#include <atomic>
#include <thread>

#include "platform/return_codes.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

using tqztest::HostSim;

class WorkQueue : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    hostSecurity(2);
  }
};

TEST_F(WorkQueue, TwoThreadsGetTheirOwnRepliesWhenTheHostAnswersInReverse) {
  // The host collects two requests and answers the later one first, so a thread can meet the reply
  // meant for the other. Only the correlation ID tells them apart.
  host.misbehave(kDatabasePort, "reverse", 1, R"("batch": 2)");
  SystemPtr system = makeSystem();
  PiCoServerWorkQueue* queue = nullptr;
  ASSERT_EQ(system->connect(kDatabase, &queue), 0u);
  ASSERT_NE(queue, nullptr);
  std::atomic<int> sent{0};
  std::string got[2];
  // Starts at a failure value, so a result that was never stored can't pass for success.
  unsigned long rcs[2] = {1, 1};
  auto worker = [&](int i) {
    EchoOrder order(*queue, i == 0 ? "first thread" : "second thread");
    queue->enq(order);
    // Neither thread starts to wait until both requests have been queued, so two orders are
    // outstanding when the replies come in.
    ++sent;
    while (sent.load() < 2) std::this_thread::yield();
    rcs[i] = queue->deqWait(order);
    got[i] = order.payload();
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(rcs[0], 0u);
  EXPECT_EQ(rcs[1], 0u);
  EXPECT_EQ(got[0], "first thread");
  EXPECT_EQ(got[1], "second thread");
}

TEST_F(WorkQueue, CorrelationIDsStartAtOneForEachServer) {
  SystemPtr system = makeSystem();
  PiCoServer* server = nullptr;
  // CreateOrAny yields a server object without a connection, so no exchange has used up a
  // correlation ID before the first call. Each call hands out the next number.
  ASSERT_EQ(system->getServer(kDatabase, &server, PiCoSystem::CreateOrAny), 0u);
  EXPECT_EQ(server->getCorrelationID(), 1u);
  EXPECT_EQ(server->getCorrelationID(), 2u);
}

TEST_F(WorkQueue, NestedConnectsShareOneConnectionAndTheLastDisconnectSendsTheEndTemplate) {
  SystemPtr system = makeSystem();
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  // The second connect only adds a use of the existing connection; the host sees one accept. The
  // first disconnect takes that use away again and must leave the connection up, with no end
  // template sent.
  EXPECT_EQ(host.events("accept").size(), 1u);
  EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  EXPECT_EQ(system->isConnected(kDatabase, nullptr), 0u);
  EXPECT_TRUE(host.events("end_template").empty());
  EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  auto ends = host.waitForEvents("end_template", 1);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(HostSim::number(ends[0], "server_id"), 0xE004);
  EXPECT_EQ(HostSim::number(ends[0], "length"), 40);
  EXPECT_EQ(system->isConnected(kDatabase, nullptr), tqz::rc::kNotConnected);
}

TEST_F(WorkQueue, DisconnectAllEndsEveryServiceAndEachGetsItsEndTemplate) {
  SystemPtr system = makeSystem();
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  ASSERT_EQ(system->connect(kFile, nullptr), 0u);
  unsigned long count = 0;
  // The result is 0 only if all the services are connected, but the count is filled in regardless.
  // It counts services, not connects: kDatabase was connected twice and still counts once.
  EXPECT_EQ(system->isConnected(PiCoSystem::kAllServices, &count), tqz::rc::kNotConnected);
  EXPECT_EQ(count, 2u);
  // With 1 as the second argument, the nested connects of kDatabase end in one call, where 0 would
  // take off just one. Two services therefore give two end templates, not three.
  EXPECT_EQ(system->disconnect(PiCoSystem::kAllServices, 1), 0u);
  auto ends = host.waitForEvents("end_template", 2);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(system->isConnected(PiCoSystem::kAnyService, &count), tqz::rc::kNotConnected);
  EXPECT_EQ(system->disconnect(3, 0), tqz::rc::kNotConnected);
  EXPECT_EQ(system->connect(0, nullptr), tqz::rc::kBadService);
}

TEST_F(WorkQueue, AWaiterIsWokenWithAnErrorWhenItsConnectionEnds) {
  for (unsigned long service : {kDatabase, kDataQueue}) {
    SCOPED_TRACE(service);
    // The host answers two requests, enough for the connect to succeed, and is silent from the
    // third on, which is the echo order.
    host.misbehave(service == kDatabase ? kDatabasePort : 8472, "silent", 1, R"("after": 2)");
    SystemPtr system = makeSystem();
    PiCoServerWorkQueue* queue = nullptr;
    ASSERT_EQ(system->connect(service, &queue), 0u);
    EchoOrder order(*queue, "never answered");
    ASSERT_EQ(queue->enq(order), 0u);
    std::atomic<unsigned long> rc{1};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      rc = queue->deqWait(order);
      done = true;
    });
    host.waitForEvents("request", 3);
    // The third request event proves that the order was sent, not that the waiter is already
    // blocked in deqWait. The pause gives it time to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(system->disconnect(service, 1), 0u);
    waiter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(rc.load(), tqz::rc::kCancelled);
    // The host never replies, so a quick return shows that the disconnect woke the waiter.
    EXPECT_LT(elapsedMs(start), 5000);
    host.clear();
  }
}

TEST_F(WorkQueue, MalformedRepliesEndTheWaitWithAnErrorWithinTheTimeout) {
  // A length of 10 is shorter than the 20-byte header. 4294967280 is 0xFFFFFFF0, so adding 16 to
  // it in 32 bits wraps to 0, and read as signed it is -16. The third case matches no waiting
  // order, and the last ends the stream inside a reply.
  struct Case {
    const char* action;
    const char* extra;
  } cases[] = {{"bad_length", R"("after": 2, "value": 10)"},
               {"bad_length", R"("after": 2, "value": 4294967280)"},
               {"bad_correlation", R"("after": 2, "value": "0badc0de")"},
               {"close_mid_reply", R"("after": 2)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.extra);
    host.misbehave(kDatabasePort, c.action, 1, c.extra);
    SystemPtr system = makeSystem();
    // The limit checked below is this timeout plus one second, so a wait that runs into the
    // timeout still passes, but one that hangs fails.
    system->setReceiveTimeout(5000, kDatabase);
    PiCoServerWorkQueue* queue = nullptr;
    ASSERT_EQ(system->connect(kDatabase, &queue), 0u);
    EchoOrder order(*queue, "payload of the request");
    ASSERT_EQ(queue->enq(order), 0u);
    const auto start = std::chrono::steady_clock::now();
    const unsigned long rc = queue->deqWait(order);
    EXPECT_NE(rc, 0u);
    EXPECT_LT(elapsedMs(start), 6000);
    // The order is a local of this pass, so it is withdrawn from the queue before it goes out of
    // scope.
    queue->deqAbort(order);
    system->disconnect(PiCoSystem::kAllServices, 1);
    host.clear();
  }
}

TEST_F(WorkQueue, AReplyForNoWaitingOrderIsReadPastSoTheNextReplyArrivesWhole) {
  // Only the reply after the first two gets the wrong ID; the one after that is normal.
  host.misbehave(kDatabasePort, "bad_correlation", 1, R"("after": 2, "value": "0badc0de")");
  SystemPtr system = makeSystem();
  PiCoServerWorkQueue* queue = nullptr;
  ASSERT_EQ(system->connect(kDatabase, &queue), 0u);
  EchoOrder lost(*queue, "its reply goes astray");
  ASSERT_EQ(queue->enq(lost), 0u);
  // Not the host's close: the reply was not one this side could take.
  EXPECT_EQ(queue->deqWait(lost), tqz::rc::kUntrustedReply);
  queue->deqAbort(lost);
  // Uses the same connection on purpose. If the body of the stray reply had been left unread, its
  // bytes would be taken for the header of this reply.
  EchoOrder next(*queue, "this one arrives");
  ASSERT_EQ(queue->enq(next), 0u);
  EXPECT_EQ(queue->deqWait(next), 0u);
  EXPECT_EQ(next.payload(), "this one arrives");
}

TEST_F(WorkQueue, AfterAStoppedConnectionAndAReconnectRepliesAreDispatchedAgain) {
  SystemPtr system = makeSystem();
  PiCoServer* server = nullptr;
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  ASSERT_EQ(system->getServer(kDatabase, &server, PiCoSystem::ExistingOnly), 0u);
  server->cleanup(tqz::rc::kWsaConnectionReset);  // what a failed send leaves
  EXPECT_TRUE(server->isStopped());
  // A stopped connection still counts as connected for the system, so it must be disconnected
  // before the connect can open a new one.
  ASSERT_EQ(system->disconnect(kDatabase, 1), 0u);
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  // The pointer was fetched before the reconnect and isn't fetched again: the same server object
  // is reused, and connecting must clear its stopped state.
  EXPECT_FALSE(server->isStopped());
  EchoOrder order(*server->queue(), "after the reconnect");
  ASSERT_EQ(server->enq(order), 0u);
  EXPECT_EQ(server->deqWait(order), 0u);
  EXPECT_EQ(order.payload(), "after the reconnect");
}

TEST_F(WorkQueue, AnOrderWithoutAReplyCompletesAtOnceAndQueriesReportCompletion) {
  SystemPtr system = makeSystem();
  PiCoServerWorkQueue* queue = nullptr;
  ASSERT_EQ(system->connect(kDatabase, &queue), 0u);
  PiCoWorkOrder plain;
  // A bare 20-byte header with big-endian fields: the length 20 in bytes 0 to 3, the server ID
  // 0xE004 in bytes 6 and 7, and the request ID 0x1806 in the last two.
  std::vector<unsigned char> bytes = {0, 0, 0, 20, 0, 0, 0xE0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x18, 0x06};
  PiCoBufferList list{};
  list.count = 1;
  list.entries[0].length = 20;
  list.entries[0].address = bytes.data();
  // Only the send list is set, so there is no reply to wait for and the order is complete once it
  // is sent. The list points into bytes, and both must outlive the send.
  plain.sendList = &list;
  EXPECT_EQ(queue->enq(plain), 0u);
  EXPECT_EQ(queue->deqQuery(plain), 0u);
  EXPECT_EQ(queue->deqWait(plain), 0u);
  PiCoServer* server = nullptr;
  ASSERT_EQ(system->getServer(kDatabase, &server, PiCoSystem::ExistingOnly), 0u);
  // An order without a reply must not stay behind among the waiting ones.
  EXPECT_EQ(server->waitingOrders(), 0u);
}

TEST_F(WorkQueue, NotConnectedServersRefuseWork) {
  SystemPtr system = makeSystem();
  PiCoServer* server = nullptr;
  ASSERT_EQ(system->getServer(kDatabase, &server, PiCoSystem::CreateOrAny), 0u);
  EchoOrder order(*server->queue(), "x");
  EXPECT_EQ(server->enq(order), tqz::rc::kNotConnected);
  EXPECT_EQ(server->deqWait(order), tqz::rc::kNotConnected);
  // Starts at a nonzero value to show that receive resets the length to 0 even when it fails.
  unsigned long length = 4;
  unsigned char buffer[4];
  EXPECT_EQ(server->receive(buffer, &length, 4), tqz::rc::kNotConnected);
  EXPECT_EQ(length, 0u);
  // Disconnecting a server that was never connected succeeds, whereas the system's disconnect for
  // a single unconnected service returns kNotConnected.
  EXPECT_EQ(server->disconnect(false), 0u);
}

}  // namespace
}  // namespace systest
