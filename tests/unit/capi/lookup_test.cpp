// Host name and address lookups through the C interface, against the
// resolver itself (getaddrinfo and getnameinfo called here directly).
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/return_codes.hpp"
#include "tqzco.h"

namespace {

// The first address getaddrinfo gives for name, as numeric text.
std::string firstAddress(const char* name, int family) {
  // The stream and TCP hints keep getaddrinfo from listing an address once per socket type. Only
  // the head of the list is read, so the resolver's own ordering decides which address the tests
  // expect.
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* results = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &results) != 0) return "";
  // Zeroed, so the result is an empty string if getnameinfo writes nothing.
  char text[NI_MAXHOST] = {};
  getnameinfo(results->ai_addr, results->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
  freeaddrinfo(results);
  return text;
}

// AI_NUMERICHOST makes the first step a plain parse of the address, with no name lookup. The flags
// of 0 in getnameinfo then ask for a name, and an address that has none comes back as its numeric
// text.
std::string reverse(const char* address) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* results = nullptr;
  if (getaddrinfo(address, nullptr, &hints, &results) != 0) return "";
  char text[NI_MAXHOST] = {};
  getnameinfo(results->ai_addr, results->ai_addrlen, text, sizeof text, nullptr, 0, 0);
  freeaddrinfo(results);
  return text;
}

class Lookup : public ::testing::Test {
 protected:
  // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a failed
  // creation the handle stays 0. The test that asks for a handle deletes it itself.
  unsigned long system(const char* name) {
    unsigned long handle = 0;
    EXPECT_EQ(tqzCO_CreateSystem(name, &handle), 0u);
    return handle;
  }
  // The buffer starts with a marker text, so a call that writes nothing returns "untouched" and
  // cannot pass for an address.
  static std::string byName(unsigned long handle, unsigned int* rc = nullptr) {
    char buffer[128] = "untouched";
    unsigned long length = sizeof buffer;
    const unsigned int got = tqzCO_GetHostByName(handle, buffer, &length);
    if (rc != nullptr) *rc = got;
    return buffer;
  }
};

TEST_F(Lookup, ByNameAgreesWithTheResolverAndHonoursIPv4Only) {
  const unsigned long local = system("localhost");
  EXPECT_EQ(byName(local), firstAddress("localhost", AF_UNSPEC));
  const unsigned long numeric = system("127.0.0.1");
  EXPECT_EQ(byName(numeric), "127.0.0.1");

  // The handle made before the variable was set is used again, so the setting has to act at lookup
  // time. It is process-wide and must be unset before other tests run.
  setenv("TQZ_IPC_NOIPV6SOCK", "1", 1);
  EXPECT_EQ(byName(local), firstAddress("localhost", AF_INET));
  EXPECT_EQ(byName(local).find(':'), std::string::npos);
  unsetenv("TQZ_IPC_NOIPV6SOCK");

  // A short buffer: 111 and the length needed, nothing cut.
  char small[4] = "abc";
  unsigned long length = sizeof small;
  EXPECT_EQ(tqzCO_GetHostByName(numeric, small, &length), tqz::rc::kBufferOverflow);
  EXPECT_EQ(length, 10u);
  EXPECT_STREQ(small, "abc");
  length = 10;
  char exact[10];
  EXPECT_EQ(tqzCO_GetHostByName(numeric, exact, &length), 0u);
  EXPECT_STREQ(exact, "127.0.0.1");
  EXPECT_EQ(tqzCO_GetHostByName(0, exact, &length), tqz::rc::kBadHandle);
  tqzCO_DeleteSystem(local);
  tqzCO_DeleteSystem(numeric);
}

TEST_F(Lookup, ByAddrAgreesWithTheResolverAndReportsItsFailure) {
  const unsigned long numeric = system("127.0.0.1");
  char buffer[256];
  unsigned long length = sizeof buffer;
  ASSERT_EQ(tqzCO_GetHostByAddr(numeric, buffer, &length), 0u);
  EXPECT_EQ(std::string(buffer), reverse("127.0.0.1"));
  tqzCO_DeleteSystem(numeric);
  // A name that does not resolve: the resolver's code, never a placeholder.
  const unsigned long nowhere = system("no-such-host.invalid");
  // The length is in and out, so it is set again before the next call. The .invalid domain is
  // reserved and never resolves.
  length = sizeof buffer;
  std::strcpy(buffer, "untouched");
  const unsigned int rc = tqzCO_GetHostByAddr(nowhere, buffer, &length);
  EXPECT_NE(rc, 0u);
  EXPECT_STREQ(buffer, "untouched");
  tqzCO_DeleteSystem(nowhere);
}

TEST(LookupText, HostNameAndAddressChecks) {
  char buffer[256];
  ASSERT_EQ(tqzCO_GetHostName(buffer, sizeof buffer), 0u);
  char own[256] = {};
  gethostname(own, sizeof own);
  EXPECT_STREQ(buffer, own);
  // Too short for the name: nothing but an empty text.
  if (std::strlen(own) > 1) {
    // A size of 2 has room for one character and the terminator, hence the guard on longer names.
    EXPECT_NE(tqzCO_GetHostName(buffer, 2), 0u);
    EXPECT_STREQ(buffer, "");
  }
  EXPECT_EQ(tqzCO_IsValidIPAddressW(L"::1"), 0u);
  EXPECT_EQ(tqzCO_IsValidIPAddressW(L"192.168.1.20"), 0u);
  EXPECT_EQ(tqzCO_IsValidIPAddressW(L"some.host.name"), 11001u);
  EXPECT_EQ(tqzCO_IsValidIPAddressW(L""), tqz::rc::kInvalidParameter);
  EXPECT_EQ(tqzCO_IsValidIPAddressW(nullptr), tqz::rc::kInvalidParameter);
  EXPECT_EQ(tqzCO_UpdateEnvVarPath(nullptr, nullptr, 0), 0u);
  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem("127.0.0.1", &handle), 0u);
  unsigned char ticket[64];
  unsigned long length = sizeof ticket;
  EXPECT_EQ(tqzCO_GetKerberosTicket(handle, ticket, &length), tqz::rc::kKerberosNotAvailable);
  // The null buffer is reported ahead of the missing Kerberos support.
  EXPECT_EQ(tqzCO_GetKerberosTicket(handle, nullptr, &length), tqz::rc::kNullPointer);
  tqzCO_DeleteSystem(handle);
}

}  // namespace
