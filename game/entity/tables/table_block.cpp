#include "game/entity/tables/table_block.h"

#include "game/system/little_endian.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

u32 RecordBlockHolds(u32 block, u32 size, u64 bytes, const char* what) {
  if (block == 0) {
    zix::EntityLog().warn("{}: no block; the table stays as it was", what);
    return 0;
  }
  if (bytes > size || !guest::RangeFits(block, size)) {
    zix::EntityLog().warn("{}: the block at {:#x} holds {} bytes, {} are needed; the table stays as it was", what,
                          block, size, bytes);
    return 0;
  }
  return 1;
}

s32 ReadRecordBlockCount(u32 block, u32 size, u32 countOffset, u32 headerSize, u32 recordSize, const char* what) {
  if (RecordBlockHolds(block, size, headerSize, what) == 0) return -1;
  const s32 count = static_cast<s32>(ReadBlockLE32(block + countOffset));
  if (count < 0) {
    zix::EntityLog().warn("{}: the block at {:#x} counts {} records; the table stays as it was", what, block, count);
    return -1;
  }
  const u64 needed = headerSize + static_cast<u64>(count) * recordSize;
  return RecordBlockHolds(block, size, needed, what) != 0 ? count : -1;
}

u16 ReadBlockLE16(u32 address) { return ReadLE16(guest::HostAddress(address)); }

u32 ReadBlockLE32(u32 address) { return ReadLE32(guest::HostAddress(address)); }

}  // namespace game
