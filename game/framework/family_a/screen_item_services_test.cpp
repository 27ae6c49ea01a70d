#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "game/core/record_table116.h"
#include "game/entity/tables/content_records_test_support.h"
#include "game/framework/family_a/screen_object.h"
#include "game/save/progress_model.h"

namespace game {
namespace {

constexpr u32 kCategory = 3;

struct ItemSpec {
  u16 key;
  u8 grade;
  u8 unlisted = 0;
};

// Items of one category: the grid cell (row 0, kCategory), the row-column records with their
// grades, and the owned items of the save body.
class ScreenItemServicesTest : public family_a_testing::FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    PlantAssembler();
    grid_ = Zeroed(sizeof(GridTable));
    *GridTableInstance = grid_;
    tuning_ = Zeroed(sizeof(TuningTables));
    *TuningTablesInstance = tuning_;
    body_ = GetSaveDataBody();
    std::memset(guest::HostAddress(body_), 0, sizeof(SaveDataBody));
    for (u32 i = 0; i < 1000; ++i) SetOwned(i, 0xFFFF, 0xFFFF, 0);
    for (u32 k = 0; k < kSaveSlotCount; ++k) SaveSlot::Clear(GetSaveDataSlot(k));
    SetSelectionWord(SelectionRecord::kCategory, kCategory);
  }
  void TearDown() override {
    *GridTableInstance = 0;
    *TuningTablesInstance = 0;
    FamilyAScreenTest::TearDown();
  }
  static u32 Zeroed(u32 size) {
    const u32 block = OperatorNew(size);
    EXPECT_NE(block, 0u);
    std::memset(guest::HostAddress(block), 0, size);
    return block;
  }
  void SetItems(const std::vector<ItemSpec>& items) {
    const u32 n = static_cast<u32>(items.size());
    const u32 gridItems = Zeroed(n * sizeof(GridItem));
    const u32 records = Zeroed(n * kRowColumnRecordSize);
    for (u32 i = 0; i < n; ++i) {
      GridItem* g = guest::View<GridItem>(gridItems + i * sizeof(GridItem));
      g->key = items[i].key;
      g->unlisted = items[i].unlisted;
      guest::View<RowColumnRecord>(records + i * kRowColumnRecordSize)->rankIndex = items[i].grade;
    }
    GridCell& cell = guest::View<GridTable>(grid_)->cells[kCategory];
    cell.itemCount = static_cast<u16>(n);
    cell.items = gridItems;
    RowColumnCell& rc = guest::View<TuningTables>(tuning_)->rowColumnTable.cells[kCategory];
    rc.count = static_cast<s32>(n);
    rc.records = records;
    GridTable::SelectCell(grid_, 0, kCategory, 0, 2);
  }
  void SetOwned(u32 index, u16 column, u16 key, u16 count) {
    *guest::View<ProgressItem>(SaveDataBody::GetEntry(body_, index)) = ProgressItem{{column}, {key}, {count}, {0}};
  }
  u32 Pairs(const std::vector<std::pair<s32, s32>>& pairs) {
    const u32 out = Zeroed(static_cast<u32>(pairs.size()) * 8 + 8);
    for (u32 i = 0; i < pairs.size(); ++i) {
      *guest::View<ScreenItemEntry>(out + 8 * i) = ScreenItemEntry{{pairs[i].first}, {pairs[i].second}};
    }
    return out;
  }
  static std::vector<std::pair<s32, s32>> Read(u32 out, u32 n) {
    std::vector<std::pair<s32, s32>> v;
    for (u32 i = 0; i < n; ++i) {
      const ScreenItemEntry* e = guest::View<ScreenItemEntry>(out + 8 * i);
      v.push_back({e->key, e->extra});
    }
    return v;
  }
  u32 grid_ = 0;
  u32 tuning_ = 0;
  u32 body_ = 0;
};

TEST_F(ScreenItemServicesTest, OwnedItemsOfTheCategoryAreListedWithTheirProgressIndex) {
  SetItems({{10, 0}, {11, 0}, {12, 0, 1}, {13, 0}});
  SetOwned(0, kCategory, 11, 1);
  SetOwned(1, 4, 10, 1);          // another category
  SetOwned(2, kCategory, 12, 1);  // not listed
  SetOwned(3, kCategory, 0xFFFF, 1);
  SetOwned(4, kCategory, 13, 1);
  SetOwned(5, kCategory, 10, 1);
  SetOwned(999, kCategory, 10, 2);
  const u32 out = Zeroed(8008);
  struct Case {
    s32 bytes;
    std::vector<std::pair<s32, s32>> listed;
  };
  const Case cases[] = {
      {8000, {{11, 0}, {13, 4}, {10, 5}, {10, 999}}},
      {16, {{11, 0}}},                  // room for two: only entries 0 and 1 are looked at
      {24, {{11, 0}}},                  // entries 0 to 2
      {48, {{11, 0}, {13, 4}, {10, 5}}},
      {0, {}},
      {-8, {}},
  };
  for (const Case& c : cases) {
    std::memset(guest::HostAddress(out), 0x5A, 8008);
    const u32 n = ScreenObject::FillOwnedItems(out, c.bytes, kCategory);
    EXPECT_EQ(Read(out, n), c.listed) << c.bytes;
    if (c.bytes > 0) {
      // The rest of the buffer is cleared, nothing beyond it is touched.
      for (u32 i = n; i < static_cast<u32>(c.bytes) / 8; ++i) EXPECT_EQ(Read(out, i + 1)[i], (std::pair<s32, s32>{0, 0}));
      EXPECT_EQ(guest::Load8(out + static_cast<u32>(c.bytes)), 0x5A) << c.bytes;
    }
  }
  EXPECT_EQ(ScreenObject::FillOwnedItems(0, 8000, kCategory), 0u);
}

TEST_F(ScreenItemServicesTest, WithoutTheRecordTableNothingIsListed) {
  SetItems({{10, 0}});
  SetOwned(0, kCategory, 10, 1);
  *EntityAssemblerInstance = 0;
  const u32 out = Zeroed(64);
  EXPECT_EQ(ScreenObject::FillOwnedItems(out, 64, kCategory), 0u);
}

// Sorting with each comparison gives the order its mode promises; ties go by key.
TEST_F(ScreenItemServicesTest, TheFiveOrdersSortAsTheirModesSay) {
  SetItems({{10, 2}, {11, 0}, {12, 2}, {13, 1}});
  SetOwned(0, kCategory, 10, 5);
  SetOwned(1, kCategory, 11, 9);
  SetOwned(2, kCategory, 12, 5);
  SetOwned(3, kCategory, 13, 1);
  // Save slot 5 uses progress entry 0 (key 10), save slot 2 entry 3 (key 13).
  guest::View<SaveSlot>(GetSaveDataSlot(5))->entries[kCategory].itemId = 0;
  guest::View<SaveSlot>(GetSaveDataSlot(2))->entries[kCategory].itemId = 3;
  struct Case {
    u32 mode;
    std::vector<s32> keys;
  };
  for (const Case& c : {Case{0, {11, 13, 10, 12}},   // grade, then key
                        Case{1, {10, 11, 12, 13}},   // no names: key order
                        Case{2, {11, 13, 10, 12}},   // rank of the grade byte, then key
                        Case{3, {11, 10, 12, 13}},   // use count, descending
                        Case{4, {13, 10, 11, 12}},   // slot 2's item before slot 5's, then key
                        Case{9, {11, 13, 10, 12}}}) {  // out of range: as mode 0
    std::vector<std::pair<s32, s32>> entries = {{12, 2}, {13, 3}, {10, 0}, {11, 1}};
    const u32 a = Zeroed(8);
    const u32 b = Zeroed(8);
    const u32 compare = ScreenObject::ComparisonAddress(c.mode);
    std::sort(entries.begin(), entries.end(), [&](const auto& x, const auto& y) {
      *guest::View<ScreenItemEntry>(a) = ScreenItemEntry{{x.first}, {x.second}};
      *guest::View<ScreenItemEntry>(b) = ScreenItemEntry{{y.first}, {y.second}};
      return guest::Call<s32>(compare, 0u, a, b) < 0;
    });
    std::vector<s32> keys;
    for (const auto& e : entries) keys.push_back(e.first);
    EXPECT_EQ(keys, c.keys) << c.mode;
  }
}

TEST_F(ScreenItemServicesTest, EqualEntriesCompareEqualAndKeysBreakTiesBothWays) {
  SetItems({{10, 1}, {11, 1}});
  const u32 a = Pairs({{10, 0}});
  const u32 b = Pairs({{11, 1}});
  for (u32 mode = 0; mode < 5; ++mode) {
    const u32 compare = ScreenObject::ComparisonAddress(mode);
    EXPECT_EQ(guest::Call<s32>(compare, 0u, a, a), 0) << mode;
    EXPECT_EQ(guest::Call<s32>(compare, 0u, a, b), -1) << mode;
    EXPECT_EQ(guest::Call<s32>(compare, 0u, b, a), 1) << mode;
  }
}

TEST_F(ScreenItemServicesTest, OwnedVariantsListOnlyTheRecordsTheSaveDataHolds) {
  // Group 1: keys 10, 11, 12; group 3: key 20.
  const struct {
    u16 key, group;
  } specs[] = {{10, 1}, {11, 1}, {20, 3}, {12, 1}};
  const u32 records = Zeroed(4 * kTableRecord116Size);
  for (u32 i = 0; i < 4; ++i) {
    TableRecord116* r = guest::View<TableRecord116>(records + i * kTableRecord116Size);
    r->key = specs[i].key;
    r->group = specs[i].group;
  }
  const u32 table = Zeroed(sizeof(RecordTable116));
  guest::View<RecordTable116>(table)->count = 4;
  guest::View<RecordTable116>(table)->records = records;
  *RecordTable116Ptr = table;
  // Held: (1, 11) by a flag pair, (1, 12) as ready content.
  SaveDataA->body.pairs[5] = FlagPair{{1}, {11}};
  testing_support::PlantContentRecords({{5, 2100012, 2}, {5, 2100010, 1}});

  const u32 out = Zeroed(8 * sizeof(TableRecord116Link));
  const auto keys = [&](u32 count) {
    std::vector<u32> k;
    for (u32 i = 0; i < count; ++i) k.push_back(guest::Load16(guest::View<TableRecord116Link>(out)[i].record));
    return k;
  };
  const u32 heap = GetThreadHeapIndex();
  const u32 direction = GetThreadAllocationDirection();
  EXPECT_EQ(keys(ScreenObject::CollectOwnedLinks(out, 8, 1)), (std::vector<u32>{11, 12}));
  EXPECT_EQ(ScreenObject::CollectOwnedLinks(out, 8, 2), 0u);
  // The filter looks only at the first `capacity` links of the group.
  EXPECT_EQ(keys(ScreenObject::CollectOwnedLinks(out, 2, 1)), (std::vector<u32>{11}));
  // Other variants list the whole group.
  EXPECT_EQ(keys(ScreenObject::CollectOwnedLinks(out, 8, 3)), (std::vector<u32>{20}));
  EXPECT_EQ(GetThreadHeapIndex(), heap);
  EXPECT_EQ(GetThreadAllocationDirection(), direction);
  // A capacity no heap can hold lists nothing.
  EXPECT_EQ(ScreenObject::CollectOwnedLinks(out, 0x20000000u, 1), 0u);
  *RecordTable116Ptr = 0;
}

}  // namespace
}  // namespace game
