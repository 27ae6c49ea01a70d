// The progress model: the three stored progress blocks and the template block beside them.
// Block A holds the progress body (the inventory of owned items, the item counters and the flag
// pairs), the seven save slots with their item references, ten small records and the seven saved
// design records; block B the flags and settings (with the slot-reference record and the content
// pair set); block C a few words. The save image stores A, B and C byte for byte. The template
// block, never saved, holds the records of the fixed roster (record ids 7..224); ids 0..6 are the
// save slots. Here: the layouts, the accessors, the initial values, the start-up reset and the
// loading of block A; the operations on them are in the files beside this one.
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
inline constexpr u32 kSmallProgressRecordCount = 10;
inline constexpr u32 kSettingsRecordSize = 76;
inline constexpr u32 kExtraParamsSize = 22;
// 135 presets and the packed default settings have a 7-byte entry in block B.
inline constexpr u32 kPresetSaveEntryCount = 136;
inline constexpr u32 kPresetSaveEntrySize = 7;
// Item ids 0..87 have a saved flags byte in block B.
inline constexpr u32 kSavedItemFlagCount = 88;
inline constexpr u32 kItemCounterCount = 5;
inline constexpr u32 kFlagPairCount = 100;
inline constexpr u32 kPairSetPairCount = 1000;
inline constexpr u32 kSaveDataCSize = 28;
// Levels 0..15 have a countdown word in the progress body.
inline constexpr u32 kProgressCountdownCount = 16;
// Requirement levels 1..5 are compared with five progress values.
inline constexpr u32 kProgressValueCount = 5;
// Grid items of columns 1..10 have 200 saved flag bytes a column, catalogue records of groups 1
// and 2 100 a group.
inline constexpr u32 kSavedGridColumnCount = 10;
inline constexpr u32 kSavedGridItemsPerColumn = 200;
inline constexpr u32 kSavedCatalogueGroupCount = 2;
inline constexpr u32 kSavedCatalogueRecordsPerGroup = 100;

struct ProgressItem {
  /*0x00*/ be<u16> column;  // the catalogue column 0..10; 0xFFFF: empty
  /*0x02*/ be<u16> key;     // the item's key in its column; 0xFFFF: empty
  /*0x04*/ be<u16> level;   // 0..100
  /*0x06*/ be<u16> extra;

  // {0xFFFF, 0xFFFF, 0, 0}.
  static void Init(u32 item);
};
GUEST_OFFSET(ProgressItem, level, 4);
GUEST_SIZE(ProgressItem, 8);

inline constexpr u32 kProgressItemCount = 1000;
inline constexpr u16 kEmptyProgressField = 0xFFFF;

// An item is used when neither its column nor its key is 0xFFFF.
inline bool IsProgressItemUsed(const ProgressItem& item) {
  return item.column != kEmptyProgressField && item.key != kEmptyProgressField;
}

struct ItemCounter {
  /*0x00*/ be<u16> id;  // 0xFFFF: free
  /*0x02*/ be<u16> count;  // at most 9,999
};
GUEST_SIZE(ItemCounter, 4);

struct FlagPair {
  /*0x00*/ be<u16> first;  // 0xFFFF in either half: free
  /*0x02*/ be<u16> second;

  // {0xFFFF, 0xFFFF}.
  static void Init(u32 pair);
};
GUEST_SIZE(FlagPair, 4);

// Block A's progress body: the inventory of owned items (an item's index is its item id), the
// item counters and the flag pairs.
struct ProgressValue {
  /*0x00*/ be<s32> value;
  /*0x04*/ be<u32> word;
};
GUEST_SIZE(ProgressValue, 8);

struct SaveDataBody {
  /*0x0000*/ be<u32> currentSlot;    // the save slot in use, 0..6
  /*0x0004*/ be<u32> selectedGroup;  // the chance-table group of the current selection
  // Words 2..17: the countdown of level i, 0 once it has run out. The chance-table lists read
  // word g + 2 as the selected value of group g.
  /*0x0008*/ be<s32> countdowns[kProgressCountdownCount];
  /*0x0048*/ be<u32> words[5];  // words of the game systems
  /*0x005C*/ be<s32> balance;      // the player's money
  /*0x0060*/ ProgressItem items[kProgressItemCount];
  /*0x1FA0*/ ItemCounter counters[kItemCounterCount];
  /*0x1FB4*/ FlagPair pairs[kFlagPairCount];
  /*0x2144*/ be<u32> tailWord;
  // What requirement levels 1..5 are compared with (entry k - 1 for level k).
  /*0x2148*/ ProgressValue progressValues[kProgressValueCount];

  // Item `index`; a zeroed scratch item (logged) for an index of 1000 or more.
  static u32 GetEntry(u32 body, u32 index);
  // Copies the item's four fields into the first free item: its index, or -1 when all 1000 are
  // used.
  static s32 AddEntry(u32 body, u32 item);
  // Index of the first item with that column and key, or -1.
  static s32 FindEntryIndex(u32 body, u32 column, u32 key);
  // That item; a zeroed scratch item, refreshed on each call, when there is none, so that a
  // caller reading or writing it touches nothing of the body.
  static u32 FindEntry(u32 body, u32 column, u32 key);
  // The number of used items.
  static u32 CountUsedEntries(u32 body);
  // The number of used items with that column and key.
  static u32 CountIdPair(u32 body, u32 column, u32 key);
  // Empties item `index`, moves the items after it down by one and renumbers the save slots'
  // references to the moved items. 1; 0 for an index of 1000 or more.
  static u32 RemoveEntry(u32 body, u32 index);
};
GUEST_OFFSET(SaveDataBody, currentSlot, 0);
GUEST_OFFSET(SaveDataBody, balance, 92);
GUEST_OFFSET(SaveDataBody, items, 96);
GUEST_OFFSET(SaveDataBody, counters, 8096);
GUEST_OFFSET(SaveDataBody, pairs, 8116);
GUEST_OFFSET(SaveDataBody, selectedGroup, 4);
GUEST_OFFSET(SaveDataBody, countdowns, 8);
GUEST_OFFSET(SaveDataBody, tailWord, 8516);
GUEST_OFFSET(SaveDataBody, progressValues, 8520);
GUEST_SIZE(SaveDataBody, 8560);

struct SlotEntry {
  /*0x00*/ be<u16> itemId;  // index into the inventory; 1000 and above (0xFFFF): none
  /*0x02*/ ProgressItem item;  // the entry's copy of that item
};
GUEST_OFFSET(SlotEntry, item, 2);
GUEST_SIZE(SlotEntry, 10);

// A save slot. Its first 420 bytes are laid out as a template record's first part, the next 132
// (the part ids) as its second part.
struct SaveSlot {
  /*0x000*/ u8 valueBytes[8];  // percentages 0..100 (steps 0..19 in a build record table)
  /*0x008*/ u8 pad_008[13];
  /*0x015*/ u8 styleByte;
  /*0x016*/ u8 pad_016[6];
  /*0x01C*/ be<u16> rosterId;  // the slot's number
  /*0x01E*/ u8 inUse;  // non-zero: the slot holds progress
  /*0x01F*/ u8 pad_01F[361];
  /*0x188*/ u8 enabled;  // 1: enabled
  /*0x189*/ u8 pad_189[9];
  /*0x192*/ u8 derivedValue;  // field 21 of the column-10 item
  /*0x193*/ u8 pad_193[12];
  /*0x19F*/ u8 flag415;
  /*0x1A0*/ u8 pad_1A0;
  /*0x1A1*/ u8 flag417;
  /*0x1A2*/ u8 pad_1A2[2];
  /*0x1A4*/ be<u16> partIds[kSlotPartIdCount];  // 3..26, 50 and 54..56 derive from the items
  /*0x228*/ u8 words[88];
  /*0x280*/ SlotEntry entries[kSlotEntryCount];  // one per catalogue column 0..10
  /*0x2EE*/ u8 pad_2EE[2];

  // Zero-fills the slot and sets its eleven entries to their initial value.
  static void Clear(u32 slot);
};
GUEST_OFFSET(SaveSlot, styleByte, 21);
GUEST_OFFSET(SaveSlot, rosterId, 28);
GUEST_OFFSET(SaveSlot, inUse, 30);
GUEST_OFFSET(SaveSlot, enabled, 392);
GUEST_OFFSET(SaveSlot, derivedValue, 402);
GUEST_OFFSET(SaveSlot, flag415, 415);
GUEST_OFFSET(SaveSlot, flag417, 417);
GUEST_OFFSET(SaveSlot, partIds, 420);
GUEST_OFFSET(SaveSlot, words, 552);
GUEST_OFFSET(SaveSlot, entries, 640);
GUEST_SIZE(SaveSlot, 752);

struct SmallProgressRecord {
  /*0x00*/ be<u32> words[4];  // 255 each initially
  /*0x10*/ be<u32> word16;    // 0 initially
  /*0x14*/ u8 pad_14[12];
};
GUEST_OFFSET(SmallProgressRecord, word16, 16);
GUEST_SIZE(SmallProgressRecord, 32);

struct SaveDataABlock {
  /*0x0000*/ be<u32> words[7];  // +4: the save flag
  /*0x001C*/ SaveDataBody body;
  /*0x218C*/ u8 pad_218C[4];
  /*0x2190*/ SaveSlot slots[kSaveSlotCount];
  /*0x3620*/ SmallProgressRecord smallRecords[kSmallProgressRecordCount];
  /*0x3760*/ SavedDesignRecord savedDesigns[kSaveSlotCount];
  /*0x6F2C*/ u8 pad_6F2C[4];  // not used by the progress model
};
GUEST_OFFSET(SaveDataABlock, words[1], 4);
GUEST_OFFSET(SaveDataABlock, body, 28);
GUEST_OFFSET(SaveDataABlock, slots, 8592);
GUEST_OFFSET(SaveDataABlock, smallRecords, 13856);
GUEST_OFFSET(SaveDataABlock, savedDesigns, 14176);
GUEST_OFFSET(SaveDataABlock, savedDesigns[0].checksum, 14176 + 1744);
GUEST_OFFSET(SaveDataABlock, pad_6F2C, 26412);
GUEST_SIZE(SaveDataABlock, 26416);

// 1,000 flag pairs after four words: block B's content record.
struct PairSet {
  /*0x000*/ be<u32> contentMask;
  /*0x004*/ be<u32> contentLevel;
  /*0x008*/ be<u32> words[2];
  /*0x010*/ FlagPair pairs[kPairSetPairCount];

  // 1 when one of the pairs is (a, b), else 0.
  static u32 Contains(u32 set, u32 a, u32 b);
  // Stores (a, b) in the first free pair (both halves 0xFFFF) and adds the inventory item
  // {a, b, 0, 0}; nothing when the pair is already there (before a free one) or none is free.
  static void Add(u32 set, u32 a, u32 b);
};
GUEST_OFFSET(PairSet, contentLevel, 4);
GUEST_OFFSET(PairSet, pairs, 16);
GUEST_SIZE(PairSet, 4016);

struct SaveDataBBlock {
  /*0x0000*/ be<u32> word0;
  /*0x0004*/ be<u32> saveNeeded;                 // 1 after a change that the next save must write
  /*0x0008*/ u8 itemFlags[kSavedItemFlagCount];  // per item id: bit 0 obtained, bit 1 notice shown
  // Bit 0 unlocked, bit 1 notice shown, bit 2 requirements trivial.
  /*0x0060*/ u8 gridItemFlags[kSavedGridColumnCount][kSavedGridItemsPerColumn];  // column - 1, item index
  /*0x0830*/ u8 catalogueFlags[kSavedCatalogueGroupCount][kSavedCatalogueRecordsPerGroup];  // group - 1, position
  /*0x08F8*/ u8 settings[kSettingsRecordSize];  // the player's settings record
  /*0x0944*/ u8 extraParams[kExtraParamsSize];  // follows it
  // Per preset: settings bytes 0-2 and 21-24 of its choice; the last entry the packed defaults.
  /*0x095A*/ u8 presetEntries[kPresetSaveEntryCount][kPresetSaveEntrySize];
  /*0x0D12*/ u8 pad_0D12[2];
  /*0x0D14*/ ExtraSettingsRecord extraSettings;  // its header is the slot-reference record
  /*0x0DBC*/ PairSet contentRecord;
  /*0x1D6C*/ u8 pad_1D6C[8];
};
GUEST_OFFSET(SaveDataBBlock, saveNeeded, 4);
GUEST_OFFSET(SaveDataBBlock, itemFlags, 8);
GUEST_OFFSET(SaveDataBBlock, gridItemFlags, 96);
GUEST_OFFSET(SaveDataBBlock, catalogueFlags, 2096);
GUEST_OFFSET(SaveDataBBlock, settings, 2296);
GUEST_OFFSET(SaveDataBBlock, presetEntries, 2394);
GUEST_OFFSET(SaveDataBBlock, extraSettings, 3348);
GUEST_OFFSET(SaveDataBBlock, contentRecord, 3516);
GUEST_OFFSET(SaveDataBBlock, contentRecord.pairs, 3532);
GUEST_SIZE(SaveDataBBlock, 7540);

struct SaveDataCBlock {
  /*0x00*/ be<u32> words[4];
  /*0x10*/ be<u32> startedWord;  // 1 once start-up has reset the progress model
  /*0x14*/ be<u32> words2[2];
};
GUEST_OFFSET(SaveDataCBlock, startedWord, 16);
GUEST_SIZE(SaveDataCBlock, kSaveDataCSize);

// The fixed roster's records: first parts, part blocks and item arrays; record m is element m of
// each.
struct TemplateBlock {
  /*0x00000*/ u8 firstParts[kTemplateRecordCount][kSaveSlotFirstPartSize];
  /*0x11F1C*/ u8 partBlocks[kTemplateRecordCount][kSaveSlotPartBlockSize];
  /*0x17A20*/ ProgressItem items[kTemplateRecordCount][kSlotEntryCount];
};
GUEST_OFFSET(TemplateBlock, partBlocks, 73500);
GUEST_OFFSET(TemplateBlock, items, 96600);
GUEST_SIZE(TemplateBlock, 112000);

extern guest::Global<SaveDataABlock> SaveDataA;
extern guest::Global<SaveDataBBlock> SaveDataB;
extern guest::Global<SaveDataCBlock> SaveDataC;
extern guest::Global<TemplateBlock> SaveTemplateBlock;
// A 4-byte heap object holding block C's address; 0 until the first reset makes it.
extern guest::Global<be<u32>> SaveDataCHandle;

u32 GetSaveDataA();
u32 GetSaveDataBody();
u32 GetSaveDataSlotArray();
// Slot `index` of block A; 0 (logged) outside 0..6.
u32 GetSaveDataSlot(u32 index);
// Small record `index`; 0 (logged) outside 0..9.
u32 GetSmallProgressRecord(u32 index);
u32 GetSaveDataExtra();
// Stores the block-C handle in `out` and answers 1; 0 for a null `out`.
u32 GetSaveDataCHandle(u32 out);
u32 GetTemplateBlock();
u32 GetTemplateRecordCount();
// Copies 420 bytes into template first part `index`; nothing (logged) for an index of 175 or more.
void SetTemplateRecord(u32 index, u32 source);
// The slot functions below change nothing (logged) for an index outside 0..6.
void ZeroSaveSlot(u32 index);
// Copies a whole slot from `source`; nothing for a null source.
void StoreSaveSlot(u32 index, u32 source);
// Copies 32 bytes into small record `index` (0..9).
void StoreSmallProgressRecord(u32 index, u32 source);
// Block A's save flag = 1 when the word at `pointer` is non-zero, else 0.
void SetSaveDataFlag(u32 pointer);
void StoreWord(u32 address, u32 value);
// Byte `index` of the byte array whose address the word at `holder` holds.
u32 GetByteAt(u32 holder, u32 index);
void SetByteAt(u32 holder, u32 index, u32 value);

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
// The same two look-ups, as other code reaches them.
u32 GetIdRecordForward(u32 id);
u32 GetIdRecordSecondPartForward(u32 id);
// Ids 7..224 with a template record: its eleven items; 0 for any other id.
u32 GetTemplateItems(u32 id);
// Ids 0..6: the slot's eleven entries; 0 for any other id.
u32 GetSlotEntries(u32 id);

// The initial values: the body's items empty, its counters {0xFFFF, 0} and its pairs free.
void InitSaveDataBody(u32 body);
// The slots' entries and contents, the small records and the saved records (the slot area that
// starts at `slots`).
void InitSaveSlotArray(u32 slots);
void InitProgressItems(u32 items);
// The ten small records: 255, 255, 255, 255, 0.
void InitSmallProgressRecords(u32 records);
// Every template item empty.
void InitTemplateItems(u32 templateBlock);
// The 1,000 pairs of a pair set free.
void InitPairSet(u32 set);
// The start-up reset: blocks A and C and the template block zero, the block-C handle made once,
// the template items and the slots' entries at their initial values. The inventory, counters and
// pairs stay zero.
void ResetProgressModel();

// Copies a stored block A into block A, field by field; its last word is not copied.
void LoadSaveDataA(u32 image);
// The seven slots and the small records as bytes, then each saved record field by field.
void CopySaveSlotArray(u32 destination, u32 source);
void CopySavedRecord(u32 destination, u32 source);
// A saved record from its design (+120) on, its checksum left out.
void CopySavedRecordTail(u32 destination, u32 source);
// Copies a 100-byte part record (u16, eight bytes, three u16, seven bytes, a byte, nineteen words:
// the copy equals the source byte for byte).
void CopyRecord100(u32 destination, u32 source);
// CopyRecord100 on ten consecutive records.
void CopySavedSubRecords(u32 destination, u32 source);

}  // namespace game
