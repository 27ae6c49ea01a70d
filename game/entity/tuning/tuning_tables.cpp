#include "game/entity/tuning/tuning_tables.h"

#include <cstddef>

#include "game/entity/tables/notice_table.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, TuningTablesInstance, 0x824AFD34);

u32 GetTuningRowColumnTable() {
  const u32 tables = *TuningTablesInstance;
  return tables != 0 ? tables + offsetof(TuningTables, rowColumnTable) : 0;
}

u32 GetTuningIdListSet() {
  const u32 tables = *TuningTablesInstance;
  return tables != 0 ? tables + offsetof(TuningTables, idListSet) : 0;
}

u32 GetTuningNoticeTable() {
  const u32 tables = *TuningTablesInstance;
  return tables != 0 ? tables + offsetof(TuningTables, noticeTable) : 0;
}

void LoadTuningIdLists(u32 data, u32 size) {
  if (const u32 set = GetTuningIdListSet()) IdListSet::Load(set, data, size);
}

void LoadTuningNotices(u32 data, u32 size) {
  if (const u32 table = GetTuningNoticeTable()) LoadNoticeTable(table, data, size);
}

void LoadTuningValueProfiles(u32 data, u32 size) {
  if (const u32 table = GetTuningValueProfiles()) LoadValueProfiles(table, data, size);
}

u32 GetTuningValueProfiles() {
  const u32 tables = *TuningTablesInstance;
  return tables != 0 ? tables + offsetof(TuningTables, valueProfiles) : 0;
}

u32 GetOneBasedEntry40(u32 tables, s32 index) {
  const TuningTable* table = guest::View<TuningTable>(guest::View<TuningTables>(tables)->table10);
  const s32 i = index - 1 < 0 ? 0 : index - 1;
  return table->records + static_cast<u32>(i) * 40;
}

u32 FindEntryAtOrAbove80(u32 tables, s32 level) {
  if (tables == 0) return 0;
  const u32 address = guest::View<TuningTables>(tables)->table11;
  if (address == 0) return 0;
  const TuningTable* table = guest::View<TuningTable>(address);
  const s32 clamped = level < 0 ? 0 : (level > 100 ? 100 : level);
  for (s32 i = 0; i < table->count; ++i) {
    const u32 record = table->records + static_cast<u32>(i) * 80;
    if (static_cast<s32>(guest::Load32(record)) >= clamped) return record;
  }
  return 0;
}

GUEST_FUNCTION_AUTO(LoadTuningIdLists);
GUEST_FUNCTION_AUTO(LoadTuningNotices);
GUEST_FUNCTION_AUTO(LoadTuningValueProfiles);

}  // namespace game
