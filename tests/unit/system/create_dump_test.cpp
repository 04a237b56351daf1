// A new system object leaves one trace line with the settings it was made
// with, so a trace of a failing connection shows what the object held.
#include <gtest/gtest.h>

#include <string>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "support/test_support.hpp"
#include "tqzco.h"

namespace {

std::string lineWith(const std::string& text, const std::string& start) {
  const std::size_t at = text.find(start);
  if (at == std::string::npos) return std::string();
  return text.substr(at, text.find('\n', at) - at);
}

TEST(CreateDump, TheLineAfterCreationShowsTheObjectsSettings) {
  const std::string trace = tqztest::makeTempDir("dump") + "/detail.csv";
  tqz::trace::QueueSettings settings;
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, trace, settings));
  tqz::trace::startGlobalTraceObjects();

  unsigned long handle = 0;
  ASSERT_EQ(tqzCO_CreateSystem("DUMPSYS", &handle), 0u);
  const std::string created = lineWith(tqztest::readFile(trace), "After create(): ");
  ASSERT_FALSE(created.empty());
  for (const char* field : {"useCount=1", " sys=DUMPSYS", " desc=", " uid=", " vrm=", " ipLkupMode=2",
                            " portLkupMode=2", " prompt=", " validate=", " dfltUser=0", " timeout=30", " SSL=OFF",
                            " ipAddr="})
    EXPECT_NE(created.find(field), std::string::npos) << field << " in " << created;
  EXPECT_EQ(created.find("SEC VALIDATED"), std::string::npos);  // not signed on
  EXPECT_EQ(tqzCO_DeleteSystem(handle), 0u);
}

}  // namespace
