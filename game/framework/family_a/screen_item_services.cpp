// Item services of the menu screens: the owned items of a category, the five orders they are sorted
// in, the item-list builder and the help line of an item.
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/entity/assembler/entity_assembler.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/tables/grid_table.h"
#include "game/flow/hmcl.h"
#include "game/framework/family_a/screen_object.h"
#include "game/framework/family_a/screen_object_context.h"
#include "game/core/record_table116.h"
#include "game/core/thread_heap_scope.h"
#include "game/save/progress_inventory.h"
#include "game/save/progress_model.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

inline constexpr u32 kProgressEntryCount = 1000;
inline constexpr u16 kEmpty16 = 0xFFFF;

const ScreenItemEntry& Entry(u32 address) { return *guest::View<ScreenItemEntry>(address); }

// Ties go by key, ascending.
s32 ByKey(u32 a, u32 b) {
  const s32 ka = Entry(a).key;
  const s32 kb = Entry(b).key;
  return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

// The browsed category: selection word 0 of the context, 0 without one.
u32 BrowsedCategory() {
  const u32 context = *ScreenObjectContextInstance;
  if (context == 0) return 0;
  return static_cast<u32>(guest::View<ScreenObjectContext>(context)->stateWords[SelectionRecord::kCategory]);
}

u32 RecordOf(u32 entry) {
  const u32 table = GetRecordTableIfAssemblyReady();
  return table != 0 ? GridTable::GetSelectedColumnRecord(table, 0, static_cast<u32>(Entry(entry).key)) : 0;
}

u32 ItemOf(u32 entry) {
  const u32 table = GetRecordTableIfAssemblyReady();
  return table != 0 ? GridTable::FindSelectedColumnItem(table, 0, static_cast<u32>(Entry(entry).key)) : 0;
}

u32 NameOf(u32 item) {
  const u32 strings = *LocalizedStringTablePtr;
  if (item == 0 || strings == 0) return 0;
  return LocalizedStringTable::GetString(strings, guest::View<GridItem>(item)->nameId);
}

// The count of the item's progress entry; 0 when the save data holds none.
s32 UseCount(u32 body, u32 entry) {
  const s32 index = SaveDataBody::FindEntryIndex(body, BrowsedCategory(), static_cast<u32>(Entry(entry).key));
  if (index < 0) return 0;
  return static_cast<u16>(guest::View<ProgressItem>(SaveDataBody::GetEntry(body, static_cast<u32>(index)))->level);
}

}  // namespace

u32 ScreenObject::FillOwnedItems(u32 out, s32 bytes, u32 category) {
  if (out == 0 || bytes <= 0) return 0;
  const u32 n = static_cast<u32>(bytes) / sizeof(ScreenItemEntry);
  const u32 table = GetRecordTableIfAssemblyReady();
  if (table != 0) GridTable::SelectCell(table, 0, static_cast<s32>(category), 0, 2);
  std::memset(guest::HostAddress(out), 0, static_cast<u32>(bytes));
  const u32 body = GetSaveDataBody();
  u32 found = 0;
  if (table == 0 || body == 0) return 0;
  for (u32 i = 0; i < kProgressEntryCount && i < n && found < n; ++i) {
    const ProgressItem* p = guest::View<ProgressItem>(SaveDataBody::GetEntry(body, i));
    const u16 column = p->column;
    const u16 key = p->key;
    if (column == kEmpty16 || key == kEmpty16 || column != category) continue;
    const u32 item = GridTable::FindItem(table, 0, category, key);
    if (item == 0 || guest::View<GridItem>(item)->unlisted == 1) continue;
    *guest::View<ScreenItemEntry>(out + found * sizeof(ScreenItemEntry)) =
        ScreenItemEntry{{static_cast<s32>(key)}, {static_cast<s32>(i)}};
    ++found;
  }
  return found;
}

u32 ScreenObject::FillOwnedItemsEntry(u32 out, s32 bytes, u32 category) { return FillOwnedItems(out, bytes, category); }

s32 ScreenObject::CompareByGrade(u32, u32 a, u32 b) {
  const u32 ra = RecordOf(a);
  const u32 rb = RecordOf(b);
  if (ra != 0 && rb != 0) {
    const u8 ga = guest::View<RowColumnRecord>(ra)->rankIndex;
    const u8 gb = guest::View<RowColumnRecord>(rb)->rankIndex;
    if (ga != gb) return ga < gb ? -1 : 1;
  }
  return ByKey(a, b);
}

s32 ScreenObject::CompareByName(u32, u32 a, u32 b) {
  const u32 na = NameOf(ItemOf(a));
  const u32 nb = NameOf(ItemOf(b));
  if (na != 0 && nb != 0) {
    const s32 order = CompareStrings(na, nb);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  return ByKey(a, b);
}

s32 ScreenObject::CompareByRecordKind(u32, u32 a, u32 b) {
  const u32 ra = RecordOf(a);
  const u32 rb = RecordOf(b);
  if (ra != 0 && rb != 0) {
    const s32 order = CompareRecordRank(ra, guest::View<RowColumnRecord>(rb)->rankIndex);
    if (order != 0) return order < 0 ? -1 : 1;
  }
  return ByKey(a, b);
}

s32 ScreenObject::CompareByUseCount(u32, u32 a, u32 b) {
  const u32 body = GetSaveDataBody();
  if (body != 0) {
    const s32 ca = UseCount(body, a);
    const s32 cb = UseCount(body, b);
    if (ca != cb) return ca > cb ? -1 : 1;
  }
  return ByKey(a, b);
}

s32 ScreenObject::CompareBySaveSlot(u32, u32 a, u32 b) {
  const u32 category = BrowsedCategory();
  for (u32 k = 0; k < kSaveSlotCount; ++k) {
    const u32 slot = GetSaveDataSlot(k);
    if (slot == 0) continue;
    const u32 id = GetSlotEntryId(slot, category);
    if (id == static_cast<u32>(static_cast<s32>(Entry(a).extra))) return -1;
    if (id == static_cast<u32>(static_cast<s32>(Entry(b).extra))) return 1;
  }
  return ByKey(a, b);
}

u32 ScreenObject::ComparisonAddress(u32 mode) {
  switch (mode) {
    case 1:
      return guest::FunctionAddress(&CompareByName);
    case 2:
      return guest::FunctionAddress(&CompareByRecordKind);
    case 3:
      return guest::FunctionAddress(&CompareByUseCount);
    case 4:
      return guest::FunctionAddress(&CompareBySaveSlot);
    default:
      return guest::FunctionAddress(&CompareByGrade);
  }
}

u32 ScreenObject::CollectOwnedLinks(u32 out, u32 capacity, u32 mode) {
  if (out == 0) return 0;
  if (mode != 1 && mode != 2) return CollectTableRecord116Links(out, capacity, static_cast<u16>(mode), 0);
  // Variants 1 and 2 list only the records the save data holds: every link of the group is
  // collected into a temporary array at the top of the last heap, then filtered into `out`.
  ThreadHeapScope scope(GetLastHeapIndex(), kAllocateTopDown);
  const u64 bytes = static_cast<u64>(capacity) * sizeof(TableRecord116Link);
  const u32 links = OperatorNewArray(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(bytes));
  if (links == 0) return 0;
  const u32 collected = CollectTableRecord116Links(links, capacity, static_cast<u16>(mode), 0);
  const u32 body = GetSaveDataBody();
  u32 kept = 0;
  for (u32 i = 0; i < collected; ++i) {
    const TableRecord116Link& link = guest::View<TableRecord116Link>(links)[i];
    if (HasFlagPair(body, mode, guest::Load16(link.record)) == 0) continue;
    guest::View<TableRecord116Link>(out)[kept++] = link;
  }
  OperatorDelete(links);
  return kept;
}

void ScreenObject::DescribeHighlighted(u32, u32 itemKey, s32 value) {
  const u32 table = GetRecordTableIfAssemblyReady();
  if (table == 0) return;
  const u32 item = GridTable::FindSelectedColumnItem(table, 0, itemKey);
  if (item == 0) return;
  HmclAssignResource(static_cast<s32>(static_cast<u32>(guest::View<GridItem>(item)->descriptionId)), value);
}

GUEST_FUNCTION_AUTO(ScreenObject::CompareByGrade);
GUEST_FUNCTION_AUTO(ScreenObject::CompareByName);
GUEST_FUNCTION_AUTO(ScreenObject::CompareByRecordKind);
GUEST_FUNCTION_AUTO(ScreenObject::CompareByUseCount);
GUEST_FUNCTION_AUTO(ScreenObject::CompareBySaveSlot);

}  // namespace game
