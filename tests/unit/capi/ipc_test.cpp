// The local IPC channel: a listener on a port the system chooses, a client
// that connects to it, bytes both ways, time-outs, handles that name
// nothing, and a listener that nothing off this machine can reach.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "capi/tqzipc.hpp"
#include "platform/return_codes.hpp"
#include "tqzco.h"

namespace {

// Each test closes these three itself: the two connection ends through tqzCO_IPCDisconnect, the
// listener through tqzCO_IPCStop. Handles start at 0, which the calls treat as naming nothing.
struct Channel {
  unsigned int port = 0;
  unsigned long server = 0, client = 0, accepted = 0;
};

// A listener, a client connected to it and the end the listener accepted.
Channel open() {
  Channel c;
  // The checks here are EXPECT and not ASSERT because a failing ASSERT returns without a value,
  // which does not compile in a function that returns a Channel.
  EXPECT_EQ(tqzCO_IPCStart(&c.port, &c.server), 0u);
  EXPECT_NE(c.port, 0u);
  // Connecting runs on a second thread so that it and the wait below can be under way together.
  // The two threads write different members, client and accepted, so they need no lock.
  std::thread connector([&] { EXPECT_EQ(tqzCO_IPCConnect(static_cast<int>(c.port), &c.client, 5), 0u); });
  EXPECT_EQ(tqzCO_IPCWait(c.server, &c.accepted, 5), 0u);
  // The join makes c.client readable here. It must also come before the return, since the thread
  // refers to the local c.
  connector.join();
  return c;
}

// The length goes in as the least number of bytes to wait for and comes back as the number
// received, which sets the size of the string. maximum must not exceed the 256 bytes of the
// buffer.
std::string receive(unsigned long handle, unsigned long least, unsigned long maximum = 256) {
  unsigned char buffer[256] = {};
  unsigned long length = least;
  EXPECT_EQ(tqzCO_IPCReceive(handle, buffer, &length, maximum), 0u);
  return std::string(reinterpret_cast<char*>(buffer), length);
}

TEST(Ipc, BytesOfTwoSendsArriveAsOneStreamBothWays) {
  Channel c = open();
  const unsigned char first[] = "hello ", second[] = "world";
  ASSERT_EQ(tqzCO_IPCSend(c.client, first, 6), 0u);
  ASSERT_EQ(tqzCO_IPCSend(c.client, second, 5), 0u);
  // Asking for 11 bytes, 6 + 5, makes this one receive span both sends. The terminating zeros of
  // the arrays are not sent.
  EXPECT_EQ(receive(c.accepted, 11), "hello world");
  const unsigned char reply[] = "back";
  ASSERT_EQ(tqzCO_IPCSend(c.accepted, reply, 4), 0u);
  EXPECT_EQ(receive(c.client, 4), "back");
  EXPECT_EQ(tqzCO_IPCDisconnect(c.client, 0), 0u);
  // The first disconnect retires the handle, so using it again is reported as a bad handle. The
  // listener's handle behaves the same way below.
  EXPECT_EQ(tqzCO_IPCDisconnect(c.client, 0), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_IPCDisconnect(c.accepted, 1), 0u);
  EXPECT_EQ(tqzCO_IPCStop(c.server, 1), 0u);
  EXPECT_EQ(tqzCO_IPCStop(c.server, 1), tqz::rc::kBadHandle);
}

TEST(Ipc, AWaitWithoutClientTimesOutAndTheListenerStaysUsable) {
  unsigned int port = 0;
  unsigned long server = 0, client = 0;
  ASSERT_EQ(tqzCO_IPCStart(&port, &server), 0u);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tqzCO_IPCWait(server, &client, 1), tqz::rc::kConnectTimeout);
  // The lower bound sits a little under the one second asked for, to allow for timer rounding.
  // There is no upper bound, so a slow machine does not fail the test.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  unsigned long connected = 0;
  std::thread connector([&] { EXPECT_EQ(tqzCO_IPCConnect(static_cast<int>(port), &connected, 5), 0u); });
  EXPECT_EQ(tqzCO_IPCWait(server, &client, 5), 0u);
  connector.join();
  tqzCO_IPCDisconnect(client, 1);
  tqzCO_IPCDisconnect(connected, 1);
  tqzCO_IPCStop(server, 1);
}

TEST(Ipc, SendingToAClosedPeerGivesACodeNotASignal) {
  Channel c = open();
  ASSERT_EQ(tqzCO_IPCDisconnect(c.client, 1), 0u);
  const std::string block(65536, 'x');
  unsigned int rc = 0;
  // The first sends can succeed, because the system accepts bytes before it learns that the peer
  // is gone. Up to 50 blocks of 65536 bytes, about 3.2 MB, give the failure time to show.
  for (int i = 0; i < 50 && rc == 0; ++i)
    rc = tqzCO_IPCSend(c.accepted, reinterpret_cast<const unsigned char*>(block.data()), block.size());
  EXPECT_NE(rc, 0u);  // and the process is still here
  tqzCO_IPCDisconnect(c.accepted, 1);
  tqzCO_IPCStop(c.server, 1);
}

TEST(Ipc, HandlesThatNameNothingAndNullPointers) {
  unsigned char byte = 0;
  unsigned long length = 1;
  EXPECT_EQ(tqzCO_IPCSend(0, &byte, 1), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_IPCReceive(12345, &byte, &length, 1), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_IPCDisconnect(0, 0), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_IPCStop(0, 0), tqz::rc::kBadHandle);
  unsigned long handle = 0;
  EXPECT_EQ(tqzCO_IPCWait(0, &handle, 1), tqz::rc::kBadHandle);
  unsigned int port = 0;
  EXPECT_EQ(tqzCO_IPCStart(nullptr, &handle), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzCO_IPCStart(&port, nullptr), tqz::rc::kNullPointer);
  // The null pointer is reported in place of any connection result for port 1.
  EXPECT_EQ(tqzCO_IPCConnect(1, nullptr, 1), tqz::rc::kNullPointer);
  // A live listener is needed here: with handle 0 the wait would answer kBadHandle, as above, and
  // the null pointer would not be what is tested.
  ASSERT_EQ(tqzCO_IPCStart(&port, &handle), 0u);
  EXPECT_EQ(tqzCO_IPCWait(handle, nullptr, 1), tqz::rc::kNullPointer);
  tqzCO_IPCStop(handle, 1);
}

TEST(Ipc, OnlyLoopbackPeersCount) {
  const struct {
    int family;
    const char* text;
    bool loopback;
  } cases[] = {{AF_INET, "127.0.0.1", true},       {AF_INET, "127.9.8.7", true},  {AF_INET, "10.0.0.1", false},
               {AF_INET, "0.0.0.0", false},         {AF_INET6, "::1", true},      {AF_INET6, "::ffff:127.0.0.1", true},
               {AF_INET6, "::ffff:10.1.2.3", false}, {AF_INET6, "2001:db8::1", false}, {AF_INET6, "::", false}};
  for (const auto& c : cases) {
    // sockaddr_storage is large enough and suitably aligned for either family.
    sockaddr_storage storage{};
    if (c.family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      in->sin_family = AF_INET;
      ASSERT_EQ(inet_pton(AF_INET, c.text, &in->sin_addr), 1);
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
      in6->sin6_family = AF_INET6;
      ASSERT_EQ(inet_pton(AF_INET6, c.text, &in6->sin6_addr), 1);
    }
    EXPECT_EQ(tqz::capi::isLoopback(reinterpret_cast<sockaddr*>(&storage)), c.loopback) << c.text;
  }
  EXPECT_FALSE(tqz::capi::isLoopback(nullptr));
}

// A listener bound to the loopback addresses refuses a connection to any
// other address of this machine.
TEST(Ipc, TheListenerCannotBeReachedOnAnotherAddress) {
  unsigned int port = 0;
  unsigned long server = 0;
  ASSERT_EQ(tqzCO_IPCStart(&port, &server), 0u);
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  int tried = 0;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may carry no address at all, so the pointer is tested before the family is
    // read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (tqz::capi::isLoopback(entry->ifa_addr)) continue;
    // A copy takes the listener's port, which leaves the list owned by getifaddrs unchanged.
    sockaddr_in target = *reinterpret_cast<sockaddr_in*>(entry->ifa_addr);
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    EXPECT_NE(connect(s, reinterpret_cast<sockaddr*>(&target), sizeof target), 0)
        << "reached the listener on " << inet_ntoa(target.sin_addr);
    close(s);
    ++tried;
  }
  freeifaddrs(list);
  tqzCO_IPCStop(server, 1);
  // The skip returns from the test, so it comes after the list is freed and the listener stopped.
  // Without it a machine with only loopback would pass with nothing tried.
  if (tried == 0) GTEST_SKIP() << "this machine has no address besides loopback";
}

}  // namespace
