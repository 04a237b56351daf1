// Raw I/O through server handles to a peer the test runs itself, and what a
// system object knows from its sign-on: the host's version, the user ID in
// EBCDIC, user ID and password after a sign-on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"

namespace systest {
namespace {

// A loopback peer that sends back every byte it receives, for one
// connection.
class EchoPeer {
 public:
  // Binds to port 0, so the system picks a free one, and asks getsockname which it was. The socket
  // listens before the thread starts, so a client may connect as soon as the constructor returns,
  // even if accept has not run yet.
  EchoPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 1);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const int s = accept(listener_, reinterpret_cast<sockaddr*>(&from), &size);
      // accept fails when the destructor shuts the listener down before a client came; the thread
      // then just ends.
      if (s < 0) return;
      peerPort_ = ntohs(from.sin_port);
      char buffer[8192];
      // Ends at 0, when the client closes, or at an error. MSG_NOSIGNAL turns a send to a closed
      // connection into an error return; otherwise SIGPIPE would end the test process.
      for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) send(s, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
      close(s);
    });
  }
  // The shutdown wakes a thread still waiting in accept, so it comes before the join. If a client
  // did connect, the join waits for the echo loop, so the connection must be closed before the
  // peer is destroyed.
  ~EchoPeer() {
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  unsigned int port() const { return port_; }
  unsigned int peerPort() const { return peerPort_; }

 private:
  int listener_ = -1;
  unsigned int port_ = 0;
  std::atomic<unsigned int> peerPort_{0};
  std::thread thread_;
};

class CapiRawAdmin : public SystemTest {};

TEST_F(CapiRawAdmin, RawIOToALoopbackEchoPeerWithoutSignOn) {
  EchoPeer peer;
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem("127.0.0.1", &handle), 0u);
  ASSERT_EQ(tqzCO_SetValidateMode(handle, 101), 0u);
  ASSERT_EQ(tqzCO_SetConnectTimeout(handle, 10), 0u);
  ASSERT_EQ(tqzCO_ConnectTCP(handle, "echo", peer.port()), 0u);
  const unsigned long server = tqzCO_GetSrvHandle(handle, 0);
  ASSERT_NE(server, 0u);
  std::vector<unsigned char> sent(3000);
  // Neighbouring bytes differ and the pattern repeats only after 256, so lost or shifted pieces
  // show: byte 36 is 252, byte 37 is 259 cut to 3.
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<unsigned char>(i * 7);
  ASSERT_EQ(tqzCO_Send(server, sent.data(), sent.size()), 0u);
  ASSERT_EQ(tqzCO_Flush(server), 0u);
  std::vector<unsigned char> got(5000);
  std::size_t have = 0;
  while (have < sent.size()) {
    // Set again each round, as the call overwrites it: 100 goes in as the least to wait for, and
    // the number received comes out, at most 4096. How the bytes are split between rounds is left
    // open, so have moves on by what came.
    unsigned long length = 100;
    ASSERT_EQ(tqzCO_Recv(server, got.data() + have, &length, 4096), 0u);
    EXPECT_GE(length, 100u);
    EXPECT_LE(length, 4096u);
    have += length;
  }
  EXPECT_EQ(have, sent.size());
  EXPECT_TRUE(std::equal(sent.begin(), sent.end(), got.begin()));
  unsigned short port = 0;
  ASSERT_EQ(tqzCO_GetRemotePort(server, &port), 0u);
  EXPECT_EQ(port, peer.port());
  EXPECT_EQ(tqzCO_Alive(server), 0u);
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server), 0u);
  EXPECT_EQ(tqzCO_ReleaseSrvHandle(handle, server), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_Send(server, sent.data(), 1), tqz::rc::kBadHandle);
  unsigned long length = 1;
  EXPECT_EQ(tqzCO_Recv(server, got.data(), &length, 1), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_GetRemotePort(server, &port), tqz::rc::kBadHandle);
  // Closing the connection also ends the echo loop, which the destructor of peer waits for at the
  // end of the test.
  EXPECT_EQ(tqzCO_Disconnect(handle, TQZCO_SERVICE_ALL, 0), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

TEST_F(CapiRawAdmin, HostVersionIsKnownOnlyAfterTheSignOn) {
  hostSecurity(2);
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &handle), 0u);
  ASSERT_EQ(tqzCO_SetPortLookupMode(handle, 2), 0u);
  ASSERT_EQ(tqzCO_SetUserIDEx(handle, kUser), 0u);
  ASSERT_EQ(tqzCO_SetPassword(handle, kPassword), 0u);
  // Presets of 99, so the unchanged version below shows that a failed query leaves that output
  // alone.
  std::uint32_t version = 99, release = 99, modification = 99;
  EXPECT_EQ(tqzCO_GetHostVRM(handle, &version, &release, &modification), tqz::rc::kValueNotKnown);
  EXPECT_EQ(version, 99u);
  unsigned long v = 0, r = 0;
  // The same missing version gives a different code here than from tqzCO_GetHostVRM: kNotConnected
  // and not kValueNotKnown.
  EXPECT_EQ(tqzCO_GetHostVersionEx(handle, &v, &r), tqz::rc::kNotConnected);
  char user[TQZCO_USERID_SIZE], password[TQZCO_PASSWORD_SIZE];
  EXPECT_EQ(tqzCO_GetUserIDPassword(handle, user, password), tqz::rc::kNotSignedOn);
  // A sign-on through the sign-on server, which tells the version.
  PiCoSystem* object = nullptr;
  ASSERT_EQ(PiCoSystem::getObject(handle, &object), 0u);
  object->setResourceSignon(1);
  object->setResourceTextW(L"*SIGNON");
  PiCoSystem::releaseObject(object);
  ASSERT_EQ(tqzCO_Signon(handle, 0), 0u);
  ASSERT_EQ(tqzCO_GetHostVRM(handle, &version, &release, &modification), 0u);
  EXPECT_EQ(version, 7u);
  EXPECT_EQ(release, 5u);
  EXPECT_EQ(modification, 0u);
  ASSERT_EQ(tqzCO_GetHostVersionEx(handle, &v, &r), 0u);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(r, 5u);
  ASSERT_EQ(tqzCO_GetUserIDPassword(handle, user, password), 0u);
  EXPECT_STREQ(user, "TQZUSER");
  EXPECT_STREQ(password, kPassword);
  ASSERT_EQ(tqzCO_GetUserIDPassword(handle, nullptr, nullptr), 0u);
  std::uint32_t level = 9;
  ASSERT_EQ(tqzCO_GetHostPasswordLevel(handle, &level), 0u);
  EXPECT_EQ(level, 2u);
  EXPECT_EQ(tqzCO_Disconnect(handle, TQZCO_SERVICE_ALL, 0), 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

// EBCDIC of the letters and digits as code page 37 has them (independent of
// the library's table): A-I C1-C9, J-R D1-D9, S-Z E2-E9, 0-9 F0-F9.
unsigned char ebcdic(char c) {
  // The letters come in three runs with gaps between, so one offset would not do: U is 0xE2 + 2 =
  // 0xE4, while J starts anew at 0xD1.
  if (c >= 'A' && c <= 'I') return static_cast<unsigned char>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<unsigned char>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<unsigned char>(0xE2 + (c - 'S'));
  // Whatever is not a capital letter lands here, so callers must pass capitals and digits only;
  // '7' gives 0xF7.
  return static_cast<unsigned char>(0xF0 + (c - '0'));
}

TEST(UserIDToEBCDIC, PaddingTerminatorAndSize) {
  // Capitals here but small letters in the call, so the expected bytes also require the conversion
  // to upper case.
  const std::string text = "QUSER07";
  std::vector<unsigned char> letters;
  for (char c : text) letters.push_back(ebcdic(c));
  const struct {
    unsigned long size, pad;
    std::vector<unsigned char> expected;
  } cases[] = {
      // Seven letters, three blanks, the terminator at position 10.
      {11, 1, {letters[0], letters[1], letters[2], letters[3], letters[4], letters[5], letters[6], 0x40, 0x40, 0x40, 0}},
      // Without padding the terminator follows the letters.
      {11, 0, {letters[0], letters[1], letters[2], letters[3], letters[4], letters[5], letters[6], 0, 0, 0, 0}},
      // Another pad mode pads, and the terminator follows the letters.
      {11, 2, {letters[0], letters[1], letters[2], letters[3], letters[4], letters[5], letters[6], 0, 0x40, 0x40, 0}},
      // Cut to size - 1.
      {4, 1, {letters[0], letters[1], letters[2], 0}},
      {1, 1, {0}},
  };
  for (const auto& c : cases) {
    // Two bytes longer than the size passed and filled with 0xEE: the zeros expected must have
    // been written by the call, and the byte just past the size must still be 0xEE.
    std::vector<unsigned char> out(c.size + 2, 0xEE);
    ASSERT_EQ(tqzCO_UserIDToEBCDIC("quser07", out.data(), c.size, c.pad), 0u) << c.size << "/" << c.pad;
    EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + c.size), c.expected) << c.size << "/" << c.pad;
    EXPECT_EQ(out[c.size], 0xEE);  // nothing past the size
  }
  // Size 0 has no room even for the terminator, so it is refused and the byte stays as it was;
  // size 1 above holds the terminator alone.
  unsigned char none = 0xEE;
  EXPECT_EQ(tqzCO_UserIDToEBCDIC("USER", &none, 0, 1), tqz::rc::kInvalidParameter);
  EXPECT_EQ(none, 0xEE);
  EXPECT_EQ(tqzCO_UserIDToEBCDIC("USER", nullptr, 8, 1), tqz::rc::kNullPointer);
}

TEST(AdminQueries, PlatformAnswers) {
  EXPECT_EQ(tqzCO_IsKerberosAvailable(), 0u);
  EXPECT_EQ(tqzCO_IsSSLInstalled(), 0u);
  EXPECT_EQ(tqzCO_GetSSLLibraryInfo(nullptr, nullptr, nullptr), tqz::rc::kTlsNotInstalled);
  std::uint64_t level = 9;
  EXPECT_EQ(tqzCO_GetSSLEncryptionLevel(&level), 0u);
  EXPECT_EQ(level, 0u);
  // Starts as abc, so the empty string checked below shows that the call clears its output even
  // when it fails.
  wchar_t w[4] = L"abc";
  EXPECT_EQ(tqzCO_GetSSLKeyDatabaseW(w, nullptr, nullptr), tqz::rc::kTlsNotInstalled);
  EXPECT_EQ(w[0], L'\0');
  char n[4] = "abc";
  EXPECT_EQ(tqzCO_GetSSLKeyDatabase(n, nullptr, nullptr), tqz::rc::kTlsNotInstalled);
  EXPECT_EQ(tqzCO_VerifySystem(0, 1, 2), 0u);
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem("ADMINSYS", &handle), 0u);
  unsigned long value = 9;
  EXPECT_EQ(tqzCO_GetUserIDOrigin(handle, nullptr), tqz::rc::kNullPointer);
  EXPECT_EQ(tqzCO_CanModifyDescription(handle, &value), 0u);
  EXPECT_EQ(value, 1u);
  char user[TQZCO_USERID_SIZE];
  EXPECT_EQ(tqzCO_GetDefaultUserID(handle, nullptr), tqz::rc::kNullPointer);
  // The ID comes back in capitals: defuser reads back as DEFUSER.
  ASSERT_EQ(tqzCO_SetDefaultUserID(handle, "defuser"), 0u);
  ASSERT_EQ(tqzCO_GetDefaultUserID(handle, user), 0u);
  EXPECT_STREQ(user, "DEFUSER");
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

}  // namespace
}  // namespace systest
