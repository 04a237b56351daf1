// Listening sockets: the loopback-only listener, accept with and without a
// time-out, and a listen that could open nothing.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <unistd.h>

#include "comm_test_util.hpp"

namespace {

using namespace commtest;

// A plain connect to address:port, true when it was accepted.
bool reachable(const char* address, unsigned int port) {
  // Large enough and suitably aligned for either family. The colon decides which one is filled in,
  // as it occurs in IPv6 text but not in dotted IPv4 text.
  sockaddr_storage to{};
  socklen_t length = 0;
  int family = AF_INET;
  if (std::strchr(address, ':') != nullptr) {
    family = AF_INET6;
    auto* six = reinterpret_cast<sockaddr_in6*>(&to);
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(static_cast<std::uint16_t>(port));
    // Text that does not parse gives false, the same answer as a refused connection, so callers
    // must pass well-formed addresses for a false to mean anything.
    if (inet_pton(AF_INET6, address, &six->sin6_addr) != 1) return false;
    length = sizeof *six;
  } else {
    auto* four = reinterpret_cast<sockaddr_in*>(&to);
    four->sin_family = AF_INET;
    four->sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address, &four->sin_addr) != 1) return false;
    length = sizeof *four;
  }
  int fd = ::socket(family, SOCK_STREAM, 0);
  if (fd < 0) return false;
  // The kernel completes the connection as soon as it is queued at a listening socket, so true
  // does not need an accept() on the other side.
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), length) == 0;
  ::close(fd);
  return ok;
}

bool ipv6LoopbackUp() {
  int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  // Opening an IPv6 socket can work on a machine without the address ::1, so the bind is what
  // decides. The port stays 0 and the system picks a free one.
  any.sin6_addr = in6addr_loopback;
  bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
  ::close(fd);
  return ok;
}

// The machine's own addresses that are not loopback ones.
std::vector<std::string> otherLocalAddresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  // On failure the list is empty, and a loop over it then checks nothing.
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before the family is read
    // through it.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    auto* four = reinterpret_cast<sockaddr_in*>(i->ifa_addr);
    if ((ntohl(four->sin_addr.s_addr) >> 24) == 127) continue;
    if (inet_ntop(AF_INET, &four->sin_addr, text, sizeof text) != nullptr) found.emplace_back(text);
  }
  freeifaddrs(list);
  return found;
}

class ListenTest : public CommTest {
 protected:
  // parms_ is built from system_, so system_ has to be declared before it: members are initialised
  // in the order of their declaration.
  ListenTest() : system_("127.0.0.1"), parms_(0, system_.parms) {}
  TestSystem system_;
  PiCoParms parms_;
};

TEST_F(ListenTest, LoopbackListenerTakesOnePortOnEachLoopbackAndNothingElse) {
  PiCoSockets listener(dTraceCO, parms_);
  // Port 0 leaves the choice to the system, and listen() writes the port it got back into the
  // variable.
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  ASSERT_NE(port, 0u);
  const bool six = ipv6LoopbackUp();
  EXPECT_EQ(listener.listenCount(), six ? 2u : 1u);
  // The listening sockets are kept in a list of their own; the descriptor for a connection stays
  // unset.
  EXPECT_EQ(listener.socketDescriptor(), -1);
  for (unsigned int i = 0; i < listener.listenCount(); ++i) {
    PiCoIPAddr bound;
    // Given a descriptor, setAddr() takes the address that the socket is bound to, so the checks
    // see what was really opened.
    ASSERT_EQ(bound.setAddr(listener.listenSocket(i)), 0u);
    EXPECT_EQ(bound.getPort(), port);
    const std::string text = bound.getAddrStr();
    EXPECT_TRUE(text == "127.0.0.1" || text == "::1") << text << " is not a loopback address";
  }
  EXPECT_TRUE(reachable("127.0.0.1", port));
  if (six) {
    EXPECT_TRUE(reachable("::1", port));
  }
  // Another loopback address and the machine's own addresses are not served.
  EXPECT_FALSE(reachable("127.0.0.2", port));
  EXPECT_FALSE(reachable("127.1.2.3", port));
  for (const std::string& other : otherLocalAddresses()) EXPECT_FALSE(reachable(other.c_str(), port)) << other;
  EXPECT_TRUE(system_.callback.saw(1149));
}

TEST_F(ListenTest, ListenerForAllInterfacesIsReachableOnAnyLocalAddress) {
  PiCoSockets listener(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 0), 0u);
  EXPECT_TRUE(reachable("127.0.0.1", port));
  // The counterpart of the test before: the address refused there is served here, so the refusal
  // came from the binding and not from the machine.
  EXPECT_TRUE(reachable("127.0.0.2", port));
}

TEST_F(ListenTest, WithIPv4OnlyOnlyIPv4SocketsAreOpened) {
  ::setenv("TQZ_IPC_NOIPV6SOCK", "1", 1);
  PiCoSockets listener(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  ASSERT_EQ(listener.listenCount(), 1u);
  PiCoIPAddr bound;
  ASSERT_EQ(bound.setAddr(listener.listenSocket(0)), 0u);
  EXPECT_TRUE(bound.isIPv4());
  ::unsetenv("TQZ_IPC_NOIPV6SOCK");
}

TEST_F(ListenTest, AcceptGivesTheNewDescriptorAndThePeer) {
  PiCoSockets listener(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  // The port is known only after listen(), so the client's parameters are completed here, before
  // the client is built from them.
  parms_.setRemotePort(port);
  PiCoSockets client(dTraceCO, parms_);
  // Succeeds in this same thread before accept() is called, because the kernel queues the
  // connection at the listening socket.
  ASSERT_EQ(client.connect(), 0u);

  int accepted = -1;
  PiCoIPAddr peer;
  unsigned int unused = 0;
  ASSERT_EQ(listener.accept(accepted, peer, unused, 5), 0u);
  ASSERT_GE(accepted, 0);
  char local[64];
  unsigned int localPort = 0;
  // The client's own end is what the listener must see as its peer, so the two are compared by
  // address and port.
  client.getLocalName(local, sizeof local, &localPort);
  EXPECT_STREQ(peer.getAddrStr(), local);
  EXPECT_EQ(peer.getPort(), localPort);

  // A client object around the accepted descriptor talks to the caller.
  PiCoSockets server(dTraceCO, parms_, accepted, peer, peer.getPort());
  const unsigned char hello[] = "hello";
  ASSERT_EQ(client.send(hello, sizeof hello), 0u);
  // Both ends run in this one thread, so the bytes have to be on their way before receive() waits
  // for them.
  ASSERT_EQ(client.flush(), 0u);
  unsigned char got[sizeof hello] = {};
  unsigned long length = sizeof got;
  ASSERT_EQ(server.receive(got, &length, sizeof got), 0u);
  EXPECT_EQ(std::memcmp(got, hello, sizeof hello), 0);
}

TEST_F(ListenTest, AcceptWithNoClientTimesOutWith8411) {
  PiCoSockets listener(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  int accepted = -1;
  PiCoIPAddr peer;
  unsigned int unused = 0;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(listener.accept(accepted, peer, unused, 1), 8411u);
  // The time-out of 1 is in seconds. The limit is a little under 1000 ms to leave room for timer
  // inaccuracy, and no upper limit is checked.
  EXPECT_GE(elapsedMs(start), 900);
  EXPECT_EQ(accepted, -1);
  // The whole list is compared, so exactly these two errors must have been reported, in this
  // order.
  EXPECT_EQ(system_.callback.errors(), (std::vector<unsigned int>{1003, 1156}));
}

TEST_F(ListenTest, AcceptTakesTheFirstReadyListenerInOrder) {
  if (!ipv6LoopbackUp()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  PiCoSockets listener(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  ASSERT_EQ(listener.listenCount(), 2u);
  PiCoIPAddr first;
  // Which family comes first is read from the listener and not assumed, since the order depends on
  // what the resolver gives.
  ASSERT_EQ(first.setAddr(listener.listenSocket(0)), 0u);
  // One client on each loopback; both listeners are then readable.
  int a = ::socket(AF_INET, SOCK_STREAM, 0);
  int b = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in four{};
  four.sin_family = AF_INET;
  four.sin_port = htons(static_cast<std::uint16_t>(port));
  four.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in6 six{};
  six.sin6_family = AF_INET6;
  six.sin6_port = htons(static_cast<std::uint16_t>(port));
  six.sin6_addr = in6addr_loopback;
  ASSERT_EQ(::connect(a, reinterpret_cast<sockaddr*>(&four), sizeof four), 0);
  // Both clients are connected before accept() runs, so it really has two ready listeners to
  // choose from.
  ASSERT_EQ(::connect(b, reinterpret_cast<sockaddr*>(&six), sizeof six), 0);

  int accepted = -1;
  PiCoIPAddr peer;
  unsigned int unused = 0;
  ASSERT_EQ(listener.accept(accepted, peer, unused, 5), 0u);
  EXPECT_EQ(peer.getFamily(), first.getFamily());
  ::close(accepted);
  ::close(a);
  ::close(b);
}

TEST_F(ListenTest, ListenOnAPortHeldByAnotherListenerFailsAndKeepsNothingOpen) {
  PiCoSockets holder(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(holder.listen(port, 1), 0u);
  PiCoSockets second(dTraceCO, parms_);
  // A copy, because listen() takes the port by reference. Being other than 0, it asks for exactly
  // the port that the holder has.
  unsigned int same = port;
  EXPECT_EQ(second.listen(same, 1), 10048u);
  EXPECT_EQ(second.listenCount(), 0u);
  EXPECT_TRUE(system_.callback.saw(1003));
}

TEST_F(ListenTest, ListenThatOpensNothingIsAFailure) {
  struct Case {
    const char* what;
    int family;  // of the one resolver entry; -1: no entry at all
  };
  for (Case c : {Case{"no entry", -1}, Case{"only a family no socket can take", AF_UNIX}}) {
    SCOPED_TRACE(c.what);
    // Replaces the resolver's answer so that listen() gets a successful result from which no
    // listening socket can be made.
    class OddResolver : public SocketSeam {
     public:
      int family = -1;
      // The entry and its address are members, so the pointers handed out stay valid as long as
      // the seam does.
      sockaddr_un unix_{};
      addrinfo entry_{};
      int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo** results) override {
        if (family < 0) {
          *results = nullptr;
          return 0;
        }
        unix_.sun_family = AF_UNIX;
        entry_.ai_family = family;
        entry_.ai_addr = reinterpret_cast<sockaddr*>(&unix_);
        entry_.ai_addrlen = sizeof(sa_family_t) + 2;
        *results = &entry_;
        return 0;
      }
      // The entry was not allocated by the real resolver, so it must not reach the real
      // freeaddrinfo.
      void freeaddrinfo(addrinfo*) override {}
    } seam;
    seam.family = c.family;
    PiCoSockets listener(dTraceCO, parms_);
    unsigned int port = 0;
    // An empty answer reports no error by itself, so listen() has to notice that it opened
    // nothing. The exact code is left open.
    EXPECT_NE(listener.listen(port, 1), 0u);
    EXPECT_EQ(listener.listenCount(), 0u);
  }
}

TEST_F(ListenTest, DisconnectClosesEveryListeningDescriptor) {
  PiCoSockets listener(dTraceCO, parms_);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  EXPECT_EQ(listener.disconnect(0), 0u);
  EXPECT_EQ(listener.listenCount(), 0u);
  // The count alone could be reset with a socket still open, so a connection to the old port is
  // tried as well.
  EXPECT_FALSE(reachable("127.0.0.1", port));
}

}  // namespace
