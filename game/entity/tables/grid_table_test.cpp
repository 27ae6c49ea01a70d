#include "game/entity/tables/grid_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/system/pack_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using testing_support::FillTestColumn;
using testing_support::TestGridItem;

class GridTableTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    testing_support::PlantTestTables();
    table_ = testing_support::TestGridTable();
  }
  const GridTable& Grid() const { return *guest::View<GridTable>(table_); }
  u32 table_ = 0;
};

TEST_F(GridTableTest, ItemFieldsSitAtTheirBytes) {
  FillTestColumn(0, 3, {0x1234});
  const u32 item = TestGridItem(0, 3, 0);
  EXPECT_EQ(guest::Load16(item + 12), 0x1234u);
  guest::Store8(item + 43, 1);
  guest::Store32(item + 52, 5001);
  guest::Store32(item + 56, 5002);
  const GridItem& i = *guest::View<GridItem>(item);
  EXPECT_EQ(i.unlisted, 1u);
  EXPECT_EQ(i.nameId, 5001u);
  EXPECT_EQ(i.descriptionId, 5002u);
}

TEST_F(GridTableTest, SelectionListsTheCellByModeAndKeepsAStandingSelection) {
  FillTestColumn(0, 4, {10, 11, 12});
  guest::Store8(TestGridItem(0, 4, 1) + 43, 1);  // key 11 is listed only in mode 2
  struct Case {
    s32 mode;
    std::vector<u32> keys;
  } cases[] = {{0, {10, 12}}, {1, {10, 12}}, {kGridListEveryItem, {10, 11, 12}}};
  for (const Case& c : cases) {
    GridTable::SelectCell(table_, 0, 4, c.mode, 7);
    ASSERT_EQ(GridTable::GetSelectionCount(table_), c.keys.size()) << c.mode;
    for (u32 i = 0; i < c.keys.size(); ++i) EXPECT_EQ(GridTable::GetSelectedKey(table_, i), c.keys[i]);
    EXPECT_EQ(Grid().selectedColumn, 4);
    EXPECT_EQ(Grid().selectionTag, 7);
  }
  EXPECT_EQ(Grid().selection[1].itemIndex, 1u);
  // The same four arguments keep the list even when the cell changed since.
  FillTestColumn(0, 4, {20});
  GridTable::SelectCell(table_, 0, 4, kGridListEveryItem, 7);
  EXPECT_EQ(GridTable::GetSelectionCount(table_), 3u);
  // An empty cell leaves no selection and the previous tag.
  GridTable::SelectCell(table_, 0, 5, 0, 9);
  EXPECT_EQ(Grid().selectedRow, kGridNoSelectedRow);
  EXPECT_EQ(Grid().selectedColumn, 0);
  EXPECT_EQ(Grid().selectionTag, 7);
  EXPECT_EQ(GridTable::GetSelectionCount(table_), 0u);
  EXPECT_EQ(GridTable::GetSelectedKey(table_, 0), 0u);
}

TEST_F(GridTableTest, LookUpsFallBackToTheFirstItemAndAnswerZeroForEmptyCells) {
  FillTestColumn(0, 2, {30, 31, 32});
  struct Case {
    u32 column, key;
    s32 item;   // index of the item found, -1 for none
    u32 index;  // GetItemIndex
  } cases[] = {{2, 31, 1, 1}, {2, 32, 2, 2}, {2, 99, 0, 0}, {6, 31, -1, 0}};
  for (const Case& c : cases) {
    const u32 expected = c.item < 0 ? 0 : TestGridItem(0, c.column, static_cast<u32>(c.item));
    EXPECT_EQ(GridTable::FindItem(table_, 0, c.column, c.key), expected) << c.key;
    EXPECT_EQ(GridTable::GetItemIndex(table_, 0, c.column, c.key), c.index) << c.key;
  }
  // The selected-column look-ups work on the column selected last.
  GridTable::SelectCell(table_, 0, 2, kGridListEveryItem, 0);
  EXPECT_EQ(GridTable::FindSelectedColumnItem(table_, 0, 32), TestGridItem(0, 2, 2));
  // Without a table nothing is found.
  EXPECT_EQ(GridTable::FindItem(0, 0, 2, 31), 0u);
  EXPECT_EQ(GridTable::FindSelectedColumnItem(0, 0, 31), 0u);
  EXPECT_EQ(GridTable::GetSelectedColumnRecord(0, 0, 31), 0u);
}

TEST_F(GridTableTest, RecordsFollowTheItemIndexWhileTheRecordCellHoldsThem) {
  const u32 records = FillTestColumn(0, 7, {40, 41});
  GridTable::SelectCell(table_, 0, 7, kGridListEveryItem, 0);
  EXPECT_EQ(GridTable::GetSelectedColumnRecord(table_, 0, 41), records + kRowColumnRecordSize);
  // A missing key takes the first record.
  EXPECT_EQ(GridTable::GetSelectedColumnRecord(table_, 0, 77), records);
  // A record cell with fewer records than items answers 0 for the items beyond.
  testing_support::PlantedTuningTables->rowColumnTable.cells[7].count = 1;
  EXPECT_EQ(GridTable::GetItemRecord(table_, 0, 7, 41), 0u);
  EXPECT_EQ(GridTable::GetItemRecord(table_, 0, 7, 40), records);
  // Without the tuning tables there are no records.
  *TuningTablesInstance = 0;
  EXPECT_EQ(GridTable::GetItemRecord(table_, 0, 7, 40), 0u);
}

TEST_F(GridTableTest, ParametersFollowTheItemIndexWithinTheListsCount) {
  FillTestColumn(1, 3, {50, 51, 52});
  const u32 params = testing_support::FillTestParams(1, 3, 2);
  GridTable::SelectCell(table_, 1, 3, kGridListEveryItem, 0);
  struct Case {
    u32 key;
    u32 params;
    u32 has;
  } cases[] = {{51, params + kGridItemParamsSize, 1}, {50, params, 1}, {77, params, 0}, {52, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GridTable::GetSelectedColumnParams(table_, 1, c.key), c.params) << c.key;
    EXPECT_EQ(GridTable::GetItemParams(table_, 1, 3, c.key), c.params) << c.key;
    EXPECT_EQ(GridTable::HasItem(table_, 1, 3, c.key), c.has) << c.key;
  }
  // An empty cell holds nothing; without a table nothing is found.
  EXPECT_EQ(GridTable::HasItem(table_, 1, 4, 50), 0u);
  EXPECT_EQ(GridTable::GetItemParams(table_, 1, 4, 50), 0u);
  EXPECT_EQ(GridTable::GetSelectedColumnParams(0, 1, 50), 0u);
  EXPECT_EQ(GridTable::HasItem(0, 1, 3, 50), 0u);
}

using record_table_testing::GridItemBlock;
using record_table_testing::GridItemSpec;
using record_table_testing::GridParamBlock;
using testing_support::PackBuilder;

// Keys of a set's entries (the table's own configuration).
u32 GridItemsKey(u32 row, u32 column) { return *GridItemKeyBase + row * *GridRowKeyStride + column; }
u32 GridParamsKey(u32 row, u32 column) { return *GridParamKeyBase + row * *GridRowKeyStride + column; }

class GridTableLoadTest : public PackTest {
 protected:
  void SetUp() override {
    PackTest::SetUp();
    savedInstance_ = *GridTableInstance;
    table_ = CreateGridTable();
    ASSERT_NE(table_, 0u);
  }
  void TearDown() override {
    GridTable::Release(table_);
    FreeHeapBlock(table_, kHeapBlockObject);
    *GridTableInstance = savedInstance_;
    PackTest::TearDown();
  }
  void Load(const Bytes& pack) {
    const u32 at = Place(pack, 2);
    GridTable::LoadPack(table_, at, static_cast<u32>(pack.size()));
  }
  const GridTable& Grid() const { return *guest::View<GridTable>(table_); }
  std::vector<u32> Keys(u32 row, u32 column) const {
    std::vector<u32> keys;
    const GridCell& cell = Grid().cells[kGridColumns * row + column];
    for (u32 k = 0; k < cell.itemCount; ++k) keys.push_back(GridTable::GetItemKey(table_, row, column, k));
    return keys;
  }

  u32 table_ = 0;

 private:
  u32 savedInstance_ = 0;
};

TEST_F(GridTableLoadTest, SetsAccumulateInPackOrderWithTheLastBlocksHeaders) {
  const Bytes first = PackBuilder()
                          .Add(GridItemsKey(0, 3), GridItemBlock({{1, 0, 0x01020304}, {2}, {3, 1}}, 10))
                          .Add(GridParamsKey(0, 3), GridParamBlock(3, 7))
                          .Add(GridItemsKey(1, 10), GridItemBlock({{0x1234}}))
                          .Build();
  Bytes blockSet;
  for (u32 word = 0; word < kGridBlockCount * kGridBlockWords; ++word) record_table_testing::PutLE32(blockSet, word);
  const Bytes second = PackBuilder()
                           .Add(GridItemsKey(0, 3), GridItemBlock({{4}, {5}}, 20))
                           .Add(GridParamsKey(0, 3), GridParamBlock(2, 8))
                           .Add(*GridBlockKey, blockSet)
                           .Build();
  Load(PackBuilder().Add(0, first).Add(1, second).Build());
  EXPECT_EQ(Grid().loaded, 1u);
  EXPECT_EQ(Keys(0, 3), (std::vector<u32>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Keys(1, 10), (std::vector<u32>{0x1234}));
  const GridCell& cell = Grid().cells[3];
  EXPECT_EQ(cell.headerA, 20u);
  EXPECT_EQ(cell.headerB, 21u);
  EXPECT_EQ(cell.headerC, 22u);
  EXPECT_EQ(cell.headerD, 23u);
  // Multi-byte item fields are converted once, the old items' not again.
  EXPECT_EQ(guest::View<GridItem>(GridTable::FindItem(table_, 0, 3, 1))->nameId, 0x01020304u);
  EXPECT_EQ(GridTable::GetParamCount(table_, 0, 3), 5u);
  EXPECT_EQ(Grid().paramLists[3].header, 8u);
  EXPECT_EQ(guest::Load8(GridTable::GetItemParams(table_, 0, 3, 4)), 1u);  // the second set's first record
  // Block k word w is stored word 6 w + k, as stored.
  EXPECT_EQ(Grid().blocks[2][3], __builtin_bswap32(6 * 3 + 2));
  // The unlisted item is listed in mode 2 only.
  GridTable::SelectCell(table_, 0, 3, 0, 0);
  EXPECT_EQ(GridTable::GetSelectionCount(table_), 4u);
  GridTable::SelectCell(table_, 0, 3, kGridListEveryItem, 0);
  EXPECT_EQ(GridTable::GetSelectionCount(table_), 5u);
  // A load replaces the whole content.
  Load(PackBuilder().Add(0, PackBuilder().Add(GridItemsKey(0, 1), GridItemBlock({{9}})).Build()).Build());
  EXPECT_EQ(Keys(0, 1), (std::vector<u32>{9}));
  EXPECT_TRUE(Keys(0, 3).empty());
  EXPECT_EQ(GridTable::GetParamCount(table_, 0, 3), 0u);
  // Data without the pack bytes is one set, itself without keyed entries: the table is emptied.
  Load(GridItemBlock({{9}}));
  EXPECT_EQ(Grid().loaded, 1u);
  EXPECT_TRUE(Keys(0, 1).empty());
}

TEST_F(GridTableLoadTest, BlocksThatDoNotHoldWhatTheyAnnounceAreRefused) {
  testing_support::LogCapture log;
  Bytes shortItems = GridItemBlock({{1}, {2}});
  shortItems.pop_back();
  Bytes shortBlockSet(kGridBlockCount * kGridBlockWords * 4 - 1, 0xAB);
  const Bytes set = PackBuilder()
                        .Add(GridItemsKey(0, 1), GridItemBlock({{7}}))
                        .Add(GridItemsKey(0, 2), shortItems)
                        .Add(GridItemsKey(0, 4), Bytes{1, 0, 0})
                        .Add(GridParamsKey(0, 1), Bytes{2, 0, 0, 0})  // two records announced, none there
                        .Add(*GridBlockKey, shortBlockSet)
                        .Build();
  Load(PackBuilder().Add(0, set).Add(1, PackBuilder().Add(GridItemsKey(0, 1), GridItemBlock({{8}})).Build()).Build());
  EXPECT_EQ(Keys(0, 1), (std::vector<u32>{7, 8}));
  EXPECT_TRUE(Keys(0, 2).empty());
  EXPECT_TRUE(Keys(0, 4).empty());
  EXPECT_EQ(GridTable::GetParamCount(table_, 0, 1), 0u);
  EXPECT_EQ(Grid().blocks[0][0], 0u);
  EXPECT_EQ(log.Messages("entity").size(), 4u);
}

TEST_F(GridTableLoadTest, ASelectionStopsAt768AndOutOfRangeCellsAreEmpty) {
  std::vector<GridItemSpec> items;
  for (u32 k = 0; k < kGridSelectionCapacity + 5; ++k) items.push_back({static_cast<u16>(k + 1)});
  Load(PackBuilder().Add(0, PackBuilder().Add(GridItemsKey(0, 6), GridItemBlock(items)).Build()).Build());
  GridTable::SelectCell(table_, 0, 6, 0, 0);
  EXPECT_EQ(GridTable::GetSelectionCount(table_), kGridSelectionCapacity);
  EXPECT_EQ(GridTable::GetSelectedKey(table_, kGridSelectionCapacity - 1), kGridSelectionCapacity);
  EXPECT_EQ(GridTable::GetSelectedKey(table_, kGridSelectionCapacity), 0u);
  struct Case {
    u32 row, column;
  } cases[] = {{2, 0}, {0, 11}, {0xFFFFFFFF, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetGridCell(table_, c.row, c.column), 0u);
    EXPECT_EQ(GridTable::FindItem(table_, c.row, c.column, 1), 0u);
    EXPECT_EQ(GridTable::GetItemIndex(table_, c.row, c.column, 1), 0u);
    EXPECT_EQ(GridTable::GetItemKey(table_, c.row, c.column, 0), 0u);
    EXPECT_EQ(GridTable::GetParamCount(table_, c.row, c.column), 0u);
  }
  GridTable::SelectCell(table_, 3, 0, 0, 0);
  EXPECT_EQ(GridTable::GetSelectionCount(table_), 0u);
  EXPECT_EQ(Grid().selectedRow, kGridNoSelectedRow);
}

TEST_F(GridTableLoadTest, TheLoadCallbackMakesTheTableOnceAndReleaseGivesEverythingBack) {
  const u32 created = table_;
  GridTable::Release(created);
  FreeHeapBlock(created, kHeapBlockObject);
  *GridTableInstance = 0;
  const Bytes set =
      PackBuilder().Add(GridItemsKey(0, 2), GridItemBlock({{5}, {6}})).Add(GridParamsKey(1, 0), GridParamBlock(1)).Build();
  const Bytes pack = PackBuilder().Add(0, set).Build();
  const u32 at = Place(pack, 2);
  LoadGridTable(at, static_cast<u32>(pack.size()));
  table_ = *GridTableInstance;
  ASSERT_NE(table_, 0u);
  LoadGridTable(at, static_cast<u32>(pack.size()));
  EXPECT_EQ(*GridTableInstance, table_);
  EXPECT_EQ(Keys(0, 2), (std::vector<u32>{5, 6}));
  GridTable::Release(table_);
  FreeHeapBlock(table_, kHeapBlockObject);
  EXPECT_TRUE(HeapsAsAtStart());
  table_ = CreateGridTable();
}

}  // namespace
}  // namespace game
