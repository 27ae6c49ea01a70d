#include "game/core/free_block_index.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>

#include "game/core/heap.h"

namespace game {
namespace {

// Every heap operation in the game's tests ends with the check of its free-block index against
// its headers, whatever the build; this is set once for the whole test program.
const bool kHeapChecksInTests = [] {
  SetHeapIndexChecking(true);
  return true;
}();

constexpr u32 kNone = FreeBlockIndex::kNone;

// The answers a plain ordered map gives, for comparison.
u32 MapLowestFit(const std::map<u32, u32>& blocks, u32 units, u32* below) {
  *below = kNone;
  for (const auto& [block, size] : blocks) {
    if (size >= units) return block;
    *below = block;
  }
  *below = kNone;
  return kNone;
}

u32 MapHighestFit(const std::map<u32, u32>& blocks, u32 units, u32 bound) {
  for (auto it = blocks.lower_bound(bound); it != blocks.begin();) {
    --it;
    if (it->second >= units) return it->first;
  }
  return kNone;
}

u32 MapBelow(const std::map<u32, u32>& blocks, u32 block) {
  auto it = blocks.lower_bound(block);
  return it == blocks.begin() ? kNone : std::prev(it)->first;
}

TEST(FreeBlockIndexTest, AnswersAsAnOrderedWalkWould) {
  ASSERT_TRUE(kHeapChecksInTests);
  FreeBlockIndex index;
  std::map<u32, u32> model;
  std::mt19937 random(5);
  for (int step = 0; step < 20000; ++step) {
    const u32 choice = random() % 6;
    const u32 block = random() % 4096;
    auto found = model.find(block);
    if (choice == 0 && found == model.end()) {
      const u32 units = random() % 4 == 0 ? 0 : random() % 300;
      index.Insert(block, units);
      model[block] = units;
    } else if (choice == 1 && found != model.end()) {
      index.Erase(block);
      model.erase(found);
    } else if (choice == 2 && !model.empty()) {
      // Move a block within the gap to its neighbours, or resize it in place.
      auto it = std::next(model.begin(), static_cast<long>(random() % model.size()));
      const u32 low = it == model.begin() ? 0 : std::prev(it)->first + 1;
      const u32 high = std::next(it) == model.end() ? 5000 : std::next(it)->first - 1;
      const u32 to = low + random() % (high - low + 1);
      const u32 units = random() % 400;
      ASSERT_EQ(index.Move(it->first, to, units), MapBelow(model, it->first)) << "step " << step;
      model.erase(it);
      model[to] = units;
    }
    ASSERT_EQ(index.size(), model.size());
    ASSERT_EQ(index.Fault(), "") << "step " << step;
    const u32 units = random() % 8 == 0 ? 0xFFFF'FFFFu : random() % 320;
    u32 below = 0;
    u32 expected_below = 0;
    ASSERT_EQ(index.LowestFit(units, &below), MapLowestFit(model, units, &expected_below)) << "step " << step;
    ASSERT_EQ(below, expected_below) << "step " << step;
    const u32 bound = random() % 4200;
    ASSERT_EQ(index.HighestFit(units, bound), MapHighestFit(model, units, bound)) << "step " << step;
    ASSERT_EQ(index.Below(bound), MapBelow(model, bound)) << "step " << step;
    ASSERT_EQ(index.Last(), model.empty() ? kNone : model.rbegin()->first);
  }
  std::map<u32, u32> visited;
  index.ForEach([&](u32 block, u32 units) {
    EXPECT_TRUE(visited.empty() || block > visited.rbegin()->first);
    visited[block] = units;
  });
  EXPECT_EQ(visited, model);
  index.Clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.Last(), kNone);
}

// An allocation changes the block its search found without looking it up again, and a top-down
// search starts below the highest block it has just been given; both across chunk boundaries.
TEST(FreeBlockIndexTest, FoundBlocksChangeWhereTheSearchLeftThem) {
  FreeBlockIndex index;
  std::map<u32, u32> model;
  std::mt19937 random(9);
  for (int step = 0; step < 20000; ++step) {
    const u32 block = random() % 4096;
    if (random() % 2 == 0 && !model.contains(block)) {
      const u32 units = random() % 300;
      index.Insert(block, units);
      model[block] = units;
    }
    const u32 units = random() % 280;
    u32 below = 0;
    u32 expected_below = 0;
    const u32 found = index.LowestFit(units, &below);
    ASSERT_EQ(found, MapLowestFit(model, units, &expected_below)) << "step " << step;
    if (found != kNone) {
      const auto it = model.find(found);
      if (random() % 3 == 0) {
        index.EraseFound();
        model.erase(it);
      } else {
        // Up within the block's own extent, smaller: what cutting an allocation off its bottom does.
        const u32 high = std::next(it) == model.end() ? found + 400 : std::next(it)->first - 1;
        const u32 to = found + random() % (high - found + 1);
        const u32 rest = random() % 200;
        index.MoveFound(to, rest);
        model.erase(it);
        model[to] = rest;
        ASSERT_EQ(index.HighestFit(units, to), MapHighestFit(model, units, to)) << "step " << step;
      }
    }
    ASSERT_EQ(index.Fault(), "") << "step " << step;
    ASSERT_EQ(index.size(), model.size());
    const u32 last = index.Last();
    ASSERT_EQ(last, model.empty() ? kNone : model.rbegin()->first);
    if (last != kNone) {
      ASSERT_EQ(index.HighestFit(units, last), MapHighestFit(model, units, last)) << "step " << step;
    }
  }
}

TEST(FreeBlockIndexTest, EmptyBlocksFitRequestsOfNoUnits) {
  FreeBlockIndex index;
  u32 below = 0;
  EXPECT_EQ(index.LowestFit(0, &below), kNone);
  index.Insert(10, 0);
  index.Insert(20, 5);
  EXPECT_EQ(index.LowestFit(0, &below), 10u);
  EXPECT_EQ(below, kNone);
  EXPECT_EQ(index.LowestFit(1, &below), 20u);
  EXPECT_EQ(below, 10u);
  EXPECT_EQ(index.HighestFit(0, 20), 10u);
  EXPECT_EQ(index.HighestFit(6, 100), kNone);
}

// Asking for a block that is not there changes nothing, in one chunk or several; kNone is never a
// block, though unused entries hold it.
TEST(FreeBlockIndexTest, BlocksThatAreNotThereAreLeftAlone) {
  for (const u32 count : {3u, 200u}) {
    FreeBlockIndex index;
    std::map<u32, u32> model;
    for (u32 k = 0; k < count; ++k) {
      index.Insert(10 + 4 * k, k);
      model[10 + 4 * k] = k;
    }
    for (const u32 absent : {0u, 11u, 12u + 4 * count, kNone}) {
      EXPECT_EQ(index.Move(absent, absent + 1, 7), kNone) << absent;
      EXPECT_FALSE(index.Relocate(absent, absent, 7)) << absent;
      index.Resize(absent, 9);
      index.Erase(absent);
    }
    EXPECT_EQ(index.size(), count);
    EXPECT_EQ(index.Fault(), "");
    std::map<u32, u32> visited;
    index.ForEach([&](u32 block, u32 units) { visited[block] = units; });
    EXPECT_EQ(visited, model) << count;
  }
}

}  // namespace
}  // namespace game
