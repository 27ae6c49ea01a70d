#include "game/system/strided_key_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace {

using StridedKeySearchTest = testing_support::ConsoleMemoryTest;

constexpr u32 kTable = 0x0010'0000;

// Writes entries of `stride` units whose first unit is the key and the others 0xFFFF.
void PutTable(const std::vector<u16>& keys, u32 stride) {
  for (size_t i = 0; i < keys.size(); ++i) {
    for (u32 unit = 0; unit < stride; ++unit) {
      guest::Store16(kTable + static_cast<u32>(2 * (i * stride + unit)), unit == 0 ? keys[i] : 0xFFFF);
    }
  }
}

TEST_F(StridedKeySearchTest, FindsKeysAndRefusesKeysOutsideTheTable) {
  PutTable({10, 20, 30}, 1);
  EXPECT_EQ(game::FindStridedKey16(20, kTable, 1, 3), 1);
  EXPECT_EQ(game::FindStridedKey16(10, kTable, 1, 3), 0);
  EXPECT_EQ(game::FindStridedKey16(30, kTable, 1, 3), 2);
  for (u16 missing : {5, 25, 35}) EXPECT_EQ(game::FindStridedKey16(missing, kTable, 1, 3), -1) << missing;
  EXPECT_EQ(game::FindStridedKey16(10, kTable, 1, 0), -1);
  EXPECT_EQ(game::FindStridedKey16(10, kTable, 1, -4), -1);
}

TEST_F(StridedKeySearchTest, StepsByTheStrideAndComparesUnsigned) {
  const std::vector<u16> keys = {1, 3, 0x7FFF, 0x8000, 0x9000, 0xFFFE};
  PutTable(keys, 3);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(game::FindStridedKey16(keys[i], kTable, 3, static_cast<s32>(keys.size())), static_cast<s32>(i));
  }
  EXPECT_EQ(game::FindStridedKey16(2, kTable, 3, static_cast<s32>(keys.size())), -1);
  EXPECT_EQ(game::FindStridedKey16(0xFFFF, kTable, 3, static_cast<s32>(keys.size())), -1);
}

}  // namespace
