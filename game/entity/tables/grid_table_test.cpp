#include "game/entity/tables/grid_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/table_services/table_services_test_support.h"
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

}  // namespace
}  // namespace game
