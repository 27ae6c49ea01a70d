#include "game/entity/tables/item_id_table.h"

#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, ItemIdTable, guest::kDataSegment);

namespace {

constexpr u32 kFirstContentKind1Item = 1000;
constexpr u32 kFirstContentKind3Item = 1030;
constexpr u32 kLastContentItem = 1039;

// The entry of `id`, or 0 when the table has not loaded one that far.
const ItemIdEntry* FindEntry(const IdTable& table, u32 id) {
  const s32 count = table.entryCount;
  if (table.entries == 0 || count <= 0 || id >= static_cast<u32>(count)) return nullptr;
  return guest::View<ItemIdEntry>(table.entries + id * sizeof(ItemIdEntry));
}

}  // namespace

u32 IsItemIdAvailable(u32 id, u32 mask) {
  const u32 address = *ItemIdTable;
  if (address == 0) return 0;
  const ItemIdEntry* entry = FindEntry(*guest::View<IdTable>(address), id);
  if (entry == nullptr || entry->present == 0) return 0;
  // There are no content services in this program, and without them every content test answers 0.
  if (id >= kFirstContentKind1Item && id < kFirstContentKind3Item) return 0;
  if ((entry->defaultFlags & kItemIdAvailableFromStart) != 0) return 1;
  if (id >= kFirstContentKind3Item && id <= kLastContentItem) return 0;
  if (id >= kSavedItemFlagCount) return 0;
  return (SaveDataB->itemFlags[id] & mask) != 0 ? 1 : 0;
}

}  // namespace game
