// What a caller of the C interface is told when a connect fails while
// nobody traces: the history log keeps the socket layer's error lines and
// the caller's error handle the messages; and calls that cannot work on this
// platform say so instead of succeeding.
#include <sstream>
#include <string>
#include <vector>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "platform/return_codes.hpp"
#include "system_test_util.hpp"
#include "tqzco.h"
#include "tqzsv.h"
#include "tqzsy.h"

namespace systest {
namespace {

// The history log's message texts (sixth field) of the records that hold one.
std::vector<std::string> historyTexts(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream in(tqztest::readFile(path));
  std::string line;
  while (std::getline(in, line)) {
    std::size_t at = 0;
    for (int field = 0; field < 5 && at != std::string::npos; ++field) at = line.find(';', at + (field ? 1 : 0));
    if (at == std::string::npos) continue;
    const std::size_t end = line.find(';', at + 1);
    out.push_back(line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
  }
  return out;
}

class FailureMessages : public SystemTest {};

TEST_F(FailureMessages, RefusedConnectWithTheTraceOffIsLoggedAndReachesTheErrorHandle) {
  ASSERT_FALSE(dTraceCO.isActive());
  const std::string historyPath = tqztest::makeTempDir("log") + "/history.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::HistoryLog, historyPath, tqz::trace::QueueSettings()));
  host.refuse(kDatabasePort);

  unsigned long system = 0;
  ASSERT_EQ(tqzCO_CreateSystem(host.address().c_str(), &system), 0u);
  ASSERT_EQ(tqzCO_SetPortLookupMode(system, 2), 0u);
  ASSERT_EQ(tqzCO_SetUserIDEx(system, kUser), 0u);
  ASSERT_EQ(tqzCO_SetPassword(system, kPassword), 0u);
  unsigned long error = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
  EXPECT_EQ(tqzCO_Connect(system, kDatabase, error), tqz::rc::kWsaConnectionRefused);

  // The failed call and the refusal, each once, as errors.
  std::vector<std::string> errors;
  for (const std::string& text : historyTexts(historyPath))
    if (text.rfind("E - ", 0) == 0) errors.push_back(text);
  ASSERT_EQ(errors.size(), 2u) << tqztest::readFile(historyPath);
  EXPECT_EQ(errors[0].rfind("E - TQZ1003 - ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("10061"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1].rfind("E - TQZ1154 - ", 0), 0u) << errors[1];

  unsigned long count = 0;
  ASSERT_EQ(tqzSV_GetErrCount(error, &count), 0u);
  std::string all;
  for (unsigned long m = 1; m <= count; ++m) {
    char text[1024] = {};
    ASSERT_EQ(tqzSV_GetErrTextIndexed(error, m, text, sizeof text, nullptr), 0u);
    all += std::string(text) + "\n";
  }
  EXPECT_NE(all.find("TQZ1154 - "), std::string::npos) << all;
  EXPECT_NE(all.find("TQZ1003 - "), std::string::npos) << all;
  tqzSV_DeleteErrHandle(error);
  EXPECT_EQ(tqzCO_DeleteSystem(system), 0u);
}

TEST_F(FailureMessages, PasswordChangeDialogIsNotSupportedHere) {
  EXPECT_EQ(tqzSY_ChangePasswordPromptW(nullptr, L"SYSA", L"USERX"), tqz::rc::kNotSupported);
}

}  // namespace
}  // namespace systest
