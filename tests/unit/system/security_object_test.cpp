// The security object's reporting of return codes as service messages and
// its lock with an owner.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "base/service/PiSvMessage.hpp"
#include "signon/PiSySecurity.hpp"
#include "support/message_files.hpp"

namespace {

// One PiSySecurity is driven directly, with no simulated host. logRCW hands back the code it was
// given and leaves at most one message in the PiSvMessage list, which is shared by the process, so
// the list is emptied before each case and read after it. The second test holds the object's lock
// in one thread while another asks for it.
TEST(SecurityObject, EachReturnCodeIssuesItsMessageOrNone) {
  tqztest::installMessageFiles();
  // Different codes can share a message, as 8006 and 8019 share 1417. 8, 87 and 4014 are their own
  // message numbers, while 7 gives none.
  struct Case {
    unsigned long rc;
    unsigned int message;  // 0: none
    std::uint32_t messageClass;
  } cases[] = {{8, 8, 2},       {4014, 4014, 2}, {87, 87, 2},     {8001, 1400, 2}, {8002, 1401, 2},
               {8003, 1402, 2}, {8004, 1422, 2}, {8006, 1417, 2}, {8019, 1417, 2}, {8007, 1423, 2},
               {8011, 1403, 2}, {8014, 1418, 2}, {8015, 1421, 2}, {8017, 1427, 2}, {8018, 1427, 2},
               {8026, 1424, 2}, {8027, 1425, 2}, {8051, 1470, 2}, {8055, 1474, 2}, {8054, 1473, 2},
               {8057, 1476, 2}, {8058, 1477, 2}, {8059, 1478, 0}, {8070, 1490, 2}, {8072, 1492, 2},
               {8257, 1405, 2}, {8261, 1409, 2}, {8264, 1412, 2}, {8266, 1413, 2}, {8268, 1415, 2},
               {8270, 1416, 2}, {8271, 1428, 2}, {8272, 1429, 2}, {8273, 1435, 2}, {8274, 1436, 2},
               {8999, 1419, 2}, {0, 0, 0},      {8005, 0, 0},    {8013, 0, 0},    {8265, 0, 0},
               {8269, 0, 0},    {8275, 0, 0},    {7, 0, 0},       {8050, 0, 0}};
  PiSySecurity security;
  ASSERT_EQ(security.setSystemNameW(L"hosta"), 0u);
  security.setErrorUserIDW(L"someone");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rc);
    PiSvMessage::clearMessageList();
    EXPECT_EQ(security.logRCW(c.rc, L"detail"), c.rc);
    auto list = PiSvMessage::getMessageList();
    if (c.message == 0) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getHelpID(), c.message);
    EXPECT_EQ(list[0].getMessageClass(), c.messageClass);
    // Both names were set in lower case and must appear in the text in upper case.
    if (c.rc == 8001) {
      EXPECT_NE(list[0].getText().find(L"SOMEONE"), std::wstring::npos);
      EXPECT_NE(list[0].getText().find(L"HOSTA"), std::wstring::npos);
    }
  }
}

TEST(SecurityObject, TheLockKnowsItsOwnerAndHoldsOtherThreadsOff) {
  PiSySecurity security;
  ASSERT_TRUE(security.lockThis());
  EXPECT_FALSE(security.lockThis());  // the owner takes it again without locking
  std::atomic<bool> entered{false};
  auto other = std::async(std::launch::async, [&] {
    const bool took = security.lockThis();
    entered = true;
    // lockThis returns true just when this call took the lock, so an unlock is owed for a true
    // result alone. That is also why one unlockThis below is enough after the two calls above.
    if (took) security.unlockThis();
    return took;
  });
  // Gives the other thread time to reach the lock, so that a lock that did not hold it off would
  // show in entered.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(entered.load());
  security.unlockThis();
  ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

}  // namespace
