// The preset table: 135 presets, each a 72-byte main record (six value pairs, a 16-bit value and
// an unlock condition) and a 64-byte auxiliary record (its byte +2: the default choice in bits
// 0-6, bit 7 set when the record fixes it). Save block B keeps a 7-byte entry per preset, made
// from the 76-byte settings record's defaults. Made by whichever of its two load callbacks runs
// first; the slot set-up reads it through its own entry points at the end of this header.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPresetCount = 135;
inline constexpr u32 kPresetPairCount = 6;
inline constexpr u32 kPresetRecordSize = 72;
inline constexpr u32 kPresetAuxRecordSize = 64;
// The blocks: 8 bytes, then the 135 records.
inline constexpr u32 kPresetBlockHeaderSize = 8;
// The set-up's parameter block is a copy of an auxiliary record.
inline constexpr u32 kSetupParamsSize = kPresetAuxRecordSize;
inline constexpr u32 kNoSelectionRosterId = 225;

enum PresetConditionKind : u32 { kPresetAlwaysUnlocked = 0, kPresetByByteKey = 1, kPresetByValue = 2 };

struct PresetRecord {
  /*0x00*/ be<u32> words0[4];
  /*0x10*/ be<u16> value16;
  /*0x12*/ u8 byte18;
  // Pair j: its first value at 3 j, its second (signed) at 3 j + 1.
  /*0x13*/ u8 pairs[17];
  /*0x24*/ be<u32> conditionKind;
  // The value the condition compares; the slot set-up's default selection.
  /*0x28*/ be<u32> conditionValue;
  /*0x2C*/ u8 bytes44[4];
  /*0x30*/ be<u32> words48[5];
  /*0x44*/ u8 loaded;  // 1 once loaded
  /*0x45*/ u8 bytes69[3];

  u8 PairFirst(u32 j) const { return pairs[3 * j]; }
  s8 PairSecond(u32 j) const { return static_cast<s8>(pairs[3 * j + 1]); }
};
GUEST_OFFSET(PresetRecord, value16, 16);
GUEST_OFFSET(PresetRecord, pairs, 19);
GUEST_OFFSET(PresetRecord, conditionKind, 36);
GUEST_OFFSET(PresetRecord, conditionValue, 40);
GUEST_OFFSET(PresetRecord, words48, 48);
GUEST_OFFSET(PresetRecord, loaded, 68);
GUEST_SIZE(PresetRecord, kPresetRecordSize);

struct PresetAuxRecord {
  /*0x00*/ u8 bytes0[2];
  /*0x02*/ u8 choice;  // bit 7: fixed by the record; bits 0-6: the default choice
  /*0x03*/ u8 rest[61];
};
GUEST_OFFSET(PresetAuxRecord, choice, 2);
GUEST_SIZE(PresetAuxRecord, kPresetAuxRecordSize);

struct PresetTable {
  /*0x0000*/ PresetRecord records[kPresetCount];
  /*0x25F8*/ PresetAuxRecord aux[kPresetCount];
};
GUEST_OFFSET(PresetTable, aux, 0x25F8);
GUEST_SIZE(PresetTable, 18360);

// The table; 0 until a load callback made it.
extern guest::Global<be<u32>> PresetTablePtr;

// A zeroed table in the current heap, published (0 when there is no room).
void CreatePresetTable();
// Load callbacks (heap 1): the 135 main records (their words little-endian; each marked loaded)
// and the 135 auxiliary records, which also rebuild the 136 preset entries of save block B. A
// block shorter than 8 bytes and its 135 records is refused (logged); nothing changes.
void LoadPresetRecords(u32 block, u32 size);
void LoadPresetAuxRecords(u32 block, u32 size);

// Accessors of preset i (0..134) and pair j (0..5); 0 for other indexes or without the table.
u32 GetPresetRecord(u32 i);
u32 GetPresetAuxRecord(u32 i);
u32 GetPresetValue16(u32 i);
u32 GetPresetPairFirst(u32 i, u32 j);
s32 GetPresetPairSecond(u32 i, u32 j);
// Whether `value` meets preset i's unlock condition: always, by the unlock byte of the byte-key
// record whose key is `value`, or by equal to the condition value.
u32 CheckPresetCondition(u32 value, u32 i);
// The auxiliary record into `destination` (64 bytes) with bit 7 of every byte cleared. A choice
// the record does not fix comes from the saved pair {byte 0, byte 1} instead.
void CopyPresetAuxRecord(u32 i, u32 destination, u32 savedPair);

// The 76-byte settings record's defaults (a second argument is not read).
void InitPresetSettings(u32 settings, u32 = 0);
// entry = settings bytes 0, 1, 2, 21, 22, 23, 24.
void PackPresetSettings(u32 entry, u32 settings);
// Settings bytes 0-2 and 21-24 from the entry; the other bytes stay.
void UnpackPresetSettings(u32 settings, u32 entry);
// The packed defaults: 0, 1, 0, 4, 88, 102, 90.
void InitDefaultPresetEntry(u32 entry);
// The packed defaults with entry byte 0 = 0, byte 1 = the auxiliary record's default choice,
// byte 2 = 1.
void InitPresetSaveEntry(u32 entry, u32 auxRecord);

// The slot set-up's entry points.
// Preset `id`, or (logged) a zeroed record when the table does not hold it.
u32 GetSetupRecord(u32 id);
// The set-up's 64-byte parameter block: preset `id`'s auxiliary record with the choice the
// settings record's first two bytes give; zeros without the table.
void FillSetupParams(u32 id, u32 output, u32 settings);
// InitPresetSettings.
void InitDefaultSettings(u32 record);
// The roster id a selection word names: none (225) for every selection.
u32 GetSelectionRosterId(u32 selection, u32 side);

}  // namespace game
