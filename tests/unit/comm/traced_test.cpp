// The socket layer with the detail trace on: every step writes its lines, and
// messages are formatted and traced even when no callback asked for them.
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "comm_test_util.hpp"
#include "support/test_support.hpp"

namespace {

using namespace commtest;

// Fixture that runs each test with a detail trace written to its own temporary file. SetUp
// activates the trace first, then starts the global trace objects, and only then checks dTraceCO,
// the object the tests hand to their sockets. A failed ASSERT here keeps the test body from
// running, so a body can rely on the trace being active.
class TracedTest : public CommTest {
 protected:
  void SetUp() override {
    CommTest::SetUp();
    path_ = tqztest::makeTempDir("trace") + "/detail.csv";
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, path_, tqz::trace::QueueSettings()));
    tqz::trace::startGlobalTraceObjects();
    ASSERT_TRUE(dTraceCO.isActive());
  }
  std::string trace() const { return tqztest::readFile(path_); }
  // Reads the whole file again on each call, so lines written since the last check are found too.
  // The match is a plain substring search: neither the order nor the number of lines is checked.
  bool traced(const std::string& text) const { return trace().find(text) != std::string::npos; }

  std::string path_;
};

TEST_F(TracedTest, ConnectSendReceiveAndCloseWriteTheirTraceLines) {
  tqztest::HostSim host;
  ASSERT_TRUE(host.running());
  TestSystem system(host.address(), /*port lookup by the mapper*/ 0);
  system.parms.callback = nullptr;  // no callback: the trace alone gets the messages
  PiCoParms parms(4, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  ASSERT_EQ(socket.connect(), 0u);
  // The payload text has 14 characters and dataStream puts 20 bytes around it, which gives the 34
  // in the expected send and receive lines.
  std::vector<unsigned char> request = dataStream(0xE004, 0x0101, 0x0A0B0C0D, "traced payload");
  ASSERT_EQ(socket.send(request.data(), request.size()), 0u);
  ASSERT_EQ(socket.flush(), 0u);
  std::vector<unsigned char> reply(request.size());
  // Both the length and the last argument of receive are 34 here, matching the expected
  // "atLeast:34 atMost:34".
  unsigned long length = reply.size();
  ASSERT_EQ(socket.receive(reply.data(), &length, reply.size()), 0u);
  ASSERT_EQ(socket.disconnect(0), 0u);

  for (const char* line :
       {"PiCoParms Dump: systemName: ", " bindRandom:  0 ", "TCP:gethostipaddress", "TCP:getHostPort", "TCP:opts",
        "SO_LINGER:1 timeout=60 seconds rc=0", "TCP_NODELAY:1 rc=0", "send buffered:34", "sendNow s=", "sent:34",
        "atLeast:34 atMost:34", "receiveNow s=", "disconnect s=", "TQZ1129 - ", "TQZ1064 - ", "TQZ1022 - ",
        "TQZ1026 - Connected to velk-database at address "}) {
    EXPECT_TRUE(traced(line)) << line;
  }
  EXPECT_FALSE(traced("FormatMessage() failed"));
}

TEST_F(TracedTest, LookupsAndListenersDumpTheirAddresses) {
  class Resolver : public SocketSeam {
   public:
    int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** results) override {
      if (node == nullptr || std::string(node) != "SIMHOST") return SocketSeam::getaddrinfo(node, service, hints, results);
      if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST)) return EAI_NONAME;
      // AI_NUMERICHOST makes the substituted address parse as a literal, so no second name lookup
      // happens. These hints replace those of the caller.
      addrinfo numeric{};
      numeric.ai_flags = AI_NUMERICHOST;
      numeric.ai_socktype = SOCK_STREAM;
      return SocketSeam::getaddrinfo("127.0.0.8", service, &numeric, results);
    }
  } seam;
  PiCoSystemConfig config;
  ASSERT_EQ(config.setIntAttributeExW(L"Port lookup mode", 2, static_cast<TQZCF_SCOPE>(10), nullptr, nullptr,
                                      L"SIMHOST", nullptr, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
            0u);
  TestSystem system("SIMHOST", 2, 1);
  system.useConfiguration();
  PiCoParms parms(4, system.parms);
  PiCoSockets socket(dTraceCO, parms);
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);
  ASSERT_EQ(socket.getHostIpAddress(nullptr, 0, nullptr), 0u);  // now from the cache
  EXPECT_TRUE(traced("TCP:getHostByName"));
  EXPECT_TRUE(traced("IPAddr:len=16 family=2 addrStr=127.0.0.8 port=0 bin="));
  EXPECT_TRUE(traced("Updating IP Address cache: 127.0.0.8"));
  EXPECT_TRUE(traced("IP Addr cache timestamp: "));

  PiCoSockets listener(dTraceCO, parms);
  unsigned int port = 0;
  ASSERT_EQ(listener.listen(port, 1), 0u);
  EXPECT_TRUE(traced("TCP:Successfully created socket"));
  EXPECT_TRUE(traced("TCP:getSocket() returned 0"));
  ASSERT_EQ(listener.disconnect(0), 0u);
  EXPECT_TRUE(traced("TCP:disconnect server"));
}

}  // namespace
