// The extra settings record of save block B: two choice groups with their defaults (the id pair,
// which also names the two fighters of the slot-reference record), four words and a block of one
// flag byte per menu entry.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kExtraSettingsRecordSize = 168;
inline constexpr u32 kExtraSettingsFlagCount = 128;
inline constexpr u16 kIdPairFirstDefaultId = 100;
inline constexpr u16 kIdPairSecondDefaultId = 101;

struct IdPairEntry {
  /*0x00*/ be<u16> id;
  /*0x02*/ be<u16> unwritten;  // no routine here writes it
  /*0x04*/ be<u32> value;      // 0 by default
  /*0x08*/ be<s32> link;       // -1 by default
};
GUEST_SIZE(IdPairEntry, 12);

struct IdPair {
  /*0x00*/ IdPairEntry entries[2];

  // When either entry's id is `id`, both entries return to their defaults {100, 0, -1} and
  // {101, 0, -1}.
  static void ResetIfListed(u32 pair, u32 id);
};
GUEST_SIZE(IdPair, 24);

struct ExtraSettingsRecord {
  /*0x00*/ IdPair header;
  /*0x18*/ be<u32> word24;  // 1 by default
  /*0x1C*/ be<u32> word28;  // 1; set only by the full initialisation
  /*0x20*/ be<u32> word32;
  /*0x24*/ be<u32> word36;
  /*0x28*/ u8 flags[kExtraSettingsFlagCount];  // one byte per menu entry

  // Flag byte `index`; 0 for an index outside 0..127 (logged).
  static u32 GetByte(u32 record, u32 index);
};
GUEST_OFFSET(ExtraSettingsRecord, header.entries[1].id, 12);
GUEST_OFFSET(ExtraSettingsRecord, header.entries[1].link, 20);
GUEST_OFFSET(ExtraSettingsRecord, word24, 24);
GUEST_OFFSET(ExtraSettingsRecord, word28, 28);
GUEST_OFFSET(ExtraSettingsRecord, flags, 40);
GUEST_SIZE(ExtraSettingsRecord, kExtraSettingsRecordSize);

// Every header default, word 28 included, and the flag block cleared. The u16 at 2 and 14 are not
// written.
void InitExtraSettingsRecord(u32 record);
// The header defaults but word 28, which keeps its value; the flag block is not touched.
void ResetExtraSettingsHeader(u32 record);
void ClearExtraSettingsBlock(u32 record);

}  // namespace game
