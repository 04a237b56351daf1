// IP addresses and the resolver's address lists.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include "comm_test_util.hpp"

namespace {

using namespace commtest;

class IPAddrTest : public CommTest {};

// Each text is set on a fresh object and then read back. A refused text must leave the object
// empty, which shows as family 0 and the text "*".
TEST_F(IPAddrTest, NumericTextOfEitherFamilyIsTakenAndNamesAreRefusedWithoutALookup) {
  struct Case {
    const char* text;
    unsigned int rc;
    int family;
    const char* back;
  };
  // In the three-part form the last number fills the low 16 bits, so 10.1.2 becomes 10.1.0.2.
  const Case cases[] = {
      {"10.1.2.3", 0, AF_INET, "10.1.2.3"},
      {"::1", 0, AF_INET6, "::1"},
      {"fe80::1", 0, AF_INET6, "fe80::1"},
      {"localhost", 11001, 0, "*"},
      {"SIMHOST", 11001, 0, "*"},
      {"10.1.2", 0, AF_INET, "10.1.0.2"},  // what the resolver makes of it
      {"", 87, 0, "*"},
      {nullptr, 87, 0, "*"},
  };
  // Sits in front of the real resolver until the end of the test and passes each call on, so the
  // results are real while the count tells whether a name could have gone out to a lookup.
  class CountNames : public SocketSeam {
   public:
    int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) override {
      // Without AI_NUMERICHOST the resolver may look names up. Null hints cannot carry the flag,
      // so they count as a name lookup too.
      if (hints == nullptr || !(hints->ai_flags & AI_NUMERICHOST)) ++nameLookups;
      return SocketSeam::getaddrinfo(node, service, hints, results);
    }
    int nameLookups = 0;
  } seam;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    PiCoIPAddr address;
    EXPECT_EQ(address.setAddr(c.text), c.rc);
    EXPECT_EQ(address.empty() ? 0 : address.getFamily(), c.family);
    EXPECT_STREQ(address.getAddrStr(), c.back);
  }
  EXPECT_EQ(seam.nameLookups, 0);
}

TEST_F(IPAddrTest, WithIPv4OnlyAnIPv6TextIsRefused) {
  ::setenv("TQZ_IPC_NOIPV6SOCK", "", 1);
  PiCoIPAddr address;
  // The variable was set to an empty value, so its presence is what counts and not its content.
  EXPECT_EQ(address.setAddr("::1"), 10047u);
  EXPECT_TRUE(address.empty());
  // IPv4 text still works. The checks here are EXPECT and not ASSERT, so after a failure the test
  // still reaches the line that removes the variable again.
  EXPECT_EQ(address.setAddr("127.0.0.1"), 0u);
  ::unsetenv("TQZ_IPC_NOIPV6SOCK");
}

TEST_F(IPAddrTest, AddressLengthOutsideOneTo127IsRefusedAndLeavesTheObjectEmpty) {
  // As long as the largest length tried below, so that even a call that read them all would stay
  // inside the array.
  unsigned char bytes[200] = {};
  sockaddr_in four{};
  four.sin_family = AF_INET;
  std::memcpy(bytes, &four, sizeof four);
  for (unsigned long length : {0ul, 128ul, 200ul}) {
    PiCoIPAddr address;
    // The object is filled first; otherwise the checks below could not tell an object that was
    // emptied from one that never held anything.
    ASSERT_EQ(address.setAddr(bytes, sizeof four), 0u);
    EXPECT_EQ(address.setAddr(bytes, length), 87u) << length;
    EXPECT_TRUE(address.empty());
    EXPECT_EQ(address.getAddrLen(), 0u);
    EXPECT_EQ(address.getAddr(), nullptr);
  }
  PiCoIPAddr address;
  EXPECT_EQ(address.setAddr(static_cast<const void*>(nullptr), 16), 87u);
  // The upper limit itself is accepted. The length is kept as given and not cut to the 16 bytes
  // that the IPv4 address at the front needs.
  EXPECT_EQ(address.setAddr(bytes, 127), 0u);
  EXPECT_EQ(address.getAddrLen(), 127u);
}

TEST_F(IPAddrTest, EmptyAddressAnswersZeroesAndStars) {
  PiCoIPAddr address;
  EXPECT_EQ(address.getFamily(), 0);
  EXPECT_EQ(address.getPort(), 0u);
  EXPECT_EQ(address.getAddr(), nullptr);
  EXPECT_STREQ(address.getAddrStr(), "*");
  EXPECT_STREQ(address.getHostStr(), "*");
  EXPECT_STREQ(address.getPortStr(), "*");
  EXPECT_FALSE(address.isIPv4());
  EXPECT_FALSE(address.isIPv6());
}

TEST_F(IPAddrTest, TextsAreMadeOnceAndEverySetEmptiesThem) {
  // Counts the conversions from address to text, each of which still goes through the real
  // getnameinfo.
  class CountConversions : public SocketSeam {
   public:
    int getnameinfo(const sockaddr* a, socklen_t l, char* h, socklen_t hl, char* s, socklen_t sl, int f) override {
      ++conversions;
      return SocketSeam::getnameinfo(a, l, h, hl, s, sl, f);
    }
    int conversions = 0;
  } seam;
  PiCoIPAddr address;
  ASSERT_EQ(address.setAddr("192.0.2.7"), 0u);
  address.setPort(8471);
  const char* first = address.getAddrStr();
  const char* again = address.getAddrStr();
  // Compares the pointers and not the texts: the second call hands out the same stored text.
  EXPECT_EQ(first, again);
  EXPECT_EQ(seam.conversions, 1);
  EXPECT_STREQ(address.getPortStr(), "8471");
  address.setPort(0);
  // The port itself has changed, but the text made before the change is still handed out. Code
  // that needs the current port has to use getPort().
  EXPECT_STREQ(address.getPortStr(), "8471") << "a port change keeps the texts";
  ASSERT_EQ(address.setAddr("192.0.2.8"), 0u);
  EXPECT_STREQ(address.getAddrStr(), "192.0.2.8");
  // Two conversions in all, one for each address; the getPortStr() calls so far have added none.
  EXPECT_EQ(seam.conversions, 2);
  EXPECT_STREQ(address.getPortStr(), "*");
}

TEST_F(IPAddrTest, PortIsKeptBigEndianAtItsPlaceForBothFamilies) {
  for (const char* text : {"10.0.0.1", "2001:db8::5"}) {
    PiCoIPAddr address;
    ASSERT_EQ(address.setAddr(text), 0u);
    address.setPort(0x12345);  // the low 16 bits
    EXPECT_EQ(address.getPort(), 0x2345u);
    // The port lies at the same offset in sockaddr_in and sockaddr_in6, right behind the family,
    // so the IPv4 view reads it for both.
    const auto* in = reinterpret_cast<const sockaddr_in*>(address.getAddr());
    EXPECT_EQ(ntohs(in->sin_port), 0x2345);
  }
}

TEST_F(IPAddrTest, IPv6AddressBecomesTheAnyAddressToTakeBothFamilies) {
  PiCoIPAddr six;
  ASSERT_EQ(six.setAddr("::1"), 0u);
  six.setPort(99);
  six.enableIpv6toReceiveIpv4();
  // The address turns into "::" while the port set before stays. The IPv4 address further down
  // comes through the same call unchanged.
  EXPECT_STREQ(six.getAddrStr(), "::");
  EXPECT_EQ(six.getPort(), 99u);
  PiCoIPAddr four;
  ASSERT_EQ(four.setAddr("127.0.0.1"), 0u);
  four.enableIpv6toReceiveIpv4();
  EXPECT_STREQ(four.getAddrStr(), "127.0.0.1");
}

TEST_F(IPAddrTest, ListHandsOutTheResolverOrderAfterTheFirstEntry) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  // With one socket type the resolver gives one entry for each address instead of one for each
  // type. The links set below rely on that, as they replace whatever followed.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* a = nullptr;
  addrinfo* b = nullptr;
  addrinfo* c = nullptr;
  ASSERT_EQ(getaddrinfo("10.0.0.1", nullptr, &hints, &a), 0);
  ASSERT_EQ(getaddrinfo("10.0.0.2", nullptr, &hints, &b), 0);
  ASSERT_EQ(getaddrinfo("::3", nullptr, &hints, &c), 0);
  a->ai_next = b;
  b->ai_next = c;

  PiCoIPAddrList list;
  PiCoIPAddr first;
  ASSERT_TRUE(list.setList(a, &first));
  // setList() hands out the first entry itself, so getNextIPAddr() starts with the second, and
  // after three entries its third call gives false.
  EXPECT_STREQ(first.getAddrStr(), "10.0.0.1");
  PiCoIPAddr next;
  ASSERT_TRUE(list.getNextIPAddr(&next));
  EXPECT_STREQ(next.getAddrStr(), "10.0.0.2");
  ASSERT_TRUE(list.getNextIPAddr(&next));
  EXPECT_STREQ(next.getAddrStr(), "::3");
  EXPECT_FALSE(list.getNextIPAddr(&next));
  EXPECT_FALSE(list.setList(nullptr, &first));
}

TEST_F(IPAddrTest, ResolverResultsMapToSocketCodes) {
  struct Case {
    int result;
    unsigned int rc;
  };
  const Case cases[] = {
      {EAI_ADDRFAMILY, 10047}, {EAI_FAMILY, 10047},  {EAI_AGAIN, 11002},    {EAI_BADFLAGS, 10022},
      {EAI_OVERFLOW, 10022},   {EAI_FAIL, 11003},    {EAI_MEMORY, 8},       {EAI_NODATA, 11004},
      {EAI_NONAME, 11001},     {EAI_SERVICE, 10109}, {EAI_SOCKTYPE, 10044},
  };
  for (const Case& c : cases) EXPECT_EQ(tqz::comm::resolverCode(c.result), c.rc) << c.result;
  // EAI_SYSTEM means that the reason is in errno, so errno is set right before the call, with
  // nothing in between that could change it.
  errno = ECONNREFUSED;
  EXPECT_EQ(tqz::comm::resolverCode(EAI_SYSTEM), 10061u);
}

TEST_F(IPAddrTest, DottedTextAndNetworkOrderNumbersConvertBothWays) {
  const unsigned long loopback = PiCoSockets::ipAddrtoul("127.0.0.1");
  // The number is in network order, so it is compared with the result of htonl and not with the
  // plain constant.
  EXPECT_EQ(loopback, static_cast<unsigned long>(htonl(INADDR_LOOPBACK)));
  // Room for the longest dotted text, 15 characters, and its terminator.
  char text[16] = "garbage";
  EXPECT_EQ(PiCoSockets::ultoipAddr(loopback, text), 9u);
  EXPECT_STREQ(text, "127.0.0.1");
  EXPECT_EQ(PiCoSockets::ultoipAddr(loopback, nullptr), 0u);
  EXPECT_EQ(PiCoSockets::ipAddrtoul("not an address"), static_cast<unsigned long>(INADDR_NONE));
  EXPECT_EQ(PiCoSockets::_htons(0x1234), htons(0x1234));
  EXPECT_EQ(PiCoSockets::_ntohl(0x01020304u), ntohl(0x01020304u));
}

TEST_F(IPAddrTest, SocketLayerIsMarkedStartedByTheFirstAddress) {
  PiCoIPAddr address;
  EXPECT_EQ(PiCoSockets::wsaStartupRC_.load(), 0u);
  EXPECT_EQ(PiCoSockets::processStartup(), 0u);
  EXPECT_EQ(PiCoSockets::processCleanup(), 0u);
}

}  // namespace

namespace {

using namespace commtest;

class NameLookupTest : public CommTest {};

TEST_F(NameLookupTest, ReverseLookupNamesTheAddressAndLocalNamesComeFromTheSystem) {
  TestSystem system("127.0.0.1");
  PiCoParms parms(4, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  char name[256] = {};
  ASSERT_EQ(socket.getHostByAddr("127.0.0.1", name, sizeof name), 0u);
  char expected[256] = {};
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The name of the loopback address depends on the machine, so the expected one is asked from the
  // system instead of being written down here.
  ASSERT_EQ(getnameinfo(reinterpret_cast<sockaddr*>(&loopback), sizeof loopback, expected, sizeof expected, nullptr, 0,
                        0),
            0);
  EXPECT_STREQ(name, expected);
  // Without a name it names the address the object holds.
  std::memset(name, 0, sizeof name);
  ASSERT_EQ(socket.getHostByAddr(nullptr, name, sizeof name), 0u);
  EXPECT_STREQ(name, expected);

  char host[256] = "x";
  ASSERT_EQ(socket.getHostName(host, sizeof host), 0u);
  char own[256] = {};
  ::gethostname(own, sizeof own);
  EXPECT_STREQ(host, own);

  // A descriptor without an address: the placeholder, port 0, and still 0.
  char local[16] = {};
  unsigned int port = 99;
  EXPECT_EQ(socket.getLocalName(local, sizeof local, &port, -1), 0u);
  EXPECT_STREQ(local, "???IP???");
  EXPECT_EQ(port, 0u);
  char tiny[4];
  EXPECT_EQ(socket.getLocalName(tiny, sizeof tiny, nullptr, -1), 0u);
  // The placeholder is cut to the room, three characters and a terminator in 4 bytes. The null
  // port pointer is accepted as well.
  EXPECT_STREQ(tiny, "???");
}

}  // namespace
