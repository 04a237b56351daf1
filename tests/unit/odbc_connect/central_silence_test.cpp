// A host whose central server takes the connection and never answers: the
// conversion tables a connect asks it for cost that connect no more than its
// own login time-out, every attempt together, the server is asked once, and
// the connect still succeeds.
#include <chrono>

#include "connect_fixture.hpp"

namespace connecttest {
namespace {

TEST_F(ConnectTest, ACentralServerThatNeverAnswersCostsAConnectPartOfItsLoginTimeOutAndTheConnectGoesOn) {
  host.command(R"("cmd": "misbehave", "port": 8470, "action": "silent", "count": -1)");
  auto centralAccepts = [&] {
    std::size_t n = 0;
    for (const std::string& line : host.events("accept"))
      if (tqztest::HostSim::number(line, "port") == 8470) ++n;
    return n;
  };
  // Each single wait may take a minute (TIMEOUT); the login time-out of 3
  // seconds bounds them all. The margin is wide: the bound is what counts,
  // against the minute each of the several tables would wait without it.
  const auto start = std::chrono::steady_clock::now();
  const SQLRETURN rc = driverConnect(dbc, baseString() + "LOGINTIMEOUT=3;TIMEOUT=60;");
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_LT(spent, std::chrono::seconds(30)) << "connect returned " << rc << " " << firstState(SQL_HANDLE_DBC, dbc);
  EXPECT_EQ(centralAccepts(), 1u);
  // The tables are not needed to connect: the connect goes on without them
  // in what the wait left it.
  EXPECT_TRUE(SQL_SUCCEEDED(rc)) << firstState(SQL_HANDLE_DBC, dbc);
}

}  // namespace
}  // namespace connecttest
