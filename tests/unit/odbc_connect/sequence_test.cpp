// The connect sequence as the host sees it: the order of what a connect
// sends, the connection's values applied again between the two attribute
// requests of a host whose version was unknown, the workload correlator,
// the translation keywords (nothing loaded), and what the statements'
// requests read of the connection once it is open.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcmsgids.hpp"
#include "support/test_support.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

// The database name as the attributes carry it: blank-padded to 18.
const std::string kMyDb = "MYDB" + std::string(14, ' ');

// The request IDs of what the connection's own requests asked the host,
// in the order the host read them (sign-on and start-server exchanges left
// out).
std::vector<long long> connectRequests(const HostSim& host) {
  std::vector<long long> ids;
  for (const std::string& line : host.events("request")) {
    const long long id = HostSim::number(line, "request_id");
    if (id == 0x1F80 || id == 0x1806 || id == 0x180C) ids.push_back(id);
  }
  return ids;
}

std::string hex(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

TEST_F(ConnectTest, AHostOfUnknownVersionGetsGroupAThenTheConnectionsValuesAgainInGroupB) {
  // A sign-on server that reports no version leaves it unknown at connect.
  host.command(R"("cmd": "signon", "vrm": 0)");
  host.command(R"("cmd": "database", "rdb": "HOSTDB")");
  ASSERT_EQ(driverConnect(dbc, baseString() + "DATABASE=mydb;DBQ=LIBA LIBB;TRACE=4;"), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  auto attrs = host.waitForEvents("server_attributes", 2);
  ASSERT_EQ(attrs.size(), 2u) << "a host whose version is known takes one request";
  // The first request carries the fixed part and group A only: no
  // relational database name, no end-of-job settings of group B.
  EXPECT_EQ(attrs[0].find("\"rdb_name\""), std::string::npos) << attrs[0];
  EXPECT_EQ(attrs[0].find("\"autocommit_bits\""), std::string::npos) << attrs[0];
  EXPECT_EQ(HostSim::text(attrs[0], "default_library"), "LIBA");
  // Its reply named the host's database; the keyword applied again between
  // the requests puts the connection's own name back into the second one.
  EXPECT_EQ(HostSim::text(attrs[1], "rdb_name"), kMyDb);
  EXPECT_EQ(attrs[1].find("\"default_library\""), std::string::npos) << attrs[1];
  // Then the host command of TRACE and the library list, in this order.
  host.waitForEvents("library_list", 1);
  const std::vector<long long> expected = {0x1F80, 0x1F80, 0x1806, 0x180C};
  EXPECT_EQ(connectRequests(host), expected);
}

TEST_F(ConnectTest, AHostOfKnownVersionTakesEveryAttributeInOneRequestBeforeCommandsAndLibraries) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);  // the version is known from now on
  const std::size_t before = host.events("request").size();
  ASSERT_EQ(driverConnect(dbc, baseString() + "DATABASE=mydb;DBQ=LIBA LIBB;TRACE=4;"), SQL_SUCCESS);
  host.waitForEvents("library_list", 1);
  std::vector<long long> ids;
  const auto all = host.events("request");
  for (std::size_t i = before; i < all.size(); ++i) {
    const long long id = HostSim::number(all[i], "request_id");
    if (id == 0x1F80 || id == 0x1806 || id == 0x180C) ids.push_back(id);
  }
  const std::vector<long long> expected = {0x1F80, 0x1806, 0x180C};
  EXPECT_EQ(ids, expected);
  auto attrs = host.events("server_attributes");
  ASSERT_FALSE(attrs.empty());
  EXPECT_EQ(HostSim::text(attrs.back(), "rdb_name"), kMyDb);
  EXPECT_EQ(HostSim::text(attrs.back(), "default_library"), "LIBA");
}

TEST_F(ConnectTest, TheWorkloadCorrelatorReachesTheHostWholeAndARefusalIsReported) {
  std::vector<unsigned char> small = {0x00, 0x06, 'A', 'B', 0x00, 0xFF};
  EXPECT_EQ(conn().setVastrelCorrelator(small.data()), odbcmsg::kConnectionNotOpen);
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  const std::size_t before = host.waitForEvents("server_attributes", 1).size();

  // Lengths on both sides of what fits the request's built-in buffer.
  for (std::size_t length : {std::size_t{6}, std::size_t{978}, std::size_t{979}, std::size_t{4000}}) {
    SCOPED_TRACE(length);
    std::vector<unsigned char> data(length);
    data[0] = static_cast<unsigned char>(length >> 8);
    data[1] = static_cast<unsigned char>(length);
    for (std::size_t i = 2; i < length; ++i) data[i] = static_cast<unsigned char>(i * 7);
    // Bytes past the declared length are not the correlator's.
    data.push_back(0xEE);
    ASSERT_EQ(conn().setVastrelCorrelator(data.data()), 0u);
    data.pop_back();
    auto attrs = host.events("server_attributes");
    ASSERT_GT(attrs.size(), before);
    EXPECT_EQ(HostSim::text(attrs.back(), "codepoints"), "3831");
    EXPECT_EQ(HostSim::text(attrs.back(), "correlator"), hex(data));
  }

  // Data too short to hold their own length are refused before anything is sent.
  const std::size_t sent = host.events("server_attributes").size();
  for (std::vector<unsigned char> bad : {std::vector<unsigned char>{0x00, 0x00}, {0x00, 0x01}}) {
    EXPECT_EQ(conn().setVastrelCorrelator(bad.data()), odbcmsg::kInvalidNullPointer);
  }
  EXPECT_EQ(conn().setVastrelCorrelator(nullptr), odbcmsg::kInvalidNullPointer);
  EXPECT_EQ(host.events("server_attributes").size(), sent);

  host.command(R"("cmd": "database", "force": {"request_id": 8064, "class": 2, "rc": -901, "count": 1})");
  EXPECT_EQ(conn().setVastrelCorrelator(small.data()), odbcmsg::kHostError);
  EXPECT_EQ(conn().lastErrorClass, 2u);
  EXPECT_EQ(conn().lastReturnCode, -901);
}

// A library whose constructor leaves a marker file: loading it at all is
// what the test would see.
const char* const kMarkerVariable = "TQZ_XLATE_MARKER";

TEST_F(ConnectTest, ATranslationLibraryNamedByTheConnectionIsNeverLoaded) {
  const std::string marker = tqztest::makeTempDir("xlate") + "/loaded";
  ::setenv(kMarkerVariable, marker.c_str(), 1);
  const std::string library = TQZ_TEST_XLATE_LIB;
  SQLINTEGER appOption = 7;
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TRANSLATE_OPTION,
                                       reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(appOption)), 0),
            SQL_SUCCESS);
  ASSERT_EQ(driverConnect(dbc, baseString() + "XLATEDLL=" + library + ";XLATEOPT=5;"), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  struct stat st {};
  EXPECT_NE(::stat(marker.c_str(), &st), 0) << "the library was loaded";
  EXPECT_TRUE(conn().translateLib.empty());
  // The keyword's option, corrected to 0 where no library is taken, is the
  // connection's option.
  EXPECT_EQ(conn().translateOptionValue, 0u);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);

  // A name the application gave is kept until disconnect, and loads nothing either.
  std::vector<SQLCHAR> name(library.begin(), library.end());
  name.push_back(0);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_TRANSLATE_LIB, name.data(), SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  EXPECT_FALSE(conn().translateLib.empty());
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  EXPECT_TRUE(conn().translateLib.empty());
  EXPECT_NE(::stat(marker.c_str(), &st), 0) << "the library was loaded";
  ::unsetenv(kMarkerVariable);
}

TEST_F(ConnectTest, TheStatementsRequestsReadTheConnectionsKeywordsOnceConnected) {
  ASSERT_EQ(driverConnect(dbc, baseString() +
                                   "LAZYCLOSE=1;EXTCOLINFO=1;BLOCKFETCH=0;BLOCKSIZE=512;PREFETCH=0;CONNTYPE=1;"
                                   "ALLOWPROCCALLS=1;"),
            SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  const ConnectionRequestState& r = conn().req;
  EXPECT_EQ(r.lazyClose, 1);
  EXPECT_EQ(r.extColInfo, 1);
  EXPECT_EQ(r.blockFetch, 0);
  EXPECT_EQ(r.blockSize, 512u);
  EXPECT_EQ(r.prefetch, 0);
  EXPECT_EQ(r.connType, 1);
  EXPECT_EQ(r.allowProcCalls, 1);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  // The keywords' defaults when the string names none.
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  EXPECT_EQ(conn().req.lazyClose, 0);
  EXPECT_EQ(conn().req.blockFetch, 1);
  EXPECT_EQ(conn().req.blockSize, 256u);
  EXPECT_EQ(conn().req.prefetch, 1);
  EXPECT_EQ(conn().req.connType, 0);
}

TEST_F(ConnectTest, TheWorkloadCorrelatorAttributeSendsItsDataOnlyWhenOpenAndWithinTheirBuffer) {
  std::vector<unsigned char> data = {0x00, 0x05, 'X', 'Y', 'Z'};
  const auto set = [&](SQLINTEGER length) {
    return odbcapi::SQLSetConnectAttr(dbc, 2116, data.data(), length);
  };
  EXPECT_EQ(set(5), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "08003");
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  const std::size_t before = host.waitForEvents("server_attributes", 1).size();
  ASSERT_EQ(set(5), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  auto attrs = host.waitForEvents("server_attributes", before + 1);
  ASSERT_EQ(attrs.size(), before + 1);
  EXPECT_EQ(HostSim::text(attrs.back(), "codepoints"), "3831");
  EXPECT_EQ(HostSim::text(attrs.back(), "correlator"), hex(data));
  // A length that claims more than the application's buffer holds is not
  // read past it; a length the driver cannot check is taken from the data.
  EXPECT_EQ(set(4), SQL_ERROR);
  EXPECT_EQ(set(1), SQL_ERROR);
  EXPECT_EQ(host.events("server_attributes").size(), before + 1);
  ASSERT_EQ(set(SQL_IS_POINTER), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  EXPECT_EQ(host.waitForEvents("server_attributes", before + 2).size(), before + 2);
}

TEST_F(ConnectTest, ExtendedColumnInformationSetAfterConnectReachesTheNextPrepare) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  const auto prepares = [&] {
    std::vector<std::string> out;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == "prepare_describe") out.push_back(line);
    }
    return out;
  };
  SQLHSTMT stmt = nullptr;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  for (const SQLULEN value : {SQLULEN{1}, SQLULEN{0}}) {
    SCOPED_TRACE(value);
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2117, reinterpret_cast<SQLPOINTER>(value), 0), SQL_SUCCESS);
    const std::size_t seen = prepares().size();
    SQLCHAR sql[] = "SELECT A FROM T";
    odbcapi::SQLPrepare(stmt, sql, SQL_NTS);
    host.waitFor([&] { return prepares().size() > seen; });
    const auto all = prepares();
    ASSERT_GT(all.size(), seen);
    EXPECT_EQ(HostSim::text(all.back(), "ext_col_info"), value == 1 ? "true" : "false");
    odbcapi::SQLFreeStmt(stmt, SQL_CLOSE);
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

}  // namespace
}  // namespace connecttest
