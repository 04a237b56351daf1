// SQLBrowseConnect: the keys still missing, then the connect with the full
// out string; no password in either.
#include "connect_fixture.hpp"

namespace connecttest {
namespace {

// Runs one browse step. The text is copied into a writable, zero-ended vector because the call
// takes a non-const pointer. The zero-filled buffer has at least one byte, so out becomes an empty
// string if nothing is written.
SQLRETURN browse(SQLHDBC dbc, const std::string& text, std::string& out, SQLSMALLINT capacity = 2048) {
  std::vector<SQLCHAR> in(text.begin(), text.end());
  in.push_back(0);
  std::vector<SQLCHAR> buffer(capacity > 0 ? capacity : 1);
  SQLSMALLINT length = 0;
  const SQLRETURN rc = odbcapi::SQLBrowseConnect(dbc, in.data(), SQL_NTS, buffer.data(), capacity, &length);
  out = reinterpret_cast<char*>(buffer.data());
  return rc;
}

TEST_F(ConnectTest, BrowseAsksForTheSystemThenConnectsWithTheFullOutString) {
  std::string out;
  ASSERT_EQ(browse(dbc, std::string("UID=") + kUser + ";PWD=" + kPassword + ";", out), SQL_NEED_DATA);
  EXPECT_NE(out.find("SYSTEM:System=?;"), std::string::npos) << out;
  // An asterisk before a keyword marks it optional in a browse result; the system must be asked
  // for as required.
  EXPECT_EQ(out.find("*SYSTEM"), std::string::npos) << out;
  EXPECT_EQ(out.find(kPassword), std::string::npos) << out;
  EXPECT_EQ(out.find("PWD:"), std::string::npos) << out;  // given already
  EXPECT_EQ(conn().connState, CONNECT_INFO::kNeedData);
  // Only the missing key is passed here. The user ID and password come from the first call, kept
  // while the state was kNeedData.
  ASSERT_EQ(browse(dbc, "SYSTEM=" + host.address() + ";", out), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  EXPECT_NE(out.find("SYSTEM=" + host.address() + ";"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string("UID=") + kUser), std::string::npos) << out;
  EXPECT_EQ(out.find(kPassword), std::string::npos) << out;
  EXPECT_EQ(conn().connState, CONNECT_INFO::kConnected);
  EXPECT_FALSE(host.waitForEvents("start_server", 1).empty());
}

TEST_F(ConnectTest, DisconnectWhileBrowseWaitsForKeysDropsThem) {
  std::string out;
  ASSERT_EQ(browse(dbc, std::string("UID=") + kUser + ";", out), SQL_NEED_DATA);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  EXPECT_EQ(conn().connState, CONNECT_INFO::kAllocated);
  // A fresh browse starts over: the user ID given before is gone.
  ASSERT_EQ(browse(dbc, "PWD=x;", out), SQL_NEED_DATA);
  // Being asked for the user ID again shows that the disconnect dropped the one given in the first
  // browse.
  EXPECT_NE(out.find("UID:UserID=?;"), std::string::npos) << out;
}

TEST_F(ConnectTest, ACutBrowseOutStringWarns01004) {
  std::string out;
  // Eight bytes hold seven characters and the terminator. The return code stays SQL_NEED_DATA
  // despite the cut, so only the diagnostic tells of it.
  ASSERT_EQ(browse(dbc, std::string("UID=") + kUser + ";", out, 8), SQL_NEED_DATA);
  EXPECT_EQ(out.size(), 7u);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "01004");
}

}  // namespace
}  // namespace connecttest
