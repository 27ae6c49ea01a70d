// Test support of the inventory list: the menu screen fixture with owned items planted (grid items of
// one category, their row-column records, progress entries and the builds that use them), global
// colour records that say which entry a tint came from, and a recording copy of the screen's class
// table whose overridable operations log their calls. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "game/framework/screens_a/inventory_list_screen.h"
#include "game/framework/screens_a/inventory_rows.h"
#include "game/save/progress_model.h"
#include "game/system/global_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game::inventory_testing {

// One owned item: its grid item, its row-column record and its progress entry.
struct Item {
  u16 key;
  u16 value = 50;
  u8 grade = 0;
  u32 nameId = 0;
  // Totals fields of its record that the build evaluation reads.
  s16 ratioA[2] = {0, 0};  // numerator, denominator
  s16 ratioB[2] = {0, 0};
  // Builds (save slots) that have it fitted.
  std::vector<u32> builds = {};
};

// A call of one of the recorded class-table slots, with its arguments after the object.
struct Call {
  u32 slot;
  std::vector<u32> args;
  bool operator==(const Call&) const = default;
};
std::vector<Call>& Calls();
// What the recorded GetFittedItem answers.
u32& FittedItemAnswer();
// The recording class table of `screen`: its own table with slots 27, 28, 30, 31, 32, 38 and 39
// logging into Calls().
void RecordCalls(u32 screen);

inline constexpr u32 kColourRecords = 80;
inline constexpr s32 kScreenType = 4;

class InventoryTest : public family_a_testing::FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    Calls().clear();
    FittedItemAnswer() = 0xFFFFFFFFu;
    std::memset(guest::HostAddress(SaveDataA.address()), 0, sizeof(SaveDataABlock));
    for (u32 k = 0; k < kSaveSlotCount; ++k) SaveSlot::Clear(GetSaveDataSlot(k));
    // Colour record i is {i, i + 1, i + 2, 200}: a tint tells its entry.
    PlantColourRecords(kColourRecords, 0, 200);
    assembler_ = PlantAssembler();
  }
  void TearDown() override {
    *GridTableInstance = 0;
    *TuningTablesInstance = 0;
    FamilyAScreenTest::TearDown();
  }

  // Plants `items` as the owned items of `category` (and the only ones), progress entries
  // `firstIndex` on in order. The grid cell lists them in the given order; the row-column cell
  // holds `records` records (all when -1), so the items after that many have no record.
  void PlantItems(u32 category, const std::vector<Item>& items, s32 records = -1, u32 firstIndex = 0) {
    for (u32 i = 0; i < kProgressItemCount; ++i) {
      ProgressItem* p = guest::View<ProgressItem>(SaveDataBody::GetEntry(GetSaveDataBody(), i));
      p->column = 0xFFFF;
      p->key = 0xFFFF;
    }
    const u32 grid = OperatorNew(sizeof(GridTable));
    std::memset(guest::HostAddress(grid), 0, sizeof(GridTable));
    guest::View<GridTable>(grid)->selectedRow = kGridNoSelectedRow;
    const u32 n = static_cast<u32>(items.size());
    const u32 gridItems = OperatorNew(n * sizeof(GridItem) + 4);
    std::memset(guest::HostAddress(gridItems), 0, n * sizeof(GridItem));
    GridCell* cell = guest::View<GridCell>(GetGridCell(grid, 0, category));
    cell->itemCount = static_cast<u16>(n);
    cell->items = gridItems;

    const u32 tuning = OperatorNew(sizeof(TuningTables));
    std::memset(guest::HostAddress(tuning), 0, sizeof(TuningTables));
    const u32 recordCount = records < 0 ? n : static_cast<u32>(records);
    const u32 rowRecords = OperatorNew(recordCount * kRowColumnRecordSize + 4);
    std::memset(guest::HostAddress(rowRecords), 0, recordCount * kRowColumnRecordSize);
    RowColumnCell* rc = guest::View<RowColumnCell>(
        GetRowColumnCell(tuning + offsetof(TuningTables, rowColumnTable), 0, static_cast<s32>(category)));
    rc->count = static_cast<s32>(recordCount);
    rc->records = rowRecords;

    for (u32 i = 0; i < n; ++i) {
      const Item& it = items[i];
      GridItem* g = guest::View<GridItem>(gridItems + i * sizeof(GridItem));
      g->key = it.key;
      g->nameId = it.nameId != 0 ? it.nameId : 5000u + it.key;
      g->descriptionId = 6000u + it.key;
      if (i < recordCount) {
        const u32 r = rowRecords + i * kRowColumnRecordSize;
        guest::View<RowColumnRecord>(r)->rankIndex = it.grade;
        guest::Store16(r + 18, static_cast<u16>(it.ratioA[0]));
        guest::Store16(r + 20, static_cast<u16>(it.ratioA[1]));
        guest::Store16(r + 30, static_cast<u16>(it.ratioB[0]));
        guest::Store16(r + 26, static_cast<u16>(it.ratioB[1]));
      }
      const u32 index = firstIndex + i;
      ProgressItem* p = guest::View<ProgressItem>(SaveDataBody::GetEntry(GetSaveDataBody(), index));
      p->column = static_cast<u16>(category);
      p->key = it.key;
      p->level = it.value;
      for (u32 b : it.builds) guest::View<SaveSlot>(GetSaveDataSlot(b))->entries[category].itemId = static_cast<u16>(index);
    }
    *GridTableInstance = grid;
    *TuningTablesInstance = tuning;
  }

  // Builds an inventory list of screen type kScreenType for `category` with sort mode `sortMode`.
  u32 BuildList(u32 category, s32 sortMode = 0) {
    SetSelectionWord(SelectionRecord::kCategory, static_cast<s32>(category));
    SetSelectionWord(SelectionRecord::kInventorySortMode, sortMode);
    return Build(sizeof(InventoryListScreen), guest::FunctionAddress(&InventoryListScreen::Construct),
                 MakeParams(kScreenType));
  }
  static InventoryListScreen* List(u32 screen) { return guest::View<InventoryListScreen>(screen); }
  static const ListState& Cursor(u32 screen) { return List(screen)->base.listState; }
  static std::vector<s32> Keys(u32 screen) {
    std::vector<s32> keys;
    for (u32 i = 0; i < List(screen)->entryCount; ++i) keys.push_back(List(screen)->entries[i].key);
    return keys;
  }
  static u32 ElementOf(u32 screen) { return screen + kElementOffset; }
  static const InventoryRowSlotRecord& RowSlots(u32 k) { return (*InventoryRowSlots)[k]; }
  static std::string Text(u32 address) { return address != 0 ? std::string(guest::View<char>(address)) : std::string(); }

  // The tint a slot gets from colour record `entry`: red, green, blue.
  static std::vector<f32> ColourOf(s32 entry) {
    const f32 k = *FamilyAColourScale;
    return {static_cast<f32>(entry) * k, static_cast<f32>(entry + 1) * k, static_cast<f32>(entry + 2) * k};
  }
  std::vector<f32> TintOf(s32 slot) const {
    const SlotRecord* r = Slot(slot);
    return {r->tint[0], r->tint[1], r->tint[2]};
  }

  family_a_testing::PlantedAssembler assembler_;
};

}  // namespace game::inventory_testing
