// The item-id table: which item ids exist and which are available from the start. Whether the
// player has an item comes from the entry's default flag, then the content entries, then the
// saved item flags of save block B.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u8 kItemIdAvailableFromStart = 0x08;

struct ItemIdEntry {
  /*0x00*/ u8 present;       // 0: the id does not exist
  /*0x01*/ u8 defaultFlags;  // the default of the saved flags byte
  /*0x02*/ be<u16> noticeTextId;
};
GUEST_SIZE(ItemIdEntry, 4);

struct IdTable {
  /*0x00*/ be<u32> entries;  // array block of ItemIdEntry indexed by item id, or 0
  /*0x04*/ be<s32> entryCount;
  /*0x08*/ be<u32> links;  // array block of link records, or 0
  /*0x0C*/ be<s32> linkCount;
  /*0x10*/ be<u32> flags;  // bit 0: ready
};
GUEST_OFFSET(IdTable, entryCount, 0x04);
GUEST_OFFSET(IdTable, flags, 0x10);
GUEST_SIZE(IdTable, 20);

// The game's table; 0 until its data is loaded.
extern guest::Global<be<u32>> ItemIdTable;

// 1 when the player has the item: its default flag, a content entry, or (for ids 0..87) a saved
// flag bit in `mask`. 0 without a table, and for an id the table does not hold.
u32 IsItemIdAvailable(u32 id, u32 mask);

}  // namespace game
