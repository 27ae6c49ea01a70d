// What the record tables' load callbacks check of a data block before they take anything from it:
// the block exists and holds the bytes its count announces. Blocks are little-endian.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The heap the record tables allocate in while they load.
inline constexpr u32 kRecordTableHeap = 1;

// 1 when the `size` bytes at `block` hold `bytes`; else 0, logged with `what`.
u32 RecordBlockHolds(u32 block, u32 size, u64 bytes, const char* what);
// The signed little-endian count at `countOffset` when the block holds `headerSize` + count x
// `recordSize` bytes; -1, logged with `what`, for a negative count or a short block.
s32 ReadRecordBlockCount(u32 block, u32 size, u32 countOffset, u32 headerSize, u32 recordSize, const char* what);
// Little-endian numbers of a block.
u16 ReadBlockLE16(u32 address);
u32 ReadBlockLE32(u32 address);

}  // namespace game
