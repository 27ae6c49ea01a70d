#include "game/framework/screens_a/item_slot_screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/record_table116.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

using family_a_testing::FamilyAScreenTest;

constexpr u32 kSlotColourEntries = 40;
constexpr s32 kTypeA = 22;
constexpr s32 kTypeB = 23;

class ItemSlotScreenTest : public FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    PlantColourRecords(kSlotColourEntries, 1, 255);
  }
  void TearDown() override {
    *RecordTable116Ptr = 0;
    FamilyAScreenTest::TearDown();
  }

  // Publishes item records with these keys (selectors 0).
  void PlantItems(const std::vector<u16>& keys) {
    const u32 records = OperatorNew(static_cast<u32>(keys.size()) * sizeof(TableRecord116) + 16);
    std::memset(guest::HostAddress(records), 0, keys.size() * sizeof(TableRecord116));
    for (u32 i = 0; i < keys.size(); ++i) {
      guest::View<TableRecord116>(records + i * sizeof(TableRecord116))->key = keys[i];
    }
    const u32 table = OperatorNew(sizeof(RecordTable116));
    guest::View<RecordTable116>(table)->count = static_cast<u32>(keys.size());
    guest::View<RecordTable116>(table)->records = records;
    *RecordTable116Ptr = table;
  }

  u32 BuildSlots(s32 type, const std::vector<std::pair<u32, s32>>& words = {}) {
    return Build(sizeof(ItemSlotScreen), guest::FunctionAddress(&ItemSlotScreen::ConstructForType),
                 MakeParams(type, words));
  }
  static ItemSlotScreen* S(u32 screen) { return guest::View<ItemSlotScreen>(screen); }
  static void Action(u32 screen, u32 action) {
    guest::CallVirtual<void>(screen + kElementOffset, FrameworkElement::kFirstInputActionSlot + action);
  }
  static s32 NextWord(u32 screen, u32 word) { return Screen(screen)->nextParams.Get(word); }
  static u32 Stage(u32 screen) { return guest::View<StagedObject>(screen)->stage; }
  static std::string RowText(u32 r) { return (*ItemSlotRows)[r].text; }
  static void SetRowText(u32 r, const char* text) { std::strcpy((*ItemSlotRows)[r].text, text); }
  static u32 RowTextAddress(u32 r) {
    return ItemSlotRows.address() + r * sizeof(ItemSlotRow) + offsetof(ItemSlotRow, text);
  }
  static f32 Scaled(u32 component) { return static_cast<f32>(component) * (1.0f / 255.0f); }

};

TEST_F(ItemSlotScreenTest, ConstructionSetsTheListOfFiveRowsAndTheListTypeOfTheOwnType) {
  struct Case {
    s32 type;
    s32 listType;
    u32 caption;
    u32 firstLabel;
  };
  for (const Case& c : {Case{kTypeA, 24, 14080, 14070}, Case{kTypeB, 25, 14081, 14074}}) {
    SCOPED_TRACE(c.type);
    const u32 screen = BuildSlots(c.type, {{ScreenCreateParams::kReturnRow, 2}});
    EXPECT_EQ(Screen(screen)->createParams.Get(ScreenCreateParams::kScreenCode), 151);
    EXPECT_EQ(S(screen)->linkedListType, c.listType);
    const ListState& l = Screen(screen)->listState;
    const s32 expected[8] = {1, 1, 5, 5, 2, 0, 0, 0};
    const s32 actual[8] = {l.enabled, l.wrap, l.entryCount, l.rowsPerPage, l.rowInPage, l.topEntry, l.upperScrollRow,
                           l.lowerScrollRow};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(actual[i], expected[i]) << "word " << i;
    EXPECT_EQ(Element(screen)->inputState, 0u);
    for (u32 r = 0; r < kItemSlotRowCount; ++r) {
      EXPECT_EQ(S(screen)->rowStates[r].enabled, 1u);
      EXPECT_EQ(S(screen)->rowStates[r].highlighted, r == 2 ? 1u : 0u);
    }
    EXPECT_EQ(Slot(636)->stringId, c.caption);
    EXPECT_EQ(Slot(637)->stringId, c.caption);
    for (u32 r = 0; r < kItemSlotPartRows; ++r) EXPECT_EQ(Slot(652 + static_cast<s32>(r))->stringId, c.firstLabel + r);
  }
}

TEST_F(ItemSlotScreenTest, TheReturnRowIsHighlightedWithThePulseTint) {
  const u32 screen = BuildSlots(kTypeA, {{ScreenCreateParams::kReturnRow, 3}});
  Screen(screen)->pulse.array.records[0].current = 51.0f;
  guest::CallVirtual<void>(screen, ScreenObject::kRefreshRowsSlot);
  for (u32 r = 0; r < kItemSlotRowCount; ++r) {
    SCOPED_TRACE(r);
    const ItemSlotRow& row = (*ItemSlotRows)[r];
    const bool lit = r == 3;
    EXPECT_EQ(S(screen)->rowStates[r].highlighted, lit ? 1u : 0u);
    EXPECT_EQ(Slot(row.normalSlot)->hidden, lit ? 1u : 0u);
    EXPECT_EQ(Slot(row.highlightSlot)->hidden, lit ? 0u : 1u);
    EXPECT_EQ(Slot(row.focusSlot)->hidden, lit ? 0u : 1u);
    EXPECT_EQ(Slot(row.labelSlot)->hidden, 0u);
    for (u32 i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Slot(row.highlightSlot)->tint[i], Scaled(51));
  }
}

TEST_F(ItemSlotScreenTest, TheHighlightFollowsTheCursorEveryFrame) {
  const u32 screen = BuildSlots(kTypeA, {{ScreenCreateParams::kReturnRow, 4}});
  ScreenObject::StepList(screen, 0, 1, 0, 0, 0);  // wraps to row 0
  guest::CallVirtual<void>(screen, ScreenObject::kUpdateSlot);
  EXPECT_EQ(S(screen)->rowStates[0].highlighted, 1u);
  EXPECT_EQ(S(screen)->rowStates[4].highlighted, 0u);
  EXPECT_EQ(Slot((*ItemSlotRows)[0].highlightSlot)->hidden, 0u);
  EXPECT_EQ(Slot((*ItemSlotRows)[4].highlightSlot)->hidden, 1u);
}

TEST_F(ItemSlotScreenTest, TheEndRowLabelFollowsItsHighlightAndTheOtherLabelsKeepTheirTint) {
  for (s32 returnRow : {4, 0}) {
    SCOPED_TRACE(returnRow);
    const u32 screen = BuildSlots(kTypeB, {{ScreenCreateParams::kReturnRow, returnRow}});
    for (u32 r = 0; r < kItemSlotPartRows; ++r) Slot((*ItemSlotRows)[r].labelSlot)->tint[0] = 0.5f;
    guest::CallVirtual<void>(screen, ScreenObject::kRefreshRowsSlot);
    const u32 entry = returnRow == 4 ? 33 : 34;
    const SlotRecord* label = Slot((*ItemSlotRows)[4].labelSlot);
    EXPECT_FLOAT_EQ(label->tint[0], Scaled(entry + 1));
    EXPECT_FLOAT_EQ(label->tint[1], Scaled(entry + 2));
    EXPECT_FLOAT_EQ(label->tint[2], Scaled(entry + 3));
    for (u32 r = 0; r < kItemSlotPartRows; ++r) EXPECT_FLOAT_EQ(Slot((*ItemSlotRows)[r].labelSlot)->tint[0], 0.5f);
  }
}

// Rows 0..3 show the build record's parts of the own type's positions; a part without an item
// record keeps the row's text but is still recorded.
TEST_F(ItemSlotScreenTest, RowsShowTheBuildRecordsPartsOfTheOwnTypesPositions) {
  struct Case {
    s32 type;
    u32 positions[4];
  };
  for (const Case& c : {Case{kTypeA, {29, 30, 27, 28}}, Case{kTypeB, {32, 33, 34, 31}}}) {
    SCOPED_TRACE(c.type);
    const auto assembler = PlantAssembler();
    const u16 ids[4] = {501, 777, 503, 0xFFFF};  // 777 and 0xFFFF have no record
    for (u32 r = 0; r < 4; ++r) assembler.SetPartId(c.positions[r], ids[r]);
    PlantItems({501, 503});
    for (u32 r = 0; r < 4; ++r) SetRowText(r, "old");

    const u32 screen = BuildSlots(c.type);
    const s32 expectedIds[4] = {501, 777, 503, -1};
    for (u32 r = 0; r < 4; ++r) {
      SCOPED_TRACE(r);
      const bool found = ids[r] == 501 || ids[r] == 503;
      EXPECT_EQ(S(screen)->rowPartIds[r], expectedIds[r]);
      EXPECT_EQ(static_cast<u16>(Ctx()->workSlot.partIds[c.positions[r]]), ids[r]);
      const SlotRecord* name = Slot(ItemSlotScreen::kFirstNameSlot + static_cast<s32>(r));
      EXPECT_EQ(RowText(r) == "old", !found);
      EXPECT_EQ(name->text, found ? RowTextAddress(r) : 0u);  // the screen's build of the slots clears it
    }
  }
}

TEST_F(ItemSlotScreenTest, WithoutAnAssembledObjectTheRowsKeepTheirTextsAndNoPartIsRecorded) {
  PlantItems({0});
  for (u32 r = 0; r < 4; ++r) SetRowText(r, "old");
  Ctx()->workSlot.partIds[29] = 1234;
  const u32 screen = BuildSlots(kTypeA);
  for (u32 r = 0; r < 4; ++r) {
    EXPECT_EQ(RowText(r), "old");
    EXPECT_EQ(S(screen)->rowPartIds[r], 0);
  }
  EXPECT_EQ(Ctx()->workSlot.partIds[29], 1234);
  EXPECT_EQ(S(screen)->linkedListType, 24);
}

TEST_F(ItemSlotScreenTest, AcceptOpensTheListOfAPartRowOrTypeNineteenFromTheEndRow) {
  struct Case {
    s32 type;
    s32 row;
    s32 nextType;
    s32 openerRow;
    s32 returnRow;
    s32 preselect;
  };
  // The own opener row is 2; the parts of rows 0..3 are 11, 12, 13, 14.
  const Case cases[] = {
      {kTypeA, 0, 24, 0, 0, 11}, {kTypeA, 3, 24, 3, 0, 14}, {kTypeB, 1, 25, 1, 0, 12},
      {kTypeB, 2, 25, 2, 0, 13}, {kTypeA, 4, 19, 4, 2, 0},  {kTypeB, 4, 19, 4, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " row " << c.row);
    const u32 screen = BuildSlots(c.type, {{ScreenCreateParams::kOpenerRow, 2}, {ScreenCreateParams::kReturnRow, c.row}});
    for (u32 r = 0; r < 4; ++r) S(screen)->rowPartIds[r] = static_cast<s32>(11 + r);
    Action(screen, ScreenObject::kAcceptAction);
    EXPECT_EQ(NextWord(screen, ScreenCreateParams::kType), c.nextType);
    EXPECT_EQ(NextWord(screen, ScreenCreateParams::kOpenerRow), c.openerRow);
    EXPECT_EQ(NextWord(screen, ScreenCreateParams::kReturnRow), c.returnRow);
    EXPECT_EQ(NextWord(screen, ScreenCreateParams::kPreselectId), c.preselect);
    EXPECT_EQ(NextWord(screen, ScreenCreateParams::kLeavingBack), 0);
    EXPECT_EQ(Stage(screen), 3u);
  }
}

// The accepted row comes from the list cursor: outside the five rows, or on a disabled row, or
// without a list type, nothing happens (and no row state is read past the five).
TEST_F(ItemSlotScreenTest, AcceptOutsideTheRowsOnADisabledRowOrWithoutAListTypeDoesNothing) {
  struct Case {
    s32 rowInPage;
    s32 topEntry;
    bool disable;
    bool noListType;
  };
  const Case cases[] = {{4, 1, false, false}, {4, 3, false, false}, {0, -1, false, false},
                        {1, 0, true, false},  {4, 0, true, false},  {1, 0, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.rowInPage << " top " << c.topEntry);
    const u32 screen = BuildSlots(kTypeA);
    Screen(screen)->listState.rowInPage = c.rowInPage;
    Screen(screen)->listState.topEntry = c.topEntry;
    if (c.disable) S(screen)->rowStates[c.rowInPage].enabled = 0;
    if (c.noListType) S(screen)->linkedListType = -1;
    Action(screen, ScreenObject::kAcceptAction);
    EXPECT_EQ(NextWord(screen, ScreenCreateParams::kType), kNoScreenType);
    EXPECT_EQ(Stage(screen), 0u);
  }
  // A row whose state would lie at console address 0: tested before it is read.
  const u32 screen = BuildSlots(kTypeA);
  Screen(screen)->listState.rowInPage = 0;
  Screen(screen)->listState.topEntry = -static_cast<s32>((screen + offsetof(ItemSlotScreen, rowStates)) / 8);
  Action(screen, ScreenObject::kAcceptAction);
  EXPECT_EQ(Stage(screen), 0u);
}

TEST_F(ItemSlotScreenTest, BackForgetsTheTypesCursorAndOpensTypeNineteen) {
  SetMemory(kTypeB, 4, 6);
  SetMemory(kTypeB, 5, 3);
  SetMemory(kTypeB, 6, 9);
  const u32 screen = BuildSlots(kTypeB, {{ScreenCreateParams::kOpenerRow, 3}});
  Action(screen, ScreenObject::kBackAction);
  EXPECT_EQ(Memory(kTypeB, 4), 0);
  EXPECT_EQ(Memory(kTypeB, 5), 0);
  EXPECT_EQ(Memory(kTypeB, 6), 9);
  EXPECT_EQ(NextWord(screen, ScreenCreateParams::kLeavingBack), 1);
  EXPECT_EQ(NextWord(screen, ScreenCreateParams::kType), 19);
  EXPECT_EQ(NextWord(screen, ScreenCreateParams::kOpenerRow), 0);
  EXPECT_EQ(NextWord(screen, ScreenCreateParams::kReturnRow), 3);
  EXPECT_EQ(Stage(screen), 4u);
}

// The draw shows the bars, frame, labels and names the cursor row asks for.
TEST_F(ItemSlotScreenTest, DrawShowsTheRowsOfTheCursorRow) {
  const u32 screen = BuildSlots(kTypeA, {{ScreenCreateParams::kReturnRow, 1}});
  std::set<s32> rowSlots;
  for (const ItemSlotRow& row : *ItemSlotRows) {
    for (s32 slot : {row.normalSlot.get(), row.highlightSlot.get(), row.focusSlot.get(), row.labelSlot.get(),
                     row.extraSlot.get()}) {
      if (slot > 0) rowSlots.insert(slot);
    }
  }
  // The other slots are hidden, so the draw holds the rows' slots only.
  for (s32 i = 0; i < family_a_testing::kSampleSlotCount; ++i) {
    if (rowSlots.count(i) == 0) Slot(i)->hidden = 1;
  }
  const std::set<s32> drawn = DrawnSlots(screen);
  const std::set<s32> expected = {640, 642, 643, 644,       // normal bars
                                  646, 662,                 // row 1's highlight bar and focus frame
                                  652, 653, 654, 655, 656,  // labels
                                  657, 658, 659, 660};      // item names
  EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace game
