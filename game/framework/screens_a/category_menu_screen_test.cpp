#include "game/framework/screens_a/category_menu_screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

#include "game/flow/game_request.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "game/save/progress_model.h"
#include "game/screens/hmcl/hmcl_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

using family_a_testing::FamilyAScreenTest;

constexpr s32 kMenuType = 1;
constexpr u32 kColourEntries = 40;

class CategoryMenuScreenTest : public FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    // Colour records i = {i + 1, i + 2, i + 3}, so every entry's colour is its own.
    PlantColourRecords(kColourEntries, 1, 255);
  }

  u32 BuildMenu() {
    return Build(sizeof(CategoryMenuScreen), guest::FunctionAddress(&CategoryMenuScreen::Construct),
                 MakeParams(kMenuType));
  }
  void Delete(u32 screen) {
    Forget(screen);
    guest::CallVirtual<u32>(screen, ScreenObject::kDeletingDestructorSlot, 1u);
  }
  static CategoryMenuScreen* Menu(u32 screen) { return guest::View<CategoryMenuScreen>(screen); }
  static void Focus(u32 screen, s32 item) { Element(screen)->cursorA.position = item; }
  static void Action(u32 screen, u32 action) {
    guest::CallVirtual<void>(screen + kElementOffset, FrameworkElement::kFirstInputActionSlot + action);
  }
  static void Accept(u32 screen) { Action(screen, ScreenObject::kAcceptAction); }
  // Page changes show with the next refresh (every frame).
  static void Refresh(u32 screen) { guest::CallVirtual<void>(screen, ScreenObject::kRefreshRowsSlot); }
  static void Back(u32 screen) { Action(screen, ScreenObject::kBackAction); }
  static u32 CanAccept(u32 screen) {
    return guest::CallVirtual<u32>(screen + kElementOffset,
                                   FrameworkElement::kFirstIsInputAllowedSlot + ScreenObject::kAcceptAction);
  }
  static s32 NextType(u32 screen) { return Screen(screen)->nextParams.Get(ScreenCreateParams::kType); }
  static s32 LeavingBack(u32 screen) { return Screen(screen)->nextParams.Get(ScreenCreateParams::kLeavingBack); }
  static u32 Stage(u32 screen) { return guest::View<StagedObject>(screen)->stage; }
  static bool PanelHidden(u32 table, s32 page) { return Ty(table, CategoryMenuScreen::kFirstPanelType + page - 1)->hidden != 0; }
  static f32 Scaled(u32 component) { return static_cast<f32>(component) * (1.0f / 255.0f); }
  void ExpectTint(s32 slot, u32 r, u32 g, u32 b) const {
    EXPECT_FLOAT_EQ(Slot(slot)->tint[0], Scaled(r)) << "slot " << slot;
    EXPECT_FLOAT_EQ(Slot(slot)->tint[1], Scaled(g)) << "slot " << slot;
    EXPECT_FLOAT_EQ(Slot(slot)->tint[2], Scaled(b)) << "slot " << slot;
  }
  void UseSaveSlots(u32 count) {
    for (u32 i = 0; i < kSaveSlotCount; ++i) SaveDataA->slots[i].inUse = i < count ? 1 : 0;
  }

};

TEST_F(CategoryMenuScreenTest, ConstructionMarksTheScreenAndOpensTheMainPage) {
  const u32 screen = BuildMenu();
  EXPECT_EQ(Screen(screen)->createParams.Get(ScreenCreateParams::kScreenCode), 140);
  EXPECT_EQ(static_cast<u32>(Element(screen)->cueMask), FrameworkElement::kDefaultCueMask | 0x200u);
  EXPECT_EQ(Menu(screen)->page, 0u);
  EXPECT_EQ(Element(screen)->cursorA.position, 0);
  EXPECT_EQ(Element(screen)->cursorA.count, 7);
  EXPECT_EQ(Element(screen)->cursorA.wrap, 1u);
  EXPECT_EQ(Element(screen)->cursorA.enabled, 1u);
  EXPECT_EQ(Element(screen)->inputState, 0u);
  for (u32 k = 0; k < kCategoryMenuItemCount; ++k) {
    EXPECT_EQ(Menu(screen)->itemState[k].enabled, 1u) << k;
    EXPECT_EQ(Menu(screen)->itemState[k].focused, k == 0 ? 1u : 0u) << k;
  }
  EXPECT_EQ(Slot(27)->stringId, 13620u);
  EXPECT_EQ(Slot(28)->stringId, 13620u);
  EXPECT_EQ(Slot(29)->stringId, 13626u);
  for (s32 page = 1; page <= 3; ++page) EXPECT_TRUE(PanelHidden(table_, page)) << page;
}

TEST_F(CategoryMenuScreenTest, TheFocusedItemsDescriptionShowsOnTheHmclMessageLine) {
  hmcl_testing::ScopedHmclComponent hmcl;
  const u32 description = (*CategoryMenuItems)[0].descriptionId;
  hmcl_testing::PlantLocalizedStrings({{static_cast<s32>(description), "First category"}});
  BuildMenu();
  EXPECT_EQ(hmcl.MessageText(), "First category");
  DestroyLocalizedStringTable();
}

// Every row of the navigation table, and the items beyond each page's rows.
TEST_F(CategoryMenuScreenTest, AcceptFollowsTheNavigationTable) {
  struct Case {
    u32 page;
    s32 item;
    s32 opensPage;  // 0: leaves
    s32 type;
    s32 key;  // -1: the selection keeps its category
  };
  const Case cases[] = {
      {0, 0, 0, 2, 3},   {0, 1, 0, 3, 1},   {0, 2, 1, 0, -1},  {0, 3, 2, 0, -1},  {0, 4, 0, 4, 2},
      {0, 5, 3, 0, -1},  {0, 6, 0, 19, -1}, {1, 0, 0, 6, 5},   {1, 1, 0, 5, 4},   {2, 0, 0, 8, 7},
      {2, 1, 0, 7, 6},   {3, 0, 0, 11, 8},  {3, 1, 0, 13, 10}, {3, 2, 0, 12, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " item " << c.item);
    SetSelectionWord(SelectionRecord::kCategory, 99);
    SetMemory(kMenuType, 1, 1);  // page 1's saved focus
    const u32 screen = BuildMenu();
    CategoryMenuScreen::OpenPage(screen, c.page, 0);
    Focus(screen, c.item);
    Accept(screen);
    EXPECT_EQ(Memory(kMenuType, static_cast<s32>(c.page)), c.item);
    if (c.opensPage != 0) {
      EXPECT_EQ(Menu(screen)->page, static_cast<u32>(c.opensPage));
      EXPECT_EQ(Element(screen)->cursorA.count, static_cast<s32>((*CategoryMenuPageItemCounts)[c.opensPage]));
      EXPECT_EQ(Element(screen)->cursorA.position, Memory(kMenuType, c.opensPage));
      EXPECT_EQ(NextType(screen), kNoScreenType);
      EXPECT_EQ(Stage(screen), 0u);
    } else {
      EXPECT_EQ(NextType(screen), c.type);
      EXPECT_EQ(LeavingBack(screen), 0);
      EXPECT_EQ(Stage(screen), 3u);  // left forward
    }
    EXPECT_EQ(Selection().words[SelectionRecord::kCategory], c.key == -1 ? 99 : c.key);
    Delete(screen);
  }
}

TEST_F(CategoryMenuScreenTest, AcceptBeyondThePageOrOnAPageAboveThreeDoesNothingMore) {
  struct Case {
    u32 page;
    s32 item;
  };
  for (const Case& c : {Case{1, 2}, Case{3, 3}, Case{0, 7}, Case{4, 0}}) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " item " << c.item);
    const u32 screen = BuildMenu();
    CategoryMenuScreen::OpenPage(screen, c.page, 0);
    Focus(screen, c.item);
    Accept(screen);
    if (c.page <= 3) {
      EXPECT_EQ(Memory(kMenuType, static_cast<s32>(c.page)), c.item);  // stored before the look-up
    }
    EXPECT_EQ(Menu(screen)->page, c.page);
    EXPECT_EQ(NextType(screen), kNoScreenType);
    EXPECT_EQ(Stage(screen), 0u);
    Delete(screen);
  }
}

TEST_F(CategoryMenuScreenTest, BackFromASubPageStoresItsFocusAndReturnsToTheMainPageFocus) {
  const u32 screen = BuildMenu();
  Focus(screen, 3);
  Accept(screen);  // opens page 2
  ASSERT_EQ(Menu(screen)->page, 2u);
  Refresh(screen);
  EXPECT_FALSE(PanelHidden(table_, 2));
  Focus(screen, 1);
  Back(screen);
  EXPECT_EQ(Memory(kMenuType, 2), 1);
  EXPECT_EQ(Menu(screen)->page, 0u);
  EXPECT_EQ(Element(screen)->cursorA.position, 3);
  EXPECT_EQ(Element(screen)->cursorA.count, 7);
  EXPECT_EQ(Stage(screen), 0u);
  Refresh(screen);
  EXPECT_TRUE(PanelHidden(table_, 2));
}

TEST_F(CategoryMenuScreenTest, BackOnTheMainPageLeavesBackwards) {
  const u32 screen = BuildMenu();
  Back(screen);
  EXPECT_EQ(LeavingBack(screen), 1);
  EXPECT_EQ(NextType(screen), kNoScreenType);
  EXPECT_EQ(Stage(screen), 4u);
}

TEST_F(CategoryMenuScreenTest, ExtraScreenLeavesToTypeTwentySix) {
  const u32 screen = BuildMenu();
  Action(screen, CategoryMenuScreen::kExtraScreenAction);
  EXPECT_EQ(NextType(screen), 26);
  EXPECT_EQ(LeavingBack(screen), 0);
  EXPECT_EQ(Stage(screen), 3u);
}

TEST_F(CategoryMenuScreenTest, TheOpenPageAndItsFocusSurviveRebuildingTheMenu) {
  SetMemory(kMenuType, 3, 2);
  const u32 first = BuildMenu();
  Focus(first, 5);
  Accept(first);  // opens page 3 at its saved focus
  ASSERT_EQ(Menu(first)->page, 3u);
  Delete(first);
  EXPECT_EQ(Memory(kMenuType, CategoryMenuScreen::kOpenPageColumn), 3);

  const u32 second = BuildMenu();
  EXPECT_EQ(Menu(second)->page, 3u);
  EXPECT_EQ(Element(second)->cursorA.position, 2);
  EXPECT_EQ(Element(second)->cursorA.count, 3);
  EXPECT_TRUE(PanelHidden(table_, 1));
  EXPECT_TRUE(PanelHidden(table_, 2));
  EXPECT_FALSE(PanelHidden(table_, 3));
}

TEST_F(CategoryMenuScreenTest, TheHintIsShownOnlyInModeOneToASingleBuildOnce) {
  struct Case {
    u32 mode;
    u32 hintFlag;
    u32 usedSlots;
    u32 hintAfter;
    u32 shownAfter;
    bool message;
  };
  const Case cases[] = {
      {1, 0, 1, 1, 1, true},  // shown: the flag is set
      {1, 1, 1, 1, 1, false},  // shown before
      {1, 0, 2, 0, 1, false},  // two builds
      {1, 0, 0, 0, 1, false},
      {2, 0, 1, 0, 0, false},  // another mode: nothing at all
      {0, 0, 1, 0, 0, false},
  };
  PlantRequestOwner();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " flag " << c.hintFlag << " slots " << c.usedSlots);
    Ctx()->contextMode = c.mode;
    Ctx()->valueA = c.hintFlag;
    Ctx()->valueB = 0;
    UseSaveSlots(c.usedSlots);
    family_a_testing::HandledRequests().clear();
    Delete(BuildMenu());
    EXPECT_EQ(Ctx()->valueA, c.hintAfter);
    EXPECT_EQ(Ctx()->valueB, c.shownAfter);
    const auto& requests = family_a_testing::HandledRequests();
    ASSERT_EQ(requests.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(requests[0][GameRequest::kKind], 8);
      EXPECT_EQ(requests[0][GameRequest::kMessageId], 30532);
    }
  }
  // Building the menu again does not repeat it.
  Ctx()->contextMode = 1;
  Ctx()->valueA = 0;
  UseSaveSlots(1);
  family_a_testing::HandledRequests().clear();
  Delete(BuildMenu());
  Delete(BuildMenu());
  EXPECT_EQ(family_a_testing::HandledRequests().size(), 1u);
}

TEST_F(CategoryMenuScreenTest, AcceptIsAllowedForAnEnabledItemOnlyWhileTheAssemblyIsReady) {
  const u32 screen = BuildMenu();
  EXPECT_EQ(CanAccept(screen), 0u);  // no assembler
  PlantAssembler();
  EXPECT_EQ(CanAccept(screen), 1u);
  Menu(screen)->itemState[0].enabled = 0;
  EXPECT_EQ(CanAccept(screen), 0u);
  Focus(screen, 1);
  EXPECT_EQ(CanAccept(screen), 1u);
  // Sub-pages have no disabled items.
  Focus(screen, 0);
  CategoryMenuScreen::OpenPage(screen, 1, 0);
  Focus(screen, 0);
  EXPECT_EQ(CanAccept(screen), 1u);
}

// Saved focus words come from the screen memory; one outside the page names no item, so nothing
// is read past the menu's tables and nothing can be accepted.
TEST_F(CategoryMenuScreenTest, ASavedFocusOutsideThePageNamesNoItem) {
  PlantAssembler();
  for (s32 focus : {7, 9, -1}) {
    SCOPED_TRACE(focus);
    SetMemory(kMenuType, 0, focus);
    const u32 screen = BuildMenu();
    EXPECT_EQ(Element(screen)->cursorA.position, focus);
    for (u32 k = 0; k < kCategoryMenuItemCount; ++k) EXPECT_EQ(Menu(screen)->itemState[k].focused, 0u) << k;
    EXPECT_EQ(CanAccept(screen), 0u);
    Accept(screen);
    EXPECT_EQ(NextType(screen), kNoScreenType);
    EXPECT_EQ(Stage(screen), 0u);
    Delete(screen);
  }
  // A focus whose item state would lie at console address 0: tested before it is read.
  const u32 screen = BuildMenu();
  Focus(screen, -static_cast<s32>((screen + offsetof(CategoryMenuScreen, itemState)) / 8));
  EXPECT_EQ(CanAccept(screen), 0u);
}

TEST_F(CategoryMenuScreenTest, ResumeRefreshesOnlyWhileTheAssemblyIsReady) {
  const u32 screen = BuildMenu();
  Focus(screen, 4);
  guest::CallVirtual<void>(screen, ScreenObject::kResumeSlot);
  EXPECT_EQ(Menu(screen)->itemState[4].focused, 0u);
  PlantAssembler();
  guest::CallVirtual<void>(screen, ScreenObject::kResumeSlot);
  EXPECT_EQ(Menu(screen)->itemState[4].focused, 1u);
  EXPECT_EQ(Menu(screen)->itemState[0].focused, 0u);
}

TEST_F(CategoryMenuScreenTest, ASubPageLightsItsOpenerInWhiteAndDimsTheOtherLabels) {
  const u32 screen = BuildMenu();
  Focus(screen, 2);
  Accept(screen);  // page 1
  ASSERT_EQ(Menu(screen)->page, 1u);
  Refresh(screen);
  // Item 2 (the opener): focus frame lit in white, labels in the enabled colour (entry 0).
  EXPECT_EQ(Slot(412)->hidden, 0u);
  EXPECT_EQ(Slot(402)->hidden, 1u);
  ExpectTint(412, 255, 255, 255);
  ExpectTint(442, 1, 2, 3);
  ExpectTint(452, 1, 2, 3);
  // Item 0: normal frame, labels in the disabled colour (entry 2).
  EXPECT_EQ(Slot(400)->hidden, 0u);
  EXPECT_EQ(Slot(410)->hidden, 1u);
  ExpectTint(440, 3, 4, 5);
  ExpectTint(450, 3, 4, 5);
  // On the main page the labels of enabled items use the enabled colour.
  Back(screen);
  Refresh(screen);
  ExpectTint(440, 1, 2, 3);
  Menu(screen)->itemState[1].enabled = 0;
  Refresh(screen);
  ExpectTint(441, 3, 4, 5);
}

// The draw shows the frames and labels the open page asks for, among the slots of the main page and
// of the open sub-page (the sample layout has no panels that would hide the other sub-pages).
TEST_F(CategoryMenuScreenTest, DrawShowsTheFramesAndLabelsOfTheOpenPage) {
  std::set<s32> mainSlots;
  for (const CategoryMenuItem& item : *CategoryMenuItems) {
    for (s32 slot : {item.normalSlot.get(), item.focusSlot.get(), item.normalSlot2.get(), item.focusSlot2.get(),
                     item.labelSlot.get(), item.labelSlot2.get()}) {
      if (slot >= 0) mainSlots.insert(slot);
    }
  }
  // The other slots are hidden, so the draw holds the menu's slots only.
  const auto drawnAmong = [&](u32 screen, const std::set<s32>& among) {
    for (s32 i = 0; i < family_a_testing::kSampleSlotCount; ++i) {
      if (among.count(i) == 0) Slot(i)->hidden = 1;
    }
    return DrawnSlots(screen);
  };

  const u32 screen = BuildMenu();
  std::set<s32> mainPage = {410, 430};  // item 0 focused: its two focus frames
  for (s32 k = 1; k <= 6; ++k) mainPage.insert(400 + k);
  for (s32 k = 1; k <= 4; ++k) mainPage.insert(420 + k);  // items 5 and 6 have one frame
  for (s32 k = 0; k <= 6; ++k) {
    mainPage.insert(440 + k);
    mainPage.insert(450 + k);
  }
  EXPECT_EQ(drawnAmong(screen, mainSlots), mainPage);

  Focus(screen, 5);
  Accept(screen);  // page 3, focus 0
  Refresh(screen);
  std::set<s32> page3 = {415, 435};  // the opener
  for (s32 k : {0, 1, 2, 3, 4, 6}) page3.insert(400 + k);
  for (s32 k : {0, 1, 2, 3, 4}) page3.insert(420 + k);
  for (s32 k = 0; k <= 6; ++k) {
    page3.insert(440 + k);
    page3.insert(450 + k);
  }
  std::set<s32> among = mainSlots;
  among.insert({464, 465, 466, 474, 475, 476, 484, 485, 486});  // page 3's items
  page3.insert({474, 465, 466, 484, 485, 486});  // item 0 of the page (sub-item 4) focused
  EXPECT_EQ(drawnAmong(screen, among), page3);
}

}  // namespace
}  // namespace game
