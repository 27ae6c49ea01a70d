#include "game/entity/tables/item_id_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/framework/data/catalogue.h"
#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

constexpr s32 kEntries = 1040;

class ItemIdTableTest : public testing_support::GameHeapTest {
 protected:
  // A table of `kEntries` absent entries, installed as the game's table.
  void SetUp() override {
    GameHeapTest::SetUp();
    table_ = AllocateHeapBlock(sizeof(IdTable), 0);
    ASSERT_NE(table_, 0u);
    entries_ = AllocateHeapBlock(kEntries * sizeof(ItemIdEntry), 0);
    ASSERT_NE(entries_, 0u);
    std::memset(guest::HostAddress(table_), 0, sizeof(IdTable));
    std::memset(guest::HostAddress(entries_), 0, kEntries * sizeof(ItemIdEntry));
    Table().entries = entries_;
    Table().entryCount = kEntries;
    *ItemIdTable = table_;
  }

  IdTable& Table() { return *guest::View<IdTable>(table_); }
  ItemIdEntry& Entry(u32 id) { return *guest::View<ItemIdEntry>(entries_ + id * sizeof(ItemIdEntry)); }
  void Present(u32 id, u8 defaultFlags = 0) {
    Entry(id).present = 1;
    Entry(id).defaultFlags = defaultFlags;
  }

  u32 table_ = 0;
  u32 entries_ = 0;
};

TEST_F(ItemIdTableTest, LayoutsSitAtTheirBytes) {
  guest::Store32(table_ + 4, 7);
  guest::Store32(table_ + 16, 1);
  EXPECT_EQ(Table().entryCount, 7);
  EXPECT_EQ(Table().flags, 1u);
  guest::Store16(entries_ + 4 * 3 + 2, 0x1234);
  EXPECT_EQ(Entry(3).noticeTextId, 0x1234u);
  SaveDataB->saveNeeded = 1;
  SaveDataB->itemFlags[87] = 5;
  EXPECT_EQ(guest::Load32(GetSaveDataExtra() + 4), 1u);
  EXPECT_EQ(guest::Load8(GetSaveDataExtra() + 8 + 87), 5u);
}

TEST_F(ItemIdTableTest, AvailabilityComesFromTheDefaultFlagThenTheSavedFlags) {
  Present(2);
  Present(3, kItemIdAvailableFromStart);
  Present(4, 0xF7);  // every default bit but the one that counts
  Present(5);
  Present(87);
  Present(88);
  Present(100, kItemIdAvailableFromStart);
  SaveDataB->itemFlags[5] = 0x02;
  SaveDataB->itemFlags[87] = 0x01;
  SaveDataB->itemFlags[4] = 0x00;
  SaveDataB->itemFlags[1] = 0xFF;                  // id 1 has no entry
  guest::Store8(GetSaveDataExtra() + 8 + 88, 0xFF);  // the byte after the 88 saved bytes
  struct Case {
    u32 id;
    u32 mask;
    u32 expected;
  } cases[] = {
      {1, 1, 0},  {2, 1, 0},  {3, 1, 1},  {3, 0, 1},   {4, 0xFF, 0},     {5, 1, 0},          {5, 2, 1},
      {5, 3, 1},  {87, 1, 1}, {88, 1, 0}, {100, 1, 1}, {kEntries, 1, 0}, {0xFFFFFFFF, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsItemIdAvailable(c.id, c.mask), c.expected) << c.id << " mask " << c.mask;
  }
}

TEST_F(ItemIdTableTest, ContentBackedIdsAreUnavailableWithoutContentServices) {
  for (u32 id = 1000; id < 1040; ++id) Present(id, kItemIdAvailableFromStart);
  for (u32 id = 1000; id < 1030; ++id) EXPECT_EQ(IsItemIdAvailable(id, 1), 0u) << id;
  // Past the first range the default flag still answers before the content test.
  for (u32 id = 1030; id < 1040; ++id) EXPECT_EQ(IsItemIdAvailable(id, 1), 1u) << id;
  for (u32 id = 1030; id < 1040; ++id) Present(id);
  for (u32 id = 1030; id < 1040; ++id) EXPECT_EQ(IsItemIdAvailable(id, 1), 0u) << id;
}

TEST_F(ItemIdTableTest, IdsPastTheLoadedEntriesAreNotHeld) {
  Present(9, kItemIdAvailableFromStart);
  Table().entryCount = 9;
  EXPECT_EQ(IsItemIdAvailable(9, 1), 0u);
  Table().entryCount = 10;
  EXPECT_EQ(IsItemIdAvailable(9, 1), 1u);
  Table().entryCount = -1;
  EXPECT_EQ(IsItemIdAvailable(9, 1), 0u);
  // A count stored while the entry array could not be allocated.
  Table().entryCount = 10;
  Table().entries = 0;
  EXPECT_EQ(IsItemIdAvailable(9, 1), 0u);
}

TEST_F(ItemIdTableTest, NoTableHoldsNoItem) {
  Present(3, kItemIdAvailableFromStart);
  *ItemIdTable = 0;
  EXPECT_EQ(IsItemIdAvailable(3, 1), 0u);
}

TEST_F(ItemIdTableTest, CatalogueRecordsAskForTheirItemWithMaskOne) {
  const u32 record = AllocateHeapBlock(sizeof(CatalogueRecord), 0);
  ASSERT_NE(record, 0u);
  CatalogueRecord::SetDefaults(record);
  CatalogueRecord* r = guest::View<CatalogueRecord>(record);
  Present(6);
  Present(7, kItemIdAvailableFromStart);
  SaveDataB->itemFlags[6] = 0x02;
  struct Case {
    s32 itemId;
    u8 savedFlags;
    u32 expected;
  } cases[] = {{-1, 0, 0}, {6, 0x02, 0}, {6, 0x01, 1}, {7, 0, 1}, {8, 0xFF, 0}, {1015, 0, 0}};
  for (const Case& c : cases) {
    r->itemId = c.itemId;
    if (c.itemId >= 0 && c.itemId < static_cast<s32>(kSavedItemFlagCount)) {
      SaveDataB->itemFlags[c.itemId] = c.savedFlags;
    }
    EXPECT_EQ(CatalogueRecord::IsItemAvailable(record), c.expected) << c.itemId;
  }
}

}  // namespace
}  // namespace game
