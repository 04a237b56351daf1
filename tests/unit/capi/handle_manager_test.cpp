// The handle table of the C interface: which slot each registration gets,
// when the table grows, and how released and foreign handles look up.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"

namespace {

struct Object {
  int value = 0;
};

TEST(HandleManager, NewTableHandsOutOneUpwardsAndNeverZero) {
  PiBbHandleManager<Object> table;
  EXPECT_EQ(table.slotCount(), 100u);
  Object o;
  for (unsigned long expected = 1; expected <= 5; ++expected) EXPECT_EQ(table.getHandle(&o), expected);
  EXPECT_EQ(table.find(0), nullptr);
  EXPECT_EQ(table.release(0), nullptr);
}

TEST(HandleManager, HundredthRegistrationGrowsTheTableBy500) {
  PiBbHandleManager<Object> table;
  Object o;
  for (unsigned long expected = 1; expected <= 99; ++expected) ASSERT_EQ(table.getHandle(&o), expected);
  EXPECT_EQ(table.slotCount(), 100u);
  EXPECT_EQ(table.getHandle(&o), 100u);
  EXPECT_EQ(table.slotCount(), 600u);
  EXPECT_EQ(table.getHandle(&o), 101u);
}

TEST(HandleManager, ReleasedHandleComesBackOnlyWhenNoneAboveTheLastIsFree) {
  PiBbHandleManager<Object> table;
  Object o;
  for (int i = 0; i < 50; ++i) table.getHandle(&o);
  table.release(5);
  EXPECT_EQ(table.getHandle(&o), 51u);

  PiBbHandleManager<Object> full;
  for (int i = 0; i < 99; ++i) full.getHandle(&o);
  EXPECT_EQ(full.lastHandle, 99u);
  full.release(7);
  EXPECT_EQ(full.getHandle(&o), 7u);
  EXPECT_EQ(full.slotCount(), 100u);
}

TEST(HandleManager, LookUpFindsOnlyOccupiedSlotsInsideTheTable) {
  PiBbHandleManager<Object> table;
  Object a, b;
  unsigned long ha = table.getHandle(&a);
  unsigned long hb = table.getHandle(&b);
  EXPECT_EQ(table.find(ha), &a);
  EXPECT_EQ(table.find(hb), &b);
  EXPECT_EQ(table.find(hb + 1), nullptr);
  EXPECT_EQ(table.find(100), nullptr);
  EXPECT_EQ(table.find(~0UL), nullptr);
  EXPECT_EQ(table.release(ha), &a);
  EXPECT_EQ(table.find(ha), nullptr);
  EXPECT_EQ(table.release(ha), nullptr);  // twice: the second finds nothing
  EXPECT_EQ(table.release(100000), nullptr);
}

TEST(HandleManager, ThreadsRegisteringAtOnceNeverShareASlot) {
  PiBbHandleManager<Object> table;
  constexpr int kThreads = 4;
  constexpr int kEach = 300;  // together past the first growth
  std::vector<Object> objects(kThreads * kEach);
  std::vector<std::vector<unsigned long>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(table.getHandle(&objects[t * kEach + i]));
    });
  }
  for (auto& th : threads) th.join();
  std::set<unsigned long> all;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      EXPECT_TRUE(all.insert(got[t][i]).second) << "handle given twice: " << got[t][i];
      EXPECT_EQ(table.find(got[t][i]), &objects[t * kEach + i]);
    }
  }
  EXPECT_EQ(all.count(0), 0u);
}

}  // namespace
