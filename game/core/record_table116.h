// The keyed table of 116-byte records: loaded whole from entry 0 of a pack (a big-endian count,
// then the records as the table keeps them) and searched linearly by key and two selector bytes.
// Records of a group (selectors 0, the group's key at +94) also form the group's listing.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kTableRecord116Size = 116;
// Texts added to the names of marked records and of records with a name mark.
inline constexpr u32 kMarkedRecordNameText = 25075;
inline constexpr u32 kNameMarkText = 25074;

// Listing states (+112).
inline constexpr u8 kListingNever = 1;
inline constexpr u8 kListingOnRequest = 2;
// CollectTableRecord116Links flags.
inline constexpr u32 kCollectOnlyAvailable = 1;  // only pairs the id table accepts
inline constexpr u32 kCollectLeaveOutState2 = 2;

struct TableRecord116 {
  /*0x00*/ be<u16> key;
  /*0x02*/ u8 selector1;
  /*0x03*/ u8 selector2;
  /*0x04*/ u8 pad_04[0x4F];
  /*0x53*/ u8 nameMark;
  /*0x54*/ u8 pad_54[0x0A];
  /*0x5E*/ be<u16> group;
  /*0x60*/ be<u16> subGroup;
  /*0x62*/ be<u16> nameText;
  /*0x64*/ be<u16> value;
  /*0x66*/ u8 requirementCode;       // 0: none; else the level whose countdown must have run out
  /*0x67*/ u8 requirementLevels[5];  // level k: progress value k - 1 must reach it
  /*0x6C*/ u8 pad_6C[4];
  /*0x70*/ u8 listingState;
  /*0x71*/ u8 contentBacked;  // non-zero: the record comes with additional content
  /*0x72*/ u8 pad_72[2];
};
GUEST_OFFSET(TableRecord116, nameMark, 83);
GUEST_OFFSET(TableRecord116, group, 94);
GUEST_OFFSET(TableRecord116, subGroup, 96);
GUEST_OFFSET(TableRecord116, nameText, 98);
GUEST_OFFSET(TableRecord116, value, 100);
GUEST_OFFSET(TableRecord116, requirementCode, 102);
GUEST_OFFSET(TableRecord116, listingState, 112);
GUEST_OFFSET(TableRecord116, contentBacked, 113);
GUEST_SIZE(TableRecord116, kTableRecord116Size);

struct TableRecord116Link {
  /*0x00*/ be<u32> record;
  /*0x04*/ be<u32> nameText;
  /*0x08*/ be<u32> value;
};
GUEST_SIZE(TableRecord116Link, 12);

struct RecordTable116 {
  /*0x00*/ be<u32> count;
  /*0x04*/ be<u32> records;  // an array block; 0 while nothing is loaded
};
GUEST_SIZE(RecordTable116, 8);

// The table, 0 while there is none.
extern guest::Global<be<u32>> RecordTable116Ptr;
// "%s" and "%s%s" (the added text, then the name).
extern guest::Constant<char[3]> RecordNameFormat;
extern guest::Constant<char[5]> RecordNameCombiningFormat;

// Fills `table` from entry 0 of the `size`-byte pack at `data` (freed with the view when `owns` is
// 1), the record array in `heap`. Records the entry does not carry are not loaded; without an
// entry, or without room, the table stays empty (logged).
void LoadRecordTable116(u32 table, u32 data, u32 size, u32 owns, u32 heap);
// Empties the published table and loads it again in heap 0; nothing without a table.
void ReloadRecordTable116(u32 data, u32 size, u32 owns);
// Frees the records; both words become 0 (the table's creation clears them with ClearWordPair).
void ClearRecordTable116(u32 table);

// The searches of the published table; all stop at the first match in table order.
// Copies the record with the key and both selectors to `destination`: 1, or 0 when none has them.
u32 FindTableRecord116(u16 key, u8 selector1, u8 selector2, u32 destination);
u32 FindTableRecord116ByKeyByte(u16 key, u8 selector1, u32 destination);
// Appends a link for each record of the group's listing (never state 1; with flag bit 1 not state
// 2; with flag bit 0 only records eligible to unlock), at most `capacity` links. The count.
u32 CollectTableRecord116Links(u32 output, u32 capacity, u16 group, u32 flags);
// A link for the first listable record (selectors 0) of each of the `keyCount` 32-bit keys.
u32 CollectTableRecord116ByKeys(u32 output, u32 keys, u32 keyCount);
// The position of `key` in the group's listing; -1 when not there (or the table is empty), 0
// without a table.
s32 FindTableRecord116LinkOrdinal(u16 group, u16 key);
// The key of the first record of the group's listing with that sub-group, else 0.
u32 FindTableRecord116KeyByLink(u16 group, u16 subGroup);

// Writes the display name of the record that the word at `recordReference` points to: its name
// text, preceded by text 25075 for a marked id and by text 25074 for a name mark. Nothing without
// a destination or a record.
void FormatRecordName(u32 recordReference, u32 destination, u32 capacity);

}  // namespace game
