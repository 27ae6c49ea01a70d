// The part record: the 100-byte description of one part of a fighter (its key in the part table and
// its kind, the variant row, the sliders, the colours and the part's editable copy of the head of
// its part-table item). Part records are stored in saves, so everything here treats them as
// outside data: an index or a key that does not fit changes nothing and is logged.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kPartRecordSize = 100;
inline constexpr u32 kPartItemHeadSize = 40;
inline constexpr u16 kNoPartKey = 0xFFFF;
inline constexpr u8 kSliderNotSet = 0xFF;
inline constexpr u32 kPartZoneCount = 4;

// The first 40 bytes of a part's item in the part table (its 60-byte grid item), which the part
// record keeps as its own editable copy.
struct PartItemHead {
  /*0x00*/ u8 zoneBounds[kPartZoneCount];         // upper palette index of colour zone i; 0 ends them
  /*0x04*/ u8 alphaBounds[kPartZoneCount];        // the same for the alpha zones
  /*0x08*/ u8 patternCategories[kPartZoneCount];  // of pattern layer i; 0xFF: none
  /*0x0C*/ be<u16> key;                           // the item's own key
  /*0x0E*/ be<u16> packNameId;                    // names the part's data pack
  /*0x10*/ u8 bytes_10[4];
  /*0x14*/ be<u16> patternKeys[kPartZoneCount];  // of layer i in row 1 of the part table; 0xFFFF: none
  /*0x1C*/ u8 variant;                           // the item's kind 0 or 1: picks its part code
  /*0x1D*/ u8 byte_1D;
  /*0x1E*/ u8 replaceByte;  // compared when a part is replaced
  /*0x1F*/ u8 bytes_1F[3];
  /*0x22*/ u8 blendZones;   // bit i: colour zone i is tinted by blending
  /*0x23*/ u8 opaqueZones;  // bit i: alpha zone i is made opaque
  /*0x24*/ u8 byte_24;
  /*0x25*/ u8 bytes_25[3];
};
GUEST_SIZE(PartItemHead, kPartItemHeadSize);

struct ColourSchemeRecord {
  /*0x00*/ be<u16> key;  // the item's key in row 0 of the part table (column = kind); 0xFFFF: none
  /*0x02*/ u8 kind;      // 1..10; 0: no part
  /*0x03*/ u8 byte3;
  /*0x04*/ u8 byte4;
  /*0x05*/ u8 byte5;  // within the bounds of parameter 4
  /*0x06*/ u8 byte6;  // within the bounds of parameter 4
  /*0x07*/ u8 byte7;
  /*0x08*/ u8 subKind;
  /*0x09*/ u8 byte9;
  /*0x0A*/ be<u16> word10;  // within the bounds of parameter 9
  /*0x0C*/ be<u16> word12;
  /*0x0E*/ be<u16> word14;
  /*0x10*/ u8 variantRow;  // 0..7 a row of the variant table; 8 and above the extra item's values
  /*0x11*/ u8 byte17;      // within the bounds of parameter 8
  /*0x12*/ u8 byte18;      // within the bounds of parameter 8
  /*0x13*/ u8 loadMark;    // 1: the next loading pass loads the part
  /*0x14*/ u8 sliders[kPartZoneCount];  // 0xFF: not set
  // Colours are stored alpha, red, green, blue.
  /*0x18*/ be<u32> zoneColours[kPartZoneCount];
  /*0x28*/ be<u32> colourWord;
  /*0x2C*/ be<u32> layerColours[kPartZoneCount];
  /*0x3C*/ PartItemHead itemHead;

  static void SetByte3(u32 record, u32 value);
  static void SetClampedByte5(u32 record, s32 value);
  static void SetByte6(u32 record, s32 value);
  static void SetSubKind(u32 record, u32 value);
  static void SetByte9(u32 record, u32 value);
  static void SetWord10(u32 record, s32 value);
  static void SetWord12(u32 record, u32 value);
  static void SetWord14(u32 record, u32 value);
  static void SetVariant(u32 record, u32 value);
  static void SetByte17(u32 record, s32 value);
  static void SetClampedByte18(u32 record, s32 value);
  // Zone colour `index` (0..3) = the four bytes at `colour`.
  static void SetZoneColour(u32 record, u32 index, u32 colour);
  // The word at 40 + 4 index (0..3; callers pass 0) = the four bytes at `colour`.
  static void SetColourWord(u32 record, u32 index, u32 colour);
  // The word at 44 + 4 (i + j) (i + j within 0..3) = the four bytes at `source`.
  static void SetWordFromSource(u32 record, u32 i, u32 j, u32 source);
  // Layer `layer` (0..3) takes pattern `key` of row 1 of the part table's selected column (the
  // assembler's table when `table` is 0): its colour, key and category. Key -1 clears the pattern
  // (key 0xFFFF, category 0xFF) and keeps the colour. A key the table does not hold changes
  // nothing.
  static void SetLayerPattern(u32 record, u32 layer, s32 key, u32 table);
  static u32 HasKind(u32 record);
  // kind = `column`; sliders not set.
  static void SetColumn(u32 record, u32 column);
  // key = the low 16 bits of `key`; the item head from the 40 bytes at `head`, or, when `head` is
  // 0, from the key's item in row 0 of the part table's selected column, and then the grid
  // entry's colours (FillFromGridEntry).
  static void SetKeyAndItemHead(u32 record, u32 key, u32 head);
  // From the key's 40-byte grid entry in row 0 of the selected column (the cell's first entry for
  // a key it does not hold; nothing without an entry): zone bounds, the four zone colours, byte 6,
  // the colour word and bytes 94 and 96. `table` 0: the assembler's part table.
  static void FillFromGridEntry(u32 record, u32 table);
  // Kept in the record's operation set; does nothing.
  static void Nothing();
};
GUEST_OFFSET(ColourSchemeRecord, kind, 2);
GUEST_OFFSET(ColourSchemeRecord, byte5, 5);
GUEST_OFFSET(ColourSchemeRecord, subKind, 8);
GUEST_OFFSET(ColourSchemeRecord, word10, 10);
GUEST_OFFSET(ColourSchemeRecord, word12, 12);
GUEST_OFFSET(ColourSchemeRecord, variantRow, 16);
GUEST_OFFSET(ColourSchemeRecord, byte18, 18);
GUEST_OFFSET(ColourSchemeRecord, loadMark, 19);
GUEST_OFFSET(ColourSchemeRecord, sliders, 20);
GUEST_OFFSET(ColourSchemeRecord, zoneColours, 24);
GUEST_OFFSET(ColourSchemeRecord, colourWord, 40);
GUEST_OFFSET(ColourSchemeRecord, layerColours, 44);
GUEST_OFFSET(ColourSchemeRecord, itemHead, 60);
GUEST_OFFSET(ColourSchemeRecord, itemHead.alphaBounds, 64);
GUEST_OFFSET(ColourSchemeRecord, itemHead.patternCategories, 68);
GUEST_OFFSET(ColourSchemeRecord, itemHead.key, 72);
GUEST_OFFSET(ColourSchemeRecord, itemHead.packNameId, 74);
GUEST_OFFSET(ColourSchemeRecord, itemHead.patternKeys, 80);
GUEST_OFFSET(ColourSchemeRecord, itemHead.variant, 88);
GUEST_OFFSET(ColourSchemeRecord, itemHead.replaceByte, 90);
GUEST_OFFSET(ColourSchemeRecord, itemHead.blendZones, 94);
GUEST_OFFSET(ColourSchemeRecord, itemHead.opaqueZones, 95);
GUEST_OFFSET(ColourSchemeRecord, itemHead.byte_24, 96);
GUEST_SIZE(ColourSchemeRecord, kPartRecordSize);

// Empty: all 0 but the keys (0xFFFF), the load mark (1), bytes 5 and 6, the sliders and the first
// (alpha) byte of the nine colour words at 24..56 (0xFF).
void InitColourSchemeRecord(u32 record);
// The same as InitColourSchemeRecord; the selector is not read.
void ResetColourSchemeRecord(u32 record, u32 selector);
u32 InitColourSchemeRecordAndReturn(u32 record);
void SetByteArray20Entry(u32 record, u32 index, u32 value);

// A part record built from its identifying values: empty, then kind, key and item head, variant
// row, sub-kind, byte 3 and the grid entry's colours. `owner` is not read.
void MakeEntryRecord(u32 owner, u32 record, u32 column, u32 key, u32 variant, u32 subKind, u32 byte3);

// 1 when the record's part code lies in the low block (below 31,000,000).
u32 IsLowBlockEntry(u32 record);
// Over the first record only: 1 when it holds a part whose code is below 31,000,000, else 0.
u32 CountLowCodeRecords(u32 records);

// A pair is two consecutive part records.
// From the first record up to the first empty one: the records of the low block.
s32 CountLowBlockEntriesOfPair(u32 pair);
// (1 when the first record holds a part) - CountLowBlockEntriesOfPair.
s32 EntryPairBalance(u32 pair);
// Index 1: record 0 becomes record 1 when that is of the low block, followed by the former record
// 0 when that is of the high block; what is not moved leaves record 0 empty. Index 0 changes
// nothing; other indices are refused (logged).
void OrderEntryPair(u32 pair, u32 index);

}  // namespace game
