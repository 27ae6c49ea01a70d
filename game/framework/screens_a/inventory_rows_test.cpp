#include "game/framework/screens_a/inventory_rows.h"

#include <gtest/gtest.h>

#include <set>

#include "game/framework/screens_a/inventory_test_support.h"

namespace game::inventory_testing {
namespace {

using InventoryRowsTest = InventoryTest;

constexpr u32 kRowsCategory = 3;

// Every slot of row k.
std::vector<s32> RowSlotList(u32 k) {
  const InventoryRowSlotRecord& r = (*InventoryRowSlots)[k];
  return {r.normalSlot,     r.highlightSlot, r.pictureSlot, r.nameSlot,      r.valueFrameSlot,
          r.valueSlot,      r.bandSlot,      r.gradeSlot,   r.buildMarkSlot, r.buildNumberSlot};
}

TEST_F(InventoryRowsTest, EveryRowHasItsOwnSlots) {
  std::set<s32> seen;
  for (u32 k = 0; k < kInventoryRows; ++k) {
    for (s32 slot : RowSlotList(k)) {
      EXPECT_GE(slot, 0);
      EXPECT_LT(slot, family_a_testing::kSampleSlotCount);
      EXPECT_TRUE(seen.insert(slot).second) << slot;
    }
  }
  for (s32 fixed : {103, 104, 105, 107, 109, 113}) EXPECT_FALSE(seen.contains(fixed)) << fixed;
}

// A row's value sets its text and, through its band, the tint of the value and of the band marker.
TEST_F(InventoryRowsTest, ValuesTakeTheirBandColour) {
  struct Case {
    u16 value;
    s32 band;
  };
  const Case cases[] = {{40, 70}, {41, 71}, {99, 72}, {100, 73}, {250, 73}, {0, 70}};
  std::vector<Item> items;
  for (u16 i = 0; i < std::size(cases); ++i) items.push_back({.key = static_cast<u16>(10 + i), .value = cases[i].value});
  PlantItems(kRowsCategory, items);
  const u32 screen = BuildList(kRowsCategory, 0);
  for (u32 k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(cases[k].value);
    const InventoryRowSlotRecord& r = RowSlots(k);
    EXPECT_EQ(Text(Slot(r.valueSlot)->text), std::to_string(cases[k].value));
    EXPECT_EQ(Slot(r.valueSlot)->numberMode, 0u);
    EXPECT_EQ(TintOf(r.valueSlot), ColourOf(cases[k].band));
    EXPECT_EQ(TintOf(r.bandSlot), ColourOf(cases[k].band));
    EXPECT_EQ(Slot(r.bandSlot)->hidden, 0u);
    EXPECT_EQ(TintOf(r.nameSlot), ColourOf(0));
    EXPECT_EQ(Slot(r.nameSlot)->stringId, 5010u + k);
  }
  (void)screen;
}

// The first build (in build order) that uses the item is shown, numbered from 1; the name takes the
// current build's colour only when that build is the current one.
TEST_F(InventoryRowsTest, TheFirstBuildUsingAnItemIsShown) {
  struct Case {
    u32 currentBuild;
    s32 nameColour;
  };
  for (const Case& c : {Case{2, 35}, Case{5, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.currentBuild);
    Ctx()->selection = c.currentBuild;
    PlantItems(kRowsCategory, {{.key = 20, .builds = {2, 5}}, {.key = 21}});
    const u32 screen = BuildList(kRowsCategory, 0);
    (void)screen;
    const InventoryRowSlotRecord& r = RowSlots(0);
    EXPECT_EQ(Slot(r.buildMarkSlot)->hidden, 0u);
    EXPECT_EQ(Slot(r.buildNumberSlot)->hidden, 0u);
    EXPECT_EQ(Text(Slot(r.buildNumberSlot)->text), "3");
    EXPECT_EQ(Slot(r.buildNumberSlot)->numberMode, 0u);
    EXPECT_EQ(TintOf(r.nameSlot), ColourOf(c.nameColour));
    // The item no build uses has neither marker nor number.
    EXPECT_EQ(Slot(RowSlots(1).buildMarkSlot)->hidden, 1u);
    EXPECT_EQ(Slot(RowSlots(1).buildNumberSlot)->hidden, 1u);
    for (u32 k = 0; k < kSaveSlotCount; ++k) SaveSlot::Clear(GetSaveDataSlot(k));
  }
}

// The cursor row shows its bar tinted with the pulse instead of its background; the pictures come
// from the context's icons.
TEST_F(InventoryRowsTest, TheCursorRowShowsThePulsingBarAndRowsTheirPictures) {
  PlantItems(kRowsCategory, {{.key = 30, .grade = 4}, {.key = 31, .grade = 1}, {.key = 32, .grade = 2}});
  const u32 screen = BuildList(kRowsCategory, 0);
  ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  OscillatorRecord& pulse = List(screen)->base.pulse.array.records[0];
  pulse.current = 1.0f;
  FillInventoryRows(screen);
  for (u32 k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const InventoryRowSlotRecord& r = RowSlots(k);
    const bool cursor = k == 1;
    EXPECT_EQ(List(screen)->rowStates[k].highlighted, cursor ? 1u : 0u);
    EXPECT_EQ(Slot(r.normalSlot)->hidden, cursor ? 1u : 0u);
    EXPECT_EQ(Slot(r.highlightSlot)->hidden, cursor ? 0u : 1u);
    const f32 grey = 1.0f * *FamilyAColourScale;
    EXPECT_EQ(TintOf(r.highlightSlot), (std::vector<f32>{grey, grey, grey}));
    const s32 key = List(screen)->entries[k].key;
    EXPECT_EQ(Slot(r.pictureSlot)->imageNode, ScreenObjectContext::GetIconForItem(context_, kRowsCategory, key));
    EXPECT_NE(Slot(r.pictureSlot)->imageNode, 0u);
  }
  // Grade order: grades 1, 2, 4.
  EXPECT_EQ(Slot(RowSlots(0).gradeSlot)->imageNode, ScreenObjectContext::GetIconByLevel(context_, 1));
  EXPECT_EQ(Slot(RowSlots(2).gradeSlot)->imageNode, ScreenObjectContext::GetIconByLevel(context_, 4));
}

// Counters: the count and the 1-based position; rows beyond the count, and a row whose item has no
// record, stay hidden while the rows after it are filled.
TEST_F(InventoryRowsTest, CountersAndHiddenRows) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    s32 records;
    std::vector<u32> filled;
    const char* count;
  };
  // By value, descending: 90 (key 10), 80 (key 20), 70 (key 30). The grid lists key 20 last, and
  // the record cell holds two records, so key 20 has none.
  const std::vector<Item> middleMissing{{.key = 10, .value = 90}, {.key = 30, .value = 70}, {.key = 20, .value = 80}};
  const Case cases[] = {
      {"no items", {}, -1, {}, "0"},
      {"three items", {{.key = 1}, {.key = 2}, {.key = 3}}, -1, {0, 1, 2}, "3"},
      {"a record missing", middleMissing, 2, {0, 2}, "3"},
      {"more than a page", std::vector<Item>(12, Item{.key = 4}), -1, {0, 1, 2, 3, 4, 5, 6, 7}, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Item> items = c.items;
    for (u16 i = 0; i < items.size(); ++i) {
      if (items[i].key == 4) items[i].key = static_cast<u16>(40 + i);
    }
    PlantItems(kRowsCategory, items, c.records);
    const u32 screen = BuildList(kRowsCategory, 3);
    EXPECT_EQ(Text(Slot(InventoryListScreen::kCountSlot)->text), c.count);
    EXPECT_EQ(Text(Slot(InventoryListScreen::kPositionSlot)->text), "1");
    EXPECT_EQ(Slot(InventoryListScreen::kCountSlot)->numberMode, 0u);
    const std::set<u32> filled(c.filled.begin(), c.filled.end());
    for (u32 k = 0; k < kInventoryRows; ++k) {
      const std::vector<s32> slots = RowSlotList(k);
      const bool shown = filled.contains(k);
      // Background or bar, picture, name, value frame, value, band and grade.
      u32 visible = 0;
      for (u32 i = 0; i < 8; ++i) visible += Slot(slots[i])->hidden == 0 ? 1 : 0;
      EXPECT_EQ(visible, shown ? 7u : 0u) << k;
      EXPECT_EQ(Slot(slots[8])->hidden, 1u) << k;
      EXPECT_EQ(Slot(slots[9])->hidden, 1u) << k;
    }
    if (c.records == 2) {
      EXPECT_EQ(Keys(screen), (std::vector<s32>{10, 20, 30}));
    }
  }
}

TEST_F(InventoryRowsTest, ThePositionCountsFromOneAtTheCursor) {
  PlantItems(kRowsCategory, std::vector<Item>{{.key = 1}, {.key = 2}, {.key = 3}, {.key = 4}, {.key = 5}, {.key = 6},
                                          {.key = 7}, {.key = 8}, {.key = 9}, {.key = 10}, {.key = 11}});
  const u32 screen = BuildList(kRowsCategory, 0);
  for (int i = 0; i < 9; ++i) ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  FillInventoryRows(screen);
  EXPECT_EQ(Text(Slot(InventoryListScreen::kPositionSlot)->text), "10");
  // Row j shows entry first + j.
  for (u32 k = 0; k < kInventoryRows; ++k) {
    EXPECT_EQ(Slot(RowSlots(k).nameSlot)->stringId, 5000u + static_cast<u32>(Cursor(screen).topEntry) + k + 1) << k;
  }
}

// Without the item record table (the assembly is not ready) no row is shown.
TEST_F(InventoryRowsTest, NoRowsWithoutTheRecordTable) {
  PlantItems(kRowsCategory, {{.key = 1}, {.key = 2}});
  const u32 screen = BuildList(kRowsCategory, 0);
  *EntityAssemblerInstance = 0;
  FillInventoryRows(screen);
  for (u32 k = 0; k < kInventoryRows; ++k) {
    for (s32 slot : RowSlotList(k)) EXPECT_EQ(Slot(slot)->hidden, 1u) << slot;
  }
  EXPECT_EQ(Text(Slot(InventoryListScreen::kCountSlot)->text), "2");
}

}  // namespace
}  // namespace game::inventory_testing
