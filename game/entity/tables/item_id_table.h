// The item-id table: which item ids exist, which are available from the start, which further
// items an item brings with it, and which text announces an item. Whether the player has an item
// comes from the entry's default flag, then the content entries, then the saved item flags of save
// block B. The table is made by whichever of its two load callbacks runs first.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u8 kItemIdAvailableFromStart = 0x08;
inline constexpr u32 kItemLinkCount = 8;
inline constexpr u16 kItemLinkEnd = 0xFFFF;

struct ItemIdEntry {
  /*0x00*/ u8 present;       // 0: the id does not exist
  /*0x01*/ u8 defaultFlags;  // the default of the saved flags byte
  /*0x02*/ be<u16> noticeTextId;
};
GUEST_SIZE(ItemIdEntry, 4);

struct ItemLinkRecord {
  /*0x00*/ be<u16> itemId;
  /*0x02*/ be<u16> linked[kItemLinkCount];  // the first 0xFFFF ends the list
};
GUEST_SIZE(ItemLinkRecord, 18);

struct IdTable {
  /*0x00*/ be<u32> entries;  // array block of ItemIdEntry indexed by item id, or 0
  /*0x04*/ be<s32> entryCount;
  /*0x08*/ be<u32> links;  // array block of ItemLinkRecord, or 0
  /*0x0C*/ be<s32> linkCount;
  /*0x10*/ be<u32> flags;  // bit 0: ready

  // Bit 0 of the flags; 0 without a table.
  static u32 IsReady(u32 table);
  // The flags word, whole.
  static void SetFlags(u32 table, u32 value);
};
GUEST_OFFSET(IdTable, entryCount, 0x04);
GUEST_OFFSET(IdTable, flags, 0x10);
GUEST_SIZE(IdTable, 20);

// The game's table; 0 until a load callback made it.
extern guest::Global<be<u32>> ItemIdTable;

// A zeroed table in the current heap, published (0 when there is no room).
void CreateIdTable();
// Load callbacks (heap 1): the entries (+4 count N, N 4-byte entries from +8) and the link records
// (+4 count M, M 18-byte records from +8), little-endian. A block shorter than its count announces
// is refused (logged) and the table stays as it was.
void LoadItemIdEntries(u32 block, u32 size);
void LoadItemLinks(u32 block, u32 size);

// 1 when the player has the item: its default flag, a content entry, or (for ids 0..87) a saved
// flag bit in `mask`. 0 without a table, and for an id the table does not hold.
u32 IsItemIdAvailable(u32 id, u32 mask);
// For an item 0..87 that exists and is not yet available with `bits`: sets the bits in its saved
// flags and obtains the items it links to.
void MarkItemIdObtained(u32 id, u32 bits);
// Obtains (saved bit 0) the linked items of an item that are not yet available, and theirs in turn.
void PropagateItemLinks(u32 id);
// The saved flags of every existing item 0..87 back to its defaults.
void ResetSavedItemFlags();

// The unlock state of an id record: its kind-1 content entry when it is gated by one, else the
// items that unlock records 101 and 103 and, for records unlocked with it, item 72.
u32 IsIdRecordUnlocked(u32 recordId);
// The unlock state of a byte-key record: item 73 unlocks key 10, a content record its kind-3
// entry, item 15 key 2; anything else is unlocked.
u32 IsByteKeyRecordUnlocked(u32 key);

}  // namespace game
