#include "game/framework/setup/build_record_table.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/id_records.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, BuildRecordTableInstance, guest::kDataSegment);

namespace {

constexpr u32 kValueByteCount = 8;
constexpr u32 kValueStep = 5;
constexpr u32 kTopValueStep = 19;

u32 RecordAddress(u32 table, u32 i, const char* what) {
  if (table == 0 || guest::View<BuildRecordTable>(table)->records == 0) {
    zix::FrameworkLog().warn("{}: there is no build record table", what);
    return 0;
  }
  if (i >= kBuildRecordCount) {
    zix::FrameworkLog().warn("{}: build record {} is past the nine", what, i);
    return 0;
  }
  return guest::View<BuildRecordTable>(table)->records + i * static_cast<u32>(sizeof(BuildRecord));
}

}  // namespace

u32 BuildRecordTable::Create(u32 table) {
  const u32 records = OperatorNewArray(kBuildRecordCount * sizeof(BuildRecord));
  if (records != 0) std::memset(guest::HostAddress(records), 0, kBuildRecordCount * sizeof(BuildRecord));
  guest::View<BuildRecordTable>(table)->records = records;
  return table;
}

void BuildRecordTable::Release(u32 table) {
  if (const u32 records = guest::View<BuildRecordTable>(table)->records) FreeHeapBlock(records, 2);
  guest::View<BuildRecordTable>(table)->records = 0;
}

u32 GetBuildRecord(u32 table, u32 i) { return RecordAddress(table, i, "GetBuildRecord"); }

u32 GetBuildRecordPartIds(u32 table, u32 i) {
  const u32 record = RecordAddress(table, i, "GetBuildRecordPartIds");
  return record == 0 ? 0 : record + offsetof(SaveSlot, partIds);
}

u32 GetBuildRecordSourceId(u32 table, u32 i) {
  const u32 record = RecordAddress(table, i, "GetBuildRecordSourceId");
  return record == 0 ? 0 : static_cast<u32>(guest::View<SaveSlot>(record)->rosterId);
}

u32 FillBuildRecord(u32 record, u32 source) {
  std::memset(guest::HostAddress(record), 0, sizeof(BuildRecord));
  const BuildSource s = *guest::View<BuildSource>(source);
  if (s.recordRef != 0) {
    std::memcpy(guest::HostAddress(record), guest::HostAddress(s.recordRef), sizeof(SaveSlot));
  } else if (IsIndexBelow7(static_cast<s32>(static_cast<u32>(s.sourceId))) != 0) {
    std::memcpy(guest::HostAddress(record), guest::HostAddress(GetSaveDataSlot(s.sourceId)), sizeof(SaveSlot));
  } else {
    const u32 first = GetIdRecord(s.sourceId);
    const u32 parts = GetIdPartBlock(s.sourceId);
    // An id without a record leaves the build zero rather than copying from address 0.
    if (first != 0) {
      std::memcpy(guest::HostAddress(record), guest::HostAddress(first), kSaveSlotFirstPartSize);
    } else {
      zix::FrameworkLog().warn("FillBuildRecord: roster id {} has no record; the build stays empty",
                               static_cast<u32>(s.sourceId));
    }
    if (parts != 0) {
      std::memcpy(guest::HostAddress(record + offsetof(SaveSlot, partIds)), guest::HostAddress(parts),
                  kSaveSlotPartBlockSize);
    }
  }
  guest::View<BuildRecord>(record)->rating = ComputeBuildRating(record);
  return 1;
}

u32 BuildSlotRecord(u32 table, u32 i, u32 sourceId, u32 recordRef) {
  const u32 target = RecordAddress(table, i, "BuildSlotRecord");
  guest::StackFrame frame;
  const u32 temporary = frame.Alloc(sizeof(BuildRecord));
  const u32 source = frame.Alloc(sizeof(BuildSource));
  *guest::View<BuildSource>(source) = BuildSource{{sourceId}, {recordRef}};
  FillBuildRecord(temporary, source);
  BuildRecord* t = guest::View<BuildRecord>(temporary);
  for (u32 v = 0; v < kValueByteCount; ++v) {
    const u8 value = t->record.valueBytes[v];
    t->record.valueBytes[v] = static_cast<u8>(value < 100 ? value / kValueStep : kTopValueStep);
  }
  if (target != 0) std::memcpy(guest::HostAddress(target), guest::HostAddress(temporary), sizeof(BuildRecord));
  return 1;
}

void CreateBuildRecordTable() {
  ThreadHeapScope heap(0);
  const u32 table = OperatorNew(sizeof(BuildRecordTable));
  if (table != 0) BuildRecordTable::Create(table);
  *BuildRecordTableInstance = table;
}

void DestroyBuildRecordTable() {
  if (const u32 table = *BuildRecordTableInstance) {
    BuildRecordTable::Release(table);
    FreeHeapBlock(table, 1);
    *BuildRecordTableInstance = 0;
  }
}

GUEST_FUNCTION_AUTO(GetBuildRecord);
GUEST_FUNCTION_AUTO(GetBuildRecordPartIds);
GUEST_FUNCTION_AUTO(GetBuildRecordSourceId);

}  // namespace game
