// Connection-string options as the connect applies them: time-outs and
// keep-alive on the system object, values for host commands checked before
// anything is sent, the library list and the trace bits as the host logs them.
#include "connect_fixture.hpp"
#include "system/PiCoSystem.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

TEST_F(ConnectTest, TimeoutAndKeepAliveReachTheSystemObjectOnlyWhenGiven) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  PiCoSystem* fresh = nullptr;
  ASSERT_EQ(PiCoSystem::create(&fresh, "elsewhere", nullptr), 0u);
  // TIMEOUT left at -1 and KEEPALIVE at 2: the system object's own values.
  EXPECT_EQ(conn().system->getReceiveTimeout(5), fresh->getReceiveTimeout(5));
  EXPECT_EQ(conn().system->getKeepAlive(5), fresh->getKeepAlive(5));
  PiCoSystem::destroy(fresh);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  ASSERT_EQ(driverConnect(dbc, baseString() + "TIMEOUT=7;KEEPALIVE=0;"), SQL_SUCCESS);
  for (unsigned long service : {1ul, 8ul, 5ul}) {
    EXPECT_EQ(conn().system->getReceiveTimeout(service), 7000u) << service;
    EXPECT_EQ(conn().system->getSendTimeout(service), 7000u) << service;
    EXPECT_EQ(conn().system->getKeepAlive(service), 0) << service;
  }
}

TEST_F(ConnectTest, AValueThatWouldBreakItsHostCommandIsDroppedBeforeAnythingIsSent) {
  const char* cases[] = {"SQDIAGCODE=A'B;", "QAQQINILIB=L')X;", "QAQQINILIB=9LIB;"};
  for (const char* option : cases) {
    SCOPED_TRACE(option);
    ASSERT_EQ(driverConnect(dbc, baseString() + option), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "01S00");
    ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  }
  EXPECT_TRUE(events("command").empty());
  EXPECT_TRUE(events("qcmdexc_refused").empty());
  // A valid code reaches QCMDEXC exactly.
  ASSERT_EQ(driverConnect(dbc, baseString() + "SQDIAGCODE=A1,B2;QAQQINILIB=QUSRSYS;"), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  std::vector<std::string> texts;
  for (const auto& line : host.waitForEvents("command", 4)) texts.push_back(HostSim::text(line, "text"));
  const std::vector<std::string> expected = {"CHGQRYA QRYOPTLIB(QUSRSYS)", "ADDENVVAR QQEV_SQL_SERVICE VALUE('A1,B2')",
                                             "CHGQRYA JOB(*)", "RMVENVVAR ENVVAR(QQEV_SQL_SERVICE)"};
  EXPECT_EQ(texts, expected);
}

TEST_F(ConnectTest, TheLibraryListAndTheDefaultLibraryFollowDbq) {
  ASSERT_EQ(driverConnect(dbc, baseString() + "DBQ=MYLIB,OTHER;"), SQL_SUCCESS);
  auto attrs = host.waitForEvents("server_attributes", 1);
  ASSERT_FALSE(attrs.empty());
  EXPECT_EQ(HostSim::text(attrs.front(), "default_library"), "MYLIB");
  auto lists = host.waitForEvents("library_list", 1);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(HostSim::text(lists[0], "entries"), "C:MYLIB L:OTHER");
}

TEST_F(ConnectTest, UnderTrueAutocommitTheCommitModeGoesWithTheAttributesAndIsNotSetAgain) {
  conn().autocommit = false;
  ASSERT_EQ(driverConnect(dbc, baseString() + "TRUEAUTOCOMMIT=2;CMT=4;"), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  auto attrs = host.waitForEvents("server_attributes", 1);
  ASSERT_FALSE(attrs.empty());
  EXPECT_EQ(HostSim::number(attrs.back(), "commit_mode"), 4);
  EXPECT_EQ(HostSim::text(attrs.back(), "autocommit_bits"), "bc000000");
  EXPECT_EQ(conn().hostIsolationLevel, 4);
  // The host has the level already: nothing more is sent for it.
  ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_TRUE(events("set_transaction").empty());
}

}  // namespace
}  // namespace connecttest
