#include "console/crt/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/crt/test_support.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using console::crt::test::kScratch;

// Elements of 8 bytes: a signed key word and a tag word.
s32 CompareKeys(u32 a, u32 b) {
  const s32 x = static_cast<s32>(guest::Load32(a));
  const s32 y = static_cast<s32>(guest::Load32(b));
  return x < y ? -1 : (x > y ? 1 : 0);
}
GUEST_FUNCTION_AUTO(CompareKeys);

// A key (given by address) against an element.
s32 CompareKeyWithElement(u32 key, u32 element) { return CompareKeys(key, element); }
GUEST_FUNCTION_AUTO(CompareKeyWithElement);

// Descending when the context word says so.
s32 CompareWithContext(u32 context, u32 a, u32 b) {
  return guest::Load32(context) != 0 ? CompareKeys(b, a) : CompareKeys(a, b);
}
GUEST_FUNCTION_AUTO(CompareWithContext);

// Answers "less" for every pair: no ordering at all.
s32 AlwaysLess(u32, u32) { return -1; }
GUEST_FUNCTION_AUTO(AlwaysLess);

using SortTest = testing_support::ConsoleMemoryTest;

void WriteElements(u32 base, const std::vector<s32>& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    guest::Store32(base + static_cast<u32>(8 * i), static_cast<u32>(keys[i]));
    guest::Store32(base + static_cast<u32>(8 * i + 4), static_cast<u32>(i));  // original position
  }
}

std::vector<s32> Keys(u32 base, size_t count) {
  std::vector<s32> keys;
  for (size_t i = 0; i < count; ++i) keys.push_back(static_cast<s32>(guest::Load32(base + static_cast<u32>(8 * i))));
  return keys;
}

TEST_F(SortTest, QsortSortsConsoleMemoryWithAConsoleComparator) {
  const std::vector<s32> keys = {5, -3, 9, 5, 0, -3, 12, 7, 5, 1, -100, 42, 8};
  WriteElements(kScratch, keys);
  guest::Store32(kScratch + 8 * 13, 0xA5A5A5A5);  // just after the array
  console::crt::qsort(kScratch, 13, 8, guest::FunctionAddress(&CompareKeys));

  EXPECT_EQ(Keys(kScratch, 13), (std::vector<s32>{-100, -3, -3, 0, 1, 5, 5, 5, 7, 8, 9, 12, 42}));
  EXPECT_EQ(guest::Load32(kScratch + 8 * 13), 0xA5A5A5A5u);
  // Each element moved whole, and equal keys kept their order.
  EXPECT_EQ(guest::Load32(kScratch + 8 * 5 + 4), 0u);
  EXPECT_EQ(guest::Load32(kScratch + 8 * 6 + 4), 3u);
  EXPECT_EQ(guest::Load32(kScratch + 8 * 7 + 4), 8u);
}

TEST_F(SortTest, QsortSHandsTheContextToTheComparator) {
  WriteElements(kScratch, {2, 9, 4});
  const u32 context = kScratch + 0x100;
  guest::Store32(context, 1);
  console::crt::qsort_s(kScratch, 3, 8, guest::FunctionAddress(&CompareWithContext), context);
  EXPECT_EQ(Keys(kScratch, 3), (std::vector<s32>{9, 4, 2}));
}

TEST_F(SortTest, AComparatorWithoutAnOrderNeitherCrashesNorLosesElements) {
  std::vector<s32> keys;
  for (s32 i = 0; i < 40; ++i) keys.push_back(i);
  WriteElements(kScratch, keys);
  console::crt::qsort(kScratch, 40, 8, guest::FunctionAddress(&AlwaysLess));
  std::vector<s32> sorted = Keys(kScratch, 40);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, keys) << "the elements are permuted, never duplicated or lost";
}

TEST_F(SortTest, BsearchFindsAndMisses) {
  WriteElements(kScratch, {-7, 2, 3, 10, 44, 45, 900});
  const u32 compare = guest::FunctionAddress(&CompareKeyWithElement);
  const u32 key = kScratch + 0x100;
  for (u32 i = 0; i < 7; ++i) {
    guest::Store32(key, guest::Load32(kScratch + 8 * i));
    EXPECT_EQ(console::crt::bsearch(key, kScratch, 7, 8, compare), kScratch + 8 * i) << "element " << i;
  }
  for (s32 missing : {-8, 0, 11, 46, 901}) {
    guest::Store32(key, static_cast<u32>(missing));
    EXPECT_EQ(console::crt::bsearch(key, kScratch, 7, 8, compare), 0u) << missing;
  }
  EXPECT_EQ(console::crt::bsearch(key, kScratch, 0, 8, compare), 0u) << "an empty array";
}

}  // namespace
