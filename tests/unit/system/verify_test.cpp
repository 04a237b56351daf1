// Connection verification over the default service set, against the
// simulated host.
#include "platform/return_codes.hpp"
#include "system/full_verify.hpp"
#include "system_test_util.hpp"

namespace systest {
namespace {

class Verify : public SystemTest {};

TEST(VerifySet, TheDefaultSetHoldsExactlyItsNineServices) {
  std::vector<unsigned long> in;
  for (unsigned long s = 0; s < 20; ++s)
    if (inDefaultAllPingSet(s)) in.push_back(s);
  EXPECT_EQ(in, (std::vector<unsigned long>{1, 2, 3, 4, 6, 7, 8, 9, 13}));
}

TEST_F(Verify, DefaultSetReportsEachServiceAndASummary) {
  hostSecurity(2);
  SystemPtr system = makeSystem();
  RecordingCallback callback;
  const unsigned int rc = tqz::system::fullVerify(system.get(), 200, &callback, 1, nullptr, 0);
  EXPECT_EQ(callback.started, (std::vector<unsigned int>{45}));
  std::vector<unsigned int> reports;
  for (unsigned int id : callback.ids())
    if (id == 1060 || id == 1063 || id == 1008 || id == 1062 || id == 1015 || id == 1016) reports.push_back(id);
  ASSERT_EQ(reports.size(), 11u);
  EXPECT_EQ(reports.front(), 1060u);
  // Every service of the set is listened to by the host, whose telnet and
  // DDM ports may be taken on this machine: the summary tells which.
  if (rc == 0) {
    EXPECT_EQ(reports.back(), 1062u);
  } else {
    EXPECT_EQ(rc, tqz::rc::kSettingsNotCopied);
    EXPECT_EQ(reports.back(), 1015u);
  }
  EXPECT_NE(rc, tqz::rc::kNoServiceConnected);
  EXPECT_EQ(std::count(reports.begin(), reports.end(), 1063u) + std::count(reports.begin(), reports.end(), 1008u),
            9);
  // The copy was tested, not the system itself.
  EXPECT_EQ(system->isConnected(PiCoSystem::kAnyService, nullptr), tqz::rc::kNotConnected);
}

TEST_F(Verify, ARunStopsAtTheProfileWithoutPassword) {
  hostSecurity(2, R"(, "force_rc": [3, 12])");
  SystemPtr system = makeSystem();
  RecordingCallback callback;
  EXPECT_EQ(tqz::system::fullVerify(system.get(), 200, &callback, 1, nullptr, 0), tqz::rc::kNoServiceConnected);
  auto ids = callback.ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1008u), 1);
  EXPECT_EQ(ids.back(), 1016u);
}

TEST_F(Verify, ACancelStopsTheRunRightAfterTheNextConnect) {
  hostSecurity(2);
  SystemPtr system = makeSystem();
  RecordingCallback callback;
  callback.cancelAt = 1150;  // the second start-server exchange asks to stop
  callback.cancelAfter = 2;
  EXPECT_EQ(tqz::system::fullVerify(system.get(), 200, &callback, 1, nullptr, 0), tqz::rc::kCancelled);
  auto ids = callback.ids();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1063u), 1);
  EXPECT_EQ(ids.back(), 1017u);
}

TEST_F(Verify, WithoutCredentialsAMissingUserCountsAsReached) {
  hostSecurity(2);
  SystemPtr system = makeSystem(nullptr, nullptr);
  RecordingCallback callback;
  EXPECT_EQ(tqz::system::fullVerify(system.get(), 4, &callback, 0, nullptr, 0), 0u);
  EXPECT_EQ(callback.started, (std::vector<unsigned int>{5}));
  EXPECT_EQ(tqz::system::fullVerify(system.get(), 100, &callback, 0, nullptr, 0), tqz::rc::kBadService);
}

}  // namespace
}  // namespace systest
