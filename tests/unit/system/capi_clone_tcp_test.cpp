// The C interface over system records and raw connections, against the
// simulated host: clones that sign on with the password they were given,
// tqzCO_ConnectTCP to a port of the caller's choosing, the seeds a caller
// needs for its own start-server exchange, and the peer's port.
#include <cstring>

#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"

namespace systest {
namespace {

// Checks cloned system objects and raw connections made through the C interface, comparing what
// the calls return with what the simulated host logged. The fixture's helpers build a system ready
// to sign on, reach the C++ object behind a handle, and cut one reply out of the byte stream. Host
// security is set before a test connects, because sign-ons are judged by it. The raw-connection
// test then plays the client's part by hand: seeds first, then the substitute computed from both,
// then the start-server request.
class CapiCloneTcp : public SystemTest {
 protected:
  // Failures are EXPECTs because an ASSERT cannot return from a function that yields a value. The
  // caller owns the handle and must delete it.
  unsigned long createSystem(const char* password = kPassword) {
    unsigned long handle = 0;
    EXPECT_EQ(tqzCO_CreateSystem(host.address().c_str(), &handle), 0u);
    EXPECT_EQ(tqzCO_SetUserIDEx(handle, kUser), 0u);
    EXPECT_EQ(tqzCO_SetPassword(handle, password), 0u);
    withObject(handle, [](PiCoSystem& s) {
      s.setPortLookupMode(2);
      s.setConnectTimeout(10);
    });
    return handle;
  }
  // Lends the object to f and then gives the use back, so f must not keep the reference. A failed
  // look-up skips f and leaves this helper alone; the calling test goes on.
  template <typename F>
  void withObject(unsigned long handle, F f) {
    PiCoSystem* object = nullptr;
    ASSERT_EQ(PiCoSystem::getObject(handle, &object), 0u);
    f(*object);
    PiCoSystem::releaseObject(object);
  }
  // Asks for index 1, 2, 3 and so on until a look-up fails: with two systems, 3 fails and the
  // result is 2. Each hit is released at once, or counting would itself keep objects in use.
  static std::size_t registered() {
    std::size_t count = 0;
    for (PiCoSystem* o = nullptr; PiCoSystem::getObject(static_cast<const char*>(nullptr), &o, 0, count + 1) == 0;) {
      PiCoSystem::releaseObject(o);
      ++count;
    }
    return count;
  }
  // Reads one whole reply: its header, then the length it declares.
  std::vector<unsigned char> receiveReply(unsigned long server) {
    std::vector<unsigned char> reply(20);
    // On entry the length is the least to wait for, on return the number received; the last
    // argument is the most to take. With both at 20 the read stops at the end of the header.
    unsigned long length = 20;
    EXPECT_EQ(tqzCO_Recv(server, reply.data(), &length, 20), 0u);
    if (length != 20) return {};
    // Big-endian: 0, 0, 0, 32 gives 32, so 12 bytes follow the header. The first byte is widened
    // to unsigned before the shift by 24, which could otherwise reach the sign bit of an int.
    const std::uint32_t total = (std::uint32_t{reply[0]} << 24) | (reply[1] << 16) | (reply[2] << 8) | reply[3];
    // A total below 20 would make total - 20 wrap round to a huge length. The empty result tells
    // callers of the failure.
    if (total < 20 || total > 4096) return {};
    reply.resize(total);
    length = total - 20;
    if (length != 0) {
      EXPECT_EQ(tqzCO_Recv(server, reply.data() + 20, &length, total - 20), 0u);
    }
    return reply;
  }
  // Copies the seed in memory order without swapping, so the integer can be compared with the raw
  // bytes the host logged.
  static std::string seedBytes(std::uint64_t seed) {
    std::string bytes(8, '\0');
    std::memcpy(&bytes[0], &seed, 8);
    return bytes;
  }
};

TEST_F(CapiCloneTcp, CloneCarriesUserAndPasswordAndSignsOnByItself) {
  hostSecurity(2);
  const unsigned long original = createSystem();
  unsigned long clone = 77;
  ASSERT_EQ(tqzCO_CloneSystemObject(original, &clone), 0u);
  ASSERT_NE(clone, 0u);
  EXPECT_NE(clone, original);
  // The copy outlives its original.
  ASSERT_EQ(tqzCO_DeleteSystem(original), 0u);
  char name[64];
  unsigned long length = sizeof name;
  ASSERT_EQ(tqzCO_GetSystemName(clone, name, &length), 0u);
  EXPECT_EQ(std::string(name), host.address());
  char user[TQZCO_USERID_SIZE], password[TQZCO_PASSWORD_SIZE];
  // The user ID is filled in even though the call reports that there is no sign-on yet.
  EXPECT_EQ(tqzCO_GetUserIDPassword(clone, user, password), tqz::rc::kNotSignedOn);
  EXPECT_STREQ(user, "TQZUSER");
  withObject(clone, [](PiCoSystem& s) {
    EXPECT_EQ(s.getPortLookupMode(), 2u);
    EXPECT_EQ(s.getConnectTimeout(), 10u);
  });
  // The host recomputes the substitute from the password it holds.
  ASSERT_EQ(tqzCO_Connect(clone, kDatabase, 0), 0u);
  auto started = host.waitForEvents("start_server", 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(tqztest::HostSim::text(started[0], "user"), "TQZUSER");
  EXPECT_EQ(tqztest::HostSim::text(started[0], "ok"), "true") << started[0];
  // Signed on, the clone hands out the password it was given.
  ASSERT_EQ(tqzCO_GetUserIDPassword(clone, user, password), 0u);
  EXPECT_STREQ(password, kPassword);
  EXPECT_EQ(tqzCO_Disconnect(clone, TQZCO_SERVICE_ALL, 0), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(clone), 0u);
}

TEST_F(CapiCloneTcp, CloneRefusesBadArgumentsAndMakesNothing) {
  const unsigned long original = createSystem();
  const std::size_t before = registered();
  EXPECT_EQ(tqzCO_CloneSystemObject(original, nullptr), tqz::rc::kNullPointer);
  unsigned long clone = 77;
  EXPECT_EQ(tqzCO_CloneSystemObject(original + 1000, &clone), tqz::rc::kBadHandle);
  // The failed call has overwritten the 77 with 0, so a caller cannot mistake an old value for a
  // clone.
  EXPECT_EQ(clone, 0u);
  EXPECT_EQ(registered(), before);
  ASSERT_EQ(tqzCO_DeleteSystem(original), 0u);
  EXPECT_EQ(tqzCO_CloneSystemObject(original, &clone), tqz::rc::kBadHandle);
}

TEST_F(CapiCloneTcp, ConnectTCPRefusesWhatCannotNameAPortWithoutContactingTheHost) {
  const unsigned long handle = createSystem();
  // In the last row, 0x10000 + kDatabasePort cut to 16 bits would be kDatabasePort again, a port
  // that works, so the range has to be tested on the full value.
  const struct {
    const char* what;
    const char* name;
    unsigned int port;
    unsigned int rc;
  } cases[] = {
      {"port 0 and no name", nullptr, 0, tqz::rc::kBadService},
      {"port 0 and an empty name", "", 0, tqz::rc::kBadService},
      {"port 0 while ports come from the table", "velk-database", 0, tqz::rc::kBadServerMapperReply},
      {"port past 16 bits", "velk-database", 0x10000 + kDatabasePort, tqz::rc::kInvalidParameter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tqzCO_ConnectTCP(handle, c.name, c.port), c.rc);
  }
  EXPECT_EQ(tqzCO_ConnectTCP(handle + 1000, "velk-database", kDatabasePort), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_GetSrvHandle(handle, 0), 0u);
  EXPECT_TRUE(host.events("accept").empty());
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(CapiCloneTcp, ConnectTCPOpensARawConnectionForTheCallersOwnStartServerExchange) {
  hostSecurity(2);
  const unsigned long handle = createSystem();
  // Mode 0 first, so that the 2 read back after the connect must have been set by
  // tqzCO_ConnectTCP.
  withObject(handle, [](PiCoSystem& s) { s.setPortLookupMode(0); });
  ASSERT_EQ(tqzCO_ConnectTCP(handle, "velk-database", kDatabasePort), 0u);
  withObject(handle, [](PiCoSystem& s) { EXPECT_EQ(s.getPortLookupMode(), 2u); });
  const unsigned long server = tqzCO_GetSrvHandle(handle, 0);
  ASSERT_NE(server, 0u);
  unsigned short port = 0;
  EXPECT_EQ(tqzCO_GetRemotePort(server, &port), 0u);
  EXPECT_EQ(port, kDatabasePort);
  EXPECT_EQ(tqzCO_GetRemotePort(0, &port), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_GetRemotePort(server, nullptr), tqz::rc::kNullPointer);
  // No exchange of the client's own: a client seed, no server seed yet.
  std::uint64_t clientSeed = 0, serverSeed = 1;
  tqzCO_GetSeeds(server, &clientSeed, &serverSeed);
  EXPECT_NE(clientSeed, 0u);
  EXPECT_EQ(serverSeed, 0u);
  EXPECT_TRUE(host.events("seed_exchange").empty());

  // The caller's own seed exchange with the connection's client seed.
  const std::string seed = seedBytes(clientSeed);
  // The declared length 28 is the 20 bytes here plus the 8 of the seed appended next.
  std::vector<unsigned char> request = {0, 0, 0, 28, 0, 0, 0xE0, 0x04, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0x70, 0x01};
  request.insert(request.end(), seed.begin(), seed.end());
  ASSERT_EQ(tqzCO_Send(server, request.data(), request.size()), 0u);
  ASSERT_EQ(tqzCO_Flush(server), 0u);
  std::vector<unsigned char> reply = receiveReply(server);
  ASSERT_EQ(reply.size(), 32u);
  EXPECT_EQ(reply[5], 2);  // the host's password level
  auto exchanged = host.waitForEvents("seed_exchange", 1);
  ASSERT_EQ(exchanged.size(), 1u);
  EXPECT_EQ(tqztest::HostSim::bytes(exchanged[0], "client_seed"), seed);
  // The seed fills the last 8 of the 32 bytes, offsets 24 to 31. The pointer looks into reply, so
  // it is good only until reply is assigned again below; the substitute has to be computed before
  // that.
  const unsigned char* hostSeed = &reply[24];
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(hostSeed), 8),
            tqztest::HostSim::bytes(exchanged[0], "server_seed"));

  // The start-server request with the substitute the C interface computes.
  unsigned char substitute[TQZCO_SHA1_SUBSTITUTE_SIZE], token[TQZCO_SHA1_SUBSTITUTE_SIZE];
  ASSERT_EQ(tqzCO_GetSubstitutedPwdEx(handle, reinterpret_cast<const unsigned char*>(seed.data()), hostSeed,
                                      substitute, token),
            0u);
  const unsigned char userEbcdic[10] = {0xE3, 0xD8, 0xE9, 0xE4, 0xE2, 0xC5, 0xD9, 0x40, 0x40, 0x40};  // TQZUSER
  // The 64 declared bytes are the 20 of the header, 2 more, a user item of 16 (6 + 10) and a
  // substitute item of 26 (6 + 20).
  request = {0, 0, 0, 64, 0, 0, 0xE0, 0x04, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0x70, 0x02, 3, 1,
             0, 0, 0, 16, 0x11, 0x04};
  request.insert(request.end(), userEbcdic, userEbcdic + 10);
  const unsigned char substituteItem[6] = {0, 0, 0, 26, 0x11, 0x05};
  request.insert(request.end(), substituteItem, substituteItem + 6);
  request.insert(request.end(), substitute, substitute + sizeof substitute);
  // Holds the lengths written by hand to the real sizes: a substitute of other than 20 bytes would
  // fail here, before anything is sent.
  ASSERT_EQ(request.size(), 64u);
  ASSERT_EQ(tqzCO_Send(server, request.data(), request.size()), 0u);
  ASSERT_EQ(tqzCO_Flush(server), 0u);
  reply = receiveReply(server);
  ASSERT_GE(reply.size(), 24u);
  EXPECT_EQ(std::vector<unsigned char>(reply.begin() + 20, reply.begin() + 24), std::vector<unsigned char>(4, 0));
  auto started = host.waitForEvents("start_server", 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(tqztest::HostSim::text(started[0], "ok"), "true") << started[0];

  // A disconnected service has no peer; a released handle names nothing.
  EXPECT_EQ(tqzCO_Disconnect(handle, 0, 0), 0u);
  EXPECT_EQ(tqzCO_GetRemotePort(server, &port), tqz::rc::kNotConnected);
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server), 0u);
  EXPECT_EQ(tqzCO_GetRemotePort(server, &port), tqz::rc::kBadHandle);
  // Preset to 5 so that zeros prove the call cleared both outputs for a handle that names nothing.
  clientSeed = serverSeed = 5;
  tqzCO_GetSeeds(server, &clientSeed, &serverSeed);
  EXPECT_EQ(clientSeed, 0u);
  EXPECT_EQ(serverSeed, 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(CapiCloneTcp, SeedsOfAServiceAreTheOnesItsStartServerExchangeUsed) {
  hostSecurity(3);
  const unsigned long handle = createSystem();
  ASSERT_EQ(tqzCO_Connect(handle, kDatabase, 0), 0u);
  const unsigned long server = tqzCO_GetSrvHandle(handle, kDatabase);
  ASSERT_NE(server, 0u);
  std::uint64_t clientSeed = 0, serverSeed = 0;
  tqzCO_GetSeeds(server, &clientSeed, &serverSeed);
  tqzCO_GetSeeds(server, nullptr, nullptr);  // either may be left out
  auto exchanged = host.waitForEvents("seed_exchange", 1);
  ASSERT_EQ(exchanged.size(), 1u);
  EXPECT_EQ(seedBytes(clientSeed), tqztest::HostSim::bytes(exchanged[0], "client_seed"));
  EXPECT_EQ(seedBytes(serverSeed), tqztest::HostSim::bytes(exchanged[0], "server_seed"));
  unsigned short port = 0;
  EXPECT_EQ(tqzCO_GetRemotePort(server, &port), 0u);
  EXPECT_EQ(port, kDatabasePort);
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server), 0u);
  EXPECT_EQ(tqzCO_Disconnect(handle, TQZCO_SERVICE_ALL, 0), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

}  // namespace
}  // namespace systest
