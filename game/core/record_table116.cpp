#include "game/core/record_table116.h"

#include <algorithm>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/localized_string_table.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/cmad/marked_record_id.h"
#include "game/entity/tables/unlock_state.h"
#include "game/screens/game_memory_setup.h"
#include "game/system/format_string.h"
#include "game/system/resource_pack.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, RecordTable116Ptr, 0x82476D54);
GUEST_DATA(char[3], RecordNameFormat, guest::kDataSegment, "%s");
GUEST_DATA(char[5], RecordNameCombiningFormat, guest::kDataSegment, "%s%s");

namespace {

constexpr u32 kCountWordSize = 4;

RecordTable116* Table(u32 table) { return guest::View<RecordTable116>(table); }

// The published table's records, for the searches.
struct Records {
  u32 base = 0;
  u32 count = 0;
  u32 At(u32 i) const { return base + i * kTableRecord116Size; }
  const TableRecord116& operator[](u32 i) const { return *guest::View<TableRecord116>(At(i)); }
};

Records Published() {
  const u32 table = *RecordTable116Ptr;
  if (table == 0 || Table(table)->records == 0) return {};
  return {Table(table)->records, Table(table)->count};
}

bool InListing(const TableRecord116& r, u16 group) { return r.group == group && r.selector1 == 0 && r.selector2 == 0; }

void WriteLink(u32 output, u32 index, u32 record) {
  TableRecord116Link* link = guest::View<TableRecord116Link>(output + index * sizeof(TableRecord116Link));
  const TableRecord116* r = guest::View<TableRecord116>(record);
  link->record = record;
  link->nameText = r->nameText;
  link->value = r->value;
}

u32 TextOf(u32 id) {
  // Every caller runs after the table's creation; without one a name is the placeholder.
  const u32 table = *LocalizedStringTablePtr;
  return table != 0 ? LocalizedStringTable::GetString(table, id) : MissingStringBuffer.address();
}

// Copies the first record that `matches` accepts: 1, or 0.
template <typename Match>
u32 CopyFirst(u32 destination, Match matches) {
  const Records records = Published();
  for (u32 i = 0; i < records.count; ++i) {
    if (!matches(records[i])) continue;
    CopyMemory(destination, records.At(i), kTableRecord116Size);
    return 1;
  }
  return 0;
}

}  // namespace

void ClearRecordTable116(u32 table) {
  if (const u32 records = Table(table)->records) FreeHeapBlock(records, kHeapBlockArray);
  ClearWordPair(table);
}

void LoadRecordTable116(u32 table, u32 data, u32 size, u32 owns, u32 heap) {
  // A table still holding records would lose them: they go first.
  if (Table(table)->records != 0) ClearRecordTable116(table);
  ThreadHeapScope scope(heap);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, owns);
  if (ResourcePack::GetEntryData(pack, 0) == 0) {
    zix::CoreLog().error("Record table: the pack of {} bytes has no entry 0; the table stays empty", size);
    ResourcePack::Release(pack);
    return;
  }
  const u32 entrySize = ResourcePack::GetUnpackedSize(pack, 0);
  // The loaded entry lies at the top of the heap, the lasting array where the thread allocates.
  const u32 direction = GetThreadAllocationDirection();
  SetThreadAllocationDirection(kAllocateTopDown);
  const u32 block = ResourcePack::LoadEntry(pack, 0);
  SetThreadAllocationDirection(direction);
  if (block == 0 || entrySize < kCountWordSize) {
    zix::CoreLog().error("Record table: entry 0 of {} bytes {}; the table stays empty", entrySize,
                         block == 0 ? "could not be loaded" : "cannot hold its count");
  } else {
    const u32 announced = guest::Load32(block);
    const u32 carried = (entrySize - kCountWordSize) / kTableRecord116Size;
    const u32 count = std::min(announced, carried);
    if (count < announced) {
      zix::CoreLog().warn("Record table: entry 0 announces {} records; its {} bytes carry {}, which are loaded",
                          announced, entrySize, count);
    }
    const u32 records = OperatorNewArray(count * kTableRecord116Size);
    if (records == 0 && count != 0) {
      zix::CoreLog().error("Record table: no room in heap {} for {} records; the table stays empty", heap, count);
    } else {
      if (count != 0) CopyMemory(records, block + kCountWordSize, count * kTableRecord116Size);
      Table(table)->count = count;
      Table(table)->records = records;
    }
  }
  if (block != 0) FreeHeapBlock(block, 0);
  ResourcePack::Release(pack);
}

void ReloadRecordTable116(u32 data, u32 size, u32 owns) {
  const u32 table = *RecordTable116Ptr;
  if (table == 0) return;
  ClearRecordTable116(table);
  LoadRecordTable116(table, data, size, owns, 0);
}

u32 FindTableRecord116(u16 key, u8 selector1, u8 selector2, u32 destination) {
  return CopyFirst(destination, [&](const TableRecord116& r) {
    return r.key == key && r.selector1 == selector1 && r.selector2 == selector2;
  });
}

u32 FindTableRecord116ByKeyByte(u16 key, u8 selector1, u32 destination) {
  return CopyFirst(destination, [&](const TableRecord116& r) { return r.key == key && r.selector1 == selector1; });
}

u32 CollectTableRecord116Links(u32 output, u32 capacity, u16 group, u32 flags) {
  const Records records = Published();
  u32 written = 0;
  for (u32 i = 0; i < records.count; ++i) {
    const TableRecord116& r = records[i];
    if (!InListing(r, group)) continue;
    if (r.listingState == kListingNever) continue;
    if ((flags & kCollectLeaveOutState2) != 0 && r.listingState == kListingOnRequest) continue;
    if ((flags & kCollectOnlyAvailable) != 0 && IsCatalogueRecordEligible(group, r.key) == 0) continue;
    if (written == capacity) {
      zix::CoreLog().warn("Record table: group {} lists more records than the {} links asked for; the rest is left out",
                          group, capacity);
      break;
    }
    WriteLink(output, written++, records.At(i));
  }
  return written;
}

u32 CollectTableRecord116ByKeys(u32 output, u32 keys, u32 keyCount) {
  const Records records = Published();
  u32 written = 0;
  for (u32 k = 0; k < keyCount && records.count != 0; ++k) {
    const u32 key = guest::Load32(keys + 4 * k);
    for (u32 i = 0; i < records.count; ++i) {
      const TableRecord116& r = records[i];
      if (r.key != key || r.selector1 != 0 || r.selector2 != 0) continue;
      WriteLink(output, written++, records.At(i));
      break;
    }
  }
  return written;
}

s32 FindTableRecord116LinkOrdinal(u16 group, u16 key) {
  if (*RecordTable116Ptr == 0) return 0;
  const Records records = Published();
  s32 position = 0;
  for (u32 i = 0; i < records.count; ++i) {
    const TableRecord116& r = records[i];
    if (!InListing(r, group)) continue;
    if (r.key == key) return position;
    ++position;
  }
  return -1;
}

u32 FindTableRecord116KeyByLink(u16 group, u16 subGroup) {
  const Records records = Published();
  for (u32 i = 0; i < records.count; ++i) {
    const TableRecord116& r = records[i];
    if (InListing(r, group) && r.subGroup == subGroup) return r.key;
  }
  return 0;
}

void FormatRecordName(u32 recordReference, u32 destination, u32 capacity) {
  if (destination == 0 || recordReference == 0) return;
  const u32 record = guest::Load32(recordReference);
  if (record == 0) return;
  const TableRecord116* r = guest::View<TableRecord116>(record);
  FormatString(destination, capacity, RecordNameFormat.address(), TextOf(r->nameText));
  // FormatString works in a buffer of its own: the destination may be its own argument.
  if (IsMarkedRecordId(r->key) != 0) {
    FormatString(destination, capacity, RecordNameCombiningFormat.address(), TextOf(kMarkedRecordNameText),
                 destination);
  }
  if (guest::View<TableRecord116>(record)->nameMark != 0) {
    FormatString(destination, capacity, RecordNameCombiningFormat.address(), TextOf(kNameMarkText), destination);
  }
}

GUEST_FUNCTION(0x82084758, CollectTableRecord116Links);
GUEST_FUNCTION(0x82084508, FormatRecordName);
GUEST_FUNCTION_AUTO(ReloadRecordTable116);

}  // namespace game
