// A per-user settings file that another program keeps locked (one that hung
// with a key open): every read and write of it gives up after the wait limit
// with the engine's failure and a message that names the file, and waits no
// more until the lock was had again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/service/PiSvMessage.hpp"
#include "base/settings/PiCfStorage.hpp"
#include "base/settings/ini_file_lock.hpp"
#include "base/settings/ini_snapshot.hpp"
#include "base/settings/registry_emulation.hpp"
#include "base/util/PiNlString.hpp"
#include "settings_test_util.hpp"
#include "support/foreign_file_lock.hpp"
#include "support/message_files.hpp"

using namespace tqz::winapi;
using settingstest::userFile;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLimit{300};
// What a call may take beyond the limit on a slow, loaded machine; a holder
// outlives it by far, so a wait without bound shows as a late return.
constexpr milliseconds kSlack{2500};
constexpr std::chrono::seconds kHolderLifetime{20};

HKEY user() { return PiCfStorage::mapTargetToHKEY(TQZCF_TARGET_CURRENT_USER); }

struct Timed {
  long rc;
  milliseconds took;
};

Timed timed(const std::function<long()>& call) {
  const Clock::time_point start = Clock::now();
  const long rc = call();
  return {rc, std::chrono::duration_cast<milliseconds>(Clock::now() - start)};
}

// The texts of the thread's messages numbered 4096.
std::vector<std::string> lockMessages() {
  std::vector<std::string> out;
  for (const PiSvMessage& m : PiSvMessage::getMessageList()) {
    if (m.getMessagePrefix() == L"TQZ4096") out.push_back(PiNlWString::other(m.getText().c_str()).c_str());
  }
  return out;
}

long closedAfter(long rc, HKEY& key) {
  if (key.open) RegCloseKey(key);
  return rc;
}

long openHeldKey() {
  HKEY k;
  return closedAfter(RegOpenKeyEx(user(), "Held", 0, 0, k), k);
}

long seed() {
  PiCfStorage store;
  return static_cast<long>(
      store.writeStringToStorage(TQZCF_TARGET_CURRENT_USER, "Held", "seed", "1", TQZCF_NON_VOLATILE));
}

class SettingsFileLockWait : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    tqz::ini::FileLock::setWaitLimitForTesting(kLimit);
    ASSERT_EQ(seed(), 0);
  }
  void TearDown() override { tqz::ini::FileLock::setWaitLimitForTesting(milliseconds(0)); }
};

// Each way the library reads or writes the file: the engine's own open, a
// key's open and creation, a stored value read and written, and a change
// under a settings snapshot (read without the lock, locked for the change).
TEST_F(SettingsFileLockWait, EveryReadAndWriteGivesUpAfterTheLimitWithAMessageNamingTheFile) {
  struct Case {
    const char* name;
    long failure;
    std::function<long()> call;
  };
  const std::vector<Case> cases = {
      {"engine open", tqzINI::kFailed,
       [] {
         tqzINI ini(userFile().c_str());
         return static_cast<long>(ini.Open(true, false));
       }},
      {"key open", kFailure, openHeldKey},
      {"key creation", kFailure,
       [] {
         HKEY k;
         return closedAfter(RegCreateKeyEx(user(), "New", 0, nullptr, kOptionNonVolatile, 0, nullptr, k, nullptr), k);
       }},
      {"stored value read", kFailure,
       [] {
         PiCfStorage store;
         PiNlString value;
         return static_cast<long>(store.readStringFromStorage(TQZCF_TARGET_CURRENT_USER, "Held", "seed", value));
       }},
      {"stored value written", kFailure,
       [] {
         PiCfStorage store;
         return static_cast<long>(
             store.writeStringToStorage(TQZCF_TARGET_CURRENT_USER, "Held", "seed", "2", TQZCF_NON_VOLATILE));
       }},
      {"change under a snapshot", kFailure,
       [] {
         tqz::ini::SnapshotScope scope;
         HKEY k;
         long rc = RegOpenKeyEx(user(), "Held", 0, 0, k);
         if (rc != kSuccess) return rc;  // the snapshot reads without the lock
         unsigned char one[4] = {1, 0, 0, 0};
         return closedAfter(RegSetValueEx(k, "v", 0, REG_DWORD_VALUE, one, 4), k);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tqztest::ForeignFileLock holder(userFile(), kHolderLifetime);
    ASSERT_TRUE(holder.held());
    PiSvMessage::clearMessageList();
    const Timed first = timed(c.call);
    EXPECT_EQ(first.rc, c.failure);
    EXPECT_GE(first.took, kLimit);
    EXPECT_LT(first.took, kLimit + kSlack) << "waited for the other program";
    const std::vector<std::string> told = lockMessages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(" " + userFile() + " "), std::string::npos) << told[0];

    // The next call, while the lock is still held, does not wait again.
    const Timed again = timed(c.call);
    EXPECT_EQ(again.rc, c.failure);
    EXPECT_LT(again.took, kLimit);
    EXPECT_EQ(lockMessages().size(), 1u);

    // Once the other program lets go, the same call works, and a new
    // holder is waited for again.
    holder.letGo();
    EXPECT_EQ(c.call(), kSuccess);
  }
}

// Another thread of this process holding a key is waited for as long, no
// longer; one that lets go within the limit hands the file on at once.
TEST_F(SettingsFileLockWait, AThreadOfThisProcessHoldingAKeyIsWaitedForUpToTheLimit) {
  auto openInAnotherThread = [] {
    Timed other{};
    std::thread([&] { other = timed(openHeldKey); }).join();
    return other;
  };
  HKEY held;
  ASSERT_EQ(RegOpenKeyEx(user(), "Held", 0, 0, held), kSuccess);
  const Timed kept = openInAnotherThread();
  EXPECT_EQ(kept.rc, kFailure);
  EXPECT_GE(kept.took, kLimit);
  EXPECT_LT(kept.took, kLimit + kSlack);
  EXPECT_EQ(RegCloseKey(held), kSuccess);
  EXPECT_EQ(openInAnotherThread().rc, kSuccess);

  tqz::ini::FileLock::setWaitLimitForTesting(milliseconds(10000));
  ASSERT_EQ(RegOpenKeyEx(user(), "Held", 0, 0, held), kSuccess);
  Timed handedOn{};
  std::thread waiter([&] { handedOn = timed(openHeldKey); });
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(RegCloseKey(held), kSuccess);
  waiter.join();
  EXPECT_EQ(handedOn.rc, kSuccess);
  EXPECT_LT(handedOn.took, milliseconds(200) + kSlack);
}

}  // namespace
