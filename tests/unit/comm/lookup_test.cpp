// Finding the host's address and the service's port: through the simulated
// host's server mapper, the local services database or the service table, and
// the address cache of the settings with its lifetime by lookup mode.
#include <chrono>

#include "comm_test_util.hpp"
#include "platform/return_codes.hpp"

namespace {

using namespace commtest;
using tqztest::HostSim;

// Index of the row in the host service table. The tests below expect port 8471 for it, or 9471
// when TLS is on.
constexpr unsigned long kDatabase = 4;

class PortLookupTest : public CommTest {};

TEST_F(PortLookupTest, ServerMapperAnswersThePortOfTheServiceName) {
  HostSim host;
  ASSERT_TRUE(host.running());
  // The second argument picks the source of the port: 0 asks the server mapper, 1 the services
  // database, 2 the service table.
  TestSystem system(host.address(), /*port lookup*/ 0);
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);

  // connect() runs the whole path: host address, port lookup, then the connection to the port
  // found. Tests that need only the lookup call getHostIpAddress() and getHostPort() themselves.
  ASSERT_EQ(socket.connect(), 0u);
  EXPECT_EQ(socket.port(), 8471u);
  auto asked = host.waitForEvents("mapper", 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(HostSim::text(asked[0], "name"), "velk-database");
  // The reply is five bytes: 2b is "+", then the port as four bytes, high byte first. 0x2117 is 33
  // * 256 + 23 = 8471.
  EXPECT_EQ(HostSim::text(asked[0], "reply"), "2b00002117");  // "+" and 8471
  for (unsigned int id : {1108u, 1064u, 1022u}) EXPECT_TRUE(system.callback.saw(id)) << id;
  EXPECT_NE(system.callback.textOf(1108).find(L"server mapper"), std::wstring::npos);
  // The mapper connection is closed, the service's one is open.
  auto accepted = host.waitForEvents("accept", 2);
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_EQ(HostSim::number(accepted[0], "port"), 449);
  EXPECT_EQ(HostSim::number(accepted[1], "port"), 8471);
}

TEST_F(PortLookupTest, ServerMapperIsAskedForTheTlsNameWhenTlsIsOn) {
  HostSim host;
  ASSERT_TRUE(host.running());
  TestSystem system(host.address(), 0);
  // This one flag changes both the name sent to the mapper and the port that comes back:
  // velk-database-s and 9471 in place of velk-database and 8471.
  system.parms.sslEnabled = 1;
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  // In mode 0 the address has to be found first, because getHostPort() opens a connection to the
  // mapper on that host. The null buffer only means that the caller does not want the text; the
  // socket keeps the address for the next step.
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
  ASSERT_EQ(socket.getHostPort(), 0u);
  EXPECT_EQ(socket.port(), 9471u);
  auto asked = host.waitForEvents("mapper", 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(HostSim::text(asked[0], "name"), "velk-database-s");
}

TEST_F(PortLookupTest, ServerMapperRepliesThatAreNotAWholePortAreRefusedAndTheLastPortTaken) {
  // rc is what getHostPort() returns, port what the socket holds afterwards, and errors the
  // message numbers in the order they were reported. A refused reply must leave port at 0, so that
  // no half-read value can be used for a connection.
  struct Case {
    const char* action;
    const char* extra;
    unsigned int rc;
    unsigned int port;
    std::vector<unsigned int> errors;
  };
  const std::vector<unsigned int> cutShort = {1003, 1152, 1011};  // the close is reported, then the lookup
  // The values around 65535 guard against a silent cut to 16 bits: 70000 would turn into 70000 -
  // 65536 = 4464, a plausible port, and 65536 into 0. The split case shows that a reply arriving
  // one byte at a time is collected until all five bytes are there, not taken for a short one.
  const Case cases[] = {
      {"short", "\"length\": 3", 8407, 0, cutShort},  // "+" and two bytes of the port
      {"short", "\"length\": 1", 8407, 0, cutShort},  // "+" alone
      {"not_plus", "", 8407, 0, {1011}},
      {"mapper_port", "\"value\": 0", 8407, 0, {1011}},
      {"mapper_port", "\"value\": 70000", 8407, 0, {1011}},  // not a TCP port
      {"mapper_port", "\"value\": 65536", 8407, 0, {1011}},  // one past the last TCP port
      {"mapper_port", "\"value\": 65535", 0, 65535, {}},     // the last TCP port
      {"split", "\"segments\": [1], \"delay_ms\": 5", 0, 8471, {}},  // whole, in five pieces
  };
  HostSim host;
  ASSERT_TRUE(host.running());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.extra);
    // One host serves all the cases, so the fault is set again before each lookup. The system,
    // parameters and socket are new each time, which lets port and error list start out empty.
    host.misbehave(449, c.action, 1, c.extra);
    TestSystem system(host.address(), 0);
    PiCoParms parms(kDatabase, system.parms);
    PiCoSockets socket(dTraceCO, parms);
    ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
    EXPECT_EQ(socket.getHostPort(), c.rc);
    EXPECT_EQ(socket.port(), c.port);
    // This holds for the good replies too: the mapper connection is closed after the lookup
    // whatever its outcome, and the descriptor is free for the service's own connection.
    EXPECT_EQ(socket.socketDescriptor(), -1) << "the mapper connection stays open";
    EXPECT_EQ(system.callback.errors(), c.errors);
  }
}

TEST_F(PortLookupTest, ServerMapperThatClosesWithoutAReplyGivesTheSocketCode) {
  HostSim host;
  ASSERT_TRUE(host.running());
  host.misbehave(449, "close");
  TestSystem system(host.address(), 0);
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
  // An orderly close, or a reset when the name arrived after it.
  unsigned int rc = socket.getHostPort();
  EXPECT_TRUE(rc == 8405u || rc == 10054u) << rc;
  EXPECT_EQ(socket.port(), 0u);
  // The list is the same for both codes. Compared with a reply cut short it also has 1006,
  // reported here along with a socket code.
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1152, 1006, 1011}));
}

TEST_F(PortLookupTest, UnreachableServerMapperGivesTheSocketCodeAndItsMessages) {
  HostSim host;
  ASSERT_TRUE(host.running());
  host.refuse(449);
  TestSystem system(host.address(), 0);
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  // 10061 is the Winsock number for a refused connection. The mapper's failure ends connect() and
  // becomes its result, and the name in message 1154 tells that it was the mapper that refused,
  // not the database service.
  EXPECT_EQ(socket.connect(), 10061u);
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1154, 1006, 1011}));
  EXPECT_NE(system.callback.textOf(1154).find(L"(velk-svrmap)"), std::wstring::npos);
}

TEST_F(PortLookupTest, SilentServerMapperTimesOutWith8413) {
  HostSim host;
  ASSERT_TRUE(host.running());
  host.misbehave(449, "silent");
  TestSystem system(host.address(), 0);
  PiCoParms parms(kDatabase, system.parms);
  // perf() gives access to the connection's own settings, so the shorter receive timeout applies
  // to this connection alone. It is set before the socket is made from the parameters.
  parms.perf().recvTimeout = 300;
  PiCoSockets socket(dTraceCO, parms);
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
  EXPECT_EQ(socket.getHostPort(), 8413u);
  EXPECT_EQ(socket.socketDescriptor(), -1);
  // 1011 comes after the socket layer stopped reporting to the callback (the
  // forced close), so only the trace holds it.
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1159}));
  // A timeout is reported through 1159, without the 1006 that a closed or refused mapper
  // connection brings.
  EXPECT_FALSE(system.callback.saw(1006));
}

TEST_F(PortLookupTest, ServiceWithoutAMapperNameTakesTheTablePort) {
  HostSim host;
  ASSERT_TRUE(host.running());
  TestSystem system(host.address(), 0);
  PiCoParms parms(0, system.parms);  // the reserved service has no name
  // Row 0 has no port of its own, so one is set here to have something to find. With no name to
  // ask for, mode 0 falls back to this port.
  parms.setRemotePort(8470);
  PiCoSockets socket(dTraceCO, parms);
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
  EXPECT_EQ(socket.getHostPort(), 0u);
  EXPECT_EQ(socket.port(), 8470u);
  EXPECT_TRUE(system.callback.saw(1130));
  // No connection was accepted at all, so the mapper was left out rather than asked and ignored.
  EXPECT_TRUE(host.events("accept").empty());
}

TEST_F(PortLookupTest, ServicesDatabaseGivesThePortOfAListedServiceAndNoDataForOthers) {
  // telnet is listed by every services database; the host's own names are not.
  TestSystem system("127.0.0.1", /*port lookup*/ 1);
  PiCoParms telnet(13, system.parms);
  PiCoSockets listed(dTraceCO, telnet);
  // No address lookup comes first: this mode reads a local database and needs no connection to the
  // host.
  EXPECT_EQ(listed.getHostPort(), 0u);
  EXPECT_EQ(listed.port(), 23u);
  EXPECT_NE(system.callback.textOf(1108).find(L"services database"), std::wstring::npos);

  // Clears what the telnet lookup reported, so that the exact error list below holds only the
  // messages of the second lookup.
  system.callback.reset();
  PiCoParms database(kDatabase, system.parms);
  PiCoSockets unlisted(dTraceCO, database);
  // 11004 is the Winsock number for a name without data of the kind asked for. The table does know
  // port 8471 for this service, but mode 1 does not fall back to it.
  EXPECT_EQ(unlisted.getHostPort(), 11004u);
  EXPECT_EQ(unlisted.port(), 0u);
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1011}));
  EXPECT_NE(system.callback.textOf(1003).find(L"getservbyname()"), std::wstring::npos);
}

TEST_F(PortLookupTest, TableModeTakesThePortOverrideElseTheTablePort) {
  TestSystem system("127.0.0.1", 2);
  PiCoParms parms(kDatabase, system.parms);
  {
    PiCoSockets socket(dTraceCO, parms);
    EXPECT_EQ(socket.getHostPort(), 0u);
    EXPECT_EQ(socket.port(), 8471u);
  }
  // The override is set on the same parameters after the first socket has used them; the second
  // socket then finds 1234 where the first found 8471.
  parms.setRemotePort(1234);
  PiCoSockets socket(dTraceCO, parms);
  EXPECT_EQ(socket.getHostPort(), 0u);
  EXPECT_EQ(socket.port(), 1234u);
}

// Resolves "SIMHOST" to an address of our choosing and counts the name
// lookups (numeric checks are not counted).
class Resolver : public SocketSeam {
 public:
  int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) override {
    // Other names, and a null node, go to the real resolver, so connections to the simulated host
    // work as usual.
    if (node == nullptr || std::string(node) != "SIMHOST") return SocketSeam::getaddrinfo(node, service, hints, results);
    // Answers as a real resolver does when a name that is not a numeric address is checked for
    // being one. It must come before the count, or each lookup that is preceded by such a check
    // would count twice.
    if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST)) return EAI_NONAME;
    ++lookups;
    addrinfo numeric{};
    // The answer is converted by the real getaddrinfo(), so the list is of the kind that
    // freeaddrinfo() can release. The numeric flag keeps the conversion from asking any name
    // service.
    numeric.ai_flags = AI_NUMERICHOST;
    // The caller's address family is kept so that an answer of the wrong family fails: "::1" asked
    // for with AF_INET gives an error, which the IPv4-only test relies on.
    numeric.ai_family = hints != nullptr ? hints->ai_family : AF_UNSPEC;
    numeric.ai_socktype = SOCK_STREAM;
    return SocketSeam::getaddrinfo(answer.c_str(), service, &numeric, results);
  }
  std::string answer = "127.0.0.5";
  int lookups = 0;
};

class AddressCacheTest : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    // The system must be configured for its address to be cached.
    PiCoSystemConfig config;
    ASSERT_EQ(config.setIntAttributeExW(L"Port lookup mode", 2, static_cast<TQZCF_SCOPE>(10), nullptr, nullptr,
                                        L"SIMHOST", nullptr, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
  }
  // Reads the stored address directly from the settings, with no socket and no lookup. The buffer
  // starts zeroed, so an empty string means that no address is stored.
  std::string cached(std::int64_t* stamp = nullptr) {
    PiCoSystemConfig config;
    char address[PiCoSystemConfig::kAddrTextSize] = {};
    std::int64_t when = 0;
    config.fillIPAddr(address, "SIMHOST", nullptr, &when, nullptr, nullptr);
    if (stamp != nullptr) *stamp = when;
    return address;
  }
  // One address lookup for the system with the lookup mode; the address.
  std::string lookUp(unsigned long mode) {
    // Port mode 2 keeps the server mapper out of it; the third argument is the address lookup mode
    // under test.
    TestSystem system("SIMHOST", 2, mode);
    system.useConfiguration();
    PiCoParms parms(kDatabase, system.parms);
    PiCoSockets socket(dTraceCO, parms);
    char address[64] = {};
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
    // void. On failure the caller gets the empty buffer and its own comparison fails as well.
    EXPECT_EQ(socket.getHostIpAddress(address, sizeof address, nullptr), 0u);
    return address;
  }

  // Lives as long as the fixture, so the count runs on over several lookUp() calls within a test
  // and starts at 0 in the next test.
  Resolver resolver_;
};

TEST_F(AddressCacheTest, LookupIsSavedWithItsTimeAndUsedWhileTheModeKeepsItGood) {
  const std::int64_t t0 = 1700000000;
  FixedClock clock(t0);
  EXPECT_EQ(lookUp(1), "127.0.0.5");
  EXPECT_EQ(resolver_.lookups, 1);
  std::int64_t stamp = 0;
  EXPECT_EQ(cached(&stamp), "127.0.0.5");
  EXPECT_EQ(stamp, t0);

  resolver_.answer = "127.0.0.6";  // the name moved
  // One second short of the hour of mode 1; the step to 3601 below is one second past it. The
  // saved stamp, not the time of last use, decides.
  clock.set(t0 + 3599);
  EXPECT_EQ(lookUp(1), "127.0.0.5");  // an hour is not over: the cache stands
  EXPECT_EQ(resolver_.lookups, 1);

  clock.set(t0 + 3601);
  EXPECT_EQ(lookUp(1), "127.0.0.6");
  EXPECT_EQ(resolver_.lookups, 2);
  EXPECT_EQ(cached(&stamp), "127.0.0.6");
  // The new address gets a new stamp, so its hour runs from t0 + 3601.
  EXPECT_EQ(stamp, t0 + 3601);
}

TEST_F(AddressCacheTest, EachModeKeepsTheCachedAddressForItsOwnTime) {
  struct Case {
    unsigned long mode;
    std::int64_t age;  // seconds since the address was cached (negative: stamp in the future)
    bool resolves;
  };
  // The lifetimes are 3600 seconds for mode 1, 86400 for mode 2 and 604800 for mode 3; modes 0 and
  // 6 look up again even after one second. A stamp in the future counts as expired in modes 1 and
  // 3, so a clock set back cannot keep an address alive, while mode 4 ignores the age altogether.
  const Case cases[] = {
      {0, 1, true},          {1, 3599, false},       {1, 3601, true},     {2, 86399, false},
      {2, 86401, true},      {3, 604799, false},     {3, 604801, true},   {4, 400000000, false},
      {4, -1000, false},     {1, -10, true},         {3, -10, true},      {6, 1, true},
      {5, 1, false},  // the lookup of mode 0 marked the system's lookup done for this boot
  };
  const std::int64_t t0 = 1700000000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " age " << c.age);
    FixedClock clock(t0);
    resolver_.answer = "127.0.0.5";
    lookUp(0);  // caches 127.0.0.5 at t0
    resolver_.answer = "127.0.0.7";
    // Taken after the priming lookup, so that the difference counts only the lookup under test.
    const int before = resolver_.lookups;
    clock.set(t0 + c.age);
    EXPECT_EQ(lookUp(c.mode), c.resolves ? "127.0.0.7" : "127.0.0.5");
    EXPECT_EQ(resolver_.lookups - before, c.resolves ? 1 : 0);
  }
}

TEST_F(AddressCacheTest, ModeFiveLooksUpOnceAndThenKeepsTheAddress) {
  const std::int64_t t0 = 1700000000;
  FixedClock clock(t0);
  EXPECT_EQ(lookUp(5), "127.0.0.5");
  EXPECT_EQ(resolver_.lookups, 1);
  unsigned long done = 0;
  // The first mode 5 lookup sets this mark. The second one finds it and goes to the cache without
  // looking at the age.
  EXPECT_EQ(PiCoSystemConfig().getIPAddrLookupDoneW(done, L"SIMHOST", nullptr), 0u);
  EXPECT_EQ(done, 1u);
  resolver_.answer = "127.0.0.6";
  // Far past the 604800 seconds of mode 3, so the same stored address is still good for mode 5 but
  // expired for the mode 3 lookup at the end.
  clock.set(t0 + 400000000);
  EXPECT_EQ(lookUp(5), "127.0.0.5");
  EXPECT_EQ(resolver_.lookups, 1);
  // The mark is the session's, not the settings': a lookup mode that expires
  // the address still looks up.
  EXPECT_EQ(lookUp(3), "127.0.0.6");
  EXPECT_EQ(resolver_.lookups, 2);
}

TEST_F(AddressCacheTest, NumericSystemNameSkipsTheCacheAndTheResolver) {
  FixedClock clock(1700000000);
  for (const char* name : {"10.1.2.3", "fe80::1"}) {
    SCOPED_TRACE(name);
    // A configured system of that name with an address in its cache.
    PiCoSystemConfig config;
    const std::wstring wide(name, name + std::strlen(name));
    ASSERT_EQ(config.setIntAttributeExW(L"Port lookup mode", 2, static_cast<TQZCF_SCOPE>(10), nullptr, nullptr,
                                        wide.c_str(), nullptr, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
    // The save takes its stamp from the clock, so the clock is set back for it. If the lookup
    // below wrote to the cache, the stamp would become 1700000000 and give it away.
    clock.set(1600000000);
    config.saveIPAddrW(L"127.0.0.99", wide.c_str(), nullptr, nullptr);
    clock.set(1700000000);

    // Mode 0 would resolve and save for an ordinary name, so a numeric name has to be recognised
    // before the mode is considered.
    TestSystem system(name, 2, /*always resolve*/ 0);
    system.useConfiguration();
    PiCoParms parms(kDatabase, system.parms);
    PiCoSockets socket(dTraceCO, parms);
    char address[64] = {};
    ASSERT_EQ(socket.getHostIpAddress(address, sizeof address, nullptr), 0u);
    EXPECT_STREQ(address, name);
    EXPECT_TRUE(system.callback.saw(1100));
    EXPECT_FALSE(system.callback.saw(1146)) << "the cache was read";

    char stored[PiCoSystemConfig::kAddrTextSize] = {};
    std::int64_t stamp = 0;
    config.fillIPAddr(stored, name, nullptr, &stamp, nullptr, nullptr);
    EXPECT_STREQ(stored, "127.0.0.99") << "the cache was written";
    EXPECT_EQ(stamp, 1600000000);
  }
  EXPECT_EQ(resolver_.lookups, 0);
}

TEST_F(AddressCacheTest, AddressOverrideIsUsedWithoutLookup) {
  TestSystem system("SIMHOST", 2, 4);
  system.useConfiguration();
  // Mode 4 does no lookup and the cache is empty, so the override is the only possible source of
  // an address here.
  std::snprintf(system.parms.ipAddrOverride, sizeof system.parms.ipAddrOverride, "%s", "127.0.0.9");
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  char address[64] = {};
  ASSERT_EQ(socket.getHostIpAddress(address, sizeof address, nullptr), 0u);
  EXPECT_STREQ(address, "127.0.0.9");
  EXPECT_EQ(resolver_.lookups, 0);

  std::snprintf(system.parms.ipAddrOverride, sizeof system.parms.ipAddrOverride, "%s", "not-an-address");
  // The same socket sees the changed text, so the override is read from the system block at each
  // call. A bad override ends in 11001, the Winsock number for host not found; neither the cache
  // nor the name SIMHOST is tried in its place.
  EXPECT_EQ(socket.getHostIpAddress(address, sizeof address, nullptr), 11001u);
  EXPECT_TRUE(system.callback.saw(1004));
}

TEST_F(AddressCacheTest, FailedConnectClearsTheCachedAddressUnlessTheModeIsNever) {
  HostSim host;
  ASSERT_TRUE(host.running());
  // Only the service's port refuses. The address itself resolves, so the failure comes after the
  // address step.
  host.refuse(8471);
  for (unsigned long mode : {1ul, 4ul}) {
    SCOPED_TRACE(mode);
    FixedClock clock(1700000000);
    resolver_.answer = host.address();
    // Fills the cache for each mode; the second pass needs it because the failed connect of the
    // first has just cleared the address.
    lookUp(0);
    ASSERT_EQ(cached(), host.address());
    TestSystem system("SIMHOST", 2, mode);
    system.useConfiguration();
    PiCoParms parms(kDatabase, system.parms);
    PiCoSockets socket(dTraceCO, parms);
    EXPECT_EQ(socket.connect(), 10061u);
    // Mode 1 can look the name up again, so a possibly stale address is dropped. Mode 4 never
    // looks up, and without its stored address each later connect would end in kNoAddressKnown.
    EXPECT_EQ(cached(), mode == 4 ? host.address() : "");
  }
}

TEST_F(AddressCacheTest, NeverLookingUpWithNoAddressStoredSaysNoAddressIsKnown) {
  // Mode 4 with an empty cache and no override: no lookup, no socket of no
  // address family (10047), but the code that says what is missing.
  TestSystem system("SIMHOST", 2, 4);
  system.useConfiguration();
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  EXPECT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), tqz::rc::kNoAddressKnown);
  EXPECT_EQ(resolver_.lookups, 0);
  // connect() runs into the same missing address and passes the code on instead of going ahead to
  // open a socket.
  EXPECT_EQ(socket.connect(), tqz::rc::kNoAddressKnown);
  EXPECT_EQ(resolver_.lookups, 0);
  EXPECT_TRUE(system.callback.saw(1004));
}

TEST_F(AddressCacheTest, NameThatDoesNotResolveGivesTheResolverCode) {
  // Made after the fixture's resolver_, this seam is the one that gets the calls; resolver_ would
  // have answered SIMHOST with 127.0.0.5.
  class NoSuchName : public SocketSeam {
   public:
    int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) override { return EAI_NONAME; }
  } seam;
  TestSystem system("SIMHOST", 2, 0);
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  // The resolver's EAI_NONAME comes back as the Winsock number 11001, not as the platform's own
  // value.
  EXPECT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 11001u);
  EXPECT_EQ(system.callback.errors(), (std::vector<unsigned int>{1003, 1004}));
}

TEST_F(AddressCacheTest, WithIPv4OnlyAHostWithOnlyIPv6AddressesDoesNotResolve) {
  ::setenv("TQZ_IPC_NOIPV6SOCK", "", 1);
  resolver_.answer = "::1";
  TestSystem system("SIMHOST", 2, 0);
  PiCoParms parms(kDatabase, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  // EXPECT lets the test run on to unsetenv() after a failure; otherwise the variable would stay
  // set for later tests in the process. Only "not 0" is asked for, without tying the test to one
  // resolver code.
  EXPECT_NE(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
  EXPECT_TRUE(system.callback.saw(1004));
  ::unsetenv("TQZ_IPC_NOIPV6SOCK");
}

}  // namespace
