#include "game/framework/family_h/data_operations.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/cpu/function_registry.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(be<u32>[2 * 1000], PairSortTestPairs, guest::kDataSegment);

u32 g_calls = 0;
u32 g_context = 0;

// Orders pairs by their first word and checks that every call gets the caller's context.
s32 PairSortTest_CompareFirstWords(u32 context, u32 a, u32 b) {
  ++g_calls;
  g_context = context;
  const s32 x = static_cast<s32>(guest::Load32(a));
  const s32 y = static_cast<s32>(guest::Load32(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}
GUEST_FUNCTION_AUTO(PairSortTest_CompareFirstWords);

class PairSortTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    g_calls = 0;
    g_context = 0;
  }
  void Put(const std::vector<std::pair<s32, s32>>& pairs) {
    for (u32 i = 0; i < pairs.size(); ++i) {
      (*PairSortTestPairs)[2 * i] = static_cast<u32>(pairs[i].first);
      (*PairSortTestPairs)[2 * i + 1] = static_cast<u32>(pairs[i].second);
    }
  }
  std::vector<std::pair<s32, s32>> Get(u32 count) {
    std::vector<std::pair<s32, s32>> pairs;
    for (u32 i = 0; i < count; ++i) {
      pairs.emplace_back(static_cast<s32>((*PairSortTestPairs)[2 * i].get()), static_cast<s32>((*PairSortTestPairs)[2 * i + 1].get()));
    }
    return pairs;
  }
  static u32 Compare() { return guest::FunctionAddress(&PairSortTest_CompareFirstWords); }
};

TEST_F(PairSortTest, FewerThanTwoPairsAreLeftAlone) {
  Put({{5, 1}, {3, 2}});
  SortArray8(7, PairSortTestPairs.address(), 0, Compare());
  SortArray8(7, PairSortTestPairs.address(), 1, Compare());
  EXPECT_EQ(g_calls, 0u);
  EXPECT_EQ(Get(2), (std::vector<std::pair<s32, s32>>{{5, 1}, {3, 2}}));
}

TEST_F(PairSortTest, PairsAreOrderedWithTheContextAndEqualKeysKeepTheirOrder) {
  struct Case {
    std::vector<std::pair<s32, s32>> in, out;
  } cases[] = {
      {{{2, 0}, {1, 1}}, {{1, 1}, {2, 0}}},
      {{{3, 0}, {-1, 1}, {3, 2}, {0, 3}, {-1, 4}}, {{-1, 1}, {-1, 4}, {0, 3}, {3, 0}, {3, 2}}},
      {{{1, 0}, {2, 1}, {3, 2}}, {{1, 0}, {2, 1}, {3, 2}}},
  };
  for (const Case& c : cases) {
    Put(c.in);
    SortArray8(0x1234, PairSortTestPairs.address(), static_cast<u32>(c.in.size()), Compare());
    EXPECT_EQ(Get(static_cast<u32>(c.in.size())), c.out);
    EXPECT_EQ(g_context, 0x1234u);
  }
}

TEST_F(PairSortTest, AFullInventorySortsWithFewComparisons) {
  std::vector<std::pair<s32, s32>> pairs;
  for (s32 i = 0; i < 1000; ++i) pairs.emplace_back((i * 7919) % 1000, i);
  Put(pairs);
  SortArray8(0, PairSortTestPairs.address(), 1000, Compare());
  const auto sorted = Get(1000);
  for (s32 i = 0; i < 1000; ++i) EXPECT_EQ(sorted[i].first, i);
  EXPECT_LE(g_calls, 10000u);
}

}  // namespace
}  // namespace game
