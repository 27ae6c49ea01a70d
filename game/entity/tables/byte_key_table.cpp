#include "game/entity/tables/byte_key_table.h"

#include <cstddef>
#include <cstring>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/entity/tables/content_query.h"
#include "game/entity/tables/table_block.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(ByteKeyTable, ByteKeyRecords, guest::kDataSegment);

namespace {

constexpr u32 kByteKeyCountOffset = 4;

ByteKeyRecord* ByteKeyRecordAt(u32 index) {
  return guest::View<ByteKeyRecord>(ByteKeyRecords->records + index * kByteKeyRecordSize);
}

// Records past a failed allocation do not exist, whatever the count says.
u32 HeldByteKeyRecords() {
  const s32 count = ByteKeyRecords->count;
  return ByteKeyRecords->records != 0 && count > 0 ? static_cast<u32>(count) : 0;
}

// Clears the unlock bytes of content-backed records whose kind-3 entry is absent.
void ClearUnbackedUnlocks() {
  if (*ContentServiceInstance == 0) return;
  for (u32 i = 0; i < HeldByteKeyRecords(); ++i) {
    ByteKeyRecord* r = ByteKeyRecordAt(i);
    if (r->contentFlag == 0 || r->key == kUngatedByteKey) continue;
    if (AskContentService(ContentService::IsKind3RecordPresent, r->key) == 0) {
      r->unlockByte = 0;
      r->byte26 = 0;
    }
  }
}

}  // namespace

void LoadByteKeyRecords(u32 block, u32 size) {
  const s32 count =
      ReadRecordBlockCount(block, size, kByteKeyCountOffset, kByteKeyBlockHeaderSize, kByteKeyRecordSize, "Byte-key records");
  if (count < 0) return;
  FreeHeapBlock(ByteKeyRecords->records, kHeapBlockArray);
  ByteKeyRecords->records = 0;
  ByteKeyRecords->count = count;
  if (count == 0) return;
  const u32 bytes = static_cast<u32>(count) * kByteKeyRecordSize;
  u32 records = 0;
  {
    ThreadHeapScope heap(kRecordTableHeap);
    records = OperatorNewArray(bytes);
  }
  if (records == 0) {
    zix::EntityLog().warn("Byte-key records: no room for {} records; the table is empty", count);
    ByteKeyRecords->count = 0;
    return;
  }
  std::memcpy(guest::HostAddress(records), guest::HostAddress(block + kByteKeyBlockHeaderSize), bytes);
  ByteKeyRecords->records = records;
  for (u32 i = 0; i < static_cast<u32>(count); ++i) {
    ByteKeyRecord* r = ByteKeyRecordAt(i);
    r->word0 = ReadBlockLE32(block + kByteKeyBlockHeaderSize + i * kByteKeyRecordSize);
  }
  ClearUnbackedUnlocks();
}

namespace {

// Byte `offset` of the key's record, 0 without record.
u32 ByteOfKeyRecord(u32 key, size_t offset) {
  const u32 record = FindByteKeyRecord(key);
  return record != 0 ? guest::Load8(record + static_cast<u32>(offset)) : 0;
}

}  // namespace

u32 GetByteKeyRecordCount() { return static_cast<u32>(static_cast<s32>(ByteKeyRecords->count)); }

u32 FindByteKeyRecord(u32 key) {
  const u32 held = HeldByteKeyRecords();
  if (held == 0 || key > 0xFF) return 0;
  const ByteKeyRecord* records = ByteKeyRecordAt(0);
  const u8 wanted = static_cast<u8>(key);
  // Four records a step: the screens ask for keys many times a frame.
  u32 i = 0;
  for (; i + 4 <= held; i += 4) {
    if (records[i].key == wanted || records[i + 1].key == wanted || records[i + 2].key == wanted ||
        records[i + 3].key == wanted) {
      break;
    }
  }
  for (; i < held; ++i) {
    if (records[i].key == wanted) return ByteKeyRecords->records + i * kByteKeyRecordSize;
  }
  return 0;
}

u32 MapByteKeyAlias(u32 alias) {
  const u32 held = HeldByteKeyRecords();
  const ByteKeyRecord* records = held != 0 ? ByteKeyRecordAt(0) : nullptr;
  for (u32 i = 0; i < held; ++i) {
    if (records[i].aliasKey == alias) return records[i].key;
  }
  return kUnknownByteKeyAlias;
}

u32 GetByteKeyRecordByte24(u32 key) { return ByteOfKeyRecord(key, offsetof(ByteKeyRecord, byte24)); }
u32 GetByteKeyRecordByte27(u32 key) { return ByteOfKeyRecord(key, offsetof(ByteKeyRecord, byte27)); }
u32 GetByteKeyRecordByte28(u32 key) { return ByteOfKeyRecord(key, offsetof(ByteKeyRecord, byte28)); }
u32 GetByteKeyRecordContentFlag(u32 key) { return ByteOfKeyRecord(key, offsetof(ByteKeyRecord, contentFlag)); }

// Reached through the tuning loader's callback table.
GUEST_FUNCTION_AUTO(LoadByteKeyRecords);

}  // namespace game
