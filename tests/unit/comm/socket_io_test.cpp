// Sending and receiving over a connection to the simulated host: replies cut
// into many pieces, the send cache's writes as the peer sees them, a peer that
// closes or stalls, and closing without waiting.
#include <errno.h>

#include <chrono>
#include <thread>

#include "comm/wait_bound.hpp"
#include "comm_test_util.hpp"

namespace {

using namespace commtest;
using tqztest::HostSim;
using Clock = std::chrono::steady_clock;

constexpr unsigned long kDatabase = 4;
constexpr unsigned int kPort = 8471;

class SocketIoTest : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    ASSERT_TRUE(host_.running());
    system_ = std::make_unique<TestSystem>(host_.address());
    parms_ = std::make_unique<PiCoParms>(kDatabase, system_->parms);
  }
  // A connected socket with the performance record as the test left it.
  std::unique_ptr<PiCoSockets> connect() {
    auto socket = std::make_unique<PiCoSockets>(dTraceCO, *parms_);
    EXPECT_EQ(socket->connect(), 0u);
    return socket;
  }

  HostSim host_;
  std::unique_ptr<TestSystem> system_;
  std::unique_ptr<PiCoParms> parms_;
};

TEST_F(SocketIoTest, ReceiveAssemblesAReplySplitIntoManyPieces) {
  const std::string payload(280, 'r');
  struct Case {
    const char* segments;
    unsigned long extraRoom;
  };
  for (Case c : {Case{"[1]", 0}, Case{"[7, 1]", 0}, Case{"[19, 2, 1000]", 0}, Case{"[3]", 64}}) {
    SCOPED_TRACE(c.segments);
    host_.misbehave(kPort, "split", 1, std::string("\"segments\": ") + c.segments + ", \"delay_ms\": 1");
    auto socket = connect();
    std::vector<unsigned char> request = dataStream(0xE004, 0x2222, 0x01020304, payload);
    ASSERT_EQ(socket->send(request.data(), request.size()), 0u);
    ASSERT_EQ(socket->flush(), 0u);
    std::vector<unsigned char> reply(request.size() + c.extraRoom, 0xEE);
    unsigned long length = request.size();
    ASSERT_EQ(socket->receive(reply.data(), &length, reply.size()), 0u);
    ASSERT_GE(length, request.size());
    ASSERT_LE(length, reply.size());
    reply.resize(request.size());
    EXPECT_EQ(reply, request);  // the echo, correlation ID bytes included
  }
}

TEST_F(SocketIoTest, ReceiveOfNothingReadsNothingAndMoreThanTheRoomIsRefused) {
  auto socket = connect();
  unsigned char buffer[8];
  unsigned long length = 0;
  EXPECT_EQ(socket->receive(buffer, &length, sizeof buffer), 0u);
  EXPECT_EQ(length, 0u);
  length = 9;  // could never be satisfied
  EXPECT_EQ(socket->receive(buffer, &length, sizeof buffer), 87u);
  EXPECT_EQ(length, 0u);
  // A read with no room would be taken for the peer's close.
  EXPECT_EQ(socket->receiveNow(buffer, &length, 0), 87u);
  EXPECT_NE(socket->socketDescriptor(), -1);
}

TEST_F(SocketIoTest, PeerThatClosesGives8405WithItsMessages) {
  host_.misbehave(kPort, "close");
  auto socket = connect();
  system_->callback.reset();
  unsigned char buffer[40];
  unsigned long length = 20;
  EXPECT_EQ(socket->receive(buffer, &length, sizeof buffer), 8405u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(system_->callback.errors(), (std::vector<unsigned int>{1003, 1152}));
  EXPECT_NE(system_->callback.textOf(1152).find(L"(database server)"), std::wstring::npos);
}

TEST_F(SocketIoTest, PeerThatStallsAfterTheHeaderGives8413AndTheSocketIsClosedByForce) {
  host_.misbehave(kPort, "stall_after_header");
  parms_->perf().recvTimeout = 300;  // milliseconds
  auto socket = connect();
  std::vector<unsigned char> request = dataStream(0xE004, 0x3333, 9, std::string(60, 'x'));
  ASSERT_EQ(socket->send(request.data(), request.size()), 0u);
  ASSERT_EQ(socket->flush(), 0u);
  system_->callback.reset();

  std::vector<unsigned char> reply(request.size());
  unsigned long length = reply.size();
  auto start = Clock::now();
  EXPECT_EQ(socket->receive(reply.data(), &length, reply.size()), 8413u);
  EXPECT_LT(elapsedMs(start), 10000);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(socket->socketDescriptor(), -1);
  EXPECT_FALSE(socket->sendCacheOn());
  EXPECT_EQ(system_->callback.errors(), (std::vector<unsigned int>{1003, 1159}));
  // The host got the first 20 bytes out and then saw the client go.
  auto misbehaved = host_.waitForEvents("misbehave", 1);
  ASSERT_EQ(misbehaved.size(), 1u);
  EXPECT_EQ(HostSim::number(misbehaved[0], "sent"), 20);
}

// A bound's allowance is for waiting: work done before the first wait under
// it (here a sleep longer than the allowance) spends none of it, so the
// exchange after it still gets its whole allowance; a reply that does not come
// within it is a time-out. The allowance is wide enough for a loaded machine's
// host to answer a 50 ms delay well within it.
TEST_F(SocketIoTest, ABoundsAllowanceCountsFromItsFirstWait) {
  parms_->perf().sendCacheSize = 0;
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "reply within the allowance" : "no reply");
    host_.misbehave(kPort, answered ? "split" : "silent", 1, answered ? R"("segments": [8], "delay_ms": 50)" : "");
    auto socket = connect();
    tqz::comm::WaitBound bound(2000, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    std::vector<unsigned char> request = dataStream(0xE004, 0x5555, 5, std::string(40, 'w'));
    ASSERT_EQ(socket->send(request.data(), request.size()), 0u);
    std::vector<unsigned char> reply(request.size());
    unsigned long length = reply.size();
    auto start = Clock::now();
    if (answered) {
      ASSERT_EQ(socket->receive(reply.data(), &length, reply.size()), 0u);
      EXPECT_EQ(reply, request);
    } else {
      EXPECT_EQ(socket->receive(reply.data(), &length, reply.size()), 8413u);
      EXPECT_GE(elapsedMs(start), 1900);
      EXPECT_LT(elapsedMs(start), 20000);
    }
  }
}

// A bound's allowance is for all the waits under it together, not for each:
// a reply that trickles in, every piece well within the allowance but the
// whole far past it, ends in the time-out when the allowance is spent, before
// its last piece comes.
TEST_F(SocketIoTest, ABoundsAllowanceCoversAllItsWaitsTogether) {
  parms_->perf().sendCacheSize = 0;
  // 60 bytes in 8-byte pieces 400 ms apart: the last one 2.8 s after the first.
  host_.misbehave(kPort, "split", 1, R"("segments": [8], "delay_ms": 400)");
  auto socket = connect();
  std::vector<unsigned char> request = dataStream(0xE004, 0x7777, 7, std::string(40, 't'));
  tqz::comm::WaitBound bound(1000, 0);
  ASSERT_EQ(socket->send(request.data(), request.size()), 0u);
  std::vector<unsigned char> reply(request.size());
  unsigned long length = reply.size();
  const auto start = Clock::now();
  // A time-out, not the whole reply: the read ended before the last piece.
  EXPECT_EQ(socket->receive(reply.data(), &length, reply.size()), 8413u);
  EXPECT_GE(elapsedMs(start), 900);
  EXPECT_EQ(socket->socketDescriptor(), -1);
}

// Bytes that have arrived are read without waiting, and a read that must
// wait still reads them whole: a reply in pieces with pauses, the first
// already there when the read starts.
TEST_F(SocketIoTest, ArrivedBytesAreTakenAndTheRestWaitedFor) {
  host_.misbehave(kPort, "split", 1, R"("segments": [25, 3], "delay_ms": 30)");
  auto socket = connect();
  std::vector<unsigned char> request = dataStream(0xE004, 0x6666, 6, std::string(90, 'z'));
  ASSERT_EQ(socket->send(request.data(), request.size()), 0u);
  ASSERT_EQ(socket->flush(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<unsigned char> reply(request.size());
  unsigned long length = reply.size();
  tqz::comm::WaitBound bound(5000, 0);
  ASSERT_EQ(socket->receive(reply.data(), &length, reply.size()), 0u);
  EXPECT_EQ(length, request.size());
  EXPECT_EQ(reply, request);
}

TEST_F(SocketIoTest, PeerThatClosesMidReplyGives8405) {
  host_.misbehave(kPort, "close_mid_reply");
  auto socket = connect();
  std::vector<unsigned char> request = dataStream(0xE004, 0x4444, 1, std::string(100, 'y'));
  ASSERT_EQ(socket->send(request.data(), request.size()), 0u);
  ASSERT_EQ(socket->flush(), 0u);
  std::vector<unsigned char> reply(request.size());
  unsigned long length = reply.size();
  EXPECT_EQ(socket->receive(reply.data(), &length, reply.size()), 8405u);
  EXPECT_EQ(length, 0u);
}

// Records the size of every system send.
class WriteRecorder : public SocketSeam {
 public:
  ssize_t send(int fd, const void* data, std::size_t length, int flags) override {
    ssize_t n = SocketSeam::send(fd, data, length, flags);
    if (length != 0) writes.push_back(length);
    return n;
  }
  std::vector<std::size_t> writes;
};

TEST_F(SocketIoTest, SendCacheThresholdsShowAsWriteSizesAtThePeer) {
  host_.misbehave(kPort, "sink");
  PiCoPerfSettings& perf = parms_->perf();
  perf.sendCacheSize = 64;
  perf.sendThreshHold = 32;
  perf.sendMaxCount = 3;
  perf.flags &= ~PiCoPerfSettings::kFlushSendsAll;
  auto socket = connect();
  WriteRecorder seam;

  // What the peer has read so far: its reads and their total.
  auto peer = [&] {
    std::vector<long long> sizes;
    for (const std::string& c : host_.events("chunk")) sizes.push_back(HostSim::number(c, "size"));
    return sizes;
  };
  auto total = [](const std::vector<long long>& sizes) {
    long long sum = 0;
    for (long long s : sizes) sum += s;
    return sum;
  };
  // Sends `length` bytes; `leaving` is what must then reach the peer as one
  // write (0: everything stays in the cache).
  long long expectedTotal = 0;
  auto step = [&](unsigned long length, long long leaving) {
    SCOPED_TRACE(testing::Message() << "send of " << length);
    const std::size_t readsBefore = peer().size();
    std::vector<unsigned char> bytes(length, 'a');
    EXPECT_EQ(socket->send(bytes.data(), length), 0u);
    expectedTotal += leaving;
    if (leaving == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(total(peer()), expectedTotal) << "bytes left the cache early";
      return;
    }
    ASSERT_TRUE(host_.waitFor([&] { return total(peer()) >= expectedTotal; }));
    std::vector<long long> now = peer();
    EXPECT_EQ(total(now), expectedTotal);
    ASSERT_EQ(now.size(), readsBefore + 1) << "the peer read the write in pieces";
    EXPECT_EQ(now.back(), leaving);
  };
  step(10, 0);   // cached
  step(10, 0);   // cached: 20 below the threshold, 2 sends below the count
  step(5, 25);   // the third send reaches the count: 25 bytes leave in one write
  step(20, 0);   // cached
  step(20, 40);  // 40 reaches the threshold but fits the cache: both leave as one write
  step(50, 50);  // empty cache, above the threshold: written at once
  step(10, 0);   // cached
  std::vector<unsigned char> large(60, 'b');
  ASSERT_EQ(socket->send(large.data(), large.size()), 0u);  // would overflow: the 10 leave first, then the 60
  EXPECT_EQ(socket->flush(), 0u);
  EXPECT_TRUE(host_.waitFor([&] { return total(peer()) == expectedTotal + 70; }));

  EXPECT_EQ(seam.writes, (std::vector<std::size_t>{25, 40, 50, 10, 60}));
}

TEST_F(SocketIoTest, FlushSendsAllSendsWhatWouldOverflowTheCacheAtOnce) {
  struct Case {
    bool flushSendsAll;
    std::vector<std::size_t> writes;
    unsigned long leftCached;
  };
  for (const Case& c : {Case{false, {20}, 20}, Case{true, {20, 20}, 0}}) {
    SCOPED_TRACE(c.flushSendsAll);
    PiCoPerfSettings& perf = parms_->perf();
    perf.sendCacheSize = 32;
    perf.sendThreshHold = 32;
    perf.sendMaxCount = 99;
    perf.flags = c.flushSendsAll ? (perf.flags | PiCoPerfSettings::kFlushSendsAll)
                                 : (perf.flags & ~PiCoPerfSettings::kFlushSendsAll);
    auto socket = connect();
    WriteRecorder seam;
    std::vector<unsigned char> bytes(20, 'z');
    ASSERT_EQ(socket->send(bytes.data(), 20), 0u);
    ASSERT_EQ(socket->send(bytes.data(), 20), 0u);  // 40 would overflow the 32-byte cache
    EXPECT_EQ(seam.writes, c.writes);
    EXPECT_EQ(socket->cachedBytes(), c.leftCached);
  }
}

TEST_F(SocketIoTest, WithoutACacheEverySendWritesAtOnceAndFlushHasNothingToDo) {
  parms_->perf().sendCacheSize = 0;
  auto socket = connect();
  EXPECT_FALSE(socket->sendCacheOn());
  WriteRecorder seam;
  std::vector<unsigned char> bytes(3, 'q');
  ASSERT_EQ(socket->send(bytes.data(), 3), 0u);
  ASSERT_EQ(socket->send(bytes.data(), 3), 0u);
  EXPECT_EQ(socket->flush(), 0u);
  EXPECT_EQ(seam.writes, (std::vector<std::size_t>{3, 3}));
}

TEST_F(SocketIoTest, ThresholdAboveTheCacheSizeNeverWritesPastTheCache) {
  host_.misbehave(kPort, "sink");
  parms_->perf().sendCacheSize = 16;
  parms_->perf().sendThreshHold = 1000;  // as a hand-made override might say
  auto socket = connect();
  std::vector<unsigned char> bytes(100, 'o');
  ASSERT_EQ(socket->send(bytes.data(), bytes.size()), 0u);
  ASSERT_EQ(socket->flush(), 0u);
  auto chunks = host_.waitForEvents("chunk", 1);
  long long total = 0;
  for (const std::string& c : chunks) total += HostSim::number(c, "size");
  EXPECT_EQ(total, 100);
}

TEST_F(SocketIoTest, SendLimitOfZeroStillSendsEverything) {
  host_.misbehave(kPort, "sink");
  parms_->perf().sendMaxSize = 0;
  parms_->perf().sendCacheSize = 0;
  auto socket = connect();
  std::vector<unsigned char> bytes(1000, 'm');
  ASSERT_EQ(socket->send(bytes.data(), bytes.size()), 0u);
  long long total = 0;
  host_.waitFor([&] {
    total = 0;
    for (const std::string& c : host_.events("chunk")) total += HostSim::number(c, "size");
    return total >= 1000;
  });
  EXPECT_EQ(total, 1000);
}

TEST_F(SocketIoTest, SendLimitCutsEachSystemWrite) {
  parms_->perf().sendMaxSize = 7;
  parms_->perf().sendCacheSize = 0;
  auto socket = connect();
  WriteRecorder seam;
  std::vector<unsigned char> bytes(20, 'l');
  ASSERT_EQ(socket->send(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(seam.writes, (std::vector<std::size_t>{7, 7, 6}));
}

// A socket whose time-out ran out: every send and read would block.
class WouldBlock : public SocketSeam {
 public:
  ssize_t send(int, const void*, std::size_t length, int) override {
    if (length == 0) return 0;
    errno = EAGAIN;
    return -1;
  }
  ssize_t recv(int, void*, std::size_t, int) override {
    errno = EWOULDBLOCK;
    return -1;
  }
};

TEST_F(SocketIoTest, SendOrReadThatWouldBlockGives8413AndClosesTheSocket) {
  for (bool reading : {false, true}) {
    SCOPED_TRACE(reading ? "read" : "send");
    parms_->perf().sendCacheSize = 0;
    auto socket = connect();
    system_->callback.reset();
    unsigned int rc;
    {
      WouldBlock seam;
      unsigned char bytes[10] = {};
      unsigned long length = 10;
      rc = reading ? socket->receive(bytes, &length, sizeof bytes) : socket->send(bytes, sizeof bytes);
    }
    EXPECT_EQ(rc, 8413u);
    EXPECT_EQ(socket->socketDescriptor(), -1);
    EXPECT_EQ(system_->callback.errors(), (std::vector<unsigned int>{1003, 1159}));
  }
}

TEST_F(SocketIoTest, FlushThatTimesOutDropsTheCacheAndLaterSendsWriteDirectly) {
  auto socket = connect();
  std::vector<unsigned char> bytes(10, 'c');
  ASSERT_EQ(socket->send(bytes.data(), bytes.size()), 0u);
  ASSERT_EQ(socket->cachedBytes(), 10u);
  {
    WouldBlock seam;
    EXPECT_EQ(socket->flush(), 8413u);
  }
  EXPECT_FALSE(socket->sendCacheOn());
  EXPECT_EQ(socket->cachedBytes(), 0u);
  EXPECT_NE(socket->send(bytes.data(), bytes.size()), 0u);  // no socket any more
}

TEST_F(SocketIoTest, GracefulCloseDoesNotWaitForAPeerThatReadsNothing) {
  host_.misbehave(kPort, "no_read");
  parms_->perf().sendCacheSize = 0;
  parms_->perf().wsSendBufferSize = 1 << 20;
  auto socket = connect();
  ASSERT_EQ(host_.waitForEvents("accept", 1).size(), 1u);
  // More than the peer's small window: data stays queued at the close.
  std::vector<unsigned char> bytes(256 * 1024, 'g');
  ASSERT_EQ(socket->send(bytes.data(), bytes.size()), 0u);
  auto start = Clock::now();
  EXPECT_EQ(socket->disconnect(0), 0u);
  EXPECT_LT(elapsedMs(start), 10000) << "the close waited for the linger time";
  EXPECT_EQ(socket->socketDescriptor(), -1);
}

TEST_F(SocketIoTest, DisconnectOfAClosedObjectReturns0AndCanBeRepeated) {
  PiCoSockets socket(dTraceCO, *parms_);
  EXPECT_EQ(socket.disconnect(0), 0u);
  EXPECT_EQ(socket.disconnect(1), 0u);
  auto connected = connect();
  EXPECT_EQ(connected->disconnect(0), 0u);
  EXPECT_EQ(connected->disconnect(0), 0u);
  EXPECT_TRUE(host_.waitFor([&] { return host_.events("close").size() == 1; }));
}

TEST_F(SocketIoTest, AliveSucceedsOnAnOpenConnection) {
  auto socket = connect();
  EXPECT_EQ(socket->alive(), 0u);
  socket->disconnect(0);
  EXPECT_NE(socket->alive(), 0u);
}

}  // namespace
