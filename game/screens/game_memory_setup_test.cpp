#include "game/screens/game_memory_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/kernel_fixture.h"

namespace game {
namespace {

using GameMemorySetupTest = testing_support::KernelTest;

TEST_F(GameMemorySetupTest, TheSlotSetupRecordIsWrittenWholeAndTheSameEachTime) {
  guest::StackFrame frame;
  const u32 record = frame.Alloc(sizeof(SlotSetupRecord));
  std::memset(guest::HostAddress(record), 0x99, sizeof(SlotSetupRecord));
  InitSlotSetupRecord(record);
  const SlotSetupRecord& r = *guest::View<SlotSetupRecord>(record);
  for (const SlotSetupPlayer& player : r.players) {
    EXPECT_EQ(player.word0, 0u);
    EXPECT_EQ(player.byte4, 0);
    for (u32 i = 0; i < 3; ++i) {
      EXPECT_EQ(player.ids[i], kNoRecordId);
      EXPECT_EQ(player.twos[i], 2u);
      EXPECT_EQ(player.marks[i], 0xFF);
      EXPECT_EQ(player.groups[i].id, kNoRecordId);
      EXPECT_EQ(player.groups[i].byte4 + player.groups[i].byte5, 0);
    }
  }
  for (u8 zero : r.groupBlock.zeros) EXPECT_EQ(zero, 0);
  for (u32 g = 0; g < 6; ++g) {
    const auto& group = r.groupBlock.groups[g];
    EXPECT_EQ(group.id, kNoRecordId);
    EXPECT_EQ(group.byte4 + group.byte5 + group.byte6 + group.byte8, 0);
    EXPECT_EQ(group.index, g);
    EXPECT_EQ(group.flag, g == 5 ? 1 : 0);
  }
  EXPECT_EQ(r.tail.word0, 0u);
  for (u32 e = 0; e < 16; ++e) {
    const SlotSetupTailEntry& entry = r.tail.entries[e];
    EXPECT_EQ(entry.word0, e == 0 ? 11u : 0u) << e;
    EXPECT_EQ(entry.word1, -1);
    for (const auto& zero : entry.zeros) EXPECT_EQ(zero, 0u);
    for (u32 i = 0; i < 6; ++i) {
      EXPECT_EQ(entry.ids[i], kNoRecordId);
      EXPECT_EQ(entry.indices[i], -1);
    }
  }
  const std::vector<u8> first(guest::HostAddress(record), guest::HostAddress(record) + sizeof(SlotSetupRecord));
  InitGameInstanceSlotRecord(record);
  EXPECT_EQ(std::memcmp(first.data(), guest::HostAddress(record), first.size()), 0);
}

TEST_F(GameMemorySetupTest, AWordPairIsCleared) {
  guest::StackFrame frame;
  const u32 pair = frame.Alloc(12);
  std::memset(guest::HostAddress(pair), 0xFF, 12);
  ClearWordPair(pair);
  EXPECT_EQ(guest::Load32(pair), 0u);
  EXPECT_EQ(guest::Load32(pair + 4), 0u);
  EXPECT_EQ(guest::Load32(pair + 8), 0xFFFF'FFFFu);
}

}  // namespace
}  // namespace game
