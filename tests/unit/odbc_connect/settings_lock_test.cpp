// A connect while another program keeps the user's settings file locked (one
// that hung with a key open): the connect waits for the file no longer than
// the limit, goes on without what it would have saved, and the history log
// names the file.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "base/settings/ini_file_lock.hpp"
#include "base/settings/registry_emulation.hpp"
#include "base/trace/PiSvRuntimeConfig.hpp"
#include "connect_fixture.hpp"
#include "support/foreign_file_lock.hpp"
#include "support/test_support.hpp"

namespace connecttest {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The history log's lines that hold message 4096.
std::vector<std::string> lockLines(const std::string& historyPath) {
  std::vector<std::string> out;
  std::istringstream in(tqztest::readFile(historyPath));
  std::string line;
  while (std::getline(in, line))
    if (line.find(" - TQZ4096 - ") != std::string::npos) out.push_back(line);
  return out;
}

TEST_F(ConnectTest, AConnectWaitsForASettingsFileHeldElsewhereNoLongerThanTheLimitAndTheLogNamesTheFile) {
  constexpr milliseconds kLimit{1000};
  tqz::ini::FileLock::setWaitLimitForTesting(kLimit);
  const std::string historyPath = tqztest::makeTempDir("log") + "/history.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, historyPath, tqz::trace::QueueSettings()));
  const std::string file = tqz::winapi::settingsFileFor(tqz::winapi::kRootCurrentUser);
  // The first connect of a user saves settings, so it needs the lock. The
  // holder outlives the limit by far: a wait without bound shows as a late
  // connect.
  tqztest::ForeignFileLock holder(file, std::chrono::seconds(30));
  ASSERT_TRUE(holder.held());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SQLHDBC h = round == 0 ? dbc : newConnection();
    const Clock::time_point start = Clock::now();
    const SQLRETURN rc = driverConnect(h, baseString());
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << firstState(SQL_HANDLE_DBC, h);
    // The first waits the limit once (not once for each setting); the
    // next does not wait again while the file stays locked.
    if (round == 0) {
      EXPECT_GE(took, kLimit);
    }
    EXPECT_LT(took, (round == 0 ? kLimit : milliseconds(0)) + milliseconds(5000));
    const std::vector<std::string> lines = lockLines(historyPath);
    ASSERT_EQ(lines.size(), 1u) << tqztest::readFile(historyPath);
    EXPECT_NE(lines[0].find("E - TQZ4096 - The settings file " + file + " "), std::string::npos) << lines[0];
    odbcapi::SQLDisconnect(h);
  }
  tqz::ini::FileLock::setWaitLimitForTesting(milliseconds(0));
}

}  // namespace
}  // namespace connecttest
