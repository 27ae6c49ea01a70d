// The stored progress blocks as far as the screens read them: the progress body of block A with
// its inventory, the seven save slots and their saved design records, block B with the settings
// record and the extra settings record, the template records of the fixed roster, and the look-up
// of a record id's record and part block.
#pragma once

#include "game/entity/assembler/extra_settings_record.h"
#include "game/entity/assembler/saved_design_record.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kSaveSlotCount = 7;
inline constexpr u32 kSavedSubRecordSize = 100;
inline constexpr u32 kSavedSubRecordCount = 10;
inline constexpr u32 kSlotEntryCount = 11;
inline constexpr u32 kSlotPartIdCount = 66;
inline constexpr u32 kSaveSlotFirstPartSize = 420;
inline constexpr u32 kSaveSlotPartBlockSize = 132;
inline constexpr u32 kTemplateRecordCount = 175;
inline constexpr u32 kSettingsRecordSize = 76;
inline constexpr u32 kExtraParamsSize = 22;
// 135 presets and the packed default settings have a 7-byte entry in block B.
inline constexpr u32 kPresetSaveEntryCount = 136;
inline constexpr u32 kPresetSaveEntrySize = 7;
// Item ids 0..87 have a saved flags byte in block B.
inline constexpr u32 kSavedItemFlagCount = 88;

struct ProgressItem {
  /*0x00*/ be<u16> column;  // 0xFFFF: empty
  /*0x02*/ be<u16> key;     // 0xFFFF: empty
  /*0x04*/ be<u16> level;
  /*0x06*/ be<u16> extra;
};
GUEST_SIZE(ProgressItem, 8);

inline constexpr u32 kProgressItemCount = 1000;
inline constexpr u16 kEmptyProgressField = 0xFFFF;

struct ItemCounter {
  /*0x00*/ be<u16> id;  // 0xFFFF: free
  /*0x02*/ be<u16> count;
};
GUEST_SIZE(ItemCounter, 4);

struct FlagPair {
  /*0x00*/ be<u16> first;  // 0xFFFF in either half: free
  /*0x02*/ be<u16> second;
};
GUEST_SIZE(FlagPair, 4);

// Block A's progress body: the inventory of owned items (an item's index is its item id), the
// item counters and the flag pairs.
struct SaveDataBody {
  /*0x0000*/ be<u32> currentSlot;  // the save slot in use, 0..6
  /*0x0004*/ be<u32> words[22];    // words of the game systems
  /*0x005C*/ be<s32> balance;      // the player's money
  /*0x0060*/ ProgressItem items[kProgressItemCount];
  /*0x1FA0*/ ItemCounter counters[5];
  /*0x1FB4*/ FlagPair pairs[100];
  /*0x2144*/ be<u32> tailWords[11];

  // Item `index` (below 1000).
  static u32 GetEntry(u32 body, u32 index);
  // Index of the first item with that column and key, or -1.
  static s32 FindEntryIndex(u32 body, u32 column, u32 key);
  // That item; when there is none, the address that index -1 gives (the 8 bytes before the
  // inventory, of which callers read only the level position).
  static u32 FindEntry(u32 body, u32 column, u32 key);
};
GUEST_OFFSET(SaveDataBody, balance, 92);
GUEST_OFFSET(SaveDataBody, items, 96);
GUEST_OFFSET(SaveDataBody, counters, 8096);
GUEST_OFFSET(SaveDataBody, pairs, 8116);
GUEST_SIZE(SaveDataBody, 8560);

struct SlotEntry {
  /*0x00*/ be<u16> itemId;  // 0xFFFF: none
  /*0x02*/ ProgressItem item;
};
GUEST_SIZE(SlotEntry, 10);

struct SaveSlot {
  /*0x000*/ u8 valueBytes[8];  // percentages 0..100 (steps 0..19 in a build record table)
  /*0x008*/ u8 pad_008[13];
  /*0x015*/ u8 styleByte;
  /*0x016*/ u8 pad_016[6];
  /*0x01C*/ be<u16> rosterId;
  /*0x01E*/ u8 inUse;  // non-zero: the slot holds progress
  /*0x01F*/ u8 pad_01F[389];
  /*0x1A4*/ be<u16> partIds[kSlotPartIdCount];
  /*0x228*/ u8 words[88];
  /*0x280*/ SlotEntry entries[kSlotEntryCount];
  /*0x2EE*/ u8 pad_2EE[2];

  // Zero-fills the slot and sets its eleven entries to their initial value.
  static void Clear(u32 slot);
};
GUEST_OFFSET(SaveSlot, styleByte, 21);
GUEST_OFFSET(SaveSlot, rosterId, 28);
GUEST_OFFSET(SaveSlot, partIds, 420);
GUEST_OFFSET(SaveSlot, entries, 640);
GUEST_SIZE(SaveSlot, 752);

struct SaveDataABlock {
  /*0x0000*/ be<u32> words[7];  // +4: the save flag
  /*0x001C*/ SaveDataBody body;
  /*0x218C*/ u8 pad_218C[4];
  /*0x2190*/ SaveSlot slots[kSaveSlotCount];
  /*0x3620*/ u8 smallRecords[320];  // ten records of 32 bytes
  /*0x3760*/ SavedDesignRecord savedDesigns[kSaveSlotCount];
  /*0x6F2C*/ u8 pad_6F2C[4];
};
GUEST_OFFSET(SaveDataABlock, body, 28);
GUEST_OFFSET(SaveDataABlock, slots, 8592);
GUEST_OFFSET(SaveDataABlock, smallRecords, 13856);
GUEST_OFFSET(SaveDataABlock, savedDesigns, 14176);
GUEST_SIZE(SaveDataABlock, 26416);

struct SaveDataBBlock {
  /*0x0000*/ be<u32> word0;
  /*0x0004*/ be<u32> saveNeeded;                 // 1 after a change that the next save must write
  /*0x0008*/ u8 itemFlags[kSavedItemFlagCount];  // per item id: bit 0 obtained, bit 1 notice shown
  /*0x0060*/ u8 head_060[2200];
  /*0x08F8*/ u8 settings[kSettingsRecordSize];  // the player's settings record
  /*0x0944*/ u8 extraParams[kExtraParamsSize];  // follows it
  // Per preset: settings bytes 0-2 and 21-24 of its choice; the last entry the packed defaults.
  /*0x095A*/ u8 presetEntries[kPresetSaveEntryCount][kPresetSaveEntrySize];
  /*0x0D12*/ u8 pad_0D12[2];
  /*0x0D14*/ ExtraSettingsRecord extraSettings;  // its header is the slot-reference record
  /*0x0DBC*/ u8 tail[4024];
};
GUEST_OFFSET(SaveDataBBlock, saveNeeded, 4);
GUEST_OFFSET(SaveDataBBlock, itemFlags, 8);
GUEST_OFFSET(SaveDataBBlock, settings, 2296);
GUEST_OFFSET(SaveDataBBlock, presetEntries, 2394);
GUEST_OFFSET(SaveDataBBlock, extraSettings, 3348);
GUEST_SIZE(SaveDataBBlock, 7540);

// The fixed roster's records: first parts, part blocks and item arrays.
struct TemplateBlock {
  /*0x00000*/ u8 firstParts[kTemplateRecordCount][kSaveSlotFirstPartSize];
  /*0x11F1C*/ u8 partBlocks[kTemplateRecordCount][kSaveSlotPartBlockSize];
  /*0x17A20*/ ProgressItem items[kTemplateRecordCount][kSlotEntryCount];
};
GUEST_SIZE(TemplateBlock, 112000);

extern guest::Global<SaveDataABlock> SaveDataA;
extern guest::Global<SaveDataBBlock> SaveDataB;
extern guest::Global<TemplateBlock> SaveTemplateBlock;

// Slot `index` of block A; 0 (logged) outside 0..6.
u32 GetSaveDataSlot(u32 index);
u32 GetSaveDataExtra();
u32 GetSaveDataBody();
// 1 when slot `index`'s in-use flag is set; 0 for an index outside 0..6.
u32 IsSaveSlotUsed(u32 index);
// How many of the seven slots are in use.
u32 CountUsedSaveSlots();
// Entry `index` (0..10) of a slot: its inventory item id, 0xFFFF for a bad index.
u32 GetSlotEntryId(u32 slot, u32 index);
// The item of entry `index` seen through view `kind`: 0 the inventory item its id names (none for
// an id of 1000 or more), 1 the entry's own copy; 0 for any other kind or a bad index.
u32 GetSlotEntryRecord(u32 slot, u32 kind, u32 index);
// That item's level, or 0 without one.
u32 GetSlotEntryValue16(u32 slot, u32 kind, u32 index);
// Sets eleven consecutive entries to {0xFFFF, {0xFFFF, 0xFFFF, 0, 0}}.
void InitSlotArray11(u32 entries);
// Ids 0..6: the save slot; 7..224: the fixed roster's 420-byte record; 0 for an id without one.
u32 GetIdRecord(u32 id);
// The id's 132-byte part block: a slot's bytes 420..551 or the roster's; 0 without a record.
u32 GetIdPartBlock(u32 id);
// Save slot `index`'s eleven entries; 0 outside 0..6.
u32 GetSaveSlotEntries(u32 index);
// The eleven level entries {column, key, ...} of a fixed roster id's record; 0 for a save-slot
// id or an id without record.
u32 GetIdRecordLevelEntries(u32 id);

// Copies a 100-byte part record (u16, eight bytes, three u16, seven bytes, a byte, nineteen words:
// the copy equals the source byte for byte).
void CopyRecord100(u32 destination, u32 source);
// CopyRecord100 on ten consecutive records.
void CopySavedSubRecords(u32 destination, u32 source);

}  // namespace game
