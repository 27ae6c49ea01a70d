#include "game/entity/tables/unlock_notices.h"

#include <cstring>

#include "game/app/game_instance.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/record_table116.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/table_services/grid_item_text.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tables/item_id_table.h"
#include "game/entity/tables/unlock_state.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/flow/game_request.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(char[kNoticeTextCount][kNoticeTextSize], NoticeTexts, guest::kDataSegment);
GUEST_GLOBAL(be<u32>[kNoticeListSize], NoticeList, guest::kDataSegment);

namespace {

constexpr u32 kNoticeFirstColumn = 1;
constexpr u32 kNoticeLastColumn = 10;
constexpr u32 kNoticeGroups[] = {1, 2};
constexpr u32 kNoticeLinkCapacity = 100;
constexpr u32 kNoticeRequestOne = 3;       // word 3 of a notice request is 1
constexpr u32 kNoticeRequestInstance = 5;  // the game instance's first word

// The operations of one family of unlockables (grid items by column, catalogue records by group).
struct UnlockFamily {
  u32 (*contentBacked)(u32, u32);
  u32 (*hasFlags)(u32, u32, u32);
  void (*setFlags)(u32, u32, u32);
  u32 (*requirementsMet)(u32, u32);
  u32 (*requirementsTrivial)(u32, u32);
};

constexpr UnlockFamily kGridFamily{IsGridItemContentBacked, HasGridItemFlags, SetGridItemFlags,
                                   AreGridRequirementsMet, AreGridRequirementsTrivial};
constexpr UnlockFamily kCatalogueFamily{
    IsCatalogueRecordContentBacked, HasCatalogueRecordFlags, SetCatalogueRecordFlags,
    [](u32, u32 key) { return AreCatalogueRequirementsMet(key); },
    [](u32, u32 key) { return AreCatalogueRequirementsTrivial(key); }};

void UnlockStep(const UnlockFamily& family, u32 a, u32 key) {
  if (family.contentBacked(a, key) != 0) return;
  if (family.hasFlags(a, key, kUnlockedFlag) != 0) return;
  if (family.requirementsMet(a, key) != 0) family.setFlags(a, key, kUnlockedFlag);
  // Trivial requirements are announced by nothing: the notice counts as shown.
  if (family.requirementsTrivial(a, key) != 0) {
    family.setFlags(a, key, kNoticeShownFlag);
    family.setFlags(a, key, kRequirementsTrivialFlag);
  }
}

// True when the unlockable was unlocked and not yet announced; it is then marked announced.
bool TakeDueNotice(const UnlockFamily& family, u32 a, u32 key) {
  if (family.contentBacked(a, key) != 0) return false;
  if (family.hasFlags(a, key, kUnlockedFlag) == 0) return false;
  if (family.hasFlags(a, key, kNoticeShownFlag) != 0) return false;
  family.setFlags(a, key, kNoticeShownFlag);
  return true;
}

void FillNoticeRequest(u32 request, u32 textId) {
  GameRequest* r = guest::View<GameRequest>(request);
  const u32 instance = GetGameInstance();
  r->words[GameRequest::kKind] = static_cast<s32>(kNoticeRequestKind);
  r->words[GameRequest::kMessageId] = static_cast<s32>(textId);
  r->words[kNoticeRequestOne] = 1;
  r->words[kNoticeRequestInstance] = instance != 0 ? static_cast<s32>(guest::Load32(instance)) : 0;
}

// The request of a grid or catalogue notice, with empty texts and the list that leads to them.
void StartNoticeTexts(u32 request, u32 textId) {
  FillNoticeRequest(request, textId);
  guest::View<GameRequest>(request)->words[GameRequest::kTextList] = static_cast<s32>(NoticeList.address());
  std::memset(guest::HostAddress(NoticeTexts.address()), 0, kNoticeTextCount * kNoticeTextSize);
  for (u32 i = 0; i < kNoticeListSize; ++i) {
    (*NoticeList)[i] = i < kNoticeTextCount ? guest::AddressOf(&(*NoticeTexts)[i][0]) : 0u;
  }
}

u32 NoticeText(u32 i) { return guest::AddressOf(&(*NoticeTexts)[i][0]); }

// Runs `visit`(link entry) over the group's listed records (a temporary list at the top of the
// last heap); `visit` answers false to stop.
template <typename Visit>
void ForEachCatalogueLink(u32 group, Visit visit) {
  ThreadHeapScope scope(GetLastHeapIndex(), kAllocateTopDown);
  const u32 list = OperatorNewArray(kNoticeLinkCapacity * sizeof(TableRecord116Link));
  if (list == 0) {
    zix::EntityLog().warn("Unlocks: no room for the record list of group {}; the group is skipped", group);
    return;
  }
  const u32 n = CollectTableRecord116Links(list, kNoticeLinkCapacity, static_cast<u16>(group), 0);
  for (u32 i = 0; i < n; ++i) {
    const u32 link = list + i * sizeof(TableRecord116Link);
    if (guest::Load32(link) == 0) continue;
    if (!visit(link)) break;
  }
  FreeHeapBlock(list, kHeapBlockArray);
}

u32 CatalogueLinkKey(u32 link) { return guest::View<TableRecord116>(guest::Load32(link))->key; }

}  // namespace

void UpdateUnlocks() {
  UpdateGridItemUnlocks();
  UpdateCatalogueUnlocks();
}

void UpdateGridItemUnlocks() {
  const u32 grid = *GridTableInstance;
  for (u32 column = kNoticeFirstColumn; column <= kNoticeLastColumn; ++column) {
    const u32 cell = GetRowColumnCell(GetTuningRowColumnTable(), 0, static_cast<s32>(column));
    if (cell == 0) continue;
    const s32 count = guest::View<RowColumnCell>(cell)->count;
    for (s32 n = 0; n < count; ++n) {
      UnlockStep(kGridFamily, column, GridTable::GetItemKey(grid, 0, column, static_cast<u32>(n)));
    }
  }
}

void UpdateCatalogueUnlocks() {
  for (u32 group : kNoticeGroups) {
    ForEachCatalogueLink(group, [&](u32 link) {
      UnlockStep(kCatalogueFamily, group, CatalogueLinkKey(link));
      return true;
    });
  }
}

u32 TakeItemNotice(u32 request) {
  for (u32 id = 0; id < kItemNoticeIdCount; ++id) {
    if (IsItemIdAvailable(id, kUnlockedFlag) != 1 || IsItemIdAvailable(id, kNoticeShownFlag) != 0) continue;
    MarkItemIdObtained(id, kNoticeShownFlag);
    u32 textId = 0;
    if (const u32 table = *ItemIdTable) {
      const IdTable* t = guest::View<IdTable>(table);
      if (t->entries != 0 && static_cast<s32>(id) < t->entryCount) {
        textId = guest::View<ItemIdEntry>(t->entries + id * sizeof(ItemIdEntry))->noticeTextId;
      }
    }
    FillNoticeRequest(request, textId);
    return 1;
  }
  return 0;
}

u32 TakeGridItemNotices(u32 request) {
  StartNoticeTexts(request, kGridNoticeTextId);
  const u32 grid = *GridTableInstance;
  u32 found = 0;
  for (u32 column = kNoticeFirstColumn; column <= kNoticeLastColumn; ++column) {
    GridTable::SelectCell(grid, 0, static_cast<s32>(column), 0, 0);
    const u32 count = GridTable::GetSelectionCount(grid);
    for (u32 i = 0; i < count; ++i) {
      const u32 key = GridTable::GetSelectedKey(grid, i);
      if (!TakeDueNotice(kGridFamily, column, key)) continue;
      FormatGridItemText(GetTuningRowColumnTable(), NoticeText(found), kNoticeTextSize, 0, column, key);
      if (++found == kNoticeTextCount) return 1;
    }
  }
  return found != 0 ? 1 : 0;
}

u32 TakeCatalogueNotices(u32 request) {
  StartNoticeTexts(request, kCatalogueNoticeTextId);
  u32 found = 0;
  for (u32 group : kNoticeGroups) {
    if (found == kNoticeTextCount) break;
    ForEachCatalogueLink(group, [&](u32 link) {
      if (!TakeDueNotice(kCatalogueFamily, group, CatalogueLinkKey(link))) return true;
      FormatRecordName(link, NoticeText(found), kNoticeTextSize);
      return ++found != kNoticeTextCount;
    });
  }
  return found != 0 ? 1 : 0;
}

GUEST_FUNCTION_AUTO(UpdateUnlocks);
GUEST_FUNCTION_AUTO(TakeItemNotice);
GUEST_FUNCTION_AUTO(TakeGridItemNotices);
GUEST_FUNCTION_AUTO(TakeCatalogueNotices);

}  // namespace game
