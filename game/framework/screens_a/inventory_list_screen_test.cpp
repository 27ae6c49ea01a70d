#include "game/framework/screens_a/inventory_list_screen.h"

#include <gtest/gtest.h>

#include <set>

#include "game/framework/screens_a/inventory_test_support.h"
#include "runtime/cpu/call.h"

namespace game::inventory_testing {

namespace {

void Log(u32 slot, std::vector<u32> args) { Calls().push_back({slot, std::move(args)}); }
void Rec_SetPromptEnabled(u32, u32 prompt, u32 on) { Log(ScreenObject::kSetPromptEnabledSlot, {prompt, on}); }
void Rec_FitItem(u32, u32 category, u32 item) { Log(ScreenObject::kFitItemSlot, {category, item}); }
u32 Rec_GetFittedItem(u32, u32 category) {
  Log(ScreenObject::kGetFittedItemSlot, {category});
  return FittedItemAnswer();
}
void Rec_ResetAssembly(u32, u32 value) { Log(ScreenObject::kResetAssemblySlot, {value}); }
void Rec_RefreshAssembly(u32, u32 value, u32 category) { Log(ScreenObject::kRefreshAssemblySlot, {value, category}); }
void Rec_ShowMessage(u32, u32 text, u32 argument, u32 kind) { Log(ScreenObject::kShowMessageSlot, {text, argument, kind}); }
void Rec_OnOwnerState(u32) { Log(ScreenObject::kOnOwnerStateSlot, {}); }

GUEST_FUNCTION_AUTO(Rec_SetPromptEnabled);
GUEST_FUNCTION_AUTO(Rec_FitItem);
GUEST_FUNCTION_AUTO(Rec_GetFittedItem);
GUEST_FUNCTION_AUTO(Rec_ResetAssembly);
GUEST_FUNCTION_AUTO(Rec_RefreshAssembly);
GUEST_FUNCTION_AUTO(Rec_ShowMessage);
GUEST_FUNCTION_AUTO(Rec_OnOwnerState);

}  // namespace

std::vector<Call>& Calls() {
  static std::vector<Call> calls;
  return calls;
}
u32& FittedItemAnswer() {
  static u32 answer = 0xFFFFFFFFu;
  return answer;
}

void RecordCalls(u32 screen) {
  const u32 slots = InventoryListScreenTable.slot_count();
  const u32 table = OperatorNew(slots * 4);
  std::memcpy(guest::HostAddress(table), guest::HostAddress(InventoryListScreenTable.address()), slots * 4);
  const std::pair<u32, u32> recorded[] = {
      {ScreenObject::kSetPromptEnabledSlot, guest::FunctionAddress(&Rec_SetPromptEnabled)},
      {ScreenObject::kFitItemSlot, guest::FunctionAddress(&Rec_FitItem)},
      {ScreenObject::kGetFittedItemSlot, guest::FunctionAddress(&Rec_GetFittedItem)},
      {ScreenObject::kResetAssemblySlot, guest::FunctionAddress(&Rec_ResetAssembly)},
      {ScreenObject::kRefreshAssemblySlot, guest::FunctionAddress(&Rec_RefreshAssembly)},
      {ScreenObject::kShowMessageSlot, guest::FunctionAddress(&Rec_ShowMessage)},
      {ScreenObject::kOnOwnerStateSlot, guest::FunctionAddress(&Rec_OnOwnerState)},
  };
  for (const auto& [slot, function] : recorded) guest::Store32(table + 4 * slot, function);
  guest::Store32(screen, table);
}

namespace {

using InventoryListTest = InventoryTest;

constexpr u32 kCategory = 9;

std::vector<Item> Numbered(u16 count) {
  std::vector<Item> items;
  for (u16 i = 0; i < count; ++i) items.push_back({static_cast<u16>(100 + i)});
  return items;
}

TEST_F(InventoryListTest, ConstructionMarksTheScreenAndShowsTheCategory) {
  PlantItems(kCategory, Numbered(3));
  const u32 screen = BuildList(kCategory);
  InventoryListScreen* s = List(screen);
  EXPECT_EQ(s->base.base.element.cueMask, 0x00FF00EFu);
  EXPECT_EQ(s->base.createParams.Get(ScreenCreateParams::kScreenCode), 144);
  EXPECT_EQ(s->base.base.element.inputState, 0u);
  EXPECT_EQ(s->categoryKey, kCategory);
  EXPECT_EQ(s->entryCount, 3u);
  for (u32 k = 0; k < kInventoryRows; ++k) {
    EXPECT_EQ(s->rowStates[k].enabled, 1u) << k;
    EXPECT_EQ(s->rowStates[k].highlighted, k == 0 ? 1u : 0u) << k;
  }
  EXPECT_EQ(Type(94)->hidden, 0u);
  EXPECT_EQ(Type(104)->hidden, 0u);
  EXPECT_EQ(Type(103)->hidden, 1u);
  EXPECT_EQ(Slot(103)->imageNode, ScreenObjectContext::GetIconByKind(context_, kCategory));
  EXPECT_NE(Slot(103)->imageNode, 0u);
  EXPECT_EQ(Slot(104)->stringId, GetPointerTable11Entry(kCategory));
  EXPECT_EQ(Slot(105)->stringId, GetPointerTable11Entry(kCategory));
  // The id list: the category picture, then each row's picture and grade slots.
  std::vector<s32> ids{103};
  for (u32 k = 0; k < kInventoryRows; ++k) {
    ids.push_back(RowSlots(k).pictureSlot);
    ids.push_back(RowSlots(k).gradeSlot);
  }
  for (u32 i = 0; i < kScreenIdListSize; ++i) {
    EXPECT_EQ(s->base.idList[i], i < ids.size() ? ids[i] : -1) << i;
  }
}

// The cursor a visit opens on, from what the last visit left in the screen memory.
TEST_F(InventoryListTest, TheCursorOpensWhereTheLastVisitLeftTheItem) {
  struct Case {
    const char* name;
    u16 items;
    s32 savedKey, savedIndex, savedCount, savedRow, savedFirst;
    s32 row, first;
  };
  const Case cases[] = {
      {"first visit", 20, -1, -1, -1, 0, 0, 0, 0},
      {"saved columns restore", 20, 110, 10, 20, 5, 5, 5, 5},
      // One item was added before it: 12 became 13, the list restarts and steps down 13 times.
      {"item moved from 12 to 13", 21, 113, 13, 20, 4, 8, 5, 8},
      // The count changed but the item is still where the saved row and top say: row 0 of item 0.
      {"count changed, item in place", 21, 112, 12, 20, 4, 8, 0, 0},
      {"item gone", 20, 999, 999, 20, 3, 6, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlantItems(kCategory, Numbered(c.items));
    SetMemory(kScreenType, InventoryListScreen::kMemoryItemId, c.savedKey);
    SetMemory(kScreenType, InventoryListScreen::kMemoryProgressIndex, c.savedIndex);
    SetMemory(kScreenType, InventoryListScreen::kMemoryCount, c.savedCount);
    SetMemory(kScreenType, InventoryListScreen::kMemoryCursorRow, c.savedRow);
    SetMemory(kScreenType, InventoryListScreen::kMemoryFirstVisible, c.savedFirst);
    const u32 screen = BuildList(kCategory);
    EXPECT_EQ(Cursor(screen).rowInPage, c.row);
    EXPECT_EQ(Cursor(screen).topEntry, c.first);
    EXPECT_EQ(Cursor(screen).entryCount, c.items);
    EXPECT_EQ(Cursor(screen).rowsPerPage, 8);
    EXPECT_EQ(Cursor(screen).upperScrollRow, 2);
    EXPECT_EQ(Cursor(screen).lowerScrollRow, 5);
  }
}

// The sort mode comes from the selection words; one outside 0..4 sorts, and is kept, as 0.
TEST_F(InventoryListTest, SortModesSelectTheirOrderAndLabel) {
  struct Case {
    s32 stored;
    u32 mode;
    u32 label;
  };
  const Case cases[] = {{0, 0, 13653}, {1, 1, 13654}, {2, 2, 13655}, {3, 3, 13656},
                        {4, 4, 15008}, {5, 0, 13653}, {-1, 0, 13653}, {1000, 0, 13653}};
  // Grades 2, 0, 1 and values 10, 30, 20: grade order and value order differ from key order.
  PlantItems(kCategory, {{.key = 7, .value = 10, .grade = 2}, {.key = 8, .value = 30, .grade = 0},
                         {.key = 9, .value = 20, .grade = 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const u32 screen = BuildList(kCategory, c.stored);
    EXPECT_EQ(List(screen)->sortMode, c.mode);
    EXPECT_EQ(Slot(InventoryListScreen::kSortLabelSlot)->stringId, c.label);
    // Grade 0, 1, 2 (mode 0) and value 30, 20, 10 (mode 3) both give 8, 9, 7; names (none
    // loaded, mode 1) and builds (none, mode 4) decide nothing and fall back to the keys.
    if (c.mode == 0 || c.mode == 3) {
      EXPECT_EQ(Keys(screen), (std::vector<s32>{8, 9, 7}));
    } else if (c.mode == 1 || c.mode == 4) {
      EXPECT_EQ(Keys(screen), (std::vector<s32>{7, 8, 9}));
    }
  }
}

TEST_F(InventoryListTest, CyclingTheSortGoesFromFourBackToZeroAndKeepsTheCursorRow) {
  PlantItems(kCategory, {{.key = 7, .value = 10, .grade = 2}, {.key = 8, .value = 30, .grade = 0},
                         {.key = 9, .value = 20, .grade = 1}});
  const u32 screen = BuildList(kCategory, 3);
  ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  RecordCalls(screen);
  const std::pair<u32, u32> steps[] = {{4, 15008}, {0, 13653}, {1, 13654}};
  for (const auto& [mode, label] : steps) {
    guest::CallVirtual<void>(ElementOf(screen), FrameworkElement::kFirstInputActionSlot +
                                                    InventoryListScreen::kCycleSortAction);
    InventoryListScreen::RefreshDisplay(screen);
    EXPECT_EQ(List(screen)->sortMode, mode);
    EXPECT_EQ(Slot(InventoryListScreen::kSortLabelSlot)->stringId, label);
    EXPECT_EQ(Cursor(screen).rowInPage, 1);
  }
  EXPECT_EQ(Keys(screen), (std::vector<s32>{7, 8, 9}));  // mode 1: no names loaded, so by key
  // The assembler lists no entity 0: nothing is refreshed.
  EXPECT_TRUE(Calls().empty());

  guest::View<EntityAssembler>(assembler_.assembler)->listedIds[1] = 0;
  guest::CallVirtual<void>(ElementOf(screen), FrameworkElement::kFirstInputActionSlot +
                                                  InventoryListScreen::kCycleSortAction);
  EXPECT_EQ(Calls(), (std::vector<Call>{{ScreenObject::kRefreshAssemblySlot, {0, kCategory}}}));
}

// Moving the cursor fits the highlighted item unless it is fitted already.
TEST_F(InventoryListTest, FocusFitsTheHighlightedItem) {
  PlantItems(kCategory, Numbered(3));
  const u32 screen = BuildList(kCategory);
  RecordCalls(screen);
  ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  FittedItemAnswer() = 101;
  guest::CallVirtual<void>(ElementOf(screen), ScreenObject::kStepPulseSlot);
  EXPECT_EQ(Calls(), (std::vector<Call>{{ScreenObject::kGetFittedItemSlot, {kCategory}}}));

  Calls().clear();
  FittedItemAnswer() = 100;
  guest::CallVirtual<void>(ElementOf(screen), ScreenObject::kStepPulseSlot);
  EXPECT_EQ(Calls(), (std::vector<Call>{{ScreenObject::kGetFittedItemSlot, {kCategory}},
                                        {ScreenObject::kResetAssemblySlot, {0}},
                                        {ScreenObject::kFitItemSlot, {kCategory, 101}}}));

  // With entity 0 listed the assembly is not reset first.
  Calls().clear();
  guest::View<EntityAssembler>(assembler_.assembler)->listedIds[0] = 0;
  guest::CallVirtual<void>(ElementOf(screen), ScreenObject::kStepPulseSlot);
  EXPECT_EQ(Calls(), (std::vector<Call>{{ScreenObject::kGetFittedItemSlot, {kCategory}},
                                        {ScreenObject::kFitItemSlot, {kCategory, 101}}}));
}

// An empty list has only the cleared entry 0: nothing is fitted, checked, previewed or left.
TEST_F(InventoryListTest, AnEmptyListNeitherFitsNorAccepts) {
  PlantItems(kCategory, {});
  const u32 screen = BuildList(kCategory);
  EXPECT_EQ(List(screen)->entryCount, 0u);
  RecordCalls(screen);
  guest::CallVirtual<void>(ElementOf(screen), ScreenObject::kStepPulseSlot);
  guest::CallVirtual<void>(ElementOf(screen), FrameworkElement::kFirstInputActionSlot + ScreenObject::kAcceptAction);
  InventoryListScreen::AcceptSelection(screen);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(List(screen)->base.nextParams.Get(ScreenCreateParams::kType), -1);
  EXPECT_EQ(List(screen)->base.base.staged.stage, 0u);
  EXPECT_EQ(Selection().words[SelectionRecord::kItemId], 0);
}

// Accepting: an item another build uses shows notice 16 and stays; a build over either limit shows
// its message and stays (the limit itself is allowed); otherwise the screen leaves to type 9.
TEST_F(InventoryListTest, AcceptRefusesItemsOfOtherBuildsAndBuildsOverTheLimit) {
  struct Case {
    const char* name;
    Item item;
    u32 currentBuild;
    std::vector<Call> calls;
    bool leaves;
  };
  const Call noticeOn{ScreenObject::kSetPromptEnabledSlot, {16, 1}};
  const Call noticeOff{ScreenObject::kSetPromptEnabledSlot, {16, 0}};
  const Call fitted{ScreenObject::kGetFittedItemSlot, {kCategory}};
  const Case cases[] = {
      {"fitted to another build", {.key = 40, .builds = {2}}, 0, {noticeOn}, false},
      {"fitted to the current build only", {.key = 40, .builds = {3}}, 3, {noticeOff, fitted}, true},
      {"ratio A above the limit", {.key = 40, .ratioA = {3, 2}}, 0,
       {noticeOff, {ScreenObject::kShowMessageSlot, {30184, 0, 8}}}, false},
      {"ratio B above the limit", {.key = 40, .ratioA = {1, 2}, .ratioB = {3, 2}}, 0,
       {noticeOff, {ScreenObject::kShowMessageSlot, {30185, 1, 8}}}, false},
      {"ratio A at the limit", {.key = 40, .ratioA = {2, 2}, .ratioB = {2, 2}}, 0, {noticeOff, fitted}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls().clear();
    for (u32 k = 0; k < kSaveSlotCount; ++k) SaveSlot::Clear(GetSaveDataSlot(k));
    Ctx()->selection = c.currentBuild;
    PlantItems(kCategory, {c.item});
    FittedItemAnswer() = 40;
    const u32 screen = BuildList(kCategory);
    RecordCalls(screen);
    guest::CallVirtual<void>(ElementOf(screen), FrameworkElement::kFirstInputActionSlot + ScreenObject::kAcceptAction);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(List(screen)->base.nextParams.Get(ScreenCreateParams::kType), c.leaves ? 9 : -1);
    EXPECT_EQ(List(screen)->base.base.staged.stage, c.leaves ? 3u : 0u);
  }
}

TEST_F(InventoryListTest, AcceptingStoresTheSelectionAndLeavesForward) {
  PlantItems(kCategory, Numbered(12), -1, 30);
  SetSelectionWord(SelectionRecord::kConfirmedItem, 77);
  SetSelectionWord(SelectionRecord::kInventorySortMode, 3);
  const u32 screen = BuildList(kCategory);
  for (int i = 0; i < 9; ++i) ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  ASSERT_EQ(ScreenObject::ListIndex(screen), 9);
  RecordCalls(screen);
  FittedItemAnswer() = 0;
  InventoryListScreen::AcceptSelection(screen);
  EXPECT_EQ(Calls(), (std::vector<Call>{{ScreenObject::kGetFittedItemSlot, {kCategory}},
                                        {ScreenObject::kResetAssemblySlot, {0}},
                                        {ScreenObject::kFitItemSlot, {kCategory, 109}}}));
  const SelectionRecord r = Selection();
  EXPECT_EQ(r.words[SelectionRecord::kCategory], static_cast<s32>(kCategory));
  EXPECT_EQ(r.words[SelectionRecord::kItemId], 109);
  EXPECT_EQ(r.words[SelectionRecord::kProgressIndex], 39);
  EXPECT_EQ(r.words[SelectionRecord::kListPosition], 9);
  EXPECT_EQ(r.words[SelectionRecord::kListLength], 12);
  EXPECT_EQ(r.words[SelectionRecord::kConfirmedItem], 77);
  EXPECT_EQ(r.words[SelectionRecord::kNavigationMode], 3);
  const ScreenCreateParams& next = List(screen)->base.nextParams;
  EXPECT_EQ(next.Get(ScreenCreateParams::kType), 9);
  EXPECT_EQ(next.Get(ScreenCreateParams::kLeavingBack), 0);
  EXPECT_EQ(List(screen)->base.base.staged.stage, 3u);
}

// What a visit leaves for the next one: the cursor, the highlighted item and the count in the
// screen's memory row, the sort order in the selection words.
TEST_F(InventoryListTest, DestructionRemembersTheCursorItemCountAndSortOrder) {
  PlantItems(kCategory, Numbered(20), -1, 5);
  const u32 screen = BuildList(kCategory, 2);
  for (int i = 0; i < 11; ++i) ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  guest::CallVirtual<void>(ElementOf(screen), FrameworkElement::kFirstInputActionSlot +
                                                  InventoryListScreen::kCycleSortAction);
  const InventoryEntry e = *guest::View<InventoryEntry>(InventoryListScreen::HighlightedEntry(screen));
  const s32 row = Cursor(screen).rowInPage;
  const s32 first = Cursor(screen).topEntry;
  Forget(screen);
  guest::CallVirtual<u32>(screen, ScreenObject::kDeletingDestructorSlot, 1u);
  EXPECT_EQ(Memory(kScreenType, 7), e.key);
  EXPECT_EQ(Memory(kScreenType, 8), e.extra);
  EXPECT_EQ(Memory(kScreenType, 9), 20);
  EXPECT_EQ(Memory(kScreenType, 5), row);
  EXPECT_EQ(Memory(kScreenType, 4), first);
  EXPECT_EQ(row + first, 11);
  EXPECT_EQ(Selection().words[SelectionRecord::kInventorySortMode], 3);

  // The next visit opens on the same item.
  const u32 again = BuildList(kCategory, 3);
  EXPECT_EQ(Cursor(again).rowInPage, row);
  EXPECT_EQ(Cursor(again).topEntry, first);
}

TEST_F(InventoryListTest, UpdateAsksTheOwnerForANotice) {
  PlantItems(kCategory, Numbered(2));
  const u32 screen = BuildList(kCategory);
  RecordCalls(screen);
  PlantRequestOwner(0);
  InventoryListScreen::Update(screen);
  EXPECT_TRUE(Calls().empty());
  Owner()->notice = 1;
  InventoryListScreen::Update(screen);
  EXPECT_EQ(Calls(), (std::vector<Call>{{ScreenObject::kOnOwnerStateSlot, {}}}));
}

// The screen drawn: with three items the category slots, the counters and rows 0..2 are on the
// trace; the cursor row shows its bar instead of its background; rows 3..7 are not drawn.
TEST_F(InventoryListTest, DrawShowsTheFilledRowsAndHidesTheRest) {
  PlantItems(kCategory, Numbered(3));
  const u32 screen = BuildList(kCategory);
  HideAllSlots();
  for (s32 slot : {103, 104, 105, 107, 109, 113}) Slot(slot)->hidden = 0;
  ScreenObject::StepList(screen, 0, 1, 0, 0, 0);
  InventoryListScreen::RefreshDisplay(screen);
  const std::set<s32> drawn = DrawnSlots(screen);
  std::set<s32> expected{103, 104, 105, 107, 109, 113};
  for (u32 k = 0; k < 3; ++k) {
    const InventoryRowSlotRecord& r = RowSlots(k);
    expected.insert(k == 1 ? static_cast<s32>(r.highlightSlot) : static_cast<s32>(r.normalSlot));
    for (s32 slot : {r.pictureSlot.get(), r.nameSlot.get(), r.valueFrameSlot.get(), r.valueSlot.get(),
                     r.bandSlot.get(), r.gradeSlot.get()}) {
      expected.insert(slot);
    }
  }
  EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace game::inventory_testing
