#include "game/entity/tables/value_profile_table.h"

#include <algorithm>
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

void ReleaseRecordArray(u32 array) {
  RecordArray* a = guest::View<RecordArray>(array);
  FreeHeapBlock(a->records, kHeapBlockArray);
  a->records = 0;
  a->count = 0;
}

void LoadValueProfiles(u32 table, u32 data, u32 size) {
  ReleaseRecordArray(table);
  ThreadHeapScope heap(0);
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, 0);
  // A pack refused on attaching has no entries, so the count never exceeds what the data holds.
  const u32 count = ResourcePack::GetEntryCount(pack);
  const u32 records = count != 0 ? OperatorNewArray(count * kValueProfileSize) : 0;
  if (count != 0 && records == 0) {
    zix::EntityLog().warn("Value profiles: no room for {} profiles; the table stays empty", count);
  } else if (records != 0) {
    std::memset(guest::HostAddress(records), 0, count * kValueProfileSize);
    for (u32 i = 0; i < count; ++i) {
      const u32 record = records + i * kValueProfileSize;
      const u32 bytes = std::min(ResourcePack::GetEntrySize(pack, i), kValueProfileSize);
      const u32 entry = ResourcePack::GetEntryData(pack, i);
      if (entry != 0) std::memcpy(guest::HostAddress(record), guest::HostAddress(entry), bytes);
      ConvertValueProfile(record);
    }
    RecordArray* profiles = guest::View<RecordArray>(table);
    profiles->records = records;
    profiles->count = count;
  }
  ResourcePack::Release(pack);
}

void ConvertValueProfile(u32 record) {
  ValueProfile* p = guest::View<ValueProfile>(record);
  for (u32 i = 0; i < kValueProfileValueCount; ++i) p->values[i] = ReadBlockLE16(record + 2 * i);
  p->word = ReadBlockLE32(record + offsetof(ValueProfile, word));
}

u32 GetValueProfile(u32 table, u32 index) {
  if (table == 0) return 0;
  const RecordArray& profiles = *guest::View<RecordArray>(table);
  if (profiles.records == 0 || index >= profiles.count) return 0;
  return profiles.records + index * kValueProfileSize;
}

}  // namespace game
