#include "game/entity/tables/id_list_set.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/table_block.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_CONST(be<u16>[2][2], IdListKeys, guest::kDataSegment,
            {{{kIdListKeyValues[0][0]}, {kIdListKeyValues[0][1]}}, {{kIdListKeyValues[1][0]}, {kIdListKeyValues[1][1]}}});

namespace {

constexpr u32 kIdListEntryHeaderSize = 4;
constexpr u32 kIdListItemHalves[] = {0, 8, 10, 12, 44, 46, 48, 50};

IdListSet* IdListSetAt(u32 set) { return guest::View<IdListSet>(set); }

// Fills `entry` from the `size`-byte entry data; the items only when the data holds them.
void LoadIdListEntry(u32 entry, u32 data, u32 size, u32 list, u32 index) {
  IdListEntry* e = guest::View<IdListEntry>(entry);
  if (RecordBlockHolds(data, size, kIdListEntryHeaderSize, "Id-list entry") == 0) return;
  e->itemCount = guest::Load8(data);
  e->byte1 = guest::Load8(data + 1);
  e->id = static_cast<s16>(ReadBlockLE16(data + 2));
  const u32 count = e->itemCount;
  if (count == 0) return;
  if (RecordBlockHolds(data, size, kIdListEntryHeaderSize + static_cast<u64>(count) * kIdListItemSize,
                       "Id-list entry") == 0) {
    zix::EntityLog().warn("Id-list set: entry {} of list {} keeps its id and no items", index, list);
    e->itemCount = 0;
    return;
  }
  const u32 items = OperatorNewArray(count * kIdListItemSize);
  if (items == 0) {
    zix::EntityLog().warn("Id-list set: no room for the {} items of entry {} of list {}", count, index, list);
    e->itemCount = 0;
    return;
  }
  std::memcpy(guest::HostAddress(items), guest::HostAddress(data + kIdListEntryHeaderSize), count * kIdListItemSize);
  for (u32 i = 0; i < count; ++i) IdListSet::ConvertItem(items + i * kIdListItemSize);
  e->items = items;
}

}  // namespace

u32 IdListSet::Load(u32 set, u32 data, u32 size) {
  Release(set);
  ThreadHeapScope heap(0);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  const u32 subPack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  for (u32 group = 0; group < 2; ++group) {
    for (u32 sub = 0; sub < 2; ++sub) {
      const u32 key = (*IdListKeys)[group][sub];
      const s32 index = ResourcePack::FindKey(pack, key);
      if (index < 0 || ResourcePack::GetUnpackedSize(pack, static_cast<u32>(index)) == 0) continue;
      ResourcePack::OpenSubPackByKey(subPack, pack, key);
      LoadList(set, subPack, group, sub);
      ResourcePack::Release(subPack);
    }
  }
  ResourcePack::Release(pack);
  return 1;
}

void IdListSet::LoadList(u32 set, u32 subPack, u32 group, u32 sub) {
  const u32 k = 2 * group + sub;
  IdListSet* s = IdListSetAt(set);
  // A sub-pack refused on attaching has no entries, so the count never exceeds what it holds.
  const u32 n = ResourcePack::GetEntryCount(subPack);
  if (n == 0) return;
  const u32 list = OperatorNewArray(n * static_cast<u32>(sizeof(IdListEntry)));
  if (list == 0) {
    zix::EntityLog().warn("Id-list set: no room for the {} entries of list {}; it stays empty", n, k);
    return;
  }
  std::memset(guest::HostAddress(list), 0, n * sizeof(IdListEntry));
  s->lists[k] = list;
  s->counts[k] = n;
  for (u32 e = 0; e < n; ++e) {
    LoadIdListEntry(list + e * sizeof(IdListEntry), ResourcePack::GetEntryData(subPack, e),
                    ResourcePack::GetEntrySize(subPack, e), k, e);
  }
}

void IdListSet::ConvertItem(u32 item) {
  for (u32 at : kIdListItemHalves) guest::Store16(item + at, ReadBlockLE16(item + at));
}

void IdListSet::Release(u32 set) {
  IdListSet* s = IdListSetAt(set);
  for (u32 k = 0; k < kIdListCount; ++k) {
    const u32 list = s->lists[k];
    if (list != 0) {
      for (u32 e = 0; e < s->counts[k]; ++e) {
        IdListEntry* entry = guest::View<IdListEntry>(list + e * sizeof(IdListEntry));
        FreeHeapBlock(entry->items, kHeapBlockArray);
        entry->items = 0;
      }
      FreeHeapBlock(list, kHeapBlockArray);
    }
    s->lists[k] = 0;
    s->counts[k] = 0;
  }
}

u32 IdListSet::FindEntry(u32 set, s32 id, u32 group, u32 sub) {
  if (set == 0 || group > 1 || sub > 1) return 0;
  const IdListSet* s = guest::View<IdListSet>(set);
  const u32 k = 2 * group + sub;
  if (s->lists[k] == 0) return 0;
  const s16 wanted = static_cast<s16>(id);
  for (u32 e = 0; e < s->counts[k]; ++e) {
    const u32 entry = s->lists[k] + e * sizeof(IdListEntry);
    if (guest::View<IdListEntry>(entry)->id == wanted) return entry;
  }
  return 0;
}

u32 IdListSet::GetCount(u32 set, u32 group, u32 sub) {
  if (set == 0 || group > 1 || sub > 1) return 0;
  return guest::View<IdListSet>(set)->counts[2 * group + sub];
}

u32 IdListSet::GetEntry(u32 set, u32 group, u32 sub, u32 i) {
  if (i >= GetCount(set, group, sub)) return 0;
  const u32 list = guest::View<IdListSet>(set)->lists[2 * group + sub];
  return list != 0 ? list + i * sizeof(IdListEntry) : 0;
}

}  // namespace game
