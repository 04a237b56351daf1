// Connection attributes the host must know, as the simulated host sees
// them: one set-server-attributes request with one code point per change,
// nothing for an unchanged value, the old value kept after a refusal.
#include "connect_fixture.hpp"

namespace connecttest {
namespace {

using tqztest::HostSim;

// Equal to 8064 in decimal, the request_id that the forced refusals below name.
constexpr int kSetAttributes = 0x1F80;

// The code points of the set-server-attributes requests after the connect's own.
std::vector<std::string> attributeRequests(HostSim& host, std::size_t skip) {
  std::vector<std::string> out;
  std::size_t seen = 0;
  for (const auto& e : host.events("db_request")) {
    if (HostSim::number(e, "request_id") != kSetAttributes) continue;
    // The counter moves only for requests of this kind. With skip 2, the first two are dropped and
    // the third is the first one returned.
    if (seen++ < skip) continue;
    out.push_back(HostSim::text(e, "codepoints"));
  }
  return out;
}

// Integer attributes travel by value inside the pointer argument, so the number is cast and never
// dereferenced.
SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

TEST_F(ConnectTest, AutocommitAndClientTextsReachTheHostOncePerChange) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // Counts the requests the connect itself sent, so that the later call with this skip returns
  // only those caused by the attribute changes.
  const std::size_t atConnect = attributeRequests(host, 0).size();
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
  // Autocommit is already off, so this repeat must send nothing; the second setting of the client
  // text below is the same case.
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(1), 0), SQL_SUCCESS);
  SQLCHAR user[] = "CLIENTUSER";
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1281, user, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1281, user, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2145, num(6), 0), SQL_SUCCESS);
  host.waitForEvents("db_request", 1);
  const auto sent = attributeRequests(host, atConnect);
  // Six calls, two of them repeats, leave four requests: autocommit off, autocommit on, the text,
  // and attribute 2145.
  ASSERT_EQ(sent.size(), 4u);
  // Only the leading code point is compared for autocommit, while the two requests after these
  // must match as a whole.
  EXPECT_EQ(sent[0].substr(0, 4), "3824");
  EXPECT_EQ(sent[1].substr(0, 4), "3824");
  EXPECT_EQ(sent[2], "3839");
  EXPECT_EQ(sent[3], "3844");
  char back[32] = {};
  SQLINTEGER length = 0;
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, 1281, back, sizeof back, &length), SQL_SUCCESS);
  EXPECT_STREQ(back, "CLIENTUSER");
  // The length counts the ten characters without the terminator.
  EXPECT_EQ(length, 10);
}

TEST_F(ConnectTest, AHostRefusingAClientTextKeepsTheOldOne) {
  ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS);
  // The count of 1 makes the refusal cover a single request, which is why it is armed again before
  // the autocommit change.
  host.command(R"("cmd": "database", "force": {"request_id": 8064, "class": 1, "rc": -901, "count": 1})");
  SQLCHAR user[] = "REFUSED";
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, 1281, user, SQL_NTS), SQL_ERROR);
  // The buffer and length start with values the call must overwrite, so an empty text and a zero
  // length can't pass by default.
  char back[32] = {'x'};
  SQLINTEGER length = -1;
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, 1281, back, sizeof back, &length), SQL_SUCCESS);
  EXPECT_EQ(length, 0);
  EXPECT_STREQ(back, "");
  // Autocommit refused: the flag stays on.
  host.command(R"("cmd": "database", "force": {"request_id": 8064, "class": 1, "rc": -901, "count": 1})");
  EXPECT_EQ(odbcapi::SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, num(0), 0), SQL_ERROR);
  // Starts at 0, the refused value, so reading 1 proves that the call wrote the old setting.
  std::uint32_t on = 0;
  ASSERT_EQ(odbcapi::SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &on, 4, nullptr), SQL_SUCCESS);
  EXPECT_EQ(on, 1u);
}

}  // namespace
}  // namespace connecttest
