// Connection attributes beyond the connection's own members: the
// application's system object (1005), the host job and default library read
// back (2110, 2111, 2148) and the package library and name (2100, 2101).
#include <cstring>
#include <cwchar>

#include "connect_fixture.hpp"
#include "platform/return_codes.hpp"
#include "tqzco.h"

namespace connecttest {
namespace {

using tqztest::HostSim;

SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A system object the application makes through the C interface, signed on
// with the test's user.
unsigned long applicationSystem(const std::string& address) {
  unsigned long handle = 0;
  EXPECT_EQ(tqzCO_CreateSystemW(wide(address).c_str(), &handle), 0u);
  EXPECT_EQ(tqzCO_SetUserIDExW(handle, wide(kUser).c_str()), 0u);
  EXPECT_EQ(tqzCO_SetPasswordW(handle, wide(kPassword).c_str()), 0u);
  return handle;
}

TEST_F(ConnectTest, TheApplicationsSystemObjectConnectsWithItsOwnSignOn) {
  const unsigned long mine = applicationSystem(host.address());
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(mine), 0), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  // No user or password on the string: the object's own are used.
  ASSERT_EQ(driverConnect(dbc, "SYSTEM=" + host.address() + ";"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  const auto starts = host.events("start_server");
  ASSERT_FALSE(starts.empty());
  EXPECT_TRUE(isTrue(starts.back(), "ok"));
  EXPECT_EQ(HostSim::text(starts.back(), "user"), kUser);
  // While open the object cannot change.
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(mine), 0), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY011");
  EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS);
  // The connection never owned it: the application's handle still works,
  // and the object is the one that signed on.
  unsigned long signedOn = 0;
  EXPECT_EQ(tqzCO_HasSignedOn(mine, &signedOn), 0u);
  EXPECT_NE(signedOn, 0u);
  EXPECT_EQ(tqzCO_DeleteSystem(mine), 0u);
}

TEST_F(ConnectTest, SystemObjectsTheApplicationDoesNotHoldAreRefusedAndChangeNothing) {
  // Another connection's object: the driver made it for that connection alone.
  SQLHDBC other = newConnection();
  ASSERT_EQ(driverConnect(other, baseString()), SQL_SUCCESS);
  const unsigned long driverObject = conn(other).systemHandle;
  ASSERT_NE(driverObject, 0u);
  // A deleted handle, and numbers that name nothing.
  const unsigned long deleted = applicationSystem(host.address());
  ASSERT_EQ(tqzCO_DeleteSystem(deleted), 0u);
  const unsigned long mine = applicationSystem(host.address());
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(mine), 0), SQL_SUCCESS);
  for (std::uint64_t bad : {std::uint64_t{driverObject}, std::uint64_t{deleted}, std::uint64_t{0},
                            std::uint64_t{0x7FFFFFF0}, std::uint64_t{0x1234567890ULL}}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(bad), 0), SQL_ERROR);
    EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY024");
    EXPECT_EQ(conn().systemHandle, mine);  // the accepted object stays
  }
  // The other connection's object is untouched and still its own.
  std::uint32_t on = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(other, SQL_ATTR_AUTOCOMMIT, &on, 4, nullptr), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(other, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
  // A copy of a private object stays private.
  unsigned long copy = 0;
  ASSERT_EQ(tqzCO_CloneSystemObject(driverObject, &copy), 0u);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(copy), 0), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY024");
  tqzCO_DeleteSystem(copy);
  // Freeing the connection gives its use back; the application deletes its own.
  EXPECT_EQ(tqzCO_DeleteSystem(mine), 0u);
}

TEST_F(ConnectTest, DeletingTheApplicationsObjectLeavesTheConnectionWorkingUntilDisconnect) {
  const unsigned long mine = applicationSystem(host.address());
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(mine), 0), SQL_SUCCESS);
  ASSERT_EQ(driverConnect(dbc, "SYSTEM=" + host.address() + ";"), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  ASSERT_EQ(tqzCO_DeleteSystem(mine), 0u);
  // The handle names nothing now, but the connection holds the object.
  unsigned long connected = 0;
  EXPECT_EQ(tqzCO_IsConnected(mine, 5, &connected), tqz::rc::kBadHandle);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  EXPECT_EQ(odbcapi::SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLDisconnect(dbc), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  // Connecting again needs a system: the deleted object is gone for good.
  EXPECT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
}

TEST_F(ConnectTest, AnObjectDeletedBeforeConnectFailsTheConnectCleanly) {
  const unsigned long mine = applicationSystem(host.address());
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1005, num(mine), 0), SQL_SUCCESS);
  ASSERT_EQ(tqzCO_DeleteSystem(mine), 0u);
  EXPECT_EQ(driverConnect(dbc, "SYSTEM=" + host.address() + ";"), SQL_ERROR);
  // Nothing is left behind: a connect by string works next.
  EXPECT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
}

TEST_F(ConnectTest, JobAndDefaultLibraryReadBackInEveryForm) {
  host.command(R"("cmd": "database", "job": ["JOBA", "USERB", "000123"])");
  // Before connect: 08003.
  char narrow[64] = {};
  SQLINTEGER length = 0;
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc, 2148, narrow, sizeof narrow, &length), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "08003");
  ASSERT_EQ(driverConnect(dbc, baseString() + "DBQ=MYLIB  ,OTHER;"), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLGetConnectAttr(dbc, 2148, narrow, sizeof narrow, &length), SQL_SUCCESS);
  EXPECT_STREQ(narrow, "000123/USERB/JOBA");
  EXPECT_EQ(length, 17);
  SQLWCHAR utf16[64] = {};
  EXPECT_EQ(odbcapi::SQLGetConnectAttrW(dbc, 2148, utf16, sizeof utf16, &length), SQL_SUCCESS);
  EXPECT_EQ(odbctext::fromUtf16(utf16, 17), L"000123/USERB/JOBA");
  EXPECT_EQ(length, 34);
  wchar_t wide4[64] = {};
  EXPECT_EQ(odbcapi::cow_SQLGetConnectAttr(dbc, 2110, wide4, sizeof wide4, &length), SQL_SUCCESS);
  EXPECT_EQ(std::wstring(wide4), L"JOBA      USERB     000123");
  EXPECT_EQ(length, static_cast<SQLINTEGER>(26 * sizeof(wchar_t)));
  EXPECT_EQ(odbcapi::cow_SQLGetConnectAttr(dbc, 2111, wide4, sizeof wide4, &length), SQL_SUCCESS);
  EXPECT_EQ(std::wstring(wide4), L"MYLIB");
}

TEST_F(ConnectTest, AnOdbc2ApplicationReadsTheJobAsNarrowTextFromTheWideTwin) {
  odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC2), 0);
  SQLHDBC two = newConnection();
  host.command(R"("cmd": "database", "job": ["JOBA", "USERB", "000123"])");
  ASSERT_EQ(driverConnect(two, baseString()), SQL_SUCCESS);
  char text[64] = {};
  SQLINTEGER length = 0;
  EXPECT_EQ(odbcapi::cow_SQLGetConnectAttr(two, 2148, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_STREQ(text, "000123/USERB/JOBA");
  EXPECT_EQ(length, 17);
  // Cut on a small buffer: terminated, 01004, the whole length.
  char small[8] = {};
  EXPECT_EQ(odbcapi::cow_SQLGetConnectAttr(two, 2148, small, sizeof small, &length), SQL_SUCCESS_WITH_INFO);
  EXPECT_STREQ(small, "000123/");
  EXPECT_EQ(length, 17);
}

TEST_F(ConnectTest, PackageLibraryAndNameFollowTheirAttributes) {
  SQLCHAR library[] = "mylib";
  SQLCHAR name[] = "payroll";
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2100, library, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2101, name, SQL_NTS), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2100, nullptr, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, dbc), "HY009");
  char back[32] = {};
  SQLINTEGER length = 0;
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, 2100, back, sizeof back, &length), SQL_SUCCESS);
  EXPECT_STREQ(back, "MYLIB");
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, 2101, back, sizeof back, &length), SQL_SUCCESS);
  EXPECT_STREQ(back, "PAYROL");  // a name of 7 or more is cut to 6
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, 2100, back, sizeof back, &length), SQL_SUCCESS);
  EXPECT_STREQ(back, "MYLIB");
  // Extended dynamic off on an open connection: not changeable now.
  SQLHDBC off = newConnection();
  ASSERT_EQ(driverConnect(off, baseString() + "XDYNAMIC=0;"), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(off, 2100, library, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(firstState(SQL_HANDLE_DBC, off), "HY000");
}

}  // namespace
}  // namespace connecttest

namespace connecttest {
namespace {

// A client text with é and U+1F600 given in UTF-16: the host reads it in
// its CCSID (é kept, the emoji substituted), the connection keeps it whole
// and hands it back in the narrow form, cut on whole characters with the
// bytes around the buffer untouched.
TEST_F(ConnectTest, ClientTextsReachTheHostInItsCcsidAndReadBackWhole) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  const SQLWCHAR text[] = {'U', 's', 0x00E9, 'r', 0xD83D, 0xDE00, 0};
  ASSERT_EQ(odbcapi::SQLSetConnectAttrW(dbc, 1281, const_cast<SQLWCHAR*>(text), SQL_NTS), SQL_SUCCESS)
      << firstState(SQL_HANDLE_DBC, dbc);
  const auto sent = host.waitForEvents("connection_attribute", 1);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(HostSim::text(sent.back(), "cp"), "3839");
  // (the log's JSON escapes what is not ASCII)
  EXPECT_EQ(HostSim::text(sent.back(), "value").substr(0, 9), "Us\\u00e9r");
  const std::string whole = "Us\xC3\xA9r\xF0\x9F\x98\x80";  // 9 bytes in UTF-8
  for (SQLINTEGER size : {1, 3, 4, 5, 6, 9, 10, 16}) {
    unsigned char buf[24];
    std::memset(buf, 0x5A, sizeof buf);
    SQLINTEGER length = 0;
    const SQLRETURN rc = odbcapi::SQLGetConnectAttr(dbc, 1281, buf + 4, size, &length);
    EXPECT_EQ(rc, size > 9 ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO) << size;
    EXPECT_EQ(length, 9) << size;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buf[i], 0x5A) << size;
    for (std::size_t i = 4 + static_cast<std::size_t>(size); i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0x5A) << size;
    const std::string got(reinterpret_cast<char*>(buf + 4));
    EXPECT_EQ(whole.compare(0, got.size(), got), 0) << size;  // a whole-character prefix
    EXPECT_TRUE(got.size() == 0 || got.size() == 1 || got.size() == 2 || got.size() == 4 || got.size() == 5 || got.size() == 9)
        << size << " " << got.size();
  }
}

}  // namespace
}  // namespace connecttest
