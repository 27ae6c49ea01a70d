#include "game/entity/tables/notice_table.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/value_profile_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

void LoadNoticeTable(u32 table, u32 data, u32 size) {
  ReleaseRecordArray(table);
  ThreadHeapScope heap(0);
  const u32 count = data != 0 ? size / kNoticeEntrySize : 0;
  if (count == 0) return;
  const u32 records = OperatorNewArray(count * kNoticeEntrySize);
  if (records == 0) {
    zix::EntityLog().warn("Notice table: no room for {} records; the table stays empty", count);
    return;
  }
  std::memcpy(guest::HostAddress(records), guest::HostAddress(data), count * kNoticeEntrySize);
  RecordArray* notices = guest::View<RecordArray>(table);
  notices->records = records;
  notices->count = count;
}

u32 FindNoticeEntry(u32 firstKey, u32 secondKey) {
  const u32 table = GetTuningNoticeTable();
  if (table == 0) return 0;
  const RecordArray* notices = guest::View<RecordArray>(table);
  if (notices->records == 0) return 0;
  for (u32 i = 0; i < notices->count; ++i) {
    const u32 record = notices->records + i * kNoticeEntrySize;
    if (guest::Load8(record) == (firstKey & 0xFF) && guest::Load8(record + 1) == (secondKey & 0xFF)) return record;
  }
  return 0;
}

}  // namespace game
