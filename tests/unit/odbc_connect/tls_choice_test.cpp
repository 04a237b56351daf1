// TLS chosen by the system's settings rather than by the data source: the
// connect goes over verified TLS or fails, never in clear; a data source that
// asks for clear text itself gets it only where the choice may be changed.
// The data source is read from an odbc.ini of the test's own through
// unixODBC's installer library; the host's TLS port takes certificates of a
// test CA made by the openssl command.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/settings/PiCfStorage.hpp"
#include "comm/openssl_binding.hpp"
#include "tqzco.h"
#include "connect_fixture.hpp"
#include "support/test_support.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

constexpr unsigned int kDatabasePort = 8471;
constexpr unsigned int kDatabaseTlsPort = 9471;
// The configured value common to all systems (the component's key).
const wchar_t* const kSettingsKey = L"Software\\QEV\\Quenlar Express\\CurrentVersion\\Communication";

class TlsChoice : public ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    dir_ = tqztest::makeTempDir("tlschoice");
    // unixODBC keeps the odbc.ini path it found first and what it read: one
    // file for the process, and data sources of new names for each test.
    static const std::string iniDir = tqztest::makeTempDir("tlschoice-ini");
    static int instance = 0;
    ++instance;
    clearDsn_ = "CLEAR" + std::to_string(instance);
    settingsDsn_ = "SETTINGS" + std::to_string(instance);
    ::mkdir((iniDir + "/sys").c_str(), 0755);
    tqztest::writeFile(iniDir + "/sys/odbcinst.ini", "");
    // One data source asks for clear text, the other leaves the choice to
    // the system's settings.
    const std::string common = "System = " + host.address() + "\nTimeout = 20\nLoginTimeout = 20\n";
    std::ofstream(iniDir + "/odbc.ini", std::ios::app)
        << "[" << clearDsn_ << "]\n" << common << "SSL = 0\n[" << settingsDsn_ << "]\n" << common;
    ::setenv("ODBCINI", (iniDir + "/odbc.ini").c_str(), 1);
    ::setenv("ODBCSYSINI", (iniDir + "/sys").c_str(), 1);
    ASSERT_TRUE(makeCA("ca"));
    ASSERT_TRUE(makeCA("other"));
    ::setenv("SSL_CERT_FILE", path("ca.pem").c_str(), 1);
  }
  void TearDown() override {
    // Only the value: the key holds the rest of the component's settings.
    PiCfStorage().removeValueW(TQZCF_TARGET_CURRENT_USER, kSettingsKey, L"Secure Sockets Layer");
    ::unsetenv("SSL_CERT_FILE");
    // The trust store is read once per TLS context: the next test's CA is another.
    OpenSSL::resetForTesting();
    ::unsetenv("ODBCINI");
    ::unsetenv("ODBCSYSINI");
    ConnectTest::TearDown();
  }

  static void configureTls() {
    ASSERT_EQ(PiCfStorage().writeIntToStorageW(TQZCF_TARGET_CURRENT_USER, kSettingsKey, L"Secure Sockets Layer", 1,
                                               TQZCF_NON_VOLATILE),
              0u);
  }

  bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  bool makeCA(const std::string& name) {
    return run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tqz-test-" + name + " -keyout " +
               path(name + ".key") + " -out " + path(name + ".pem"));
  }
  // A certificate for the host's address, signed by the named CA.
  bool makeServer(const std::string& name, const std::string& ca) {
    std::ofstream(path(name + ".ext")) << "subjectAltName=IP:" << host.address() << "\n";
    return run("openssl req -newkey rsa:2048 -nodes -subj /CN=tqz-test-server -keyout " + path(name + ".key") +
               " -out " + path(name + ".csr")) &&
           run("openssl x509 -req -days 2 -in " + path(name + ".csr") + " -CA " + path(ca + ".pem") + " -CAkey " +
               path(ca + ".key") + " -CAcreateserial -extfile " + path(name + ".ext") + " -out " +
               path(name + ".pem"));
  }
  void listenTls(const std::string& name) {
    host.command(R"("cmd": "tls", "port": )" + std::to_string(kDatabaseTlsPort) + R"(, "cert": ")" +
                 path(name + ".pem") + R"(", "key": ")" + path(name + ".key") + "\"");
  }

  SQLRETURN connectDsn(const std::string& text) {
    std::vector<SQLCHAR> dsn(text.begin(), text.end());
    dsn.push_back(0);
    SQLCHAR uid[] = "TQZUSER";
    SQLCHAR pwd[] = "Secret12";
    return odbcapi::SQLConnect(dbc, dsn.data(), SQL_NTS, uid, SQL_NTS, pwd, SQL_NTS);
  }

  std::size_t acceptsOn(unsigned int port) const {
    std::size_t n = 0;
    for (const std::string& line : host.events("accept")) n += HostSim::number(line, "port") == port ? 1 : 0;
    return n;
  }

  std::string dir_;
  std::string clearDsn_, settingsDsn_;
};

TEST_F(TlsChoice, TlsOfTheSystemsSettingsIsVerifiedAndCarriesTheConnect) {
  configureTls();
  ASSERT_TRUE(makeServer("good", "ca"));
  listenTls("good");
  ASSERT_EQ(connectDsn(settingsDsn_), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  unsigned long tls = 0;
  ASSERT_EQ(tqzCO_IsSecureSockets(conn().systemHandle, &tls), 0u);
  EXPECT_EQ(tls, 1u);
  EXPECT_EQ(host.waitForEvents("tls", 1).size(), 1u);
  auto starts = host.waitForEvents("start_server", 1);
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(HostSim::number(starts.back(), "port"), kDatabaseTlsPort);
  EXPECT_EQ(acceptsOn(kDatabasePort), 0u) << "the database server was reached in clear";
}

TEST_F(TlsChoice, TlsThatCannotBeVerifiedFailsClearlyWithoutAClearRetry) {
  configureTls();
  for (const char* ca : {"other", ""}) {
    SCOPED_TRACE(ca);
    if (ca[0] != '\0') {
      ASSERT_TRUE(makeServer("untrusted", ca));
      listenTls("untrusted");
    }  // else: no TLS listener at all
    EXPECT_EQ(connectDsn(settingsDsn_), SQL_ERROR);
    auto d = diagnostics(SQL_HANDLE_DBC, dbc);
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].state.substr(0, 2), "08") << d[0].state << " " << d[0].text;
    EXPECT_FALSE(d[0].text.empty());
    EXPECT_EQ(conn().connState, CONNECT_INFO::kAllocated);
    EXPECT_EQ(conn().systemHandle, 0u);
    host.command(R"("cmd": "clear")");
  }
  EXPECT_TRUE(host.events("start_server").empty());
  EXPECT_EQ(acceptsOn(kDatabasePort), 0u) << "the database server was reached in clear";
}

TEST_F(TlsChoice, ADataSourceThatAsksForClearTextGetsItWhereTheChoiceIsNotMandated) {
  ASSERT_TRUE(makeServer("good", "ca"));
  listenTls("good");
  for (bool configured : {false, true}) {
    SCOPED_TRACE(configured);
    if (configured) configureTls();
    const std::size_t before = acceptsOn(kDatabasePort);
    ASSERT_EQ(connectDsn(clearDsn_), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    EXPECT_GT(acceptsOn(kDatabasePort), before);
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  }
  EXPECT_EQ(acceptsOn(kDatabaseTlsPort), 0u);
}

}  // namespace
}  // namespace connecttest
