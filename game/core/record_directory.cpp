#include "game/core/record_directory.h"

#include <cstring>

#include "game/audio/sound_playback.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/memory_block.h"
#include "game/core/thread_heap_scope.h"
#include "game/system/little_endian.h"
#include "game/system/resource_pack.h"
#include "game/system/strided_key_search.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, RecordDirectoryPtr, guest::kDataSegment);

namespace {

constexpr u32 kRecordStrideUnits = kDirectoryRecordSize / 2;
constexpr u32 kLargestShortCode = 255;

RecordDirectory* Directory(u32 directory) { return guest::View<RecordDirectory>(directory); }
u32 RecentLockOf(u32 directory) { return directory + offsetof(RecordDirectory, recentLock); }
u32 EntryAddress(u32 directory, u32 index) {
  return Directory(directory)->entries + index * sizeof(RecordDirectoryEntry);
}
const DirectoryRecord& RecordAt(u32 records, u32 index) {
  return *guest::View<DirectoryRecord>(records + index * kDirectoryRecordSize);
}

class LockHold {
 public:
  explicit LockHold(u32 mutex) : mutex_(mutex) { Mutex::Lock(mutex_); }
  ~LockHold() { Mutex::Unlock(mutex_); }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

 private:
  u32 mutex_;
};

void Swap16(u8* p) { std::swap(p[0], p[1]); }
void Swap32(u8* p) {
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

bool Skip(u32 entry, u32 index, u32 size, const std::string& why) {
  zix::CoreLog().error("Record directory: block {} ({} bytes) {}; its records are left out", index, size, why);
  ZeroMemory(entry, sizeof(RecordDirectoryEntry));
  return false;
}

// The blocks the data holds: a "PACH" pack's entries (0 when its table was refused), else 1.
u32 BlockCount(u32 pack, u32 data, u32 size) {
  if (data == 0) return 0;
  if (size < 4 || std::memcmp(guest::HostAddress(data), "PACH", 4) != 0) return 1;
  const u32 announced = size >= kRecordBlockHeaderSize ? ReadLE32(guest::HostAddress(data + 4)) : 0;
  if (announced != 0 && ResourcePack::GetEntryData(pack, announced - 1) == 0) {
    zix::CoreLog().error("Record directory: the pack of {} bytes does not hold its {} blocks; nothing is loaded", size,
                         announced);
    return 0;
  }
  if (announced > kMaxRecordBlocks) {
    zix::CoreLog().error("Record directory: the pack holds {} blocks; the first {} are loaded", announced,
                         kMaxRecordBlocks);
    return kMaxRecordBlocks;
  }
  return announced;
}

}  // namespace

void InitRecordDirectory(u32 directory) {
  ZeroMemory(directory, sizeof(RecordDirectory));
  Mutex::Init(RecentLockOf(directory));
}

u32 ParseRecordBlock(u32 entry, u32 block, u32 size, u32 index) {
  ZeroMemory(entry, sizeof(RecordDirectoryEntry));
  if (size < kRecordBlockHeaderSize) return Skip(entry, index, size, "cannot hold its header");
  u8* bytes = guest::HostAddress(block);
  const u32 recordSize = ReadLE32(bytes);
  const u32 count = ReadLE32(bytes + 4);
  // The look-ups step through 16-byte records; other sizes would be read across records.
  if (recordSize != kDirectoryRecordSize) {
    return Skip(entry, index, size, fmt::format("has records of {} bytes, not {}", recordSize, kDirectoryRecordSize));
  }
  const u64 itemsOffset = kRecordBlockHeaderSize + u64{count} * kDirectoryRecordSize;
  if (itemsOffset > size) return Skip(entry, index, size, fmt::format("cannot hold its {} records", count));

  Swap32(bytes);
  Swap32(bytes + 4);
  const u32 records = block + kRecordBlockHeaderSize;
  u64 itemCount = 0;
  for (u32 i = 0; i < count; ++i) {
    u8* r = guest::HostAddress(records + i * kDirectoryRecordSize);
    for (u32 field : {0u, 4u, 6u, 8u, 14u}) Swap16(r + field);
    guest::View<DirectoryRecord>(records + i * kDirectoryRecordSize)->entryIndex = static_cast<u16>(index);
    itemCount += r[offsetof(DirectoryRecord, itemCount)];
  }
  if (itemsOffset + itemCount * kDirectoryItemSize > size) {
    return Skip(entry, index, size, fmt::format("cannot hold the {} items of its {} records", itemCount, count));
  }
  for (u32 i = 0; i < count; ++i) {
    const DirectoryRecord& r = RecordAt(records, i);
    if (u64{r.firstItem} + r.itemCount > itemCount) {
      return Skip(entry, index, size,
                  fmt::format("has record {} (key {}) with items {} to {} of {}", i, u32{r.key}, u32{r.firstItem},
                              u32{r.firstItem} + r.itemCount, itemCount));
    }
  }
  const u32 items = block + static_cast<u32>(itemsOffset);
  for (u64 i = 0; i < itemCount; ++i) {
    u8* item = guest::HostAddress(items + static_cast<u32>(i) * kDirectoryItemSize);
    Swap16(item);
    Swap16(item + 2);
  }
  RecordDirectoryEntry* e = guest::View<RecordDirectoryEntry>(entry);
  e->block = block;
  e->header = block;
  e->records = records;
  e->items = items;
  return 1;
}

void LoadRecordDirectory(u32 directory, u32 data, u32 size, u32 owns, u32 heap) {
  if (Directory(directory)->entries != 0) ClearRecordDirectory(directory);
  ThreadHeapScope lastHeap(GetLastHeapIndex());
  guest::StackFrame frame;
  const u32 pack = frame.Alloc(sizeof(ResourcePack));
  ResourcePack::Init(pack, data, size, owns);
  u32 count = BlockCount(pack, data, size);
  {
    ThreadHeapScope scope(heap);
    const u32 entries = count != 0 ? OperatorNewArray(count * sizeof(RecordDirectoryEntry)) : 0;
    if (count != 0 && entries == 0) {
      zix::CoreLog().error("Record directory: no room in heap {} for {} block entries; nothing is loaded", heap, count);
      count = 0;
    }
    if (entries != 0) ZeroMemory(entries, count * sizeof(RecordDirectoryEntry));
    Directory(directory)->entries = entries;
    Directory(directory)->entryCount = count;
    for (u32 i = 0; i < count; ++i) {
      const u32 blockSize = ResourcePack::GetUnpackedSize(pack, i);
      const u32 block = ResourcePack::LoadEntry(pack, i);
      if (block == 0) {
        zix::CoreLog().error("Record directory: block {} ({} bytes) could not be loaded; its records are left out", i,
                             blockSize);
        continue;
      }
      if (ParseRecordBlock(EntryAddress(directory, i), block, blockSize, i) == 0) FreeHeapBlock(block, 0);
    }
  }
  ResourcePack::Release(pack);
}

void ReloadRecordDirectory(u32 data, u32 size, u32 owns) {
  const u32 directory = *RecordDirectoryPtr;
  if (directory == 0) return;
  ClearRecordDirectory(directory);
  LoadRecordDirectory(directory, data, size, owns, 0);
}

void ClearRecordDirectory(u32 directory) {
  RecordDirectory* d = Directory(directory);
  const u32 entries = d->entries;
  if (entries != 0) {
    for (u32 i = 0; i < d->entryCount; ++i) {
      if (const u32 block = guest::View<RecordDirectoryEntry>(EntryAddress(directory, i))->block) {
        FreeHeapBlock(block, 0);
      }
    }
  }
  {
    LockHold hold(RecentLockOf(directory));
    for (u32 i = 0; i < kRecentRecordCount; ++i) Directory(directory)->recent[i] = 0;
  }
  if (entries != 0) FreeHeapBlock(entries, kHeapBlockArray);
  Directory(directory)->entries = 0;
  Directory(directory)->entryCount = 0;
}

void ReleaseRecordDirectory(u32 directory) {
  ClearRecordDirectory(directory);
  Mutex::Release(RecentLockOf(directory));
}

u32 FindRecentRecord(u32 directory, u16 key, u8 selector1, u8 selector2) {
  const RecordDirectory* d = Directory(directory);
  for (u32 i = 0; i < kRecentRecordCount; ++i) {
    const u32 record = d->recent[i];
    if (record == 0) return 0;
    const DirectoryRecord* r = guest::View<DirectoryRecord>(record);
    if (r->key == key && r->selector1 == selector1 && r->selector2 == selector2) return record;
  }
  return 0;
}

u32 FindDirectoryRecord(u32 directory, u16 key, u8 selector1, u8 selector2) {
  const RecordDirectory* d = Directory(directory);
  if (d->entries == 0) return 0;
  u32 fallback = 0;
  for (u32 e = 0; e < d->entryCount; ++e) {
    const RecordDirectoryEntry* entry = guest::View<RecordDirectoryEntry>(EntryAddress(directory, e));
    const u32 records = entry->records;
    if (records == 0) continue;
    const u32 count = guest::Load32(entry->header + 4);
    s32 found = FindStridedKey16(key, records, kRecordStrideUnits, static_cast<s32>(count));
    if (found < 0) continue;
    u32 i = static_cast<u32>(found);
    while (i > 0 && RecordAt(records, i - 1).key == key) --i;
    u32 last = 0;
    for (; i < count && RecordAt(records, i).key == key; ++i) {
      const DirectoryRecord& r = RecordAt(records, i);
      const u32 address = records + i * kDirectoryRecordSize;
      if (r.selector1 == selector1 && r.selector2 == selector2) return address;
      last = address;
    }
    fallback = last;
  }
  return fallback;
}

void RememberRecentRecord(u32 directory, u32 record) {
  RecordDirectory* d = Directory(directory);
  for (u32 i = 0; i < kRecentRecordCount; ++i) {
    if (d->recent[i] == record) return;
  }
  for (u32 i = kRecentRecordCount - 1; i > 0; --i) d->recent[i] = d->recent[i - 1];
  d->recent[0] = record;
}

u32 LookupRecordCached(u16 key, u8 selector1, u8 selector2) {
  const u32 directory = *RecordDirectoryPtr;
  if (directory == 0) return 0;
  LockHold hold(RecentLockOf(directory));
  if (const u32 recent = FindRecentRecord(directory, key, selector1, selector2)) return recent;
  const u32 record = FindDirectoryRecord(directory, key, selector1, selector2);
  if (record != 0) RememberRecentRecord(directory, record);
  return record;
}

void FireRecordItemsAtFrame(u32 record, s32 frame, u32 target) {
  const u32 directory = *RecordDirectoryPtr;
  if (directory == 0 || record == 0) return;
  const DirectoryRecord* r = guest::View<DirectoryRecord>(record);
  const u32 index = r->entryIndex;
  if (Directory(directory)->entries == 0 || index >= Directory(directory)->entryCount) return;
  const u32 items = guest::View<RecordDirectoryEntry>(EntryAddress(directory, index))->items;
  if (items == 0) return;
  const u32 first = r->firstItem;
  const u32 count = r->itemCount;
  for (u32 i = 0; i < count; ++i) {
    const DirectoryRecordItem* item = guest::View<DirectoryRecordItem>(items + (first + i) * kDirectoryItemSize);
    const s32 itemFrame = item->frame;
    if (frame < itemFrame) break;
    if (frame != itemFrame) continue;
    const s16 code = static_cast<s16>(static_cast<u16>(item->code));
    guest::StackFrame stack;
    // Four bytes either way: a short record is followed by zeros.
    const u32 codeRecord = stack.Alloc(kLongSoundCodeSize);
    guest::Store32(codeRecord, 0);
    guest::Store8(codeRecord + 1, static_cast<u8>(code & 0xFF));
    if (code > static_cast<s16>(kLargestShortCode)) guest::Store8(codeRecord + 2, static_cast<u8>((code >> 8) & 0xFF));
    if (code > static_cast<s16>(kLargestShortCode)) {
      PlayCodedSound16(target, codeRecord);
    } else {
      PlayCodedSound8(target, codeRecord);
    }
  }
}

GUEST_FUNCTION_AUTO(ReloadRecordDirectory);

}  // namespace game
