#include "game/input/sub_screen_menu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/game_instance.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "game/flow/layout_slot_owner.h"
#include "game/framework/core/framework_test_support.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/framework/slots/slot_table.h"
#include "game/render/render_state_block.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace game {
namespace {

// ---------------------------------------------------------------------------------------------
// A planted sub-screen: word 1 says whether it has finished, word 2 what its first outcome answers;
// every call is written to the log below.

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

struct FakeSubScreen {
  be<u32> classTable;
  be<u32> finished;
  be<u32> firstOutcome;
  be<u32> id;
};

std::string Tag(u32 sub, const char* what) {
  return what + std::to_string(static_cast<u32>(guest::View<FakeSubScreen>(sub)->id));
}
u32 Fake_Delete(u32 sub, u32 flags) {
  Calls().push_back(Tag(sub, "delete"));
  if ((flags & 1) != 0) FreeHeapBlock(sub, 1);
  return sub;
}
u32 Fake_Finished(u32 sub) {
  Calls().push_back(Tag(sub, "finished"));
  return guest::View<FakeSubScreen>(sub)->finished;
}
u32 Fake_First(u32 sub) {
  Calls().push_back(Tag(sub, "first"));
  return guest::View<FakeSubScreen>(sub)->firstOutcome;
}
u32 Fake_Second(u32 sub) {
  Calls().push_back(Tag(sub, "second"));
  return 0;
}
// Drawn with render states 6 and 7 off, as the menu sets them.
void Fake_Draw(u32 sub) {
  const u32 r = *RenderStateBlockInstance;
  const bool off = r != 0 && GetRenderState6(r) == 0 && GetRenderState7(r) == 0;
  Calls().push_back(Tag(sub, off ? "draw" : "draw with states on "));
}
u32 Fake_None(u32) { return 0; }

GUEST_FUNCTION_AUTO(Fake_Delete);
GUEST_FUNCTION_AUTO(Fake_Finished);
GUEST_FUNCTION_AUTO(Fake_First);
GUEST_FUNCTION_AUTO(Fake_Second);
GUEST_FUNCTION_AUTO(Fake_Draw);
GUEST_FUNCTION_AUTO(Fake_None);

GUEST_CLASS_TABLE(FakeSubScreenTable,
                  {Fake_Delete, Fake_None, Fake_None, Fake_None, Fake_None, Fake_None, Fake_None, Fake_None,
                   Fake_None, Fake_Finished, Fake_None, Fake_None, Fake_First, Fake_Second, Fake_None, Fake_None,
                   Fake_None, Fake_None, Fake_None, Fake_None, Fake_None, Fake_Draw});

u32 PlantSubScreen(u32 menu, u32 id, u32 finished = 0, u32 firstOutcome = 0) {
  const u32 sub = OperatorNew(sizeof(FakeSubScreen));
  EXPECT_NE(sub, 0u);
  *guest::View<FakeSubScreen>(sub) = FakeSubScreen{{FakeSubScreenTable.address()}, {finished}, {firstOutcome}, {id}};
  guest::View<SubScreenMenu>(menu)->subScreen = sub;
  return sub;
}

// ---------------------------------------------------------------------------------------------
// The menu on an in-memory layout: four pages (groups) of kSlots records each; page 0 is what the
// plain slot accessors reach.

constexpr s32 kSlots = 140;
constexpr s32 kPages = 4;

class SubScreenMenuTest : public framework_testing::FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    Calls().clear();
    layout_ = SlotTable::Construct(OperatorNew(sizeof(SlotTable)), 0);
    ASSERT_NE(layout_, 0u);
    SlotTable* t = guest::View<SlotTable>(layout_);
    const u32 records = OperatorNewArray(kSlots * kPages * sizeof(SlotRecord));
    const u32 groups = OperatorNewArray(kPages * sizeof(SlotGroup));
    ASSERT_NE(records, 0u);
    ASSERT_NE(groups, 0u);
    std::memset(guest::HostAddress(records), 0, kSlots * kPages * sizeof(SlotRecord));
    t = guest::View<SlotTable>(layout_);
    t->base.records = records;
    t->base.groups = groups;
    t->recordCount = kSlots * kPages;
    t->groupCount = kPages;
    t->listBuilt = 1;
    for (s32 p = 0; p < kPages; ++p) {
      *guest::View<SlotGroup>(groups + p * sizeof(SlotGroup)) =
          SlotGroup{{kSlots}, {records + static_cast<u32>(p * kSlots * sizeof(SlotRecord))}, {p * kSlots}};
    }
    // Everything hidden, so that construction shows what it shows.
    for (s32 i = 0; i < kSlots; ++i) Slot(i)->hidden = 1;
    owner_ = OperatorNew(sizeof(LayoutSlotOwner));
    ASSERT_NE(owner_, 0u);
    std::memset(guest::HostAddress(owner_), 0, sizeof(LayoutSlotOwner));
    guest::View<LayoutSlotOwner>(owner_)->layouts[0] = layout_;
    *LayoutSlotOwnerInstance = owner_;
  }
  void TearDown() override {
    if (menu_ != 0) guest::CallVirtual<u32>(menu_, 0, 1u);
    menu_ = 0;
    *LayoutSlotOwnerInstance = 0;
    FrameworkTest::TearDown();
  }

  u32 MakeMenu(s32 initialItem = 0) {
    menu_ = OperatorNew(sizeof(SubScreenMenu));
    EXPECT_NE(menu_, 0u);
    guest::Call<u32>(guest::FunctionAddress(&SubScreenMenu::Construct), menu_, 0u, 4u, 0u, 0u, initialItem);
    return menu_;
  }
  SubScreenMenu* M() const { return guest::View<SubScreenMenu>(menu_); }
  u32 Element() const { return menu_ + offsetof(SubScreenMenu, element); }
  SlotRecord* Slot(s32 index, s32 page = 0) const {
    return guest::View<SlotRecord>(guest::View<SlotTable>(layout_)->base.records +
                                   static_cast<u32>(page * kSlots + index) * sizeof(SlotRecord));
  }
  std::vector<s32> HiddenItemSlots() const {
    std::vector<s32> hidden;
    for (s32 k = 0; k < 3; ++k) {
      if (Slot(11 + k)->hidden != 0) hidden.push_back(11 + k);
    }
    return hidden;
  }
  // One pass of the element's dispatch with `pressed`.
  void Press(u32 pressed) {
    M()->element.pressed = pressed;
    guest::CallVirtual<void>(Element(), FrameworkElement::kDispatchInputSlot);
  }
  u32 PreviousMask() const { return (*NavigationTable)[M()->element.navigationMode][0]; }
  u32 NextMask() const { return (*NavigationTable)[M()->element.navigationMode][2]; }
  u32 ConfirmMask() const { return (*InputHandlerTable)[SubScreenMenu::kConfirmHandler].mask; }

  testing_support::LogCapture log_;
  u32 layout_ = 0;
  u32 owner_ = 0;
  u32 menu_ = 0;
};

TEST_F(SubScreenMenuTest, ConstructionShowsTheMenuAndFadesIn) {
  MakeMenu();
  for (s32 i : {5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19, 12, 13}) EXPECT_EQ(Slot(i)->hidden, 0u) << "slot " << i;
  EXPECT_EQ(HiddenItemSlots(), std::vector<s32>{11});
  for (s32 i : {4, 20, 118, 131}) EXPECT_EQ(Slot(i)->hidden, 1u) << "slot " << i;
  EXPECT_EQ(M()->staged.stage, 1u);
  const TweenParameters& fade = M()->fadeTween.parameters;
  EXPECT_EQ(static_cast<f32>(fade.from), static_cast<f32>(TweenPresetA->from));
  EXPECT_EQ(static_cast<f32>(fade.to), static_cast<f32>(TweenPresetA->to));
  EXPECT_EQ(static_cast<f32>(fade.duration), static_cast<f32>(TweenPresetA->duration));
  EXPECT_EQ(M()->element.cursorA.position, 0);
  EXPECT_EQ(M()->element.cursorA.count, 3);
  EXPECT_EQ(M()->subScreen, 0u);
  EXPECT_EQ(M()->slotTable, layout_);
  EXPECT_EQ(guest::CallVirtual<u32>(Element(), FrameworkElement::kFirstIsInputAllowedSlot + SubScreenMenu::kConfirmHandler),
            1u);
  // The item texts: slot 128 + k shows item k on pages 2 and 3, slot 119 + k item k on page 1 and
  // item k + 1 on page 2.
  for (s32 k = 0; k < 3; ++k) {
    const u32 text = (*MenuItemTexts)[k];
    const u32 next = (*MenuItemTexts)[k + 1];
    EXPECT_EQ(Slot(128 + k, 2)->stringId, text) << k;
    EXPECT_EQ(Slot(128 + k, 3)->stringId, text) << k;
    EXPECT_EQ(Slot(128 + k, 1)->stringId, 0u) << k;
    EXPECT_EQ(Slot(119 + k, 1)->stringId, text) << k;
    EXPECT_EQ(Slot(119 + k, 2)->stringId, next) << k;
    EXPECT_EQ(Slot(119 + k, 3)->stringId, 0u) << k;
  }
}

TEST_F(SubScreenMenuTest, InitialItemIsTheCurrentOneAndItsSlotIsHidden) {
  MakeMenu(2);
  EXPECT_EQ(guest::CallVirtual<s32>(menu_, SubScreenMenu::kCurrentItemSlot), 2);
  EXPECT_EQ(HiddenItemSlots(), std::vector<s32>{13});
}

TEST_F(SubScreenMenuTest, NavigationWrapsAndHidesOnlyTheNewItemsSlot) {
  MakeMenu();
  struct Step {
    bool next;
    s32 item;
  };
  // Back from 0 wraps to 2, on from 2 wraps to 0.
  for (const Step& s : {Step{false, 2}, Step{false, 1}, Step{true, 2}, Step{true, 0}, Step{true, 1}}) {
    M()->element.moved = 0;
    Press(s.next ? NextMask() : PreviousMask());
    EXPECT_EQ(M()->element.cursorA.position, s.item);
    EXPECT_EQ(HiddenItemSlots(), std::vector<s32>{11 + s.item});
    EXPECT_EQ(M()->element.moved, s.next ? 2u : 1u);
  }
}

TEST_F(SubScreenMenuTest, AFinishedSubScreenIsAskedDeletedAndInputResumes) {
  MakeMenu();
  struct Case {
    u32 id;
    u32 finished;
    u32 firstOutcome;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{1, 0, 0, {"finished1"}}, Case{2, 1, 0, {"finished2", "first2", "second2", "delete2"}},
                        Case{3, 1, 1, {"finished3", "first3", "delete3"}}}) {
    Calls().clear();
    const u32 sub = PlantSubScreen(menu_, c.id, c.finished, c.firstOutcome);
    M()->element.inputState = 0;
    guest::CallVirtual<void>(menu_, StagedObject::kDispatchSlot);
    EXPECT_EQ(Calls(), c.calls) << c.id;
    if (c.finished == 0) {
      // Still running: kept, and the menu stays without input.
      EXPECT_EQ(M()->subScreen, sub);
      EXPECT_EQ(M()->element.inputState, 0u);
      M()->subScreen = 0;
      FreeHeapBlock(sub, 1);
      continue;
    }
    EXPECT_EQ(M()->subScreen, 0u) << c.id;
    EXPECT_EQ(M()->element.inputState, 1u) << c.id;
    EXPECT_EQ(HiddenItemSlots(), std::vector<s32>{11}) << c.id;
    // The framework's next poll turns input on.
    guest::CallVirtual<void>(Element(), FrameworkElement::kUpdateSlot);
    EXPECT_EQ(M()->element.inputState, 2u) << c.id;
  }
}

TEST_F(SubScreenMenuTest, ConfirmingDeletesAnOpenSubScreenAndOpensNoneYet) {
  MakeMenu();
  for (s32 item : {2, 2}) {
    M()->element.cursorA.position = item;
    PlantSubScreen(menu_, 7);
    Calls().clear();
    M()->element.inputState = 2;
    Press(ConfirmMask());
    EXPECT_EQ(Calls(), std::vector<std::string>{"delete7"});
    EXPECT_EQ(M()->subScreen, 0u);
    // Nothing was opened, so the menu takes input again rather than waiting for nobody.
    EXPECT_EQ(M()->element.inputState, 1u);
    bool logged = false;
    for (const std::string& m : log_.Messages("input")) logged = logged || m.find("has no sub-screen to open yet") != std::string::npos;
    EXPECT_TRUE(logged);
  }
}

TEST_F(SubScreenMenuTest, CloseFadesOutAndActivateFadesBackIn) {
  MakeMenu();
  guest::CallVirtual<void>(menu_, SubScreenMenu::kCloseSlot);
  EXPECT_EQ(M()->staged.stage, 4u);
  EXPECT_EQ(static_cast<f32>(M()->fadeTween.parameters.from), static_cast<f32>(TweenPresetB->from));
  EXPECT_EQ(static_cast<f32>(M()->fadeTween.parameters.to), static_cast<f32>(TweenPresetB->to));
  M()->element.cursorA.position = 1;
  guest::CallVirtual<void>(menu_, SubScreenMenu::kActivateSlot);
  EXPECT_EQ(M()->staged.stage, 1u);
  EXPECT_EQ(static_cast<f32>(M()->fadeTween.parameters.to), static_cast<f32>(TweenPresetA->to));
  EXPECT_EQ(HiddenItemSlots(), std::vector<s32>{12});
}

TEST_F(SubScreenMenuTest, LabelsWithTheMarkerGetTheFirstScalePair) {
  MakeMenu();
  const u32 marked = OperatorNew(32);
  const u32 plain = OperatorNew(32);
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(marked)), "Long label...");
  std::strcpy(reinterpret_cast<char*>(guest::HostAddress(plain)), "Label");
  Slot(119)->text = plain;
  Slot(120)->text = marked;
  Slot(121)->text = 0;
  guest::CallVirtual<void>(menu_, SubScreenMenu::kActivateSlot);
  const f32 expected[3] = {(*MenuLabelScale)[0], (*MenuMarkedLabelScale)[0], (*MenuLabelScale)[0]};
  for (s32 k = 0; k < 3; ++k) {
    EXPECT_EQ(static_cast<f32>(Slot(119 + k)->scaleX), expected[k]) << k;
    EXPECT_EQ(static_cast<f32>(Slot(128 + k)->scaleX), expected[k]) << k;
  }
  FreeHeapBlock(marked, 1);
  FreeHeapBlock(plain, 1);
}

TEST_F(SubScreenMenuTest, DestructionCopiesTheSettingsRecordAndDeletesTheSubScreen) {
  for (bool withSubScreen : {false, true}) {
    Calls().clear();
    MakeMenu();
    if (withSubScreen) PlantSubScreen(menu_, 5);
    const u32 settings = GetSaveDataExtra() + offsetof(SaveDataBBlock, settings);
    const u32 record = GetGlobalGameRecord() + offsetof(GlobalGameRecord, optionRecord);
    for (u32 i = 0; i < kSettingsRecordSize; ++i) {
      guest::Store8(settings + i, static_cast<u8>(i + (withSubScreen ? 100 : 1)));
      guest::Store8(record + i, 0);
    }
    // The bytes either side are not touched.
    guest::Store8(record + kSettingsRecordSize, 0xEE);
    Slot(5)->hidden = 1;
    guest::CallVirtual<u32>(menu_, 0, 1u);
    menu_ = 0;
    for (u32 i = 0; i < kSettingsRecordSize; ++i) {
      ASSERT_EQ(guest::Load8(record + i), static_cast<u8>(i + (withSubScreen ? 100 : 1))) << i;
    }
    EXPECT_EQ(guest::Load8(record + kSettingsRecordSize), 0xEE);
    EXPECT_EQ(Slot(5)->hidden, 0u);  // the layout's slot fields are reset
    EXPECT_EQ(Calls(), withSubScreen ? std::vector<std::string>{"delete5"} : std::vector<std::string>{});
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing, on a small layout: type records 0..391 where 384 and 391 are top groups of one quad each
// and type 1 the quad; only two slot records, so every slot the menu names beyond them is skipped.

constexpr s32 kTypeCount = 392;

class SubScreenMenuDrawTest : public draw_testing::ElementDrawTest {
 protected:
  void SetUp() override {
    ElementDrawTest::SetUp();
    Calls().clear();
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(48, 48, 16, 16, 4);
    std::vector<draw_testing::TypeSpec> types(kTypeCount, draw_testing::TypeSpec{0, 0});
    types[1] = {1, kSlotKindQuad};
    types[384] = {384, kSlotKindTopGroup, 0};
    types[391] = {391, kSlotKindTopGroup, 1};
    table_ = MakeTable(types, {1, 1});
    Place(Rec(table_, 0), 1, 10, 10, 10, 10);
    Place(Rec(table_, 1), 1, 50, 50, 10, 10);
    BuildElementDrawList(table_, 0, 0);
    owner_ = OperatorNew(sizeof(LayoutSlotOwner));
    std::memset(guest::HostAddress(owner_), 0, sizeof(LayoutSlotOwner));
    guest::View<LayoutSlotOwner>(owner_)->layouts[0] = table_;
    *LayoutSlotOwnerInstance = owner_;
    menu_ = OperatorNew(sizeof(SubScreenMenu));
    SubScreenMenu::Construct(menu_, 0, 4, 0, 0, 0);
  }
  void TearDown() override {
    if (menu_ != 0) guest::CallVirtual<u32>(menu_, 0, 1u);
    *LayoutSlotOwnerInstance = 0;
    DestroyObjectRegistry();
    ElementDrawTest::TearDown();
  }
  SubScreenMenu* M() const { return guest::View<SubScreenMenu>(menu_); }
  void Draw() {
    Clear();
    guest::CallVirtual<void>(menu_, SubScreenMenu::kDrawSlot);
  }

  u32 table_ = 0;
  u32 owner_ = 0;
  u32 menu_ = 0;
};

TEST_F(SubScreenMenuDrawTest, DrawsBothElementsAndTheSubScreenOnlyWhileFadedIn) {
  const u32 r = Block();
  SetRenderState6(r, 1);
  SetRenderState7(r, 1);
  PlantSubScreen(menu_, 4);
  struct Case {
    f32 fade;
    size_t quads;
    std::vector<std::string> calls;
  };
  for (const Case& c : {Case{0.0f, 0, {}}, Case{0.5f, 2, {"draw4"}}, Case{1.0f, 2, {"draw4"}}}) {
    Calls().clear();
    M()->fadeTween.parameters.value = c.fade;
    Draw();
    EXPECT_EQ(ReplayQuads().size(), c.quads) << c.fade;
    EXPECT_EQ(Calls(), c.calls) << c.fade;
    if (c.quads != 0) {
      EXPECT_EQ(static_cast<f32>(Ty(table_, 384)->alphaScale), c.fade * static_cast<f32>(*MenuAlphaScale));
      EXPECT_EQ(static_cast<f32>(Ty(table_, 391)->alphaScale), c.fade * static_cast<f32>(*MenuAlphaScale));
    }
    // States 6 and 7 were off for the sub-screen's draw and are back afterwards.
    EXPECT_EQ(GetRenderState6(r), 1u);
    EXPECT_EQ(GetRenderState7(r), 1u);
  }
  Calls().clear();
  M()->subScreen = 0;
}

TEST_F(SubScreenMenuDrawTest, NothingIsDrawnWithoutARenderStateBlock) {
  PlantSubScreen(menu_, 6);
  M()->fadeTween.parameters.value = 1.0f;
  const u32 saved = *RenderStateBlockInstance;
  *RenderStateBlockInstance = 0;
  Draw();
  *RenderStateBlockInstance = saved;
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(Commands().empty());
  Calls().clear();
  M()->subScreen = 0;
}

TEST_F(SubScreenMenuDrawTest, ASmallLayoutSkipsTheSlotsItDoesNotHold) {
  // Construction and every operation on a layout of two slots leaves those two alone.
  guest::CallVirtual<void>(menu_, SubScreenMenu::kActivateSlot);
  guest::CallVirtual<void>(menu_, StagedObject::kDispatchSlot);
  guest::View<SubScreenMenu>(menu_)->element.pressed = (*NavigationTable)[M()->element.navigationMode][2];
  guest::CallVirtual<void>(menu_ + offsetof(SubScreenMenu, element), FrameworkElement::kDispatchInputSlot);
  EXPECT_EQ(M()->element.cursorA.position, 1);
  for (s32 i = 0; i < 2; ++i) {
    EXPECT_EQ(Rec(table_, i)->hidden, 0u);
    EXPECT_EQ(static_cast<f32>(Rec(table_, i)->scaleX), 1.0f);
  }
}

}  // namespace
}  // namespace game
