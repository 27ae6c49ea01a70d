#include "game/save/progress_inventory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/content_records_test_support.h"
#include "game/save/progress_model.h"
#include "game/save/slot_entries.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(ProgressItem, InventoryTestItem, guest::kDataSegment);
GUEST_GLOBAL(ItemCounter, InventoryTestCounter, guest::kDataSegment);
GUEST_GLOBAL(FlagPair, InventoryTestPair, guest::kDataSegment);

class ProgressInventoryTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    body_ = GetSaveDataBody();
  }
  SaveDataBody& Body() { return *guest::View<SaveDataBody>(body_); }
  void SetItem(u32 index, u16 column, u16 key, u16 level) {
    Body().items[index] = ProgressItem{{column}, {key}, {level}, {0}};
  }
  u32 Item(u16 column, u16 key, u16 level, u16 extra = 0) {
    *InventoryTestItem = ProgressItem{{column}, {key}, {level}, {extra}};
    return InventoryTestItem.address();
  }
  u32 Counter(u16 id, u16 count) {
    *InventoryTestCounter = ItemCounter{{id}, {count}};
    return InventoryTestCounter.address();
  }
  u32 Pair(u16 a, u16 b) {
    *InventoryTestPair = FlagPair{{a}, {b}};
    return InventoryTestPair.address();
  }
  // Slot `s`'s entry `e` names item `id`; its copy holds a stale level.
  static void Name(u32 s, u32 e, u16 id) {
    SaveDataA->slots[s].entries[e].itemId = id;
    SaveDataA->slots[s].entries[e].item = ProgressItem{{0}, {0}, {77}, {0}};
  }
  static u32 EntryId(u32 s, u32 e) { return SaveDataA->slots[s].entries[e].itemId; }

  u32 body_ = 0;
};

TEST_F(ProgressInventoryTest, RemovingAnItemMovesTheRestDownAndRenumbersOnlyItsColumn) {
  for (u16 k = 0; k < 8; ++k) SetItem(k, 1, static_cast<u16>(100 + k), static_cast<u16>(10 + k));
  SetItem(6, 4, 106, 16);
  SetItem(7, 9, 107, 17);
  Name(0, 4, 6);  // item 6 in its column: follows it to 5
  Name(3, 4, 6);
  Name(2, 9, 7);  // item 7 in its column: follows it to 6
  Name(1, 5, 6);  // item 6's id in another column: left alone
  Name(4, 4, 5);  // the removed item itself: left alone
  Name(5, 9, 6);  // item 6's id in item 7's column: left alone

  EXPECT_EQ(SaveDataBody::RemoveEntry(body_, 5), 1u);
  EXPECT_EQ(Body().items[5].key, 106u);
  EXPECT_EQ(Body().items[6].key, 107u);
  EXPECT_EQ(Body().items[7].column, 0xFFFFu);
  EXPECT_EQ(Body().items[7].key, 0xFFFFu);
  EXPECT_EQ(Body().items[4].key, 104u);
  struct Case {
    u32 slot, entry, id;
    s32 copiedLevel;  // -1: the stale copy stays
  } cases[] = {{0, 4, 5, 16}, {3, 4, 5, 16}, {2, 9, 6, 17}, {1, 5, 6, -1}, {4, 4, 5, -1}, {5, 9, 6, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(EntryId(c.slot, c.entry), c.id) << c.slot << "/" << c.entry;
    EXPECT_EQ(SaveDataA->slots[c.slot].entries[c.entry].item.level, c.copiedLevel < 0 ? 77u : static_cast<u32>(c.copiedLevel))
        << c.slot << "/" << c.entry;
  }
  EXPECT_EQ(SaveDataBody::CountUsedEntries(body_), 7u);
}

TEST_F(ProgressInventoryTest, RemovalEmptiesTheLastItemAndRefusesIndicesPastTheInventory) {
  for (u32 k = 0; k < kProgressItemCount; ++k) SetItem(k, 2, static_cast<u16>(k), 0);
  const std::vector<u8> before(guest::HostAddress(body_), guest::HostAddress(body_) + sizeof(SaveDataBody));
  EXPECT_EQ(SaveDataBody::RemoveEntry(body_, 1000), 0u);
  EXPECT_EQ(SaveDataBody::RemoveEntry(body_, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(std::memcmp(guest::HostAddress(body_), before.data(), before.size()), 0);
  EXPECT_EQ(SaveDataBody::RemoveEntry(body_, 0), 1u);
  EXPECT_EQ(Body().items[0].key, 1u);
  EXPECT_EQ(Body().items[998].key, 999u);
  EXPECT_EQ(Body().items[999].key, 0xFFFFu);
  EXPECT_EQ(SaveDataBody::RemoveEntry(body_, 999), 1u);
  EXPECT_EQ(SaveDataBody::CountUsedEntries(body_), 999u);
}

TEST_F(ProgressInventoryTest, AddingTakesTheFirstFreeItemUntilTheInventoryIsFull) {
  SetItem(0, 1, 1, 0);
  SetItem(1, 0xFFFF, 5, 0);  // either half empty: free
  SetItem(2, 3, 3, 0);
  EXPECT_EQ(SaveDataBody::AddEntry(body_, Item(7, 70, 40, 9)), 1);
  EXPECT_EQ(Body().items[1].column, 7u);
  EXPECT_EQ(Body().items[1].key, 70u);
  EXPECT_EQ(Body().items[1].level, 40u);
  EXPECT_EQ(Body().items[1].extra, 9u);
  EXPECT_EQ(SaveDataBody::AddEntry(body_, Item(7, 71, 0)), 3);
  for (u32 k = 0; k < kProgressItemCount; ++k) SetItem(k, 1, 1, 0);
  const ProgressItem last = Body().items[999];
  EXPECT_EQ(SaveDataBody::AddEntry(body_, Item(7, 72, 0)), -1);
  EXPECT_EQ(Body().items[999].key, last.key);
}

TEST_F(ProgressInventoryTest, MissingItemsAndCountersAnswerAScratchRecordOutsideTheBody) {
  SetItem(3, 2, 40, 55);
  SetItem(7, 2, 41, 66);
  EXPECT_EQ(SaveDataBody::FindEntryIndex(body_, 2, 41), 7);
  EXPECT_EQ(SaveDataBody::FindEntry(body_, 2, 41), SaveDataBody::GetEntry(body_, 7));
  EXPECT_EQ(SaveDataBody::FindEntryIndex(body_, 3, 40), -1);

  const std::vector<u8> before(guest::HostAddress(SaveDataA.address()),
                               guest::HostAddress(SaveDataA.address()) + sizeof(SaveDataABlock));
  for (u32 which = 0; which < 2; ++which) {
    const u32 scratch = which == 0 ? SaveDataBody::FindEntry(body_, 5, 5) : SaveDataBody::GetEntry(body_, 1000);
    ASSERT_NE(scratch, 0u);
    EXPECT_FALSE(scratch >= body_ && scratch < body_ + sizeof(SaveDataBody));
    // A caller writing the level of a missing item changes nothing that is saved ...
    EXPECT_EQ(guest::View<ProgressItem>(scratch)->level, 0u);
    guest::View<ProgressItem>(scratch)->level = 123;
    guest::View<ProgressItem>(scratch)->key = 9;
  }
  // ... and the next look-up reads zero again.
  EXPECT_EQ(guest::View<ProgressItem>(SaveDataBody::FindEntry(body_, 5, 5))->level, 0u);
  EXPECT_EQ(guest::View<ProgressItem>(SaveDataBody::FindEntry(body_, 5, 5))->key, 0u);

  for (u32 which = 0; which < 2; ++which) {
    const u32 scratch = which == 0 ? FindCounterSlot(body_, 77) : GetCounterSlot(body_, 5);
    EXPECT_FALSE(scratch >= body_ && scratch < body_ + sizeof(SaveDataBody));
    EXPECT_EQ(guest::View<ItemCounter>(scratch)->count, 0u);
    guest::View<ItemCounter>(scratch)->count = 5000;
  }
  EXPECT_EQ(guest::View<ItemCounter>(FindCounterSlot(body_, 77))->count, 0u);
  EXPECT_EQ(std::memcmp(guest::HostAddress(SaveDataA.address()), before.data(), before.size()), 0);
}

TEST_F(ProgressInventoryTest, CountsExamineUsedItemsOnly) {
  SetItem(0, 2, 5, 0);
  SetItem(4, 2, 5, 0);
  SetItem(9, 3, 5, 0);
  SetItem(20, 0xFFFF, 5, 0);
  SetItem(999, 2, 5, 0);
  struct Case {
    u32 column, key, count;
  } cases[] = {{2, 5, 3}, {3, 5, 1}, {0xFFFF, 5, 0}, {0xFFFF, 0xFFFF, 0}, {2, 6, 0}};
  for (const Case& c : cases) EXPECT_EQ(SaveDataBody::CountIdPair(body_, c.column, c.key), c.count) << c.column;
  EXPECT_EQ(SaveDataBody::CountUsedEntries(body_), 4u);
}

TEST_F(ProgressInventoryTest, CountersAddUpToTheirCapOrTakeAFreeOne) {
  Body().counters[1] = ItemCounter{{4}, {9990}};
  Body().counters[3] = ItemCounter{{8}, {1}};
  EXPECT_EQ(FindCounterIndex(body_, 4), 1);
  EXPECT_EQ(FindCounterSlot(body_, 8), GetCounterSlot(body_, 3));
  EXPECT_EQ(AddToCounter(body_, Counter(4, 20)), 1);
  EXPECT_EQ(Body().counters[1].count, 9999u);
  EXPECT_EQ(AddToCounter(body_, Counter(8, 6)), 3);
  EXPECT_EQ(Body().counters[3].count, 7u);
  EXPECT_EQ(AddToCounter(body_, Counter(5, 2)), 0);
  EXPECT_EQ(Body().counters[0].id, 5u);
  EXPECT_EQ(Body().counters[0].count, 2u);
  EXPECT_EQ(AddToCounter(body_, Counter(6, 1)), 2);
  EXPECT_EQ(AddToCounter(body_, Counter(7, 1)), 4);
  const std::vector<u8> before(guest::HostAddress(body_ + 8096), guest::HostAddress(body_ + 8096) + 20);
  EXPECT_EQ(AddToCounter(body_, Counter(9, 1)), -1);
  EXPECT_EQ(std::memcmp(guest::HostAddress(body_ + 8096), before.data(), 20), 0);
}

TEST_F(ProgressInventoryTest, FlagPairsAreStoredOnceAndAnsweredByTheBodyOrTheContentService) {
  Body().pairs[0] = FlagPair{{1}, {0xFFFF}};  // either half 0xFFFF: free
  Body().pairs[1] = FlagPair{{2}, {30}};
  EXPECT_EQ(AddFlagPair(body_, Pair(2, 30)), 1);
  EXPECT_EQ(Body().pairs[0].first, 1u);  // nothing stored for a present pair
  EXPECT_EQ(AddFlagPair(body_, Pair(1, 31)), 0);
  EXPECT_EQ(Body().pairs[0].second, 31u);
  EXPECT_EQ(AddFlagPair(body_, Pair(1, 32)), 2);
  EXPECT_EQ(HasFlagPair(body_, 1, 31), 1u);
  EXPECT_EQ(HasFlagPair(body_, 2, 30), 1u);
  EXPECT_EQ(HasFlagPair(body_, 2, 31), 0u);
  // Content that the service holds and reports ready counts as held.
  testing_support::PlantContentRecords({{5, 2200031, 2}, {5, 2100050, 1}});
  EXPECT_EQ(HasFlagPair(body_, 2, 31), 1u);
  EXPECT_EQ(HasFlagPair(body_, 1, 50), 0u);
  for (FlagPair& pair : Body().pairs) pair = FlagPair{{9}, {9}};
  EXPECT_EQ(AddFlagPair(body_, Pair(9, 9)), 0);
  EXPECT_EQ(AddFlagPair(body_, Pair(9, 10)), -1);
}

TEST_F(ProgressInventoryTest, ThePairSetAddsAnItemForANewPairOnly) {
  const u32 set = guest::AddressOf(&SaveDataB->contentRecord);
  PairSet& s = SaveDataB->contentRecord;
  s.pairs[0] = FlagPair{{3}, {4}};
  s.pairs[1] = FlagPair{{0xFFFF}, {7}};  // one half 0xFFFF is not free here
  EXPECT_EQ(PairSet::Contains(set, 3, 4), 1u);
  EXPECT_EQ(PairSet::Contains(set, 4, 3), 0u);
  PairSet::Add(set, 3, 4);
  EXPECT_EQ(SaveDataBody::CountUsedEntries(body_), 0u);
  PairSet::Add(set, 5, 6);
  EXPECT_EQ(s.pairs[2].first, 5u);
  EXPECT_EQ(s.pairs[2].second, 6u);
  EXPECT_EQ(s.pairs[1].first, 0xFFFFu);
  ASSERT_EQ(SaveDataBody::CountUsedEntries(body_), 1u);
  const ProgressItem& item = Body().items[0];
  EXPECT_TRUE(item.column == 5 && item.key == 6 && item.level == 0 && item.extra == 0);
  InitPairSet(set);
  EXPECT_EQ(PairSet::Contains(set, 5, 6), 0u);
  EXPECT_EQ(s.pairs[999].first, 0xFFFFu);
}

class EntryStatTotalTest : public ProgressInventoryTest {
 protected:
  void SetUp() override {
    ProgressInventoryTest::SetUp();
    testing_support::PlantTestTables();
    // Grade records: thresholds 20 and 100; the second has 0.5 at offset 16 (column 3) and
    // 0.25 at 68 (column 8).
    const u32 grades = testing_support::PlantTuningTable(offsetof(TuningTables, table11), 0, 2, 80);
    testing_support::PutS32(grades, 20);
    testing_support::PutS32(grades + 80, 100);
    testing_support::PutF32(grades + 80 + 16, 0.5f);
    testing_support::PutF32(grades + 80 + 68, 0.25f);
    for (u32 column : {0u, 3u, 8u}) {
      const u32 record = testing_support::FillTestColumn(0, column, {60});
      testing_support::PutS32(record + 36, 1000);  // the price
    }
  }
};

TEST_F(EntryStatTotalTest, ThePriceIsScaledByTheBaseAndTheColumnsGradeValue) {
  SetItem(0, 3, 60, 50);   // level 50: the second grade record
  SetItem(1, 3, 60, 10);   // level 10: the first, which adds 0.0
  SetItem(2, 0, 60, 50);   // column 0: only the base factor
  SetItem(3, 8, 60, 100);
  SetItem(4, 11, 60, 50);  // no catalogue column 11: no price
  struct Case {
    u32 index, total;
  } cases[] = {{0, 15}, {1, 10}, {2, 10}, {3, 12}, {4, 0}, {1000, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(ComputeEntryStatTotal(body_, c.index), c.total) << c.index;

  const u32 slot = GetSaveDataSlot(1);
  SetSlotEntryId(slot, 3, 0);
  SetSlotEntryId(slot, 8, 3);
  SetSlotEntryId(slot, 0, 2);  // entry 0 does not count
  SetSlotEntryId(slot, 5, 1200);
  EXPECT_EQ(SumSlotStatTotals(slot), 27u);

  *TuningTablesInstance = 0;
  EXPECT_EQ(ComputeEntryStatTotal(body_, 0), 0u);
}

}  // namespace
}  // namespace game
