// The record directory: keyed 16-byte records, each owning a run of timed (code, frame) items,
// loaded from little-endian record blocks (the entries of a "PACH" pack, or one whole block) and
// converted in place. A record is found by key and two selector bytes; the 16 records found last
// are kept in a recent list that look-ups search first.
//
// Record block: u32 record size (16), u32 record count N, N records sorted by key, then the M items
// of all records (M the sum of their item counts). A block whose records or items leave it, whose
// item runs leave its items, or whose records are not of 16 bytes is skipped (logged).
#pragma once

#include "game/core/mutex.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kRecentRecordCount = 16;
inline constexpr u32 kDirectoryRecordSize = 16;
inline constexpr u32 kRecordBlockHeaderSize = 8;
inline constexpr u32 kDirectoryItemSize = 4;
// Records name their block by a 16-bit index: data of more blocks is cut to this many.
inline constexpr u32 kMaxRecordBlocks = 0x10000;

struct DirectoryRecord {
  /*0x00*/ be<u16> key;
  /*0x02*/ u8 selector1;
  /*0x03*/ u8 selector2;
  /*0x04*/ be<u16> field4;
  /*0x06*/ be<u16> field6;
  /*0x08*/ be<u16> firstItem;  // within the block's items
  /*0x0A*/ u8 itemCount;
  /*0x0B*/ u8 field11;
  /*0x0C*/ be<u16> entryIndex;  // the block's entry, written at load
  /*0x0E*/ be<u16> field14;
};
GUEST_OFFSET(DirectoryRecord, firstItem, 8);
GUEST_OFFSET(DirectoryRecord, itemCount, 10);
GUEST_OFFSET(DirectoryRecord, entryIndex, 12);
GUEST_SIZE(DirectoryRecord, kDirectoryRecordSize);

struct DirectoryRecordItem {
  /*0x00*/ be<u16> code;
  /*0x02*/ be<s16> frame;  // ascending within a record
};
GUEST_SIZE(DirectoryRecordItem, kDirectoryItemSize);

// All zero for a block that is not loaded.
struct RecordDirectoryEntry {
  /*0x00*/ be<u32> block;
  /*0x04*/ be<u32> header;
  /*0x08*/ be<u32> records;
  /*0x0C*/ be<u32> items;
};
GUEST_SIZE(RecordDirectoryEntry, 16);

struct RecordDirectory {
  /*0x00*/ be<u32> entries;  // an array block of entryCount entries; 0 while nothing is loaded
  /*0x04*/ be<u32> entryCount;
  /*0x08*/ be<u32> recent[kRecentRecordCount];  // newest first; a 0 ends the used part
  // Look-ups may come from several threads (entity builders run as jobs): the recent list is
  // searched and changed under this lock.
  /*0x48*/ Mutex recentLock;
};
GUEST_OFFSET(RecordDirectory, recent, 0x08);
GUEST_OFFSET(RecordDirectory, recentLock, 0x48);
GUEST_SIZE(RecordDirectory, 0x6C);

// The directory, 0 while there is none.
extern guest::Global<be<u32>> RecordDirectoryPtr;

void InitRecordDirectory(u32 directory);
// Builds the entries from the `size` bytes at `data` (freed with the pack view when `owns` is 1),
// the blocks and the entry array in `heap`. Whatever the directory held goes first.
void LoadRecordDirectory(u32 directory, u32 data, u32 size, u32 owns, u32 heap);
// Clears the published directory and loads it again in heap 0; nothing without a directory.
void ReloadRecordDirectory(u32 data, u32 size, u32 owns);
void ClearRecordDirectory(u32 directory);
// The shutdown form: clears and releases the lock; the directory's memory may then be freed.
void ReleaseRecordDirectory(u32 directory);

// Converts the `size`-byte block (the block's entry `index`) to console order and fills `entry`:
// 1, or 0 with `entry` zeroed for a block that is skipped (logged; the caller keeps the block).
u32 ParseRecordBlock(u32 entry, u32 block, u32 size, u32 index);

// The record with the key and both selectors, from the recent list or else the directory (which
// then remembers it); or 0.
u32 LookupRecordCached(u16 key, u8 selector1, u8 selector2);
u32 FindRecentRecord(u32 directory, u16 key, u8 selector1, u8 selector2);
// An exact match in any block, else the last record with the key in the last block holding it, or
// 0.
u32 FindDirectoryRecord(u32 directory, u16 key, u8 selector1, u8 selector2);
void RememberRecentRecord(u32 directory, u32 record);

// Triggers, in order, the sound events of the record's items at `frame` for `target`.
void FireRecordItemsAtFrame(u32 record, s32 frame, u32 target);

}  // namespace game
