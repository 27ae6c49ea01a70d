// Slot tables: one 2-D screen layout in memory. Type records say what kind of element a part of the
// layout is (1 text, 2 plain quad, 3/4 image, 5/6 animated layout entry, 7/8 nine-part frame, 9/10
// group instance, 11 top-level group, 12 scissor rectangle), slot records place one drawable piece
// each, groups cut the slot records into runs, and the string ids are the texts' localized strings.
// A text slot points into the LocalizedStringTable's loaded data; nothing is copied.
//
// The tables come from layout files users bring, so an index a record holds (type, group, text) may
// be out of range: TypeRecordFor, GroupAt and StringIdAt answer 0 / false for those, and the
// accessors that take a slot, group or binding index from a screen do nothing (logged) when the
// layout holds fewer than the screen expects.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

enum SlotKind : u32 {
  kSlotKindText = 1,
  kSlotKindQuad = 2,
  kSlotKindImage = 3,
  kSlotKindImageB = 4,
  kSlotKindEntry = 5,        // plays an entry of the table's own layout data
  kSlotKindSourceEntry = 6,  // plays an entry of the source table's layout data
  kSlotKindCell = 7,
  kSlotKindSharedCell = 8,
  kSlotKindGroup = 9,          // group instance: the first reference uses the group itself
  kSlotKindGroupCopy = 10,     // group instance: every reference gets a copy
  kSlotKindTopGroup = 11,
  kSlotKindScissor = 12,
};

inline constexpr u32 kSlotSourceBindings = 8;
inline constexpr u32 kSlotCellCount = 6;
inline constexpr u32 kSlotCellParts = 9;
inline constexpr u32 kSlotFirstCellId = 8000;
inline constexpr u32 kSlotLineBufferSize = 384;
inline constexpr u32 kSlotNameSize = 16;
inline constexpr u32 kSlotLongNameSize = 32;
inline constexpr u32 kSlotTypeNameSize = 64;

struct SlotTypeRecord {
  /*0x00*/ be<u32> id;
  /*0x04*/ be<u32> kind;
  /*0x08*/ be<u32> groupIndex;  // kinds 9, 10, 11
  /*0x0C*/ char name[kSlotTypeNameSize];
  /*0x4C*/ be<u32> recordCount;
  /*0x50*/ be<f32> offset[4];
  /*0x60*/ be<f32> scale[4];
  /*0x70*/ be<u32> firstRecord;  // SlotRecord
  /*0x74*/ be<u32> hidden;
  /*0x78*/ be<f32> tint[4];
  /*0x88*/ be<f32> alphaScale;
  /*0x8C*/ be<u32> altAlphaMode;
};
GUEST_OFFSET(SlotTypeRecord, name, 0x0C);
GUEST_OFFSET(SlotTypeRecord, firstRecord, 0x70);
GUEST_SIZE(SlotTypeRecord, 0x90);

struct SlotGroup {
  /*0x00*/ be<s32> count;
  /*0x04*/ be<u32> first;  // SlotRecord
  /*0x08*/ be<s32> firstIndex;
};
GUEST_SIZE(SlotGroup, 12);

struct SlotRecord {
  /*0x00*/ be<s32> code;  // category × 1000 + number
  /*0x04*/ be<f32> positionX;
  /*0x08*/ be<f32> positionY;
  /*0x0C*/ be<f32> scaleX;
  /*0x10*/ be<f32> scaleY;
  /*0x14*/ be<f32> width;
  /*0x18*/ be<f32> height;
  /*0x1C*/ be<u32> placementMode;
  /*0x20*/ be<f32> rotation;
  /*0x24*/ be<f32> positionZ;
  /*0x28*/ be<f32> colour[4];
  /*0x38*/ be<s32> readerParam;
  /*0x3C*/ be<f32> mirrorBits;
  /*0x40*/ be<s32> typeIndex;  // >= 0 own type record; -k entry k of the source table's
  /*0x44*/ be<s32> textMode;
  /*0x48*/ be<u32> textIndex;
  /*0x4C*/ be<u32> entryIndex;
  /*0x50*/ char name[kSlotNameSize];
  /*0x60*/ char longName[kSlotLongNameSize];
  /*0x80*/ be<u32> sourceRect[4];
  /*0x90*/ s8 mirror;
  /*0x91*/ s8 layer;
  /*0x92*/ u8 reserved;
  /*0x93*/ u8 textLayout;
  /*0x94*/ be<f32> offset[4];
  /*0xA4*/ be<f32> scaleFactor[4];
  /*0xB4*/ be<u32> typeRecord;  // SlotTypeRecord, set by the draw list build
  /*0xB8*/ be<u32> hidden;
  /*0xBC*/ be<f32> tint[4];
  /*0xCC*/ be<u32> text;
  /*0xD0*/ be<u32> imageNode;
  /*0xD4*/ be<f32> alphaOverride;
  /*0xD8*/ u8 textStyle[3];
  /*0xDB*/ s8 overrideIndex;
  /*0xDC*/ be<u32> stringId;
  /*0xE0*/ be<u32> numberMode;
  /*0xE4*/ be<s32> numberValue;
  /*0xE8*/ be<u32> nodeFlags;
};
GUEST_OFFSET(SlotRecord, typeIndex, 0x40);
GUEST_OFFSET(SlotRecord, name, 0x50);
GUEST_OFFSET(SlotRecord, sourceRect, 0x80);
GUEST_OFFSET(SlotRecord, textLayout, 0x93);
GUEST_OFFSET(SlotRecord, typeRecord, 0xB4);
GUEST_SIZE(SlotRecord, 0xEC);

// A nine-part frame: part sizes and where each part's picture comes from.
struct CompositeCell {
  /*0x00*/ be<f32> partWidth[kSlotCellParts];
  /*0x24*/ be<f32> partHeight[kSlotCellParts];
  /*0x48*/ be<s32> partSource[kSlotCellParts];
};
GUEST_SIZE(CompositeCell, 0x6C);

struct SlotTableBase {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> typeRecords;  // array blocks, 0 while absent
  /*0x08*/ be<u32> records;
  /*0x0C*/ be<u32> groups;
  /*0x10*/ be<u32> stringIds;

  static void Destruct(u32 table);
};
GUEST_SIZE(SlotTableBase, 0x14);

struct SlotTable {
  /*0x000*/ SlotTableBase base;
  /*0x014*/ be<s32> typeRecordCount;
  /*0x018*/ be<s32> recordCount;
  /*0x01C*/ be<s32> groupCount;
  /*0x020*/ be<s32> stringIdCount;
  /*0x024*/ be<s32> version;
  /*0x028*/ be<u32> layoutData;  // Layout2DData, not owned
  /*0x02C*/ be<u32> sourceObjects[kSlotSourceBindings];
  /*0x04C*/ be<s32> sourceEntries[kSlotSourceBindings];
  /*0x06C*/ be<s32> sourceValues[kSlotSourceBindings];
  /*0x08C*/ be<u32> sourceTable;  // SlotTable, not owned
  /*0x090*/ be<f32> drawOffset[4];
  /*0x0A0*/ be<f32> drawScale[4];
  /*0x0B0*/ be<f32> drawAnchor[4];
  /*0x0C0*/ be<f32> drawTint[4];
  /*0x0D0*/ be<u32> listBuilt;
  /*0x0D4*/ be<f32> altAlpha;
  /*0x0D8*/ be<u32> altAlphaMode;
  /*0x0DC*/ be<u32> instanceRecord;  // SlotRecord
  /*0x0E0*/ be<u32> readers;  // NewObjectArray(readerCount, sizeof(Ag2dReader), 4), 0 while absent
  /*0x0E4*/ be<u32> readerEntries;   // u32 array
  /*0x0E8*/ be<s32> readerCount;
  /*0x0EC*/ be<u32> heapIndex;
  /*0x0F0*/ be<u32> compositeCells;  // six CompositeCell
  /*0x0F4*/ be<u32> ownsCompositeCells;
  /*0x0F8*/ be<u32> compositeCellMode;
  /*0x0FC*/ be<u32> cellObjects[kSlotCellCount];
  /*0x114*/ be<u32> cellIds[kSlotCellCount];
  /*0x12C*/ CompositeCell ownCell;
  /*0x198*/ char lineBuffer[kSlotLineBufferSize];  // scratch of the text draw for short lines

  static u32 Construct(u32 table, u32 heapIndex);
  static void Destruct(u32 table);
  static void DeletingDestructor(u32 table, u32 flags);

  static u32 GetSourceTable(u32 table);
  static u32 GetEntryForRecord(u32 table, u32 record);
  static u32 GetEntry(u32 table, s32 slotIndex);
  static u32 GetGroupEntry(u32 table, s32 groupIndex, s32 slotIndex);
  static s32 GetSlotEntryIndex(u32 table, s32 slotIndex);
  static void AssignResource(u32 table, s32 slotIndex, u32 stringId);
  static void AssignResource2D(u32 table, s32 groupIndex, s32 slotIndex, u32 stringId);
  static void ResetReaders(u32 table);
  static void ResetSlotFields(u32 table);

  // Checked access for code that takes indices from a layout or a screen: 0 when out of range.
  static u32 RecordAt(u32 table, s32 slotIndex);
  static u32 GroupAt(u32 table, s32 groupIndex);
  static u32 GroupRecordAt(u32 table, s32 groupIndex, s32 slotIndex);
  // The type record a slot's typeIndex designates (own table, or entry -typeIndex of the source
  // table's), 0 when the index is out of range: such a slot has no type and is not drawn.
  static u32 TypeRecordFor(u32 table, u32 record);
  // stringIds[index] into *out; false when the table has no such id.
  static bool StringIdAt(u32 table, u32 index, u32* out);
};
GUEST_OFFSET(SlotTable, typeRecordCount, 0x014);
GUEST_OFFSET(SlotTable, layoutData, 0x028);
GUEST_OFFSET(SlotTable, sourceTable, 0x08C);
GUEST_OFFSET(SlotTable, readers, 0x0E0);
GUEST_OFFSET(SlotTable, cellIds, 0x114);
GUEST_OFFSET(SlotTable, ownCell, 0x12C);
GUEST_SIZE(SlotTable, 0x318);

// Fills source binding 0..7 and, for a value of 0 or more, gives it to the bound entry's text
// object. Returns value. A binding outside 0..7 changes nothing (logged).
s32 SetSourceSlot(u32 table, u32 sourceObject, s32 bindingSlot, s32 entryIndex, s32 value);

// A binding's source object is a font set: after its class table, its font array and the count; each
// font's text object draws the texts of the slots bound to it. The font code owns these shapes;
// the binding needs only where the pointers and the text object's bound value lie.
inline constexpr u32 kFontSetFontsOffset = 4;
inline constexpr u32 kFontSetCountOffset = 8;
inline constexpr u32 kFontSize = 0x430;
inline constexpr u32 kFontTextObjectOffset = 0x418;
inline constexpr u32 kTextObjectBoundValueOffset = 0x188;  // the text label's character spacing

extern guest::ClassTable SlotTableBaseTable;
extern guest::ClassTable SlotTableTable;
// The default part width and height of a composite cell.
extern guest::Constant<be<f32>> CellDefaultSize;
// What ResetSlotFields gives alphaOverride: negative, so the draw computes the alpha.
extern guest::Constant<be<f32>> SlotResetAlpha;

}  // namespace game
