#include "game/framework/screens_a/item_list_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/assembler/entity_presenter.h"
#include "game/entity/play_state.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/family_a_test_support.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/save/progress_model.h"
#include "game/screens/hmcl/hmcl_test_support.h"
#include "game/system/async_request.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"
#include "testing/pack_builder.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using family_a_testing::FamilyAScreenTest;
using CP = ScreenCreateParams;

// ---------------------------------------------------------------------------------------------
// A planted presenter camera: its ApplyShot calls are counted.

u32& ShotsApplied() {
  static u32 shots = 0;
  return shots;
}
void ItemListCamera_None(u32) {}
void ItemListCamera_ApplyShot(u32, u32) { ++ShotsApplied(); }
GUEST_FUNCTION_AUTO(ItemListCamera_None);
GUEST_FUNCTION_AUTO(ItemListCamera_ApplyShot);
GUEST_CLASS_TABLE(ItemListCameraTable, {ItemListCamera_None, ItemListCamera_None, ItemListCamera_None, ItemListCamera_ApplyShot});

constexpr u32 kNoPreset = 0xFFFFFFFF;
constexpr u16 kUntouchedPart = 0xEEEE;

struct Item {
  u16 key;
  u16 group;
  u16 link;
  u16 nameText;
  u16 helpText;
};

class ItemListScreenTest : public FamilyAScreenTest {
 protected:
  void SetUp() override {
    FamilyAScreenTest::SetUp();
    ShotsApplied() = 0;
  }
  void TearDown() override {
    *RecordTable116Ptr = 0;
    (*EntitySlotTable)[0] = 0;
    if (*LocalizedStringTablePtr != 0) DestroyLocalizedStringTable();
    FamilyAScreenTest::TearDown();
  }

  // The item table, and the names "Item <key>" as texts 20000 + key.
  void PlantItems(const std::vector<Item>& items) {
    const u32 records = OperatorNew(static_cast<u32>(items.size()) * kTableRecord116Size + 4);
    std::memset(guest::HostAddress(records), 0, items.size() * kTableRecord116Size);
    std::vector<sample_data::StringSpec> names;
    for (size_t i = 0; i < items.size(); ++i) {
      TableRecord116* r = guest::View<TableRecord116>(records + static_cast<u32>(i) * kTableRecord116Size);
      r->key = items[i].key;
      r->group = items[i].group;
      r->subGroup = items[i].link;
      r->nameText = items[i].nameText;
      r->value = items[i].helpText;
      names.push_back({static_cast<int32_t>(items[i].nameText), "Item " + std::to_string(items[i].key)});
    }
    const u32 table = OperatorNew(sizeof(RecordTable116));
    guest::View<RecordTable116>(table)->count = static_cast<u32>(items.size());
    guest::View<RecordTable116>(table)->records = records;
    *RecordTable116Ptr = table;

    CreateLocalizedStringTable();
    const testing_support::Bytes strings =
        testing_support::PackBuilder().Add(0, sample_data::StringArchiveEntry(names)).Build();
    const u32 data = AllocateHeapBlock(static_cast<u32>(strings.size()), 0);
    guest::WriteBytes(data, strings.data(), strings.size());
    guest::CallVirtual<s32>(*LocalizedStringTablePtr, AsyncRequest::kOnDataSlot, data, static_cast<u32>(strings.size()));
    FreeHeapBlock(data, 0);
  }
  // `count` items of the first-part variant (3), keys 100, 101, ...
  void PlantFirstParts(u16 count) {
    std::vector<Item> items;
    for (u16 i = 0; i < count; ++i) {
      items.push_back({static_cast<u16>(100 + i), 3, i, static_cast<u16>(20100 + i), static_cast<u16>(30100 + i)});
    }
    PlantItems(items);
  }

  // An assembler whose assembled object holds a build record of untouched part ids.
  u32 PlantBuildRecord() {
    const u32 assembler = OperatorNew(sizeof(EntityAssembler));
    std::memset(guest::HostAddress(assembler), 0, sizeof(EntityAssembler));
    const u32 area = OperatorNew(kDesignBuildRecordOffset + sizeof(SaveSlot));
    std::memset(guest::HostAddress(area), 0, kDesignBuildRecordOffset + sizeof(SaveSlot));
    guest::View<EntityAssembler>(assembler)->designWorkArea = area;
    *EntityAssemblerInstance = assembler;
    SaveSlot* record = guest::View<SaveSlot>(GetPointerPlus1856(area));
    for (auto& id : record->partIds) id = kUntouchedPart;
    return GetPointerPlus1856(area);
  }
  // An active presenter showing a global entity, with a camera that counts its shots.
  u32 PlantPresenter() {
    const u32 size = static_cast<u32>(offsetof(EntityPresenter, camera)) + PresenterCamera::kPresetIndexOffset + 4;
    const u32 presenter = OperatorNew(size);
    std::memset(guest::HostAddress(presenter), 0, size);
    guest::View<EntityPresenter>(presenter)->active = 1;
    guest::View<EntityPresenter>(presenter)->mode = 2;
    const u32 camera = presenter + static_cast<u32>(offsetof(EntityPresenter, camera));
    guest::Store32(camera, ItemListCameraTable.address());
    guest::Store32(camera + PresenterCamera::kPresetIndexOffset, kNoPreset);
    (*EntitySlotTable)[0] = OperatorNew(64);
    *EntityPresenterInstance = presenter;
    return camera;
  }

  static u32 ConstructorOf(s32 type) {
    switch (type) {
      case kItemListWholeItemType:
        return guest::FunctionAddress(&ItemListScreen::ConstructWholeItemList);
      case kItemListFirstPartType:
        return guest::FunctionAddress(&ItemListScreen::ConstructFirstPartList);
      case kItemListFrontPartType:
        return guest::FunctionAddress(&ItemListScreen::ConstructFrontPartList);
      default:
        return guest::FunctionAddress(&ItemListScreen::ConstructBackPartList);
    }
  }
  u32 BuildList(s32 type, const std::vector<std::pair<u32, s32>>& words = {}) {
    return Build(sizeof(ItemListScreen), ConstructorOf(type), MakeParams(type, words));
  }

  static ItemListScreen* List(u32 screen) { return guest::View<ItemListScreen>(screen); }
  static u32 ElementOf(u32 screen) { return screen + kElementOffset; }
  static std::string Text(u32 address) {
    return address == 0 ? std::string("<none>") : std::string(reinterpret_cast<const char*>(guest::HostAddress(address)));
  }
  std::string SlotText(s32 slot) const { return Text(Slot(slot)->text); }
  static s32 Next(u32 screen, u32 word) { return List(screen)->base.nextParams.Get(word); }
  static u32 Stage(u32 screen) { return guest::View<StagedObject>(screen)->stage; }
};

// ---- What the screen shows ----

TEST_F(ItemListScreenTest, DrawsOneRowPerItemWithTheCursorBarOnTheFirst) {
  PlantFirstParts(3);
  const u32 screen = BuildList(kItemListFirstPartType);
  ASSERT_EQ(List(screen)->itemCount, 3u);
  EXPECT_EQ(List(screen)->base.createParams.Get(CP::kScreenCode), kItemListScreenCode);

  const std::set<s32> drawn = DrawnSlots(screen);
  auto shown = [&](s32 slot) { return drawn.count(slot) != 0; };
  // Row 0 holds the cursor: its bar, not its background.
  EXPECT_FALSE(shown(715));
  EXPECT_TRUE(shown(728));
  EXPECT_TRUE(shown(741));
  for (s32 k = 1; k < 3; ++k) {
    EXPECT_TRUE(shown(715 + k)) << k;
    EXPECT_FALSE(shown(728 + k)) << k;
    EXPECT_TRUE(shown(741 + k)) << k;
  }
  // Rows past the list keep all three slots hidden.
  for (s32 k = 3; k < 13; ++k) {
    EXPECT_FALSE(shown(715 + k)) << k;
    EXPECT_FALSE(shown(728 + k)) << k;
    EXPECT_FALSE(shown(741 + k)) << k;
  }
  for (s32 slot : {kItemListCaptionSlotA, kItemListCaptionSlotB, kItemListSelectedNumberSlot, kItemListCountSlot,
                   kItemListPartOnlySlot}) {
    EXPECT_TRUE(shown(slot)) << slot;
  }

  EXPECT_EQ(SlotText(741), "Item 100");
  EXPECT_EQ(SlotText(743), "Item 102");
  EXPECT_EQ(Slot(741)->numberMode, 0u);
  EXPECT_EQ(SlotText(kItemListSelectedNumberSlot), "1");
  EXPECT_EQ(SlotText(kItemListCountSlot), "3");
  // The cursor bar carries the pulse as its red, green and blue.
  const f32 pulse = static_cast<f32>(TweenArray::GetValueAsInt(screen + offsetof(ScreenObject, pulse), 0)) *
                    static_cast<f32>(*FamilyAColourScale);
  for (u32 c = 0; c < 3; ++c) EXPECT_EQ(static_cast<f32>(Slot(728)->tint[c]), pulse) << c;
}

TEST_F(ItemListScreenTest, TheSelectedItemsHelpTextShowsOnTheHmclMessageLine) {
  hmcl_testing::ScopedHmclComponent hmcl;
  PlantItems({{100, 3, 0, 20100, 20101}, {101, 3, 1, 20101, 20100}});
  BuildList(kItemListFirstPartType);
  EXPECT_EQ(hmcl.MessageText(), "Item 101") << "the first item's help text";
  EXPECT_EQ(hmcl.MessageLine()->entries[1].state, kTextEntryFadingIn);
}

TEST_F(ItemListScreenTest, EachTypeTakesItsVariantCaptionAndReturnType) {
  struct Case {
    s32 type;
    u32 variant;
    u32 caption;
    s32 returnType;
    bool partOnlySlotShown;
  };
  const Case cases[] = {
      {20, 5, 14078, 19, false},
      {21, 3, 14079, 19, true},
      {24, 1, 14080, 22, true},
      {25, 2, 14081, 23, true},
  };
  for (const Case& c : cases) {
    const u32 screen = BuildList(c.type);
    EXPECT_EQ(List(screen)->variant, c.variant) << c.type;
    EXPECT_EQ(List(screen)->returnType, c.returnType) << c.type;
    EXPECT_EQ(Slot(kItemListCaptionSlotA)->stringId, c.caption) << c.type;
    EXPECT_EQ(Slot(kItemListCaptionSlotB)->stringId, c.caption) << c.type;
    EXPECT_EQ(DrawnSlots(screen).count(kItemListPartOnlySlot) != 0, c.partOnlySlotShown) << c.type;
  }
}

TEST_F(ItemListScreenTest, APreselectedItemIsScrolledToAndCounted) {
  PlantFirstParts(20);
  struct Case {
    s32 preselect;
    s32 row;
    s32 top;
    const char* number;
    const char* firstRowText;
  };
  const Case cases[] = {
      {119, 12, 7, "20", "Item 107"},  // the last of twenty: the list has scrolled to its last page
      {104, 4, 0, "5", "Item 100"},
      {111, 10, 1, "12", "Item 101"},  // past the lower scroll row the list scrolls
      {999, 0, 0, "1", "Item 100"},    // no such item: the first
  };
  for (const Case& c : cases) {
    const u32 screen = BuildList(kItemListFirstPartType, {{CP::kPreselectId, c.preselect}});
    EXPECT_EQ(List(screen)->base.listState.rowInPage, c.row) << c.preselect;
    EXPECT_EQ(List(screen)->base.listState.topEntry, c.top) << c.preselect;
    EXPECT_EQ(SlotText(kItemListSelectedNumberSlot), c.number) << c.preselect;
    EXPECT_EQ(SlotText(kItemListCountSlot), "20") << c.preselect;
    EXPECT_EQ(SlotText(741), c.firstRowText) << c.preselect;
    const std::set<s32> drawn = DrawnSlots(screen);
    EXPECT_EQ(drawn.count(728 + c.row), 1u) << c.preselect;
    EXPECT_EQ(drawn.count(715 + c.row), 0u) << c.preselect;
  }
}

TEST_F(ItemListScreenTest, TheRowsFollowTheCursorOnEveryUpdate) {
  PlantFirstParts(5);
  const u32 screen = BuildList(kItemListFirstPartType);
  ScreenObject::StepList(screen, 0, 1, 0, 0, 1);
  guest::CallVirtual<void>(screen, ScreenObject::kUpdateSlot);
  EXPECT_EQ(List(screen)->rowStates[0].highlighted, 0u);
  EXPECT_EQ(List(screen)->rowStates[1].highlighted, 1u);
  EXPECT_EQ(Slot(728)->hidden, 1u);
  EXPECT_EQ(Slot(729)->hidden, 0u);
  EXPECT_EQ(SlotText(kItemListSelectedNumberSlot), "2");

  ScreenObject::StepList(screen, 1, 0, 0, 0, 1);
  guest::CallVirtual<void>(screen, ScreenObject::kActivateSlot);
  EXPECT_EQ(Slot(728)->hidden, 0u);
  EXPECT_EQ(SlotText(kItemListSelectedNumberSlot), "1");

  ScreenObject::StepList(screen, 0, 1, 0, 0, 1);
  guest::CallVirtual<void>(screen, ScreenObject::kResumeSlot);
  EXPECT_EQ(SlotText(kItemListSelectedNumberSlot), "2");
}

TEST_F(ItemListScreenTest, AnEmptyListShowsNoRowsAndCountsZero) {
  PlantFirstParts(0);
  PlantBuildRecord();
  const u32 screen = BuildList(kItemListFirstPartType);
  ASSERT_EQ(List(screen)->itemCount, 0u);
  const std::set<s32> drawn = DrawnSlots(screen);
  for (s32 slot = 715; slot <= 753; ++slot) EXPECT_EQ(drawn.count(slot), 0u) << slot;
  EXPECT_EQ(SlotText(kItemListSelectedNumberSlot), "1");
  EXPECT_EQ(SlotText(kItemListCountSlot), "0");

  // Nothing to choose: accepting neither writes nor leaves.
  const SaveSlot before = *guest::View<SaveSlot>(GetPointerPlus1856(EntityAssembler::GetWord20()));
  guest::CallVirtual<void>(ElementOf(screen), ItemListScreen::kOnAcceptSlot);
  guest::CallVirtual<void>(ElementOf(screen), ItemListScreen::kOnCursorMovedSlot);
  EXPECT_EQ(std::memcmp(&before, guest::View<SaveSlot>(GetPointerPlus1856(EntityAssembler::GetWord20())), sizeof(SaveSlot)), 0);
  EXPECT_EQ(Next(screen, CP::kType), kNoScreenType);
  EXPECT_EQ(Stage(screen), 0u);
  EXPECT_EQ(GetEndFlag(), 0u);
}

// ---- The choice ----

TEST_F(ItemListScreenTest, TheChoiceGoesToThePartPositionOfTheType) {
  // Whole items link to the parts of categories 4, 6 and 7 with their link.
  PlantItems({{400, 4, 9, 20400, 0}, {401, 4, 8, 20401, 0}, {600, 6, 8, 20600, 0}, {700, 7, 8, 20700, 0}});
  struct Case {
    s32 type;
    u32 position;
    std::vector<std::pair<u32, u16>> written;  // {part position, id}; empty: nothing, flag clear
  };
  const Case cases[] = {
      {24, 0, {{29, 0x1234}}},
      {24, 2, {{27, 0x1234}}},
      {25, 3, {{31, 0x1234}}},
      {25, 1, {{33, 0x1234}}},
      {21, 3, {{0, 0x1234}}},
      {20, 0, {{54, 0x1234}, {55, 401}, {56, 600}, {50, 700}}},
      // The part lists have four positions; another names none.
      {24, 4, {}},
      {25, 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    const u32 record = PlantBuildRecord();
    SetEndFlag(0);
    const u32 screen = BuildList(c.type);
    guest::CallVirtual<void>(screen, ScreenObject::kApplyChoiceSlot, c.position, 0x1234u, 8u);
    std::vector<u16> expected(kSlotPartIdCount, kUntouchedPart);
    for (const auto& [k, id] : c.written) expected[k] = id;
    for (u32 k = 0; k < kSlotPartIdCount; ++k) {
      EXPECT_EQ(guest::View<SaveSlot>(record)->partIds[k], expected[k]) << "type " << c.type << " part " << k;
    }
    EXPECT_EQ(GetEndFlag(), c.written.empty() ? 0u : 1u) << c.type;
  }
}

TEST_F(ItemListScreenTest, WithoutAnObjectUnderAssemblyTheChoiceWritesNothing) {
  const u32 screen = BuildList(kItemListFirstPartType);
  ASSERT_EQ(EntityAssembler::GetWord20(), 0u);
  guest::CallVirtual<void>(screen, ScreenObject::kApplyChoiceSlot, 0u, 0x1234u, 0u);
  EXPECT_EQ(GetEndFlag(), 0u);
}

TEST_F(ItemListScreenTest, LeavingReturnsToTheOpenerRowOfTheReturnType) {
  PlantFirstParts(4);
  struct Case {
    s32 type;
    bool accept;
    s32 nextType;
    s32 leavingBack;
    u32 stage;
    u16 firstPart;  // part 0 afterwards
  };
  const Case cases[] = {
      {21, true, 19, 0, 3, 102},  // the third item, chosen
      {21, false, 19, 1, 4, kUntouchedPart},
      {25, false, 23, 1, 4, kUntouchedPart},
      {24, false, 22, 1, 4, kUntouchedPart},
  };
  for (const Case& c : cases) {
    const u32 record = PlantBuildRecord();
    const u32 screen = BuildList(c.type, {{CP::kOpenerRow, 3}, {CP::kPreselectId, 102}});
    // Through the framework's input handlers, as a pressed accept or back button reaches the screen.
    FrameworkElement::RunInputHandler(ElementOf(screen), c.accept ? ScreenObject::kAcceptAction : ScreenObject::kBackAction);
    EXPECT_EQ(Next(screen, CP::kType), c.nextType) << c.type;
    EXPECT_EQ(Next(screen, CP::kLeavingBack), c.leavingBack) << c.type;
    EXPECT_EQ(Next(screen, CP::kReturnRow), 3) << c.type;
    EXPECT_EQ(Stage(screen), c.stage) << c.type;
    EXPECT_EQ(guest::View<SaveSlot>(record)->partIds[0], c.firstPart) << c.type;
  }
}

// ---- The presented entity ----

TEST_F(ItemListScreenTest, TheWholeItemListLeavesTheCameraAlone) {
  PlantItems({{500, 5, 0, 20500, 0}, {501, 5, 0, 20501, 0}, {100, 3, 0, 20100, 0}, {101, 3, 0, 20101, 0}});
  struct Case {
    s32 type;
    u32 presetWhileOpen;
    u32 presetAfterBack;
  };
  const Case cases[] = {
      {20, kNoPreset, kNoPreset},
      {21, 2, 1},
  };
  for (const Case& c : cases) {
    const u32 camera = PlantPresenter();
    ShotsApplied() = 0;
    const u32 screen = BuildList(c.type);
    EXPECT_EQ(guest::Load32(camera + PresenterCamera::kPresetIndexOffset), c.presetWhileOpen) << c.type;
    guest::CallVirtual<void>(ElementOf(screen), ItemListScreen::kOnCursorMovedSlot);
    guest::CallVirtual<void>(ElementOf(screen), ItemListScreen::kOnBackSlot);
    EXPECT_EQ(guest::Load32(camera + PresenterCamera::kPresetIndexOffset), c.presetAfterBack) << c.type;
    EXPECT_EQ(ShotsApplied(), c.type == kItemListWholeItemType ? 0u : 2u) << c.type;
  }
}

}  // namespace
}  // namespace game
