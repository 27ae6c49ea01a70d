#include "game/entity/tables/item_id_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/game_heap_fixture.h"
#include "game/core/heap.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/entity/tables/id_records.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/entity/tables/table_block.h"
#include "game/framework/data/catalogue.h"
#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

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

// The table as its load callbacks make it.
class ItemIdLoadTest : public testing_support::GameHeapTest {
 protected:
  void LoadEntries(const record_table_testing::Bytes& block) {
    LoadItemIdEntries(record_table_testing::Place(record_table_testing::kBlockAddress, block),
                      static_cast<u32>(block.size()));
  }
  void LoadLinks(const record_table_testing::Bytes& block) {
    LoadItemLinks(record_table_testing::Place(record_table_testing::kSecondBlockAddress, block),
                  static_cast<u32>(block.size()));
  }
  // Ids 0..1039 absent but for those given, with their default flags.
  void LoadPresent(const std::vector<std::pair<u32, u8>>& present) {
    LoadEntries(record_table_testing::ItemEntryBlock(record_table_testing::ItemEntries(1040, present)));
  }
  static IdTable& Table() { return *guest::View<IdTable>(*ItemIdTable); }
  static u8& Saved(u32 id) { return SaveDataB->itemFlags[id]; }

  testing_support::LogCapture capture_;
};

TEST_F(ItemIdLoadTest, EntriesAndLinksLoadIntoOneTable) {
  EXPECT_EQ(*ItemIdTable, 0u);
  EXPECT_EQ(IdTable::IsReady(*ItemIdTable), 0u);
  LoadEntries(record_table_testing::ItemEntryBlock({{1, 0x08, 0x1234}, {0, 0, 0}, {1, 3, 7}}));
  ASSERT_NE(*ItemIdTable, 0u);
  EXPECT_EQ(Table().entryCount, 3);
  const ItemIdEntry& first = *guest::View<ItemIdEntry>(Table().entries);
  EXPECT_EQ(first.present, 1u);
  EXPECT_EQ(first.defaultFlags, 0x08u);
  EXPECT_EQ(first.noticeTextId, 0x1234u) << "the text id comes in little-endian";
  const u32 table = *ItemIdTable;
  LoadLinks(record_table_testing::ItemLinkBlock({{2, {0}}, {0, {2, 0x102}}}));
  EXPECT_EQ(*ItemIdTable, table);
  EXPECT_EQ(Table().linkCount, 2);
  const ItemLinkRecord& second = guest::View<ItemLinkRecord>(Table().links)[1];
  EXPECT_EQ(second.itemId, 0u);
  EXPECT_EQ(second.linked[1], 0x102u);
  EXPECT_EQ(second.linked[2], kItemLinkEnd);
  IdTable::SetFlags(table, 3);
  EXPECT_EQ(Table().flags, 3u);
  EXPECT_EQ(IdTable::IsReady(table), 1u);
  IdTable::SetFlags(table, 2);
  EXPECT_EQ(IdTable::IsReady(table), 0u);
  // The links alone make a table too.
  *ItemIdTable = 0;
  LoadLinks(record_table_testing::ItemLinkBlock({{2, {0}}}));
  ASSERT_NE(*ItemIdTable, 0u);
  EXPECT_EQ(Table().entryCount, 0);
  EXPECT_EQ(Table().linkCount, 1);
}

TEST_F(ItemIdLoadTest, ALargerSecondLoadGetsALargerArray) {
  LoadPresent({{3, 0x08}});
  EXPECT_EQ(IsItemIdAvailable(3, 1), 1u);
  LoadEntries(record_table_testing::ItemEntryBlock(record_table_testing::ItemEntries(4, {{2, 0x08}})));
  EXPECT_EQ(Table().entryCount, 4);
  EXPECT_EQ(IsItemIdAvailable(3, 1), 0u);
  EXPECT_EQ(IsItemIdAvailable(500, 1), 0u) << "past the second load's entries";
  const u32 freeBefore = record_table_testing::HeapFreeBytes(kRecordTableHeap);
  LoadEntries(record_table_testing::ItemEntryBlock(record_table_testing::ItemEntries(2000, {{1999, 0x08}})));
  EXPECT_EQ(Table().entryCount, 2000);
  EXPECT_EQ(IsItemIdAvailable(1999, 1), 1u);
  EXPECT_GE(record_table_testing::HeapFreeBytes(kRecordTableHeap) + 2000 * 4, freeBefore + 4 * 1000)
      << "the smaller array went back";
  LoadLinks(record_table_testing::ItemLinkBlock({{1, {2}}}));
  LoadLinks(record_table_testing::ItemLinkBlock({{1, {2}}, {2, {3}}, {3, {4}}}));
  EXPECT_EQ(Table().linkCount, 3);
  EXPECT_EQ(guest::View<ItemLinkRecord>(Table().links)[2].linked[0], 4u);
}

TEST_F(ItemIdLoadTest, ShortBlocksAreRefusedAndChangeNothing) {
  using record_table_testing::Bytes;
  const Bytes entries = record_table_testing::ItemEntryBlock(record_table_testing::ItemEntries(3, {{1, 8}}));
  LoadItemIdEntries(record_table_testing::Place(record_table_testing::kBlockAddress, entries), 8 + 3 * 4 - 1);
  EXPECT_EQ(*ItemIdTable, 0u) << "a refused first block makes no table";
  LoadEntries(entries);
  const Bytes claims = record_table_testing::ItemEntryBlock(record_table_testing::ItemEntries(3, {}), 4);
  LoadEntries(claims);
  LoadEntries(record_table_testing::ItemEntryBlock({}, 0xFFFFFFFF));
  LoadLinks(record_table_testing::ItemLinkBlock({{1, {2}}}, 2));
  LoadItemLinks(record_table_testing::kBlockAddress, 7);
  LoadItemIdEntries(0, 64);
  EXPECT_EQ(Table().entryCount, 3);
  EXPECT_EQ(IsItemIdAvailable(1, 1), 1u);
  EXPECT_EQ(Table().linkCount, 0);
  EXPECT_EQ(Table().links, 0u);
  EXPECT_GE(capture_.Messages("entity").size(), 6u);
}

TEST_F(ItemIdLoadTest, ContentEntriesAnswerForTheirRanges) {
  std::vector<std::pair<u32, u8>> present;
  for (u32 id : {5u, 87u, 88u, 200u, 999u}) present.push_back({id, 0});
  for (u32 id = 1000; id < 1040; ++id) present.push_back({id, 0});
  present.push_back({90, kItemIdAvailableFromStart});
  present.push_back({1036, kItemIdAvailableFromStart});
  LoadPresent(present);
  Saved(5) = 1;
  for (u32 id : {88u, 200u, 1015u, 1035u}) EXPECT_EQ(IsItemIdAvailable(id, 0xFF), 0u) << id;
  record_table_testing::InstallContentRecords(
      {{1, 65, 2}, {3, 15, 2}, {5, 200, 2}, {5, 999, 1}, {1, 1015, 2}, {3, 16, 0}, {5, 1003, 2}});
  struct Case {
    u32 id;
    u32 expected;
  } cases[] = {
      {1015, 1},  // kind 1, id 65
      {1016, 0},  // kind 1, id 66: none
      {1035, 1},  // kind 3, id 15
      {1036, 1},  // its default flag answers before kind 3 (id 16, not ready)
      {1003, 0},  // kind 5 does not answer for the kind-1 range
      {88, 0},    // no saved flags from 88 on
      {90, 1},    // the default flag
      {200, 1},   // a ready kind-5 entry
      {999, 0},   // a kind-5 entry not ready
      {5, 1},     // the saved flags
  };
  for (const Case& c : cases) EXPECT_EQ(IsItemIdAvailable(c.id, 1), c.expected) << c.id;
  // The content range answers whatever the item's saved flags or default flag hold.
  Saved(65) = 0xFF;
  EXPECT_EQ(IsItemIdAvailable(1016, 1), 0u);
}

TEST_F(ItemIdLoadTest, ObtainingAnItemObtainsItsLinks) {
  LoadPresent({{3, kItemIdAvailableFromStart}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}});
  LoadLinks(record_table_testing::ItemLinkBlock(
      {{5, {6, 3, 7, 2, 95, 0xFFFF, 9}}, {5, {10}}, {6, {11}}, {7, {5}}, {9, {10}}}));
  // Available from the start: available for every mask, and never written.
  for (u32 mask : {0u, 1u, 2u, 0x80u}) EXPECT_EQ(IsItemIdAvailable(3, mask), 1u) << mask;
  MarkItemIdObtained(3, 1);
  EXPECT_EQ(Saved(3), 0u);
  EXPECT_EQ(SaveDataB->saveNeeded, 0u);

  Saved(5) = 1;
  Saved(7) = 4;
  MarkItemIdObtained(5, 2);
  EXPECT_EQ(Saved(5), 3u);
  EXPECT_EQ(Saved(6), 1u);
  EXPECT_EQ(Saved(11), 1u) << "the links of a link";
  EXPECT_EQ(Saved(7), 5u);
  EXPECT_EQ(Saved(3), 0u) << "available already";
  EXPECT_EQ(Saved(2), 0u) << "absent";
  EXPECT_EQ(Saved(9), 0u) << "past the first 0xFFFF";
  EXPECT_EQ(Saved(10), 0u) << "only the first record of an item counts";
  EXPECT_EQ(SaveDataB->saveNeeded, 1u);

  // Items that are absent, past the saved flags, or available with the bits are left alone.
  SaveDataB->saveNeeded = 0;
  MarkItemIdObtained(5, 1);
  MarkItemIdObtained(2, 1);
  MarkItemIdObtained(90, 1);
  EXPECT_EQ(SaveDataB->saveNeeded, 0u);
}

TEST_F(ItemIdLoadTest, LinkLoopsAndLongChainsEnd) {
  LoadPresent({{20, 0}, {21, 0}});
  LoadLinks(record_table_testing::ItemLinkBlock({{20, {21}}, {21, {20}}}));
  MarkItemIdObtained(20, 1);
  EXPECT_EQ(Saved(20), 1u);
  EXPECT_EQ(Saved(21), 1u);

  // Item i links to i + 1, and the last back to the first: all 88 at one call.
  std::vector<std::pair<u32, u8>> all;
  std::vector<std::pair<u16, std::vector<u16>>> chain;
  for (u32 id = 0; id < kSavedItemFlagCount; ++id) {
    all.push_back({id, 0});
    chain.push_back({static_cast<u16>(id), {static_cast<u16>((id + 1) % kSavedItemFlagCount)}});
    Saved(id) = 0;
  }
  LoadPresent(all);
  LoadLinks(record_table_testing::ItemLinkBlock(chain));
  MarkItemIdObtained(0, 1);
  for (u32 id = 0; id < kSavedItemFlagCount; ++id) EXPECT_EQ(Saved(id), 1u) << id;
}

TEST_F(ItemIdLoadTest, ResetPutsBackTheDefaultsOfExistingItems) {
  ResetSavedItemFlags();  // no table: nothing
  EXPECT_EQ(SaveDataB->saveNeeded, 0u);
  LoadPresent({{0, 0x0A}, {87, 0}});
  for (u32 id = 0; id < kSavedItemFlagCount; ++id) Saved(id) = 0x33;
  ResetSavedItemFlags();
  EXPECT_EQ(Saved(0), 0x0Au);
  EXPECT_EQ(Saved(87), 0u);
  EXPECT_EQ(Saved(1), 0x33u) << "absent";
  EXPECT_EQ(SaveDataB->saveNeeded, 1u);
}

TEST_F(ItemIdLoadTest, RecordsUnlockedThroughItems) {
  LoadPresent({{0, 0}, {1, 0}, {72, 0}, {73, 0}, {15, 0}});
  (*IdRecordMap)[103] = 1;
  IdRecord& r103 = *guest::View<IdRecord>(GetIdRecord(103));
  EXPECT_EQ(IsIdRecordUnlocked(103), 0u);
  EXPECT_EQ(IsIdRecordUnlocked(101), 0u);
  EXPECT_EQ(IsIdRecordUnlocked(150), 1u);
  Saved(0) = 1;
  EXPECT_EQ(IsIdRecordUnlocked(103), 1u);
  r103.flag417 = 1;
  EXPECT_EQ(IsIdRecordUnlocked(103), 0u);
  Saved(72) = 1;
  EXPECT_EQ(IsIdRecordUnlocked(103), 1u);
  Saved(0) = 0;
  EXPECT_EQ(IsIdRecordUnlocked(103), 1u) << "item 72 alone decides";
  // A content gate asks the kind-1 entry of the record id.
  r103.contentGate = 1;
  EXPECT_EQ(IsIdRecordUnlocked(103), 0u);
  record_table_testing::InstallContentRecords({{1, 103, 2}});
  EXPECT_EQ(IsIdRecordUnlocked(103), 1u);
  r103.contentGate = 2;  // a gate without content
  EXPECT_EQ(IsIdRecordUnlocked(103), 1u);
}

TEST_F(ItemIdLoadTest, ByteKeyRecordsUnlockedThroughItemsAndContent) {
  LoadPresent({{73, 0}, {15, 0}});
  const record_table_testing::Bytes block =
      record_table_testing::ByteKeyBlock({{.key = 10, .content = 1}, {.key = 12, .content = 1}, {.key = 2}});
  LoadByteKeyRecords(record_table_testing::Place(record_table_testing::kSecondBlockAddress, block),
                     static_cast<u32>(block.size()));
  EXPECT_EQ(IsByteKeyRecordUnlocked(10), 0u);
  EXPECT_EQ(IsByteKeyRecordUnlocked(12), 0u);
  EXPECT_EQ(IsByteKeyRecordUnlocked(2), 0u);
  EXPECT_EQ(IsByteKeyRecordUnlocked(3), 1u);
  Saved(73) = 1;
  Saved(15) = 1;
  EXPECT_EQ(IsByteKeyRecordUnlocked(10), 1u);
  EXPECT_EQ(IsByteKeyRecordUnlocked(2), 1u);
  record_table_testing::InstallContentRecords({{3, 12, 2}, {3, 10, 1}});
  EXPECT_EQ(IsByteKeyRecordUnlocked(12), 1u);
  Saved(73) = 0;
  EXPECT_EQ(IsByteKeyRecordUnlocked(10), 0u) << "its kind-3 entry is not ready";
}

}  // namespace
}  // namespace game
