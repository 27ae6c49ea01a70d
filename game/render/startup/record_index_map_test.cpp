#include "game/render/startup/record_index_map.h"

#include <gtest/gtest.h>

#include "game/app/game_instance.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class RecordIndexMapTest : public testing_support::GameHeapTest {
 protected:
  void TearDown() override {
    *SlotList12Instance = 0;
    DestroyGameInstance();
    GameHeapTest::TearDown();
  }
};

TEST_F(RecordIndexMapTest, ParticipantIndices) {
  guest::StackFrame frame;
  const u32 map = frame.Alloc(4 * kParticipantSlotCount);
  FillParticipantIndices(map);
  const u32 expected[] = {0, 1, 2, 3, 4, 5, 30, 31, 32};
  for (u32 k = 0; k < kParticipantSlotCount; ++k) EXPECT_EQ(guest::Load32(map + 4 * k), expected[k]);
}

TEST_F(RecordIndexMapTest, SlotsMapToThemselvesOnlyWhileTheListSaysSo) {
  EXPECT_EQ(MapIndexThroughRecordTable(3), -1);
  guest::StackFrame frame;
  const u32 list = frame.Alloc(sizeof(SlotList12));
  guest::View<SlotList12>(list)->flag = 0;
  *SlotList12Instance = list;
  EXPECT_EQ(MapIndexThroughRecordTable(3), -1);
  guest::View<SlotList12>(list)->flag = 1;
  EXPECT_EQ(MapIndexThroughRecordTable(3), 3);
}

TEST_F(RecordIndexMapTest, TheSecondCopyOfTheEntryRecords) {
  EXPECT_EQ(GetGameInstanceRecordCopy(0), 0u) << "no game instance";
  CreateGameInstance();
  const u32 first = GetGameInstanceRecordCopy(0);
  ASSERT_NE(first, 0u);
  EXPECT_NE(first, GetGameInstanceRecord(0));
  EXPECT_EQ(GetGameInstanceRecordCopy(32), first + 32 * sizeof(EntryRecord));
  EXPECT_EQ(GetGameInstanceRecordCopy(33), 0u);
  EXPECT_EQ(GetGameInstanceRecordCopy(-1), 0u);
}

}  // namespace
}  // namespace game
