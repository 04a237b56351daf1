// TLS connections against the simulated host's TLS listeners, with a test
// CA made by the openssl command for each run.
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "comm/PiCoSocketsSSL.hpp"
#include "comm/openssl_binding.hpp"
#include "platform/return_codes.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

namespace fs = std::filesystem;
// listen() opens the host's TLS listener on this port, while the tests themselves only name the
// service and leave the port to connect.
constexpr unsigned int kDatabaseTlsPort = 9471;

class Tls : public SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    hostSecurity(2);
    // The process ID keeps test programs running side by side out of each other's directories.
    // Tests within one process reuse the name, which works because TearDown removes the directory.
    dir_ = fs::temp_directory_path() / ("tqz-tls-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The tests trust "ca" through SSL_CERT_FILE, while "other" signs the certificate that must be
    // refused. A failure here is fatal in SetUp, so the test body doesn't run.
    ASSERT_TRUE(makeCA("ca"));
    ASSERT_TRUE(makeCA("other"));
  }
  void TearDown() override {
    ::unsetenv("SSL_CERT_FILE");
    // The environment variable and the library candidates belong to the whole process and would
    // leak into later tests. A candidate list set by a test is a local of its body and is already
    // gone here, so the override is cleared before the reset.
    OpenSSL::setCandidatesForTesting(nullptr, true);
    OpenSSL::resetForTesting();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  bool makeCA(const std::string& name) {
    return run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tqz-test-" + name + " -keyout " +
               path(name + ".key") + " -out " + path(name + ".pem"));
  }
  // A server certificate for the subject alternative name, signed by a CA.
  bool makeServer(const std::string& name, const std::string& san, const std::string& ca) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before openssl reads it.
    std::ofstream(path(name + ".ext")) << "subjectAltName=" << san << "\n";
    return run("openssl req -newkey rsa:2048 -nodes -subj /CN=tqz-test-server -keyout " + path(name + ".key") +
               " -out " + path(name + ".csr")) &&
           run("openssl x509 -req -days 2 -in " + path(name + ".csr") + " -CA " + path(ca + ".pem") + " -CAkey " +
               path(ca + ".key") + " -CAcreateserial -extfile " + path(name + ".ext") + " -out " +
               path(name + ".pem"));
  }
  // Passes the members of a JSON object without its braces. The key's closing quote is added here,
  // so extra must be empty or start with a comma, as in , "max_version": "TLSv1.1".
  void listen(const std::string& name, const std::string& extra = "") {
    host.command(R"("cmd": "tls", "port": )" + std::to_string(kDatabaseTlsPort) + R"(, "cert": ")" +
                 path(name + ".pem") + R"(", "key": ")" + path(name + ".key") + "\"" + extra);
  }
  SystemPtr tlsSystem() {
    SystemPtr system = makeSystem();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one.
    EXPECT_EQ(system->setUseSecureSockets(1), 0u);
    return system;
  }

  fs::path dir_;
};

TEST_F(Tls, HandshakeWithTheTrustedTestCASucceedsAndCarriesTheStartServerExchange) {
  // The client reaches the host by address, so the certificate needs an IP entry for the name
  // check to pass.
  ASSERT_TRUE(makeServer("good", "IP:" + host.address(), "ca"));
  listen("good");
  ::setenv("SSL_CERT_FILE", path("ca.pem").c_str(), 1);
  SystemPtr system = tlsSystem();
  ASSERT_EQ(system->connect(kDatabase, nullptr), 0u);
  auto tls = host.waitForEvents("tls", 1);
  ASSERT_EQ(tls.size(), 1u);
  EXPECT_NE(tqztest::HostSim::text(tls[0], "version"), "TLSv1.1");
  auto starts = host.waitForEvents("start_server", 1);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(tqztest::HostSim::bytes(starts[0], "substitute"), tqztest::HostSim::bytes(starts[0], "expected"));
  EXPECT_EQ(system->disconnect(kDatabase, 0), 0u);
  EXPECT_EQ(host.waitForEvents("end_template", 1).size(), 1u);
}

TEST_F(Tls, AnUntrustedCertificateIsRefusedWithItsMessages) {
  // The address matches, so the signature by a CA outside the trust file is the only reason left
  // for a refusal.
  ASSERT_TRUE(makeServer("untrusted", "IP:" + host.address(), "other"));
  listen("untrusted");
  ::setenv("SSL_CERT_FILE", path("ca.pem").c_str(), 1);
  RecordingCallback callback;
  callback.startup(1);  // a callback that announced a total hears the socket layer's messages
  SystemPtr system = tlsSystem();
  system->setStatusCallback(&callback);
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kTlsCertificate);
  EXPECT_TRUE(callback.saw(1134));
  EXPECT_TRUE(callback.saw(1155));
  // The refusal has to come before any start-server request goes out.
  EXPECT_TRUE(host.events("start_server").empty());
}

TEST_F(Tls, ACertificateForAnotherHostNameIsRefused) {
  // Signed by the trusted CA, so only the name can cause the refusal.
  ASSERT_TRUE(makeServer("wrongname", "DNS:wrong.example", "ca"));
  listen("wrongname");
  ::setenv("SSL_CERT_FILE", path("ca.pem").c_str(), 1);
  SystemPtr system = tlsSystem();
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kTlsCertificate);
  EXPECT_TRUE(host.events("start_server").empty());
}

TEST_F(Tls, AServerThatSpeaksOnlyTls11IsRefused) {
  ASSERT_TRUE(makeServer("old", "IP:" + host.address(), "ca"));
  listen("old", R"(, "max_version": "TLSv1.1")");
  ::setenv("SSL_CERT_FILE", path("ca.pem").c_str(), 1);
  SystemPtr system = tlsSystem();
  const unsigned int rc = system->connect(kDatabase, nullptr);
  // Only failure is required, not a particular code. The empty event lists below show that the
  // host logged neither a TLS session nor a start-server request.
  EXPECT_NE(rc, 0u);
  EXPECT_TRUE(host.events("start_server").empty());
  EXPECT_TRUE(host.events("tls").empty());
}

TEST_F(Tls, WithoutLibsslTheConnectGives4024) {
  // The second entry may well exist on the machine, yet the connect must still fail to load a
  // library.
  const std::vector<std::string> none = {"libssl-not-here.so.0", "/usr/lib/x86_64-linux-gnu/libssl.so.3"};
  OpenSSL::setCandidatesForTesting(&none, false);
  // An earlier test may have loaded the library already, so the reset follows the change of
  // candidates and precedes the connect.
  OpenSSL::resetForTesting();
  ASSERT_TRUE(makeServer("good", "IP:" + host.address(), "ca"));
  listen("good");
  SystemPtr system = tlsSystem();
  EXPECT_EQ(system->connect(kDatabase, nullptr), tqz::rc::kLoadFailed);
}

TEST(OpenSSLBinding, ErrorCodesSplitAndMapByLibraryAndReason) {
  // In the 3.0 layout the library number starts at bit 23 and the reason lies below it: 0x0A000086
  // >> 23 is 20, and 0x86 is 134. The 1.1 layout keeps the library in the top byte (0x14 is 20)
  // and the reason in the low 12 bits.
  EXPECT_EQ(OpenSSL::ERR_get_lib_30(0x0A000086), 20u);
  EXPECT_EQ(OpenSSL::ERR_get_reason_30(0x0A000086), 134u);
  EXPECT_EQ(OpenSSL::ERR_get_lib_11(0x14090086), 20u);
  EXPECT_EQ(OpenSSL::ERR_get_reason_11(0x14090086), 134u);
  // The top bit marks a system error in 3.0, where the library is reported as 2 instead of being
  // read from the shifted bits.
  EXPECT_EQ(OpenSSL::ERR_get_lib_30(0x80000005), 2u);
  EXPECT_FALSE(OpenSSL::acceptableVersion(0x10002000));
  EXPECT_FALSE(OpenSSL::acceptableVersion(0x100FFFFF));
  EXPECT_TRUE(OpenSSL::acceptableVersion(0x10101000));
  EXPECT_TRUE(OpenSSL::acceptableVersion(0x30000000));
  EXPECT_FALSE(OpenSSL::acceptableVersion(0x40000000));
}

TEST(OpenSSLBinding, NoSha1SignatureAlgorithmIsOffered) {
  // The list holds pairs of digest and key type, so the step of two visits just the digests. 64 is
  // OpenSSL's NID for SHA-1.
  for (int i = 0; i < PiCoSocketsSSL::SIGALGS_COUNT; i += 2) EXPECT_NE(PiCoSocketsSSL::SIGALGS[i], 64) << i;
  EXPECT_EQ(PiCoSocketsSSL::SIGALGS_COUNT % 2, 0);
}

}  // namespace
}  // namespace systest
