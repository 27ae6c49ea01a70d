#include "game/save/progress_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "runtime/memory/guest_memory.h"
#include "runtime/image/image_data.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class ProgressBodyTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    body_ = GetSaveDataBody();
    for (ProgressItem& item : Body().items) item = ProgressItem{{0xFFFF}, {0xFFFF}, {0}, {0}};
  }
  SaveDataBody& Body() { return *guest::View<SaveDataBody>(body_); }
  u32 body_ = 0;
};

TEST_F(ProgressBodyTest, TheBodySitsInBlockAAndItsItemsAreIndexed) {
  EXPECT_EQ(body_, SaveDataA.address() + 28);
  EXPECT_EQ(GetSaveDataSlot(0), SaveDataA.address() + 8592);
  EXPECT_EQ(SaveDataBody::GetEntry(body_, 0), body_ + 96);
  EXPECT_EQ(SaveDataBody::GetEntry(body_, 999), body_ + 96 + 999 * 8);
  // The balance is the word just before the inventory.
  guest::Store32(body_ + 92, 0xFFFFFF9Cu);
  EXPECT_EQ(Body().balance, -100);
}

TEST_F(ProgressBodyTest, FindingAnItemMatchesColumnAndKey) {
  Body().items[3] = ProgressItem{{2}, {40}, {55}, {0}};
  Body().items[7] = ProgressItem{{2}, {41}, {66}, {0}};
  Body().items[9] = ProgressItem{{2}, {41}, {77}, {0}};
  struct Case {
    u32 column, key;
    s32 index;
  } cases[] = {{2, 40, 3}, {2, 41, 7}, {3, 40, -1}, {0xFFFF, 0xFFFF, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SaveDataBody::FindEntryIndex(body_, c.column, c.key), c.index) << c.column << "/" << c.key;
  }
  EXPECT_EQ(SaveDataBody::FindEntry(body_, 2, 41), SaveDataBody::GetEntry(body_, 7));
  // A missing item gives the place before the inventory, whose level position is the upper half of
  // the balance: inside the body, never outside it.
  EXPECT_EQ(SaveDataBody::FindEntry(body_, 5, 5), body_ + 88);
}

TEST_F(ProgressBodyTest, SlotsInUseAreCounted) {
  EXPECT_EQ(CountUsedSaveSlots(), 0u);
  SaveDataA->slots[1].inUse = 1;
  SaveDataA->slots[6].inUse = 9;
  EXPECT_EQ(CountUsedSaveSlots(), 2u);
  EXPECT_EQ(IsSaveSlotUsed(1), 1u);
  EXPECT_EQ(IsSaveSlotUsed(6), 1u);
  EXPECT_EQ(IsSaveSlotUsed(0), 0u);
  EXPECT_EQ(IsSaveSlotUsed(7), 0u);
  // The in-use flag is byte 30 of the slot.
  EXPECT_EQ(guest::Load8(GetSaveDataSlot(6) + 30), 9u);
}

TEST_F(ProgressBodyTest, SlotEntriesReadTheirIdAndTheirTwoViews) {
  const u32 slot = GetSaveDataSlot(3);
  SaveSlot::Clear(slot);
  SaveSlot& s = *guest::View<SaveSlot>(slot);
  s.entries[4].itemId = 12;
  s.entries[4].item = ProgressItem{{4}, {70}, {33}, {0}};
  Body().items[12] = ProgressItem{{4}, {70}, {90}, {0}};
  s.entries[5].itemId = 1000;  // an id of 1000 or more names no item
  s.entries[5].item.level = 44;
  struct Case {
    u32 kind, index, id, record, level;
  } cases[] = {
      {0, 4, 12, SaveDataBody::GetEntry(body_, 12), 90},
      {1, 4, 12, slot + 640 + 4 * 10 + 2, 33},
      {0, 5, 1000, 0, 0},
      {1, 5, 1000, slot + 640 + 5 * 10 + 2, 44},
      {2, 4, 12, 0, 0},
      {0, 11, 0xFFFF, 0, 0},
      {1, 0xFFFFFFFF, 0xFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSlotEntryId(slot, c.index), c.id) << c.kind << "/" << c.index;
    EXPECT_EQ(GetSlotEntryRecord(slot, c.kind, c.index), c.record) << c.kind << "/" << c.index;
    EXPECT_EQ(GetSlotEntryValue16(slot, c.kind, c.index), c.level) << c.kind << "/" << c.index;
  }
}

TEST_F(ProgressBodyTest, SaveBlockAKeepsTheSevenDesignRecordsAfterTheSlotsAndBlockBTheExtraSettings) {
  EXPECT_EQ(guest::AddressOf(&SaveDataA->savedDesigns[0]), GetSaveDataSlot(0) + 5584);
  EXPECT_EQ(guest::AddressOf(&SaveDataA->savedDesigns[6]), SaveDataA.address() + 14176 + 6 * 1748);
  EXPECT_EQ(guest::AddressOf(&SaveDataB->extraSettings), GetSaveDataExtra() + 3348);
}

TEST_F(ProgressBodyTest, PartRecordsAreCopiedByteForByteOneOrTenAtATime) {
  const u32 source = guest::AddressOf(&SaveDataA->savedDesigns[0]);
  const u32 destination = guest::AddressOf(&SaveDataA->savedDesigns[1]);
  for (u32 i = 0; i < 1100; ++i) guest::Store8(source + i, static_cast<u8>(i * 7 + 3));
  const auto same = [](u32 a, u32 b, u32 size) {
    return std::memcmp(guest::HostAddress(a), guest::HostAddress(b), size) == 0;
  };
  CopyRecord100(destination, source + 5);
  EXPECT_TRUE(same(destination, source + 5, kSavedSubRecordSize));
  EXPECT_EQ(guest::Load8(destination + kSavedSubRecordSize), 0u);
  CopySavedSubRecords(destination, source);
  EXPECT_TRUE(same(destination, source, kSavedSubRecordCount * kSavedSubRecordSize));
  EXPECT_EQ(guest::Load8(destination + kSavedSubRecordCount * kSavedSubRecordSize), 0u);
  // A record copied onto itself stays as it is.
  CopyRecord100(source, source);
  EXPECT_EQ(guest::Load8(source + 99), static_cast<u8>(99 * 7 + 3));
}

}  // namespace
}  // namespace game
