// Connecting to the simulated host: the messages of a good connect, a refused
// one, one that times out, and the descriptors the connect road leaves open.
#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "comm_test_util.hpp"

namespace {

using namespace commtest;
using Clock = std::chrono::steady_clock;

// Each test builds a PiCoParms for one service from a TestSystem, hands it to a PiCoSockets and
// connects, then checks the return code, the message ids the system's callback collected and the
// descriptor left behind. Most tests run against a HostSim that is told how port 8471 answers
// before the connect starts. Classes derived from SocketSeam stand in for the system's socket
// calls. A seam is never passed to anything: it acts from its construction on, so the place where
// it is declared decides which calls it sees.
constexpr unsigned long kDatabase = 4;  // port 8471 in the service table

class SocketConnectTest : public CommTest {};

TEST_F(SocketConnectTest, ConnectReportsEachStepAndTheHostSeesTheLocalPort) {
  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  TestSystem system(host.address());
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);

  ASSERT_EQ(socket.connect(), 0u);
  EXPECT_NE(socket.socketDescriptor(), -1);
  EXPECT_EQ(socket.port(), 8471u);
  // Each id is looked up on its own, so their order and any further messages are not checked here.
  for (unsigned int id : {1129u, 1009u, 1100u, 1108u, 1022u, 1061u, 1080u, 1149u, 1026u})
    EXPECT_TRUE(system.callback.saw(id)) << "message " << id;
  EXPECT_TRUE(system.callback.errors().empty());

  char local[64];
  unsigned int localPort = 0;
  socket.getLocalName(local, sizeof local, &localPort);
  // The client's connect can finish in the kernel before the host accepts, so the event has to be
  // waited for.
  auto accepted = host.waitForEvents("accept", 1);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(tqztest::HostSim::number(accepted[0], "port"), 8471);
  EXPECT_EQ(tqztest::HostSim::text(accepted[0], "peer"), std::string(local) + ":" + std::to_string(localPort));
  // The history log receives the two "connected" messages.
  unsigned int historyIds = 0;
  // The list can hold other messages, so only these two ids are counted. The exact count needs a
  // list without such entries from an earlier test.
  for (const PiSvMessage& m : PiSvMessage::getMessageList())
    if (m.getHelpID() == 1149 || m.getHelpID() == 1026) ++historyIds;
  EXPECT_EQ(historyIds, 2u);
}

TEST_F(SocketConnectTest, RefusedConnectGives10061WithItsMessagesAndLeavesTheObjectReusable) {
  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  host.refuse(8471);
  TestSystem system(host.address());
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);

  EXPECT_EQ(socket.connect(), 10061u);
  EXPECT_EQ(socket.socketDescriptor(), -1);
  // The whole list is compared, so an extra error or the reverse order fails too.
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1154}));
  EXPECT_NE(system.callback.textOf(1154).find(L"(database server)"), std::wstring::npos);

  // The same object connects again, so the failed attempt must leave nothing behind that blocks a
  // second one.
  host.restore(8471);
  system.callback.reset();
  EXPECT_EQ(socket.connect(), 0u);
}

TEST_F(SocketConnectTest, UnansweredConnectTimesOutWith8411) {
  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  host.blackhole(8471);
  TestSystem system(host.address(), 2, 0, /*timeout*/ 1);
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);

  auto start = Clock::now();
  EXPECT_EQ(socket.connect(), 8411u);
  // The limit of 1 is in seconds; 900 ms leaves a little room for clock and timer rounding.
  EXPECT_GE(elapsedMs(start), 900);
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1156}));
  EXPECT_EQ(socket.socketDescriptor(), -1);
}

// Records the time-outs the connect waits with, and makes every connect look
// as if it were still in progress so the wait always runs.
class WaitRecorder : public SocketSeam {
 public:
  int connect(int fd, const sockaddr* address, socklen_t length) override {
    int rc = SocketSeam::connect(fd, address, length);
    // The connection is already made when this is reported as pending, so the poll that follows
    // finds the socket ready. Real errors pass through with their own errno.
    if (rc == 0) {
      errno = EINPROGRESS;
      return -1;
    }
    return rc;
  }
  int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    // Noted before the real poll runs, so waits[0] is the first time-out asked for, whatever that
    // poll returns.
    waits.push_back(timeoutMs);
    return SocketSeam::poll(fds, count, timeoutMs);
  }
  std::vector<int> waits;
};

TEST_F(SocketConnectTest, ConnectTimeoutOfZeroLeavesTheLimitToTheSystemInsteadOfFailingAtOnce) {
  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  struct Case {
    unsigned long timeout;
    int lowest, highest;
  };
  // For poll, -1 means no limit and 0 means return at once, so a limit of 0 must be turned into
  // -1. A limit of 3 seconds may give anything from 1 to 3000 ms, as some of it can be spent
  // before the first wait.
  for (Case c : {Case{0, -1, -1}, Case{3, 1, 3000}}) {
    TestSystem system(host.address(), 2, 0, c.timeout);
    PiCoParms parms(kDatabase, system.parms);
    PiCoSockets socket(dTraceCO, parms);
    WaitRecorder seam;
    EXPECT_EQ(socket.connect(), 0u) << "timeout " << c.timeout;
    ASSERT_FALSE(seam.waits.empty());
    EXPECT_GE(seam.waits[0], c.lowest);
    EXPECT_LE(seam.waits[0], c.highest);
  }
}

TEST_F(SocketConnectTest, WaitsWorkOnDescriptorsAbove1024) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // F_DUPFD_CLOEXEC fails when its lowest number, 2000, is not below the soft limit. Raising the
  // hard limit as well needs privilege; without it setrlimit fails and the test ends here.
  if (limit.rlim_cur < 4096) {
    limit.rlim_cur = std::max<rlim_t>(4096, limit.rlim_cur);
    if (limit.rlim_max < limit.rlim_cur) limit.rlim_max = limit.rlim_cur;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0) << "cannot raise the descriptor limit";
  }
  // Every socket the layer makes lands above 1024.
  class HighDescriptors : public WaitRecorder {
   public:
    int socket(int domain, int type, int protocol) override {
      int fd = WaitRecorder::socket(domain, type, protocol);
      if (fd < 0) return fd;
      // Gives the lowest free descriptor from 2000 up for the same socket. Closing the first one
      // then leaves the high number as the only way to it. A select-based wait could not handle
      // it, since an fd_set normally ends at 1023.
      int high = fcntl(fd, F_DUPFD_CLOEXEC, 2000);
      ::close(fd);
      made.insert(high);
      return high;
    }
    int accept(int fd, sockaddr* address, socklen_t* length) override {
      int got = WaitRecorder::accept(fd, address, length);
      if (got < 0) return got;
      int high = fcntl(got, F_DUPFD_CLOEXEC, 2000);
      ::close(got);
      return high;
    }
    std::set<int> made;
  } seam;

  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  TestSystem system(host.address());
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  ASSERT_EQ(socket.connect(), 0u);
  EXPECT_GT(socket.socketDescriptor(), 1024);
  std::vector<unsigned char> request = dataStream(0xE004, 0x1234, 7, "high");
  ASSERT_EQ(socket.send(request.data(), request.size()), 0u);
  // Pushes out whatever the send cache still holds; otherwise the host might have nothing to echo
  // and the receive would wait in vain.
  ASSERT_EQ(socket.flush(), 0u);
  std::vector<unsigned char> reply(request.size());
  unsigned long length = reply.size();
  ASSERT_EQ(socket.receive(reply.data(), &length, reply.size()), 0u);
  EXPECT_EQ(reply, request);

  // A listener above 1024 waits for its connection the same way.
  PiCoSockets listener(dTraceCO, parms);
  // Port 0 lets the system choose; listen writes the chosen port back, and the caller below
  // connects to it.
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  EXPECT_GT(listener.listenSocket(0), 1024);
  TestSystem loopback("127.0.0.1");
  PiCoParms clientParms(kDatabase, loopback.parms);
  clientParms.setRemotePort(port);
  PiCoSockets caller(dTraceCO, clientParms);
  // The kernel completes the connection from the listen queue, so one thread can connect first and
  // accept afterwards.
  ASSERT_EQ(caller.connect(), 0u);
  int accepted = -1;
  PiCoIPAddr peer;
  unsigned int unused = 0;
  ASSERT_EQ(listener.accept(accepted, peer, unused, 5), 0u);
  EXPECT_GT(accepted, 1024);
  ::close(accepted);
}

// Every connect finds its local address in use.
class AddressInUse : public SocketSeam {
 public:
  int socket(int domain, int type, int protocol) override {
    int fd = SocketSeam::socket(domain, type, protocol);
    // Only descriptors that were really made are tracked, while the counter below counts attempts.
    if (fd >= 0) open.insert(fd);
    ++made;
    return fd;
  }
  int connect(int, const sockaddr*, socklen_t) override {
    errno = EADDRINUSE;
    return -1;
  }
  int close(int fd) override {
    // erase gives 1 only while the descriptor is still in the set. A number the system reuses is
    // inserted again by socket, so it may be closed once more.
    EXPECT_EQ(open.erase(fd), 1u) << "descriptor " << fd << " closed twice or never made";
    return SocketSeam::close(fd);
  }
  std::set<int> open;
  int made = 0;
};

TEST_F(SocketConnectTest, TenAddressInUseResultsEndTheConnectAndCloseEveryDescriptorOnce) {
  TestSystem system("127.0.0.1");
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  // connectPort is called without connect, so the address is resolved first, and before the seam
  // starts watching closes.
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);  // the numeric name
  AddressInUse seam;
  EXPECT_EQ(socket.connectPort(8471), 10048u);
  // One new socket per attempt: the tenth failure ends the loop with 10048.
  EXPECT_EQ(seam.made, 10);
  EXPECT_TRUE(seam.open.empty()) << seam.open.size() << " descriptors left open";
  EXPECT_EQ(socket.socketDescriptor(), -1);
}

TEST_F(SocketConnectTest, CallbackThatStopsTheConnectEndsItWithItsAnswer) {
  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  TestSystem system(host.address());
  // 1061 is one of the messages of a good connect, so the stop comes midway through one that would
  // succeed.
  system.callback.stopAt = 1061;
  system.callback.stopWith = 4000;
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  EXPECT_EQ(socket.connect(), 4000u);
  EXPECT_EQ(socket.socketDescriptor(), -1);
  EXPECT_TRUE(host.events("accept").empty());
}

TEST_F(SocketConnectTest, NextAddressOfTheListIsTriedAfterARefusal) {
  tqztest::HostSim refusing;
  tqztest::HostSim answering;
  ASSERT_TRUE(refusing.running() && answering.running());
  refusing.refuse(8471);
  // The system's name resolves to both hosts, the refusing one first.
  class TwoAddresses : public SocketSeam {
   public:
    std::string first, second;
    int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) override {
      if (node == nullptr || std::string(node) != "TWOHOSTS") return SocketSeam::getaddrinfo(node, service, hints, results);
      // A name that is not an address fails a numeric-only lookup, as with the real resolver, so
      // that the caller goes on to the full lookup.
      if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST)) return EAI_NONAME;
      addrinfo numeric{};
      numeric.ai_flags = AI_NUMERICHOST;
      // Without a socket type the resolver may return several entries per address, and linking b
      // behind the first would cut off the rest.
      numeric.ai_socktype = SOCK_STREAM;
      addrinfo* a = nullptr;
      addrinfo* b = nullptr;
      if (SocketSeam::getaddrinfo(first.c_str(), nullptr, &numeric, &a) != 0) return EAI_FAIL;
      if (SocketSeam::getaddrinfo(second.c_str(), nullptr, &numeric, &b) != 0) return EAI_FAIL;
      // Joins the two results into one list, so freeing it from its head covers both.
      a->ai_next = b;
      *results = a;
      return 0;
    }
  } seam;
  seam.first = refusing.address();
  seam.second = answering.address();

  TestSystem system("TWOHOSTS");
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  EXPECT_EQ(socket.connect(), 0u);
  PiCoIPAddr connected = socket.address();
  EXPECT_STREQ(connected.getAddrStr(), answering.address().c_str());
  EXPECT_EQ(answering.waitForEvents("accept", 1).size(), 1u);
  // The refusal by the first address is still reported although the connect as a whole succeeds.
  EXPECT_TRUE(system.callback.saw(1154));
}

}  // namespace
