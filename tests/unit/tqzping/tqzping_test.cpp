// tqzping as a user runs it: the installed program against the simulated
// host, its output and exit status checked, the host's log read for what
// reached it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include "installed_tools.hpp"
#include "support/hostsim.hpp"

namespace {

using tooltest::runTool;
using tooltest::ToolRun;

constexpr const char* kUser = "tqzuser";
constexpr const char* kPassword = "Secret12";

// GoogleTest builds a new fixture object for each test, so each has its own simulated host. SetUp
// gives that host the account most tests sign on with, and the host must be running before it can
// take the command.
class Tqzping : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tooltest::installBuild(); }

  void SetUp() override {
    ASSERT_TRUE(host.running());
    host.command(R"("cmd": "security", "level": 2, "users": {")" + std::string(kUser) + R"(": ")" + kPassword +
                 R"("})");
  }

  ToolRun ping(const std::string& arguments, const std::string* input = nullptr) {
    return runTool("tqzping", host.address() + " " + arguments, input);
  }

  // The service ports the host accepted connections on, the mapper's left out.
  std::vector<long long> acceptedPorts() const {
    // Distinct ports in the order first seen, so a service that connects twice appears once.
    std::vector<long long> ports;
    for (const std::string& line : host.events("accept")) {
      const long long port = tqztest::HostSim::number(line, "port");
      if (port != 449 && std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
    }
    return ports;
  }

  // The default set's telnet and DDM ports too, which the host otherwise
  // takes only where they are free: what a run reaches does not depend on
  // what else listens on this machine.
  tqztest::HostSim host{{23, 446}};
};

bool has(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

std::size_t countOf(const std::string& output, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
  return n;
}

TEST_F(Tqzping, DefaultSetIsVerifiedWithBannerStartAndSummary) {
  const ToolRun run = ping("/USER:" + std::string(kUser) + " /PASSWORD:" + kPassword);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(has(run.output, "\nMorvanta\n")) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1059")) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1062")) << run.output;
  // Each service of the set reached the host. A connection the tool closed
  // at once may still wait for its accept when the tool ends.
  const std::vector<long long> set = {8470, 8471, 8472, 8473, 8474, 8475, 8476, 446, 23};
  std::vector<long long> ports;
  // Each poll reads the list anew and ports keeps the last one read. The wait's result is not
  // needed: if time runs out, the loop below names each port that is missing.
  host.waitFor([&] {
    ports = acceptedPorts();
    return std::all_of(set.begin(), set.end(),
                       [&](long long port) { return std::count(ports.begin(), ports.end(), port) != 0; });
  });
  for (long long port : set) EXPECT_NE(std::count(ports.begin(), ports.end(), port), 0) << port << "\n" << run.output;
}

// One refused port out of nine gives TQZ1008 for that service and TQZ1015 for the run; with the
// nine refused, in the next test, the run ends with TQZ1016. Either way the exit is 20.
TEST_F(Tqzping, OneServiceRefusedGivesItsErrorLineSomeFailedAndExit20) {
  host.refuse(8472);
  const ToolRun run = ping("/USER:" + std::string(kUser) + " /PASSWORD:" + kPassword);
  EXPECT_EQ(run.status, 20) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1008")) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1015")) << run.output;
}

TEST_F(Tqzping, EveryServiceRefusedGivesNoneReached) {
  for (unsigned int port : {8470u, 8471u, 8472u, 8473u, 8474u, 8475u, 8476u, 446u, 23u}) host.refuse(port);
  const ToolRun run = ping("/USER:" + std::string(kUser) + " /PASSWORD:" + kPassword);
  EXPECT_EQ(run.status, 20) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1016")) << run.output;
}

TEST_F(Tqzping, VerboseShowsEveryStepAndAllVerifiesMore) {
  const std::string credentials = "/USER:" + std::string(kUser) + " /PASSWORD:" + kPassword;
  // The two runs differ in /V alone, so the extra output of the second comes from that switch.
  const ToolRun quiet = ping(credentials + " /SERV:velk-signon");
  const ToolRun verbose = ping(credentials + " /SERV:velk-signon /V");
  EXPECT_EQ(verbose.status, 0) << verbose.output;
  EXPECT_GT(countOf(verbose.output, "\n"), countOf(quiet.output, "\n") + 2) << verbose.output;
  // The steps inside a connect show only when verbose.
  EXPECT_TRUE(has(verbose.output, "TQZ1129")) << verbose.output;
  EXPECT_FALSE(has(quiet.output, "TQZ1129")) << quiet.output;
}

TEST_F(Tqzping, PortAndServiceSwitchesPickOneService) {
  const std::string credentials = "/USER:" + std::string(kUser) + " /PASSWORD:" + kPassword;
  struct Case {
    const char* switchText;
    long long port;
  } cases[] = {{"/PORT:8476", 8476}, {"/SERV:VELK-CENTRAL", 8470}, {"/serv:velk-database", 8471}};
  for (const Case& c : cases) {
    host.command(R"("cmd": "clear")");
    // Taken after the clear, so that just the connections of this case are looked at, whatever the
    // log still holds.
    const std::size_t before = host.events("accept").size();
    const ToolRun run = ping(credentials + " " + c.switchText);
    EXPECT_EQ(run.status, 0) << c.switchText << "\n" << run.output;
    std::vector<long long> ports;
    auto accepts = host.events("accept");
    for (std::size_t i = before; i < accepts.size(); ++i) {
      const long long port = tqztest::HostSim::number(accepts[i], "port");
      // The mapper on 449 and the sign-on server on 8476 may be contacted on the way to another
      // service, so neither counts against the one picked.
      if (port != 449 && port != 8476) ports.push_back(port);
    }
    // For 8476 nothing may remain after that filter. For 8470 at least one connection must remain,
    // and each of them has to be to 8470.
    if (c.port == 8476) {
      EXPECT_TRUE(ports.empty()) << c.switchText;
    } else {
      ASSERT_FALSE(ports.empty()) << c.switchText;
      EXPECT_TRUE(std::all_of(ports.begin(), ports.end(), [&](long long p) { return p == c.port; })) << c.switchText;
    }
  }
}

TEST_F(Tqzping, AnUnknownServiceNameIsVerifiedAsServiceZeroWithThatName) {
  const ToolRun run = ping("/SERV:no-such-service /V");
  // No credentials are given and the exact failure is left open; what counts is that the name as
  // typed shows in the output.
  EXPECT_NE(run.status, 0) << run.output;
  EXPECT_TRUE(has(run.output, "no-such-service")) << run.output;
}

TEST_F(Tqzping, FipsIsOnBareOffWithZeroAndOnlyNotedWithoutTls) {
  struct Case {
    const char* switches;
    const char* shown;
  } cases[] = {{"/SSL:1 /FIPS", "FIPS mode: on"}, {"/SSL:1 /FIPS:0", "FIPS mode: off"}, {"/FIPS:1", "TQZ1164"}};
  for (const Case& c : cases) {
    // The exit status is not checked: this fixture sets up no TLS port, and the text shown is what
    // the case is about.
    const ToolRun run = ping(std::string(c.switches) + " /SERV:velk-signon /TIMEOUT:5");
    EXPECT_TRUE(has(run.output, c.shown)) << c.switches << "\n" << run.output;
  }
}

TEST_F(Tqzping, APipedPasswordSignsOnAndAWrongOneDoesNot) {
  const std::string right = std::string(kPassword) + "\n";
  // /PASSWORD without a value takes the password from standard input, where the line end closes
  // it.
  const ToolRun run = ping("/USER:" + std::string(kUser) + " /PASSWORD /SERV:velk-central", &right);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string wrong = "Wrong123\n";
  const ToolRun refused = ping("/USER:" + std::string(kUser) + " /PASSWORD /SERV:velk-central", &wrong);
  EXPECT_EQ(refused.status, 20) << refused.output;
}

// Every file below HOME, read whole, with its path.
std::vector<std::pair<std::string, std::string>> filesBelowHome() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tqztest::homeDir()))
    if (entry.is_regular_file()) files.emplace_back(entry.path().string(), tqztest::readFile(entry.path().string()));
  return files;
}

TEST_F(Tqzping, ThePasswordReachesNeitherTraceNorHistoryLog) {
  // Replaces the fixture's account, so that the word searched for below is this run's password.
  // The search minds case and reads each regular file below HOME, input files left by other tests
  // included.
  host.command(R"("cmd": "security", "level": 2, "users": {"tqzuser": "secret"})");
  const ToolRun on = runTool("tqztrc", "/DT:1 /HL:1");
  ASSERT_EQ(on.status, 0) << on.output;
  const ToolRun run = ping("/USER:tqzuser /PASSWORD:secret /SERV:velk-signon /V");
  EXPECT_EQ(run.status, 0) << run.output;
  bool tracedCommandLine = false;
  for (const auto& [path, text] : filesBelowHome()) {
    EXPECT_EQ(text.find("secret"), std::string::npos) << path;
    // Finding no password proves little when nothing was written, so the masked command line must
    // turn up in some file. The mask is eight stars for a password of six letters.
    tracedCommandLine = tracedCommandLine || text.find("/PASSWORD:********") != std::string::npos;
  }
  EXPECT_TRUE(tracedCommandLine) << "the command line was not traced at all";
  runTool("tqztrc", "/DT:0 /HL:0");
}

TEST_F(Tqzping, VerificationAndRawTuneLeaveTheSettingsFileAsItWas) {
  // Another tool writes the settings file first, as comparing with a missing or empty file would
  // show nothing.
  ASSERT_EQ(runTool("tqztrc", "/DWRAP:5").status, 0);
  const std::string settings = tqztest::homeDir() + "/.TalvexAccess/tqz_userprefs.ini";
  const std::string before = tqztest::readFile(settings);
  ASSERT_FALSE(before.empty());
  const std::string credentials = "/USER:" + std::string(kUser) + " /PASSWORD:" + kPassword;
  EXPECT_EQ(ping(credentials + " /SERV:velk-signon").status, 0);
  EXPECT_EQ(tqztest::readFile(settings), before);
  EXPECT_EQ(ping(credentials + " /TUNE:7,1,1,30,on").status, 0);
  EXPECT_EQ(tqztest::readFile(settings), before);
}

// A test CA made with the openssl command, and a certificate for the host's
// address signed by it or by another CA; the tool finds the CA through
// SSL_CERT_FILE, which the child inherits.
class TqzpingTls : public Tqzping {
 protected:
  void SetUp() override {
    Tqzping::SetUp();
    dir_ = tqztest::homeDir() + "/tls";
    std::filesystem::create_directories(dir_);
    // Two self-signed CAs with unencrypted keys, valid for two days: ca goes into SSL_CERT_FILE,
    // other does not. The variable is set here, before a tool starts, because a child gets its
    // environment at launch.
    ASSERT_TRUE(openssl("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tqz-ping-ca -keyout " + path("ca.key") +
                        " -out " + path("ca.pem")));
    ASSERT_TRUE(openssl("req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tqz-ping-other -keyout " +
                        path("other.key") + " -out " + path("other.pem")));
    ::setenv("SSL_CERT_FILE", path("ca.pem").c_str(), 1);
  }
  // The variable belongs to the whole test process. Left in place, it would reach the tools
  // started by later tests and point to a deleted file.
  void TearDown() override {
    ::unsetenv("SSL_CERT_FILE");
    std::filesystem::remove_all(dir_);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  bool openssl(const std::string& arguments) {
    int status = -1;
    tqztest::runCommand("openssl " + arguments + " >/dev/null 2>&1", &status);
    return status == 0;
  }
  // The sign-on server's TLS port answers with a certificate for the host's
  // address signed by `ca`.
  void listenSigned(const std::string& ca) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(path("server.ext")) << "subjectAltName=IP:" << host.address() << "\n";
    // Key and request come first, since the CA signs the request; the host is told last, once
    // certificate and key both exist.
    ASSERT_TRUE(openssl("req -newkey rsa:2048 -nodes -subj /CN=tqz-ping-host -keyout " + path("server.key") +
                        " -out " + path("server.csr")));
    // The host's address goes in through -extfile at signing time. The CN holds no address, so
    // without the IP entry the certificate would not name the host the tool connects to.
    // -CAcreateserial makes the CA's serial number file when there is none.
    ASSERT_TRUE(openssl("x509 -req -days 2 -in " + path("server.csr") + " -CA " + path(ca + ".pem") + " -CAkey " +
                        path(ca + ".key") + " -CAcreateserial -extfile " + path("server.ext") + " -out " +
                        path("server.pem")));
    host.command(R"("cmd": "tls", "port": 9476, "cert": ")" + path("server.pem") + R"(", "key": ")" +
                 path("server.key") + "\"");
  }

  std::string dir_;
};

TEST_F(TqzpingTls, TlsVerifiesOverTheTlsPortWithATrustedCertificate) {
  listenSigned("ca");
  const ToolRun run = ping("/SSL:1 /SERV:velk-signon /USER:" + std::string(kUser) + " /PASSWORD:" + kPassword);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1062")) << run.output;
  ASSERT_FALSE(host.waitForEvents("tls", 1).empty());
  const std::vector<long long> ports = acceptedPorts();
  // The exit status alone would not show a plain connection made beside the TLS one; the ports do.
  EXPECT_NE(std::count(ports.begin(), ports.end(), 9476), 0);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), 8476), 0) << "a plain connection was made";
}

TEST_F(TqzpingTls, AnUntrustedCertificateFailsTheServiceWithTheCertificateNamedAndExit20) {
  // Signed by a CA outside SSL_CERT_FILE, so the chain cannot be verified although the address in
  // the certificate is right.
  listenSigned("other");
  const ToolRun run = ping("/SSL:1 /SERV:velk-signon /USER:" + std::string(kUser) + " /PASSWORD:" + kPassword);
  EXPECT_EQ(run.status, 20) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1008")) << run.output;
  EXPECT_TRUE(has(run.output, "TQZ1016")) << run.output;
  EXPECT_TRUE(has(run.output, "certificate")) << run.output;
  // Refusing the certificate must end the connection before the sign-on exchange: the host sees
  // neither its start nor the credentials.
  EXPECT_TRUE(host.events("start_server").empty());
  EXPECT_TRUE(host.events("signon_credentials").empty());
}

// Command lines that never reach the host, and their exits.
TEST(TqzpingCommandLine, SyntaxInvalidSwitchesAndNamesExitAsDocumented) {
  tooltest::installBuild();
  struct Case {
    const char* arguments;
    int status;
    const char* expected;  // a text the output holds, or null
    bool starts;           // the run gets as far as its start message
  } cases[] = {
      {"", 0, nullptr, false},
      {"HOST /HELP", 0, nullptr, false},
      {"/?", 0, nullptr, false},
      {"HOST /?", 0, nullptr, false},
      {"HOST /help", 20, "TQZ0087 - The value given for help", false},
      {"HOST /HELP:1", 20, "HELP:1", false},
      {"HOST /V /v", 20, "given for v ", false},
      {"HOST /NOSUCH:3", 20, "NOSUCH:3", false},
      {"HOSTA HOSTB", 20, "HOSTB", false},
      {"/V", 20, "TQZ0087", false},
      {"HOST /PL:3", 20, "TQZ1147 - The value of switch PL could not be applied (return code 87)", true},
      {"HOST /TUNE:7,2,3,100,on,on,x", 20, "TQZ0087", true},
      {"HOST /TUNE:7,123456789012345678901234567890", 20, "TQZ0087", true},
      {"HOST /TUNE:7,2,3,100,maybe", 20, "TQZ0087", true},
      // Numbers that do not read as written end the run before it starts.
      {"HOST /TIMEOUT:abc", 20, "TIMEOUT:abc", false},
      {"HOST /TIMEOUT:4294967296", 20, "TIMEOUT:4294967296", false},
      {"HOST /TIMEOUT:-1", 20, "TIMEOUT:-1", false},
      {"HOST /PORT:0", 20, "PORT:0", false},
      {"HOST /PORT:65536", 20, "PORT:65536", false},
      {"HOST /PORT:8471x", 20, "PORT:8471x", false},
      {"HOST /SSL:on", 20, "SSL:on", false},
      {"HOST /PL:99999999999", 20, "PL:99999999999", false},
  };
  for (const Case& c : cases) {
    const ToolRun run = runTool("tqzping", c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_TRUE(has(run.output, "\nMorvanta\n")) << c.arguments;
    if (c.expected != nullptr) {
      EXPECT_TRUE(has(run.output, c.expected)) << c.arguments << "\n" << run.output;
    }
    // Compared with starts and not just tested for true, so a start message that should not be
    // there fails the case as well.
    EXPECT_EQ(has(run.output, "TQZ1059"), c.starts) << c.arguments;
  }
}

}  // namespace
