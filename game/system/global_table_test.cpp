#include "game/system/global_table.h"

#include <gtest/gtest.h>

#include <climits>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using GlobalTableTest = testing_support::ConsoleMemoryTest;

constexpr u32 kRecords = 0x20000000;

TEST_F(GlobalTableTest, OutsideTheTableAndBeforeItTheDefaultRecordAnswers) {
  const u32 fallback = GlobalTable16DefaultRecord.address();
  ASSERT_NE(fallback, 0u);
  for (u32 w = 0; w < 4; ++w) EXPECT_EQ(guest::Load32(fallback + 4 * w), 255u) << "a visible white";
  for (const s32 index : {-1, 0, 5}) EXPECT_EQ(GetGlobalTableEntry(index), fallback) << index;

  SetGlobalTable(kRecords, 3);
  for (const s32 index : {0, 1, 2}) EXPECT_EQ(GetGlobalTableEntry(index), kRecords + 16u * index) << index;
  for (const s32 index : {-1, 3, INT_MIN, INT_MAX}) EXPECT_EQ(GetGlobalTableEntry(index), fallback) << index;

  SetGlobalTable(0, 5);
  EXPECT_EQ(GetGlobalTableEntry(0), fallback) << "no records, whatever the count";
  SetGlobalTable(kRecords, -4);
  EXPECT_EQ(GetGlobalTableEntry(0), fallback);
  SetGlobalTable(0, 0);
}

}  // namespace
}  // namespace game
