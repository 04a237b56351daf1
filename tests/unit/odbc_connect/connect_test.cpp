// Connecting by connection string against the simulated host: the exchanges
// a connect makes, the out string, failures and their SQLSTATEs, disconnect.
#include <thread>

#include "connect_fixture.hpp"
#include "odbcconn_cancel.hpp"
#include "odbcmsgids.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

// One handle goes through connect, disconnect and connect again. The reference c is read after the
// disconnect, which relies on SQLDisconnect resetting the connection object and not destroying it.
TEST_F(ConnectTest, ConnectSignsOnExchangesAttributesAndDisconnectEndsTheJob) {
  std::string out;
  const std::string text = baseString();
  ASSERT_EQ(driverConnect(dbc, text, &out), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  EXPECT_EQ(out, text);  // the input, unchanged
  auto starts = host.waitForEvents("start_server", 1);
  ASSERT_FALSE(starts.empty());
  EXPECT_TRUE(isTrue(starts[0], "ok"));
  EXPECT_EQ(HostSim::text(starts[0], "user"), kUser);
  ASSERT_FALSE(host.waitForEvents("server_attributes", 1).empty());
  CONNECT_INFO& c = conn();
  EXPECT_EQ(c.connState, CONNECT_INFO::kConnected);
  EXPECT_TRUE(c.systemIsPrivate);
  EXPECT_EQ(c.userID, L"TQZUSER");
  // The connection string names no database, so this name has to be filled in during the connect.
  EXPECT_EQ(c.databaseName, L"HOSTDB");
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  EXPECT_EQ(c.connState, CONNECT_INFO::kAllocated);
  EXPECT_EQ(c.systemHandle, 0u);
  // Either log entry counts as the end of the job; the check fails only when both are missing.
  EXPECT_FALSE(host.waitForEvents("end_template", 1).empty() && host.waitForEvents("end_of_job", 1).empty());
  // The handle connects again.
  ASSERT_EQ(driverConnect(dbc, text), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
}

TEST_F(ConnectTest, CompletionModesThatWouldNeedADialogAreRefused) {
  // Prompting always needs a dialog; completing needs one only when keys are missing.
  EXPECT_EQ(driverConnect(dbc, baseString(), nullptr, SQL_DRIVER_PROMPT), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "IM008");
  // The string lacks SYSTEM, so completing it would need a dialog.
  EXPECT_EQ(driverConnect(dbc, "UID=a;", nullptr, SQL_DRIVER_COMPLETE), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "IM008");
  // Without prompting, the same incomplete string is a different failure. It is told apart by its
  // native code, 30188, instead of by IM008.
  EXPECT_EQ(driverConnect(dbc, "UID=a;", nullptr, SQL_DRIVER_NOPROMPT), SQL_ERROR);
  EXPECT_EQ(diagnostics(SQL_HANDLE_DBC, dbc)[0].native, 30188);
  EXPECT_EQ(driverConnect(dbc, baseString(), nullptr, SQL_DRIVER_COMPLETE_REQUIRED), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  // ODBC refuses a connect on a handle that is already connected, so the handle is disconnected
  // before the next mode is tried.
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  EXPECT_EQ(driverConnect(dbc, baseString(), nullptr, SQL_DRIVER_COMPLETE), SQL_SUCCESS);
}

TEST_F(ConnectTest, AWrongPasswordIs28000WithTheHostsCode) {
  const std::string text = "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD=Wrong999;";
  EXPECT_EQ(driverConnect(dbc, text), SQL_ERROR);
  auto d = diagnostics(SQL_HANDLE_DBC, dbc);
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d[0].state, "28000");
  EXPECT_EQ(d[0].native, 8002);
  // The message must not repeat the password that was tried, as diagnostics often end up in logs.
  EXPECT_EQ(d[0].text.find("Wrong999"), std::string::npos);
  // A refused sign-on puts the handle back to its state before the attempt, with no system object
  // left on it.
  EXPECT_EQ(conn().connState, CONNECT_INFO::kAllocated);
  EXPECT_EQ(conn().systemHandle, 0u);
}

TEST_F(ConnectTest, AClosedPortIs08001AndAStalledHostTimesOut) {
  host.refuse(8471);
  host.refuse(449);
  EXPECT_EQ(driverConnect(dbc, baseString()), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "08001");
  // Both ports open again before 8471 is made to stall, so that the second failure comes from
  // silence and not from a refusal.
  host.restore(449);
  host.restore(8471);
  host.blackhole(8471);
  // The application's login time-out: a connect that gets no answer ends.
  conn().loginTimeoutSet = true;
  // The flag and the value are set together, directly on the connection object. ODBC counts the
  // login time-out in seconds, so this is one second.
  conn().loginTimeoutAttr = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(driverConnect(dbc, baseString()), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HYT00");
  // The bound is far above the one-second time-out, so a slow machine does not fail the test.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(ConnectTest, AHostThatStopsAnsweringAfterTheSignOnTimesOut) {
  // The host delays its database answer by 4000 ms while the connection time-out set below is 1
  // second. The wait therefore ends about three seconds before the answer would come, and the
  // connect must undo the sign-on it had already made.
  host.command(R"("cmd": "database", "delay_ms": 4000)");
  conn().connectionTimeoutSet = true;
  conn().connectionTimeoutAttr = 1;
  EXPECT_EQ(driverConnect(dbc, baseString()), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HYT00");
  EXPECT_EQ(conn().systemHandle, 0u);  // nothing of the attempt stays
}

TEST_F(ConnectTest, DisconnectWithWorkInProgressIs25000AndKeepsTheConnection) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // Marking the newest ticket as work makes the connection look as if a transaction were open,
  // without any statement being run.
  conn().noteWork(conn().ticketsIssued.load());  // the last request sent carried work
  EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "25000");
  // The refused disconnect must leave the connection usable, because the application still has to
  // end the transaction through it.
  EXPECT_EQ(conn().connState, CONNECT_INFO::kConnected);
  // A commit after it ends it.
  ASSERT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
}

// The application's statement handles become stale when the connection closes. Freeing one
// afterwards must be answered with SQL_INVALID_HANDLE and not release anything a second time.
TEST_F(ConnectTest, DisconnectFreesTheStatementsOfTheConnection) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  SQLHSTMT s1 = SQL_NULL_HANDLE, s2 = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s1), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s2), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  EXPECT_TRUE(conn().statements.empty());
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s1), SQL_INVALID_HANDLE);
}

// Descriptors the application allocated and left: one attached to a
// statement, one on its own. The disconnect frees them with the statement,
// and the connection can be freed at once.
TEST_F(ConnectTest, DisconnectFreesTheDescriptorsLeftOnTheConnection) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // Taken after the connect and before the three allocations. An equal count after the disconnect
  // shows that the statement and both descriptors are gone, along with anything allocated for
  // them.
  const std::uint64_t before = htoobj::inUseCount();
  SQLHSTMT s = SQL_NULL_HANDLE;
  SQLHDESC attached = SQL_NULL_HANDLE, alone = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &s), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, dbc, &attached), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, dbc, &alone), SQL_SUCCESS);
  // This descriptor is now in use by the statement while it belongs to the connection, so the
  // disconnect has to release it once in spite of both ties.
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(s, SQL_ATTR_APP_ROW_DESC, attached, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  EXPECT_TRUE(conn().descriptors.empty());
  EXPECT_EQ(htoobj::inUseCount(), before);
  SQLSMALLINT count = 0;
  // Both stale handles are tried for reading and for freeing, since each entry point has to look
  // the handle up for itself.
  for (SQLHDESC d : {attached, alone}) {
    EXPECT_EQ(odbcapi::SQLGetDescField(d, 0, SQL_DESC_COUNT, &count, 0, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, d), SQL_INVALID_HANDLE);
  }
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  // Null keeps TearDown from disconnecting and freeing the handle again.
  dbc = SQL_NULL_HANDLE;
}

// A statement or a descriptor needs an open connection: before the first
// connect, after a disconnect and while a browse connect waits for more
// keys, SQLAllocHandle is 08003 and makes nothing.
TEST_F(ConnectTest, StatementsAndDescriptorsAreMadeOnlyOnAnOpenConnection) {
  enum class When { kNeverOpened, kDisconnected, kBrowsing };
  // The order matters because the cases share one handle: the never opened case must run before
  // the next one connects it.
  for (const When when : {When::kNeverOpened, When::kDisconnected, When::kBrowsing}) {
    SCOPED_TRACE(static_cast<int>(when));
    if (when == When::kDisconnected) {
      ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
    } else if (when == When::kBrowsing) {
      // A driver name alone is not enough to connect, so the browse answers SQL_NEED_DATA and
      // stays half done.
      SQLCHAR in[] = "DRIVER={Morvanta ODBC};";
      SQLCHAR out[512];
      SQLSMALLINT length = 0;
      ASSERT_EQ(odbcapi::SQLBrowseConnect(dbc, in, SQL_NTS, out, sizeof out, &length), SQL_NEED_DATA);
    }
    for (const SQLSMALLINT type : {SQL_HANDLE_STMT, SQL_HANDLE_DESC}) {
      const std::uint64_t before = htoobj::inUseCount();
      // Starting from a handle that is not null makes the check below meaningful: the failing call
      // itself must have stored the null.
      SQLHANDLE made = dbc;
      EXPECT_EQ(odbcapi::SQLAllocHandle(type, dbc, &made), SQL_ERROR);
      EXPECT_EQ(made, static_cast<SQLHANDLE>(SQL_NULL_HANDLE));
      EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "08003");
      EXPECT_EQ(htoobj::inUseCount(), before);
      EXPECT_TRUE(conn().statements.empty() && conn().descriptors.empty());
    }
    if (when == When::kBrowsing) {
      // Ends the unfinished browse, so that the handle is idle again.
      ASSERT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
    }
  }
}

TEST_F(ConnectTest, ServerAttributesGoTwiceOnlyWhileTheHostVersionIsUnknown) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The first connect may log one or two exchanges, depending on whether the host version is known
  // when it starts. Its count is the base: from 2, the second connect must bring the total to 3.
  const std::size_t first = events("server_attributes").size();
  EXPECT_GE(first, 1u);
  EXPECT_LE(first, 2u);
  SQLHDBC second = newConnection();
  ASSERT_EQ(driverConnect(second, baseString()), SQL_SUCCESS);
  // The wait ends as soon as the count passes the base. The exact comparison after it then fails
  // if more than one exchange was logged.
  host.waitFor([&] { return events("server_attributes").size() > first; });
  // A connect made once the version is known sends the attributes once.
  EXPECT_EQ(events("server_attributes").size(), first + 1);
}

TEST_F(ConnectTest, TheDriverConnectStringOfASecondConnectionHoldsNoPassword) {
  // The database name holds a closing brace to exercise the quoting. Values stand in braces and a
  // closing brace inside is doubled, so SALES}X is written {SALES}}X}.
  host.command(R"("cmd": "database", "rdb": "SALES}X")");
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  const std::wstring text = conn().buildDriverConnectString();
  EXPECT_EQ(text, L"SYSTEM={" + odbctext::toWide(host.address()) + L"};UID={TQZUSER};DATABASE={SALES}}X};");
  EXPECT_EQ(text.find(L"Secret12"), std::wstring::npos);
}

TEST_F(ConnectTest, AnInternalConnectionSignsOnFromTheParentsSystemObjectAlone) {
  // A password that would add a keyword if it were ever put into a string.
  const std::string password = "a\";}TRACE=1";
  security(2, password);
  // The same password in connection string form: the braces protect the semicolon, and the inner
  // closing brace is doubled so that it does not end the value early.
  const std::string text = "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD={a\";}}TRACE=1};";
  ASSERT_EQ(driverConnect(dbc, text), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  // Counting the sign-ons here lets the test demand exactly one more for the internal connection.
  const std::size_t startsBefore = host.waitForEvents("start_server", 1).size();
  SQLHENV ienv = SQL_NULL_HANDLE;
  SQLHDBC idbc = SQL_NULL_HANDLE;
  CONNECT_INFO::CancelRoute route;
  unsigned long copy = 0;
  // The route and the copy must be taken from the parent while it is connected. They are all the
  // internal connect receives, so no connection string is parsed and the password cannot turn into
  // a keyword.
  ASSERT_EQ(conn().takeCancelRoute(route, copy), CONNECT_INFO::RouteTaken::kTaken);
  ASSERT_EQ(odbcInternalConnect(ienv, idbc, route, copy), SQL_SUCCESS);
  auto starts = host.waitForEvents("start_server", startsBefore + 1);
  ASSERT_EQ(starts.size(), startsBefore + 1);
  EXPECT_TRUE(isTrue(starts.back(), "ok"));
  EXPECT_TRUE(conn(idbc).systemIsPrivate);
  // Different handles show that the internal connection has a system object of its own and does
  // not borrow the parent's.
  EXPECT_NE(conn(idbc).systemHandle, conn().systemHandle);
  // The handles were made by the internal connect and not put on the fixture's list, so they are
  // given back here. The call must also reset the caller's connection handle to null.
  odbcInternalDisconnect(ienv, idbc);
  EXPECT_TRUE(idbc == SQL_NULL_HANDLE);
  // No host command was run for either connection.
  EXPECT_TRUE(events("command").empty());
}

}  // namespace
}  // namespace connecttest
