#include "game/save/slot_entries.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(TuningList, SlotEntryTestRows, guest::kDataSegment);
GUEST_GLOBAL(u8[32], SlotEntryTestRowBytes, guest::kDataSegment);

class SlotEntriesTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    slot_ = GetSaveDataSlot(2);
  }
  static SaveDataBody& Body() { return SaveDataA->body; }
  SlotEntry& Entry(u32 i) { return guest::View<SaveSlot>(slot_)->entries[i]; }
  u32 slot_ = 0;
};

TEST_F(SlotEntriesTest, EntriesReadTheirIdAndTheirTwoViews) {
  const u32 body = GetSaveDataBody();
  Entry(4).itemId = 12;
  Entry(4).item = ProgressItem{{4}, {70}, {33}, {0}};
  Body().items[12] = ProgressItem{{4}, {70}, {90}, {0}};
  Entry(5).itemId = 1000;  // an id of 1000 or more names no item
  Entry(5).item.level = 44;
  struct Case {
    u32 kind, index, id, record, level;
  } cases[] = {
      {0, 4, 12, SaveDataBody::GetEntry(body, 12), 90},
      {1, 4, 12, slot_ + 640 + 4 * 10 + 2, 33},
      {0, 5, 1000, 0, 0},
      {1, 5, 1000, slot_ + 640 + 5 * 10 + 2, 44},
      {2, 4, 12, 0, 0},
      {0, 11, 0xFFFF, 0, 0},
      {1, 0xFFFFFFFF, 0xFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetSlotEntryId(slot_, c.index), c.id) << c.kind << "/" << c.index;
    EXPECT_EQ(GetSlotEntryRecord(slot_, c.kind, c.index), c.record) << c.kind << "/" << c.index;
    EXPECT_EQ(GetSlotEntryValue16(slot_, c.kind, c.index), c.level) << c.kind << "/" << c.index;
  }
}

TEST_F(SlotEntriesTest, LevelsAreCappedAndTheOtherViewFollows) {
  Body().items[3] = ProgressItem{{2}, {50}, {10}, {1}};
  SetSlotEntryId(slot_, 2, 3);
  EXPECT_EQ(Entry(2).itemId, 3u);
  EXPECT_EQ(Entry(2).item.key, 50u);  // the copy took the inventory item
  struct Case {
    u32 kind, value, level;
  } cases[] = {{0, 250, 100}, {1, 40, 40}, {1, 250, 100}, {0, 100, 100}, {0, 7, 7}};
  for (const Case& c : cases) {
    SetSlotEntryValue16(slot_, c.kind, 2, c.value);
    EXPECT_EQ(Body().items[3].level, c.level) << c.kind << " " << c.value;
    EXPECT_EQ(Entry(2).item.level, c.level) << c.kind << " " << c.value;
  }
  // A bad index, an unknown kind or an entry without an item change nothing.
  const std::vector<u8> before(guest::HostAddress(SaveDataA.address()),
                               guest::HostAddress(SaveDataA.address()) + sizeof(SaveDataABlock));
  SetSlotEntryValue16(slot_, 1, 11, 50);
  SetSlotEntryValue16(slot_, 2, 2, 50);
  SetSlotEntryValue16(slot_, 0, 3, 50);  // entry 3 names no item
  SetSlotEntryId(slot_, 11, 5);
  SyncSlotEntry(slot_, 2, 2);
  EXPECT_EQ(std::memcmp(guest::HostAddress(SaveDataA.address()), before.data(), before.size()), 0);
  EXPECT_EQ(GetSlotEntryId(slot_, 11), 0xFFFFu);
}

TEST_F(SlotEntriesTest, SyncingAllEntriesLeavesEntryZeroAlone) {
  for (u32 i = 0; i < kSlotEntryCount; ++i) {
    Body().items[i] = ProgressItem{{static_cast<u16>(i)}, {static_cast<u16>(100 + i)}, {1}, {0}};
    Entry(i).itemId = static_cast<u16>(i);
    Entry(i).item = ProgressItem{{static_cast<u16>(i)}, {static_cast<u16>(100 + i)}, {60}, {0}};
  }
  SyncSlotEntries(slot_, 1);
  EXPECT_EQ(Body().items[0].level, 1u);
  for (u32 i = 1; i < kSlotEntryCount; ++i) EXPECT_EQ(Body().items[i].level, 60u) << i;
  Body().items[5].level = 9;
  Body().items[0].level = 9;
  SyncSlotEntries(slot_, 0);
  EXPECT_EQ(Entry(5).item.level, 9u);
  EXPECT_EQ(Entry(0).item.level, 60u);
}

class SlotEntryCatalogueTest : public SlotEntriesTest {
 protected:
  void SetUp() override {
    SlotEntriesTest::SetUp();
    testing_support::PlantTestTables();
    // A level factor of 2.0 for factor column 0 (entry 100, base 200).
    const u32 entries = testing_support::PlantTuningTable(offsetof(TuningTables, table28), 0, 1, 4);
    testing_support::PutS32(entries, 100);
    for (u32 column : {2u, 4u, 10u}) {
      const u32 record = testing_support::FillTestColumn(0, column, {60});
      testing_support::PutS32(record + 36, 200);
    }
    // Capped-factor row 0: factor 3 in column 0.
    guest::Store8(SlotEntryTestRowBytes.address() + 2, 3);
    SlotEntryTestRows->count = 1;
    SlotEntryTestRows->records = SlotEntryTestRowBytes.address();
    testing_support::PlantedTuningTables->list19 = SlotEntryTestRows.address();
  }
  void Copy(u32 i, u16 column, u16 level) { Entry(i).item = ProgressItem{{column}, {60}, {level}, {0}}; }
};

TEST_F(SlotEntryCatalogueTest, ScaledValuesAndPercentagesComeFromTheEntrysCatalogueRecord) {
  Copy(2, 2, 30);
  Copy(4, 4, 80);
  Copy(10, 10, 100);
  Copy(6, 6, 50);  // no catalogue record in column 6
  Copy(0, 2, 50);  // entry 0 is not summed
  EXPECT_EQ(GetSlotEntryScaledValue(slot_, 1, 2, 7), 14);
  EXPECT_EQ(GetSlotEntryScaledValue(slot_, 1, 6, 7), 0);
  EXPECT_EQ(GetSlotEntryScaledValue(slot_, 0, 2, 7), 0);  // no inventory item
  EXPECT_EQ(GetSlotEntryScaledValue(slot_, 1, 11, 7), 0);
  EXPECT_EQ(GetSlotEntryCellPercentage(slot_, 1, 4, 0, 20), 60);
  EXPECT_EQ(GetSlotEntryCellPercentage(slot_, 1, 4, 0, 40), 100);
  EXPECT_EQ(GetSlotEntryCellPercentage(slot_, 1, 4, 1, 20), 0);
  EXPECT_EQ(GetSlotEntryCellPercentage(slot_, 1, 6, 0, 20), 0);
  struct Case {
    u32 delta;
    s32 sum;
  } cases[] = {
      {0, (30 + 80 + 100) * 2},
      {50, (100 + 30 + 50) * 2},   // a level below delta counts 100
      {90, (100 + 100 + 10) * 2},
      {0xFFFFFFFFu, (31 + 81 + 100) * 2},
  };
  for (const Case& c : cases) EXPECT_EQ(SumSlotEntryScaledValues(slot_, 1, c.delta), c.sum) << c.delta;
  EXPECT_EQ(SumSlotEntryScaledValues(slot_, 0, 0), 0);
}

}  // namespace
}  // namespace game
