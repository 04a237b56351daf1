// The handle table of the C interface: which slot each registration gets,
// when the table grows, and how released and foreign handles look up.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"
#include "base/service/free_slots.hpp"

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

// Counts its own destructions, so a test sees exactly when a retired object
// goes.
struct Counted {
  explicit Counted(std::atomic<int>* gone) : gone_(gone) {}
  ~Counted() { ++*gone_; }
  int value = 7;
  std::atomic<int>* gone_;
};

TEST(HandleManager, RetiredObjectStaysUntilTheLastHoldEnds) {
  PiBbHandleManager<Counted> table;
  std::atomic<int> gone{0};
  const unsigned long h = table.getHandle(new Counted(&gone));
  {
    auto first = table.hold(h);
    auto second = table.hold(h);
    ASSERT_TRUE(first);
    EXPECT_TRUE(table.retire(h));
    // The slot is free at once: the handle names nothing any more ...
    EXPECT_FALSE(table.hold(h));
    EXPECT_FALSE(table.retire(h));
    // ... while the calls that hold the object still use it.
    EXPECT_EQ(gone.load(), 0);
    EXPECT_EQ(first->value, 7);
    first.reset();
    EXPECT_EQ(gone.load(), 0);
    EXPECT_EQ(second->value, 7);
  }
  EXPECT_EQ(gone.load(), 1);
  // Without a hold, retire deletes at once.
  const unsigned long other = table.getHandle(new Counted(&gone));
  EXPECT_TRUE(table.retire(other));
  EXPECT_EQ(gone.load(), 2);
  EXPECT_FALSE(table.hold(0));
}

TEST(HandleManager, ThreadsHoldingWhileOthersRetireNeverSeeAFreedObject) {
  PiBbHandleManager<Counted> table;
  std::atomic<int> gone{0};
  constexpr int kRounds = 2000;
  std::atomic<unsigned long> current{table.getHandle(new Counted(&gone))};
  std::atomic<bool> stop{false};
  std::vector<std::thread> users;
  for (int t = 0; t < 3; ++t) {
    users.emplace_back([&] {
      while (!stop) {
        auto held = table.hold(current.load());
        if (held) {
          EXPECT_EQ(held->value, 7);  // ASan/TSan see a use after free here
        }
      }
    });
  }
  for (int i = 0; i < kRounds; ++i) {
    const unsigned long next = table.getHandle(new Counted(&gone));
    const unsigned long old = current.exchange(next);
    table.retire(old);
  }
  stop = true;
  for (auto& th : users) th.join();
  table.retire(current.load());
  EXPECT_EQ(gone.load(), kRounds + 1);
}

// The free-slot index against a plain scan: the first free slot at or after
// a position, over sizes that need one, two and three levels.
TEST(FreeSlotIndex, AgreesWithAPlainScanOverManyLevels) {
  std::mt19937 random(17);
  for (std::uint64_t size : {100ull, 600ull, 4096ull, 5000ull, 300000ull}) {
    tqz::service::FreeSlots index;
    index.grow(size);
    std::vector<bool> taken(size, false);
    taken[0] = true;
    for (std::uint64_t i = 1; i < size; ++i) {
      if (random() % 100 < 97) {
        taken[i] = true;
        index.take(i);
      }
    }
    auto scan = [&](std::uint64_t from) {
      for (std::uint64_t i = from; i < size; ++i)
        if (!taken[i]) return i;
      return tqz::service::FreeSlots::kNone;
    };
    for (int probe = 0; probe < 500; ++probe) {
      const std::uint64_t from = random() % (size + 2);
      ASSERT_EQ(index.next(from), scan(from)) << "size " << size << " from " << from;
      const std::uint64_t slot = 1 + random() % (size - 1);
      taken[slot] = !taken[slot];
      if (taken[slot]) {
        index.take(slot);
      } else {
        index.give(slot);
      }
    }
    // Growing keeps what is taken and frees only the new slots.
    index.grow(size + 70);
    taken.resize(size + 70, false);
    size += 70;
    for (std::uint64_t from : {std::uint64_t{0}, size - 71, size - 70, size - 1})
      EXPECT_EQ(index.next(from), scan(from));
  }
}

}  // namespace
