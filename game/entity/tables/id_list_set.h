// The id-list set: four lists of default-part entries, list 2 x group + sub, each entry an id with
// its 68-byte part items. The tuning tables embed one (the default parts of each entity key).
//
// Its data is a pack holding one sub-pack per list (keyed by IdListKeys); each entry of a sub-pack
// is a list entry: u8 item count, a byte, LE s16 id, then the 68-byte items (their 16-bit fields
// little-endian). An entry that does not hold its items is loaded without them (logged).
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kIdListCount = 4;
inline constexpr u32 kIdListItemSize = 68;

struct IdListEntry {
  /*0x00*/ u8 itemCount;
  /*0x01*/ u8 byte1;
  /*0x02*/ be<s16> id;
  /*0x04*/ be<u32> items;  // itemCount IdListItems, 0 when none
};
GUEST_SIZE(IdListEntry, 8);

// The head of a 68-byte item: the part's item key and grid column; the rest are the part's values.
struct IdListItem {
  /*0x00*/ be<u16> key;
  /*0x02*/ u8 column;
  /*0x03*/ u8 values[65];
};
GUEST_OFFSET(IdListItem, column, 2);
GUEST_SIZE(IdListItem, kIdListItemSize);

// The keys of the lists in the outer pack: IdListKeys[group][sub]. The game data keys the four
// lists 0x10 + 0x10 group + sub (ours, kept in one place).
inline constexpr u16 kIdListKeyValues[2][2] = {{0x10, 0x11}, {0x20, 0x21}};
extern guest::Constant<be<u16>[2][2]> IdListKeys;

struct IdListSet {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> counts[kIdListCount];
  /*0x14*/ be<u32> lists[kIdListCount];  // counts[k] IdListEntries, 0 when none

  // Replaces the lists with those of the `size`-byte pack at `data` (the caller's) in heap 0; 1.
  static u32 Load(u32 set, u32 data, u32 size);
  // Fills list 2 x group + sub from the entries of the sub-pack view.
  static void LoadList(u32 set, u32 subPack, u32 group, u32 sub);
  // The item's 16-bit fields (at 0, 8, 10, 12, 44, 46, 48 and 50) from little-endian.
  static void ConvertItem(u32 item);
  // Frees every entry's items and the list arrays; the counts become 0.
  static void Release(u32 set);
  // The first entry of list 2 x group + sub whose id equals `id` (16-bit, signed); 0 when there is
  // none or for a group or sub other than 0 and 1.
  static u32 FindEntry(u32 set, s32 id, u32 group, u32 sub);
  // The number of entries of list 2 x group + sub; 0 without a set or for another group or sub.
  static u32 GetCount(u32 set, u32 group, u32 sub);
  // Entry `i` of that list; 0 when i is not below its count.
  static u32 GetEntry(u32 set, u32 group, u32 sub, u32 i);
};
GUEST_OFFSET(IdListSet, counts, 0x04);
GUEST_OFFSET(IdListSet, lists, 0x14);
GUEST_SIZE(IdListSet, 0x24);

}  // namespace game
