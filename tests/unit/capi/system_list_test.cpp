// Configured systems and environments through the C interface, over a
// settings fixture: an environment with three systems besides the active one.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "base/service/PiSvLogMessage.hpp"
#include "comm/PiCoSystemConfig.hpp"
#include "platform/return_codes.hpp"
#include "support/message_files.hpp"
#include "tqzco.h"
#include "tqzsv.h"

namespace {

constexpr TQZCF_SCOPE kSystemScope = static_cast<TQZCF_SCOPE>(10);

// SYSA, SYSB and SYSC live in the environment "Branch", while HOME1 is put in the active one by a
// null environment name. The tests use this split to tell which environment a call looked in.
class SystemList : public ::testing::Test {
 protected:
  void SetUp() override {
    tqztest::installMessageFiles();
    ASSERT_EQ(config_.createEnvironmentW(L"Branch"), 0u);
    // The names are not given in alphabetical order, so sorted output is not mistaken for the
    // order of the settings.
    for (const wchar_t* system : {L"SYSC", L"SYSA", L"SYSB"}) configure(system, L"Branch");
    configure(L"HOME1", nullptr);
  }
  // Storing a single attribute is enough to make a system count as configured. A failed ASSERT
  // here leaves only this helper, not the SetUp that called it, but the test is still marked as
  // failed.
  void configure(const wchar_t* system, const wchar_t* environment) {
    ASSERT_EQ(config_.setIntAttributeExW(L"Port lookup mode", 2, kSystemScope, nullptr, nullptr, system,
                                         environment, TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
  }
  void setSystem(const wchar_t* attribute, const wchar_t* value, const wchar_t* system) {
    ASSERT_EQ(config_.setAttributeExW(attribute, value, kSystemScope, nullptr, nullptr, system, nullptr,
                                      TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
  }
  void setMode(long mode, const wchar_t* system) {
    ASSERT_EQ(config_.setIntAttributeExW(L"Signon Mode", mode, kSystemScope, nullptr, nullptr, system, nullptr,
                                         TQZCF_TARGET_OBJECT, TQZCF_NON_VOLATILE),
              0u);
  }
  // Moves the list's read position to its end. Any non-zero code stops the loop, an overflow as
  // well as the end of the list, so callers compare the names or their number to notice an early
  // stop.
  static std::vector<std::string> readAll(unsigned long list) {
    std::vector<std::string> names;
    char buffer[256];
    unsigned long needed = 0;
    while (tqzCO_GetNextSysName(list, buffer, sizeof buffer, &needed) == 0) names.emplace_back(buffer);
    return names;
  }
  // A failure comes back as text such as "rc 111", so a comparison with an expected name fails
  // with the code in view. The initial "untouched" exposes a call that reports success but writes
  // nothing, which matters where the expected user ID is empty.
  std::string userID(const char* system, unsigned int type, unsigned int* rc = nullptr) {
    char buffer[64] = "untouched";
    unsigned long length = sizeof buffer;
    const unsigned int got = tqzCO_GetUserID(system, buffer, type, &length);
    if (rc != nullptr) *rc = got;
    return got == 0 ? buffer : "rc " + std::to_string(got);
  }

  PiCoSystemConfig config_;
};

TEST_F(SystemList, ListsTheEnvironmentsSystemsInOrderThenEndOfList) {
  unsigned long list = 0;
  ASSERT_EQ(tqzCO_CreateSysListHandleEnv(&list, 0, "Branch"), 0u);
  unsigned long size = 0;
  ASSERT_EQ(tqzCO_GetSysListSize(list, &size), 0u);
  EXPECT_EQ(size, 3u);
  char buffer[256];
  unsigned long needed = 0;
  // One byte short: 111 and the needed length; the same name comes again.
  EXPECT_EQ(tqzCO_GetNextSysName(list, buffer, 4, &needed), tqz::rc::kBufferOverflow);
  // All three names have four letters, so the need is 4 + 1 for the terminator whichever comes
  // first.
  EXPECT_EQ(needed, 5u);
  // In the order the settings give them, each once.
  std::vector<PiNlWString> configured;
  ASSERT_EQ(config_.getConfigSystemListW(configured, L"Branch"), 0u);
  std::vector<std::string> expected;
  for (const PiNlWString& name : configured) expected.push_back(PiNlWString::other(name.c_str()));
  // All three names are still there, so the overflow above did not move the read position.
  EXPECT_EQ(readAll(list), expected);
  // Sorted only now, after the order has been compared, to check the names themselves against a
  // fixed list.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, (std::vector<std::string>{"SYSA", "SYSB", "SYSC"}));
  EXPECT_EQ(tqzCO_GetNextSysName(list, buffer, sizeof buffer, &needed), tqz::rc::kEndOfList);
  // The size is that of the whole list, not of what is left to read: it stays 3 at the end.
  ASSERT_EQ(tqzCO_GetSysListSize(list, &size), 0u);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(tqzCO_DeleteSysListHandle(list), 0u);
  EXPECT_EQ(tqzCO_DeleteSysListHandle(list), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_GetSysListSize(list, &size), tqz::rc::kBadHandle);
  EXPECT_EQ(tqzCO_GetSysListSize(0, &size), tqz::rc::kBadHandle);
}

TEST_F(SystemList, EmptyEnvironmentNameListsTheActiveOneAndAnUnknownGives6008) {
  unsigned long list = 0;
  ASSERT_EQ(tqzCO_CreateSysListHandleEnv(&list, 0, ""), 0u);
  // HOME1 alone: the systems of "Branch" must not appear in the active environment's list.
  EXPECT_EQ(readAll(list), std::vector<std::string>{"HOME1"});
  tqzCO_DeleteSysListHandle(list);
  ASSERT_EQ(tqzCO_CreateSysListHandle(&list, 0), 0u);
  EXPECT_EQ(readAll(list), std::vector<std::string>{"HOME1"});
  tqzCO_DeleteSysListHandle(list);

  unsigned long error = 0;
  ASSERT_EQ(tqzSV_CreateErrHandle(&error), 0u);
  // A marker value that shows the failing call leaves the caller's handle alone.
  list = 77;
  EXPECT_EQ(tqzCO_CreateSysListHandleEnv(&list, error, "Nowhere"), tqz::rc::kEnvironmentUnknown);
  EXPECT_EQ(list, 77u);
  // A null out-pointer reaches the error handle as message 4011.
  EXPECT_EQ(tqzCO_CreateSysListHandleEnv(nullptr, error, "Branch"), tqz::rc::kNullPointer);
  char text[256];
  ASSERT_EQ(tqzSV_GetErrText(error, text, sizeof text, nullptr), 0u);
  EXPECT_NE(std::string(text).find("tqzCO_CreateSysListHandleEnv"), std::string::npos) << text;
  tqzSV_DeleteErrHandle(error);
}

TEST_F(SystemList, ArgumentChecksRunAsTheTablesSay) {
  // Both pointers of GetNextSysName are checked before the handle.
  PiSvMessage::clearMessageList();
  // Handle 0 would be refused as well, so getting the null-pointer code shows that the pointers
  // come first. Two messages, one for each null pointer, show that checking goes on after the
  // first failure.
  EXPECT_EQ(tqzCO_GetNextSysName(0, nullptr, 10, nullptr), tqz::rc::kNullPointer);
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 2u);
  EXPECT_EQ(tqzCO_GetSysListSize(0, nullptr), tqz::rc::kNullPointer);
  // All four checks of GetUserID run; the last failure's code is returned.
  PiSvMessage::clearMessageList();
  unsigned long length = 10;
  // Two arguments are wrong, the null buffer and type 5. Both leave a message, and the code
  // returned is that of the type, which is checked later.
  EXPECT_EQ(tqzCO_GetUserID("SYSA", nullptr, 5, &length), tqz::rc::kInvalidParameter);
  EXPECT_EQ(PiSvMessage::getMessageList().size(), 2u);
}

TEST_F(SystemList, UserIDOfTypeZeroFollowsTheDefaultUserMode) {
  setSystem(L"User ID", L"CFGUSER", L"HOME1");
  std::string me = getpwuid(getuid())->pw_name;
  // The expected login name is upper-cased. The cast to unsigned char is needed because toupper is
  // undefined for negative char values.
  for (char& c : me) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    long mode;
    std::string user;
  } cases[] = {{0, ""}, {1, "CFGUSER"}, {2, ""}, {3, me}, {4, ""}};
  for (const auto& c : cases) {
    setMode(c.mode, L"HOME1");
    EXPECT_EQ(userID("HOME1", 0), c.user) << "mode " << c.mode;
  }
  unsigned int rc = 0;
  userID("NOTCONF", 0, &rc);
  EXPECT_EQ(rc, tqz::rc::kNotConfigured);
  // Type 1 asks live signed-on objects; there are none.
  userID("HOME1", 1, &rc);
  EXPECT_EQ(rc, tqz::rc::kValueNotKnown);
  // A buffer as long as the user ID is too short by its terminator.
  setMode(1, L"HOME1");
  char buffer[16];
  // "CFGUSER" has 7 characters, so 8 bytes are needed and the call writes that back into length.
  unsigned long length = 7;
  EXPECT_EQ(tqzCO_GetUserID("HOME1", buffer, 0, &length), tqz::rc::kBufferOverflow);
  EXPECT_EQ(length, 8u);
}

TEST_F(SystemList, EnvironmentsAndTheDefaultSystem) {
  unsigned long count = 0;
  ASSERT_EQ(tqzCO_GetNumberOfEnvironments(&count), 0u);
  // At least the active environment and "Branch"; the test does not rely on there being no others.
  EXPECT_GE(count, 2u);
  std::vector<std::string> names;
  char buffer[64];
  for (unsigned long i = 0;; ++i) {
    // Set again on each pass, because the call writes the length back through the same variable.
    unsigned long length = sizeof buffer;
    const unsigned int rc = tqzCO_GetEnvironmentName(buffer, &length, i);
    if (rc == tqz::rc::kEndOfList) break;
    ASSERT_EQ(rc, 0u);
    names.emplace_back(buffer);
  }
  EXPECT_EQ(names.size(), count);
  EXPECT_NE(std::find(names.begin(), names.end(), "Branch"), names.end());
  // A length equal to the name's length is one short.
  unsigned long length = 6;
  // The position in names equals the index the C interface uses, since the loop above asked for 0,
  // 1, 2 and so on without gaps.
  const auto branch = static_cast<unsigned long>(std::find(names.begin(), names.end(), "Branch") - names.begin());
  EXPECT_EQ(tqzCO_GetEnvironmentName(buffer, &length, branch), tqz::rc::kBufferOverflow);
  EXPECT_EQ(length, 7u);
  // Without an environment name only the active environment is searched, so SYSA is found only
  // when "Branch" is named.
  EXPECT_EQ(tqzCO_IsSystemConfigured("SYSA"), 0u);
  EXPECT_EQ(tqzCO_IsSystemConfiguredEnv("SYSA", "Branch"), 1u);
  EXPECT_EQ(tqzCO_IsSystemConfigured("HOME1"), 1u);
  EXPECT_EQ(tqzCO_IsSystemConfigured(nullptr), 0u);
  // Both outputs start with values the call must clear: even when there is no default system, it
  // sets the length to 0 and the text to empty.
  unsigned long needed = 9;
  buffer[0] = 'x';
  EXPECT_EQ(tqzCO_GetDefaultSysName(buffer, sizeof buffer, &needed, 0), tqz::rc::kNoDefaultSystem);
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(buffer[0], '\0');
  unsigned int version = 0, release = 0;
  // The two codes keep apart a system that is not configured and one that is configured but whose
  // version is not known.
  EXPECT_EQ(tqzCO_GetHostVersion("NOTCONF", &version, &release), tqz::rc::kNotConfigured);
  EXPECT_EQ(tqzCO_GetHostVersion("HOME1", &version, &release), tqz::rc::kValueNotKnown);
  EXPECT_EQ(tqzCO_GetConnectedSysName(buffer, &length, 0), tqz::rc::kEndOfList);
  EXPECT_EQ(tqzCO_GetProgramMode(nullptr, nullptr, 0, nullptr), tqz::rc::kNotSupported);
}

// Threads that create, read and delete system lists while another thread
// deletes the lists they have made known: a call in progress keeps its list.
TEST_F(SystemList, ThreadsCreatingReadingAndDeletingListsAtOnce) {
  constexpr int kWorkers = 3;
  std::atomic<bool> stop{false};
  // One slot per worker holds the handle that worker has made known, with 0 for none. Whoever gets
  // a non-zero value from exchange(0) owns the handle and must delete it, so no list is deleted
  // twice.
  std::atomic<unsigned long> published[kWorkers] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kWorkers; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        unsigned long list = 0;
        ASSERT_EQ(tqzCO_CreateSysListHandleEnv(&list, 0, "Branch"), 0u);
        // The handle is not yet published, so no other thread can delete it and the full result is
        // required.
        EXPECT_EQ(readAll(list).size(), 3u);
        published[t] = list;
        unsigned long size = 0;
        const unsigned int rc = tqzCO_GetSysListSize(list, &size);
        // From here the deleting thread may have been first. The call must then see either the
        // whole list or a bad handle, never something between.
        EXPECT_TRUE((rc == 0 && size == 3) || rc == tqz::rc::kBadHandle) << rc;
        // A zero means the deleting thread has taken the handle, and this worker must leave it
        // alone.
        const unsigned long mine = published[t].exchange(0);
        if (mine != 0) {
          EXPECT_EQ(tqzCO_DeleteSysListHandle(mine), 0u);
        }
      }
    });
  }
  threads.emplace_back([&] {
    while (!stop) {
      for (auto& slot : published) {
        const unsigned long h = slot.exchange(0);
        if (h != 0) {
          EXPECT_EQ(tqzCO_DeleteSysListHandle(h), 0u);
        }
      }
    }
  });
  // The workers end first while the deleter still runs. A worker takes back its handle or finds it
  // already taken, so no published list is left over when stop is set.
  for (int t = 0; t < kWorkers; ++t) threads[t].join();
  stop = true;
  threads[kWorkers].join();
}

}  // namespace
