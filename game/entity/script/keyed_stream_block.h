// The sKMY and sBMY keyed stream blocks: per-state data (motion scripts and the like) that maps a
// 24-bit key to a list of byte-string items. A block arrives little-endian ("YMKs"/"YMBs" in the
// file), is checked and converted once to console order, and is then searched through a block
// list of 68 places.
//
// Block: magic, header word, 8 bytes, the 256-byte record-length table of its streams, the entry
// count N at 272, N 16-byte entries {key, item-list offset in the data area (0x000FFFFF = none),
// item count, back-link} sorted by signed key, then the data area. A block handed over without its
// first 16 bytes (no magic at the address) starts 16 bytes before it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kBlockListPlaces = 68;
inline constexpr u32 kKeyedBlockHeaderSize = 16;
inline constexpr u32 kKeyedBlockCountOffset = 272;
inline constexpr u32 kKeyedBlockEntrySize = 16;
inline constexpr u32 kKeyedEntryNoItems = 0x000FFFFF;
// GetStreamItem's answer for an item index at or past the entry's count.
inline constexpr u32 kStreamItemOutOfRange = 0xFFFFFFFF;

struct KeyedStreamEntry {
  /*0x00*/ be<s32> key;
  /*0x04*/ be<u32> itemListOffset;
  /*0x08*/ be<u32> itemCount;
  /*0x0C*/ be<u32> backLink;  // the block's count word, written by LookupEntry16
};
GUEST_SIZE(KeyedStreamEntry, 0x10);

// The default block list (68 places) of the motion data and of the script component's state check.
extern guest::Global<be<u32>> DefaultMotionTable;

// Checks the `size` bytes at `block` and converts them in place to console order. The count, the
// entries, their key order and every item list must lie within the block; a bad block is refused
// (logged) and left untouched. A block already in console order is checked and left as it is.
// The entries' back-links are cleared: a file's spare word is no address. 1 = usable, 0 = refused.
u32 ConvertYmBlockByteOrder(u32 block, u32 size);
// Clears the 68 places of `list` and puts `block` in place 0.
void InitBlockList(u32 list, u32 block);
// The address of the count word of the first block holding the key, its entry's index in
// *outIndex (when given); 0 when no block holds it. Key = k1 x 65536 + (k2 & 255) x 256 + (k3 &
// 255), compared as s32.
u32 FindKeyedEntry(u32 list, s32 k1, s32 k2, s32 k3, s32* outIndex);
// The entry of the key with its back-link written; 0 when absent.
u32 LookupEntry16(u32 list, s32 k1, s32 k2, s32 k3);
// Item `d` of `entry`: the address of its bytes (their count in *outLength, the block's length
// table in *outBody), 0 for an empty item, a missing list or entry, or kStreamItemOutOfRange when
// d is not below the item count.
u32 GetStreamItem(u32 list, u32 entry, s32 d, u32* outLength, u32* outBody);
u32 FindStreamItem(u32 list, s32 k1, s32 k2, s32 k3, s32 d, u32* outLength, u32* outBody);
u32 ContainsKey(u32 list, s32 k1, s32 k2, s32 k3);
// Over the blocks of the list, which must carry their header.
u32 CountAllEntries(u32 list);
u32 GetEntryByOrdinal(u32 list, u32 n);

}  // namespace game
