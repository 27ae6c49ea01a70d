#include "game/framework/screens_a/inventory_list_screen.h"

#include <cstddef>
#include <cstring>

#include "game/core/heap.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/table_services/ten_level_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/framework/clients/dialog_owner.h"
#include "game/framework/core/framework_element.h"
#include "game/framework/family_a/family_a_constants.h"
#include "game/framework/family_a/screen_create_params.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/framework/family_h/data_operations.h"
#include "game/framework/family_h/shared_operations.h"
#include "game/framework/screens_a/inventory_rows.h"
#include "game/framework/slots/slot_table.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_CONST(be<u32>[kInventorySortModes], InventorySortLabels, guest::kDataSegment,
            {{13653}, {13654}, {13655}, {13656}, {15008}});

namespace {

using SO = ScreenObject;
using FE = FrameworkElement;
using Secondary = RegisteredObjectSecondary;

// Both stick clicks gain their feedback sound, start loses it.
constexpr u32 kCueMaskAdded = 0xC0;
constexpr u32 kCueMaskToggled = 0x10;
// The trial part list: one item id per category 0..10.
constexpr u32 kTrialPartCount = 11;
u32 InventoryObjectOf(u32 element) { return element - kElementOffset; }
u32 Context() { return *ScreenObjectContextInstance; }

InventoryEntry Highlighted(u32 object) { return *guest::View<InventoryEntry>(InventoryListScreen::HighlightedEntry(object)); }
bool IsEmpty(u32 object) { return InventoryListScreenAt(object)->entryCount == 0; }

SelectionRecord ReadSelection() {
  SelectionRecord r{};
  if (Context() != 0) r = ScreenObjectContext::ReadSelection(Context());
  return r;
}
void WriteSelection(const SelectionRecord& r) {
  if (Context() != 0) ScreenObjectContext::WriteSelection(Context(), r);
}
s32 Memory(u32 object, s32 column) {
  return Context() != 0
             ? ScreenObjectContext::GetScreenMemory(Context(), InventoryListScreenAt(object)->base.typeId, column)
             : 0;
}
void SetMemory(u32 object, s32 column, s32 value) {
  if (Context() != 0)
    ScreenObjectContext::SetScreenMemory(Context(), InventoryListScreenAt(object)->base.typeId, column, value);
}
u32 CurrentBuild() { return Context() != 0 ? static_cast<u32>(guest::View<ScreenObjectContext>(Context())->selection) : 0; }

void SetUpList(u32 object, s32 row, s32 first) {
  ListState list{};
  list.enabled = 1;
  list.wrap = 1;
  list.entryCount = static_cast<s32>(InventoryListScreenAt(object)->entryCount);
  list.rowsPerPage = static_cast<s32>(kInventoryRows);
  list.rowInPage = row;
  list.topEntry = first;
  list.upperScrollRow = 2;
  list.lowerScrollRow = 5;
  SO::SetUpList(object, list);
}

// The first valid entry equal to {id, index}, or -1.
s32 FindEntry(u32 object, s32 id, s32 index) {
  const u32 count = InventoryListScreenAt(object)->entryCount;
  for (u32 i = 0; i < count && i < kInventoryCapacity; ++i) {
    const InventoryEntry& e = InventoryListScreenAt(object)->entries[i];
    if (e.key == id && e.extra == index) return static_cast<s32>(i);
  }
  return -1;
}

void SetTypeHidden(u32 table, s32 type, u32 hidden) {
  const SlotTable* t = guest::View<SlotTable>(table);
  if (type < 0 || type >= t->typeRecordCount || t->base.typeRecords == 0) return;
  guest::View<SlotTypeRecord>(t->base.typeRecords + static_cast<u32>(type) * sizeof(SlotTypeRecord))->hidden = hidden;
}

// 1 when a build other than the current one has the progress entry fitted in the category.
bool FittedToAnotherBuild(u32 category, u32 progressIndex) {
  const u32 current = CurrentBuild();
  for (u32 k = 0; k < kSaveSlotCount; ++k) {
    if (k == current) continue;
    if (GetSlotEntryId(GetSaveDataSlot(k), category) == progressIndex) return true;
  }
  return false;
}

}  // namespace

u32 InventoryListScreen::HighlightedEntry(u32 object) {
  const s64 index = static_cast<s64>(InventoryListScreenAt(object)->base.listState.rowInPage) +
                    InventoryListScreenAt(object)->base.listState.topEntry;
  const u32 entries = object + offsetof(InventoryListScreen, entries);
  if (index < 0 || index >= kInventoryCapacity) return entries;
  return entries + static_cast<u32>(index) * sizeof(InventoryEntry);
}

u32 InventoryListScreen::Construct(u32 object, u32 params) {
  SO::Construct(object, params);
  SO::InstallTables(object, InventoryListScreenTable.address(), InventoryListScreenElementTable.address(),
                    InventoryListScreenSecondaryTable.address());
  InventoryListScreen* s = InventoryListScreenAt(object);
  for (InventoryRowState& r : s->rowStates) r = {{1}, {0}};
  s->sortMode = kInventoryUnsorted;
  for (InventoryEntry& e : s->entries) e = {{-1}, {-1}};
  FrameworkElement& element = s->base.base.element;
  element.cueMask = (element.cueMask | kCueMaskAdded) ^ kCueMaskToggled;
  s->base.createParams.Set(ScreenCreateParams::kScreenCode, kInventoryScreenCode);
  s->entryCount = 0;

  const SelectionRecord selection = ReadSelection();
  s->categoryKey = static_cast<u32>(selection.words[SelectionRecord::kCategory]);
  SortEntries(object, static_cast<u32>(selection.words[SelectionRecord::kInventorySortMode]));

  const s32 savedId = Memory(object, kMemoryItemId);
  const s32 savedIndex = Memory(object, kMemoryProgressIndex);
  const s32 savedCount = Memory(object, kMemoryCount);
  const s32 savedRow = Memory(object, kMemoryCursorRow);
  const s32 savedFirst = Memory(object, kMemoryFirstVisible);
  const bool fresh =
      savedId == -1 || savedIndex == -1 || static_cast<s32>(InventoryListScreenAt(object)->entryCount) != savedCount;
  SetUpList(object, fresh ? 0 : savedRow, fresh ? 0 : savedFirst);

  // The saved item moved (items were added or removed before it): start over and step down to it.
  const s32 found = FindEntry(object, savedId, savedIndex);
  if (found >= 0 && found != savedRow + savedFirst) {
    SetUpList(object, 0, 0);
    for (s32 i = 0; i < found; ++i) SO::StepList(object, 0, 1, 0, 0, 0);
  }

  TweenArray::Start(object + offsetof(ScreenObject, pulse), 0, *FamilyAPulseStart, *FamilyAPulseEnd, kPulseSteps);
  SO::ShowItemPreview(object, 1);
  BuildStaticSlots(object);
  InventoryListScreenAt(object)->base.base.element.inputState = 0;  // the base turns input on
  ApplyHmclDefaultSelection();
  // An empty list has no item to describe.
  if (!IsEmpty(object)) SO::DescribeHighlighted(object, static_cast<u32>(static_cast<s32>(Highlighted(object).key)), 0);

  SO::AddToIdList(object, kCategoryPictureSlot);
  for (u32 k = 0; k < kInventoryRows; ++k) {
    SO::AddToIdList(object, (*InventoryRowSlots)[k].pictureSlot);
    SO::AddToIdList(object, (*InventoryRowSlots)[k].gradeSlot);
  }
  return object;
}

void InventoryListScreen::Destruct(u32 object) {
  SO::InstallTables(object, InventoryListScreenTable.address(), InventoryListScreenElementTable.address(),
                    InventoryListScreenSecondaryTable.address());
  const InventoryEntry e = Highlighted(object);
  SetMemory(object, kMemoryItemId, e.key);
  SetMemory(object, kMemoryProgressIndex, e.extra);
  SetMemory(object, kMemoryCount, static_cast<s32>(InventoryListScreenAt(object)->entryCount));
  SetMemory(object, kMemoryCursorRow, InventoryListScreenAt(object)->base.listState.rowInPage);
  SetMemory(object, kMemoryFirstVisible, InventoryListScreenAt(object)->base.listState.topEntry);
  SelectionRecord selection = ReadSelection();
  selection.words[SelectionRecord::kInventorySortMode] =
      static_cast<s32>(static_cast<u32>(InventoryListScreenAt(object)->sortMode));
  WriteSelection(selection);
  HmclSelectDefault();
  if (StagedObject::IsCloseFlagClear(object) != 0) ResetPresentationSelector();
  SO::Destruct(object);
}

u32 InventoryListScreen::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void InventoryListScreen::SortEntries(u32 object, u32 mode) {
  // The mode comes from the selection words, which only this screen writes; anything else sorts
  // by the first order rather than selecting no comparison.
  if (mode >= kInventorySortModes) mode = 0;
  InventoryListScreenAt(object)->sortMode = mode;
  const u32 entries = object + offsetof(InventoryListScreen, entries);
  InventoryListScreenAt(object)->entryCount = SO::FillOwnedItems(
      entries, static_cast<s32>(sizeof(InventoryListScreen::entries)), InventoryListScreenAt(object)->categoryKey);
  SortArray8(object, entries, InventoryListScreenAt(object)->entryCount, SO::ComparisonAddress(mode));
}

void InventoryListScreen::RefreshDisplay(u32 object) {
  FillInventoryRows(object);
  const u32 mode = InventoryListScreenAt(object)->sortMode;
  if (mode < kInventorySortModes)
    SlotTable::AssignResource(InventoryListScreenAt(object)->base.slotTable, kSortLabelSlot,
                              (*InventorySortLabels)[mode]);
}

void InventoryListScreen::BuildStaticSlots(u32 object) {
  const u32 table = InventoryListScreenAt(object)->base.slotTable;
  const u32 category = InventoryListScreenAt(object)->categoryKey;
  if (table != 0) {
    SetTypeHidden(table, kShownTypeA, 0);
    SetTypeHidden(table, kShownTypeB, 0);
    SetTypeHidden(table, kHiddenType, 1);
    if (const u32 record = SO::SlotRecordAt(object, kCategoryPictureSlot); record != 0) {
      guest::View<SlotRecord>(record)->imageNode =
          Context() != 0 ? ScreenObjectContext::GetIconByKind(Context(), static_cast<s32>(category)) : 0;
    }
    const u32 name = GetPointerTable11Entry(static_cast<s32>(category));
    SlotTable::AssignResource(table, kCategoryNameSlotA, name);
    SlotTable::AssignResource(table, kCategoryNameSlotB, name);
  }
  RefreshDisplay(object);
}

void InventoryListScreen::FocusHighlighted(u32 object) {
  if (IsEmpty(object)) return;
  const u32 category = InventoryListScreenAt(object)->categoryKey;
  const u32 item = static_cast<u32>(static_cast<s32>(Highlighted(object).key));
  if (guest::CallVirtual<u32>(object, SO::kGetFittedItemSlot, category) == item) return;
  if (EntityAssembler::IsListedId(0) == 0) guest::CallVirtual<void>(object, SO::kResetAssemblySlot, 0u);
  guest::CallVirtual<void>(object, SO::kFitItemSlot, category, item);
}

void InventoryListScreen::AcceptSelection(u32 object) {
  if (IsEmpty(object)) return;
  FocusHighlighted(object);
  const InventoryEntry e = Highlighted(object);
  SelectionRecord selection = ReadSelection();
  selection.words[SelectionRecord::kCategory] =
      static_cast<s32>(static_cast<u32>(InventoryListScreenAt(object)->categoryKey));
  selection.words[SelectionRecord::kItemId] = e.key;
  selection.words[SelectionRecord::kProgressIndex] = e.extra;
  selection.words[SelectionRecord::kListPosition] = SO::ListIndex(object);
  selection.words[SelectionRecord::kListLength] =
      static_cast<s32>(static_cast<u32>(InventoryListScreenAt(object)->entryCount));
  WriteSelection(selection);
  ScreenCreateParams& next = InventoryListScreenAt(object)->base.nextParams;
  next.Set(ScreenCreateParams::kLeavingBack, 0);
  next.Set(ScreenCreateParams::kType, kNextScreenType);
  guest::CallVirtual<void>(object, SO::kEnterNextSlot);
}

void InventoryListScreen::Activate(u32 object) {
  RefreshDisplay(object);
  SO::StepFinishedFade(object);
}

void InventoryListScreen::Resume(u32 object) {
  RefreshDisplay(object);
  SO::StepFinishedFade(object);
}

void InventoryListScreen::Update(u32 object) {
  RefreshDisplay(object);
  if (GameOwner::HasNotice() != 0) guest::CallVirtual<void>(object, SO::kOnOwnerStateSlot);
  SO::StepFrame(object);
}

void InventoryListScreen::OnItemFocus(u32 element) {
  SO::StepPulse(element);
  FocusHighlighted(InventoryObjectOf(element));
}

void InventoryListScreen::OnCycleSort(u32 element) {
  const u32 object = InventoryObjectOf(element);
  SortEntries(object, (InventoryListScreenAt(object)->sortMode + 1) % kInventorySortModes);
  if (EntityAssembler::IsListedId(0) != 0) {
    guest::CallVirtual<void>(object, SO::kRefreshAssemblySlot, 0u,
                             static_cast<u32>(InventoryListScreenAt(object)->categoryKey));
  }
  if (!IsEmpty(object)) SO::DescribeHighlighted(object, static_cast<u32>(static_cast<s32>(Highlighted(object).key)), 1);
}

void InventoryListScreen::OnAccept(u32 element) {
  const u32 object = InventoryObjectOf(element);
  if (IsEmpty(object)) return;
  const u32 category = InventoryListScreenAt(object)->categoryKey;
  const InventoryEntry e = Highlighted(object);
  if (FittedToAnotherBuild(category, static_cast<u32>(static_cast<s32>(e.extra)))) {
    guest::CallVirtual<void>(object, SO::kSetPromptEnabledSlot, kInUseNotice, 1u);
    return;
  }
  guest::CallVirtual<void>(object, SO::kSetPromptEnabledSlot, kInUseNotice, 0u);

  // The build with the highlighted item in place of the category's current one.
  guest::StackFrame frame;
  const u32 parts = frame.Alloc(kTrialPartCount * 4);
  for (u32 i = 0; i < kTrialPartCount; ++i) guest::Store32(parts + 4 * i, 0xFFFFFFFFu);
  CollectTenRecordValues(0, parts, EntityAssembler::GetSecondary());
  if (category < kTrialPartCount) guest::Store32(parts + 4 * category, static_cast<u32>(static_cast<s32>(e.key)));

  const u32 area = frame.Alloc(sizeof(TenLevelTable));
  std::memset(guest::HostAddress(area), 0, sizeof(TenLevelTable));
  for (u32 i = 0; i <= kLevelColumnCount; ++i) InitLevelValueRecord(area + i * sizeof(LevelValueRecord));
  InitLevelValueRecord(area + offsetof(TenLevelTable, totals));
  InitFloatBlocks11(area);
  const u32 build = CurrentBuild();
  BuildAndEvaluateRecord(GetTuningRowColumnTable(), area, parts, GetSaveDataSlot(build), build);  // not tested

  const f32 ratioA = GetTotalsRatio12Over13(area);
  const f32 ratioB = GetTotalsRatio18Over16(area);
  const f32 limit = *FamilyABuildLimit;
  if (limit < ratioA) {
    guest::CallVirtual<void>(object, SO::kShowMessageSlot, kOverLimitMessageA, 0u, kMessageKind);
  } else if (ratioB > limit) {
    guest::CallVirtual<void>(object, SO::kShowMessageSlot, kOverLimitMessageB, 1u, kMessageKind);
  } else {
    AcceptSelection(object);
  }
}

GUEST_FUNCTION_AUTO(InventoryListScreen::Construct);
GUEST_FUNCTION_AUTO(InventoryListScreen::DeletingDestructor);
GUEST_FUNCTION_AUTO(InventoryListScreen::Activate);
GUEST_FUNCTION_AUTO(InventoryListScreen::Resume);
GUEST_FUNCTION_AUTO(InventoryListScreen::Update);
GUEST_FUNCTION_AUTO(InventoryListScreen::OnItemFocus);
GUEST_FUNCTION_AUTO(InventoryListScreen::OnCycleSort);
GUEST_FUNCTION_AUTO(InventoryListScreen::OnAccept);

static_assert(FE::kFirstInputActionSlot + InventoryListScreen::kCycleSortAction == 8);
static_assert(FE::kFirstInputActionSlot + SO::kAcceptAction == 18);
static_assert(SO::kStepPulseSlot == 20);
static_assert(SO::kActivateSlot == 15 && SO::kUpdateSlot == 16 && SO::kResumeSlot == 22);

// The base's tables with the list's destructor, its three primary steps (15 Activate, 16 Update,
// 22 Resume) and its element-side input: 8 the sort key, 18 accept, 20 the cursor moved.
GUEST_CLASS_TABLE_DERIVED(InventoryListScreenTable, ScreenObjectTable, SO::kSlotCount,
                          {{SO::kDeletingDestructorSlot, InventoryListScreen::DeletingDestructor},
                           {SO::kActivateSlot, InventoryListScreen::Activate},
                           {SO::kUpdateSlot, InventoryListScreen::Update},
                           {SO::kResumeSlot, InventoryListScreen::Resume}});

GUEST_CLASS_TABLE_DERIVED(
    InventoryListScreenElementTable, ScreenObjectElementTable, FE::kSlotCount,
    {{FE::kDeletingDestructorSlot, BASE_ADJUSTOR(kElementOffset, InventoryListScreen::DeletingDestructor)},
     {FE::kFirstInputActionSlot + InventoryListScreen::kCycleSortAction, InventoryListScreen::OnCycleSort},
     {FE::kFirstInputActionSlot + SO::kAcceptAction, InventoryListScreen::OnAccept},
     {FE::kOnCursorMovedSlot, InventoryListScreen::OnItemFocus}});

GUEST_CLASS_TABLE_DERIVED(
    InventoryListScreenSecondaryTable, ScreenObjectSecondaryTable, Secondary::kSlotCount,
    {{Secondary::kDeletingDestructorSlot, BASE_ADJUSTOR(kSecondaryOffset, InventoryListScreen::DeletingDestructor)}});

}  // namespace game
