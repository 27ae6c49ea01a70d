// PROVISIONAL: the slot table and layout data shapes the draw code is written against, until the
// slot-table branch lands; then this file goes and its owners' headers are included instead.
#pragma once

#include "game/framework/draw/composite_cell.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SlotTypeRecord {
  /*0x00*/ be<u32> id;
  /*0x04*/ be<u32> kind;
  /*0x08*/ be<u32> groupIndex;
  /*0x0C*/ char name[64];
  /*0x4C*/ be<u32> recordCount;
  /*0x50*/ be<f32> offset[4];
  /*0x60*/ be<f32> scale[4];
  /*0x70*/ be<u32> firstRecord;
  /*0x74*/ be<u32> hidden;
  /*0x78*/ be<f32> tint[4];
  /*0x88*/ be<f32> alphaScale;
  /*0x8C*/ be<u32> altAlphaMode;
};
GUEST_SIZE(SlotTypeRecord, 0x90);

struct SlotGroup {
  /*0x00*/ be<s32> count;
  /*0x04*/ be<u32> first;
  /*0x08*/ be<s32> firstIndex;
};
GUEST_SIZE(SlotGroup, 12);

struct SlotRecord {
  /*0x00*/ be<s32> code;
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
  /*0x40*/ be<s32> typeIndex;
  /*0x44*/ be<s32> textMode;
  /*0x48*/ be<u32> textIndex;
  /*0x4C*/ be<u32> entryIndex;
  /*0x50*/ char name[16];
  /*0x60*/ char longName[32];
  /*0x80*/ be<u32> sourceRect[4];
  /*0x90*/ s8 mirror;
  /*0x91*/ s8 layer;
  /*0x92*/ u8 reserved;
  /*0x93*/ u8 textLayout;
  /*0x94*/ be<f32> offset[4];
  /*0xA4*/ be<f32> scaleFactor[4];
  /*0xB4*/ be<u32> typeRecord;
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
GUEST_SIZE(SlotRecord, 0xEC);

struct SlotTable {
  /*0x000*/ be<u32> classTable;
  /*0x004*/ be<u32> typeRecords;
  /*0x008*/ be<u32> records;
  /*0x00C*/ be<u32> groups;
  /*0x010*/ be<u32> stringIds;
  /*0x014*/ be<s32> typeRecordCount;
  /*0x018*/ be<s32> recordCount;
  /*0x01C*/ be<s32> groupCount;
  /*0x020*/ be<s32> stringIdCount;
  /*0x024*/ be<s32> version;
  /*0x028*/ be<u32> layoutData;
  /*0x02C*/ be<u32> sourceObjects[8];
  /*0x04C*/ be<s32> sourceEntries[8];
  /*0x06C*/ be<s32> sourceValues[8];
  /*0x08C*/ be<u32> sourceTable;
  /*0x090*/ be<f32> drawOffset[4];
  /*0x0A0*/ be<f32> drawScale[4];
  /*0x0B0*/ be<f32> drawAnchor[4];
  /*0x0C0*/ be<f32> drawTint[4];
  /*0x0D0*/ be<u32> listBuilt;
  /*0x0D4*/ be<f32> altAlpha;
  /*0x0D8*/ be<u32> altAlphaMode;
  /*0x0DC*/ be<u32> instanceRecord;
  /*0x0E0*/ be<u32> readers;
  /*0x0E4*/ be<u32> readerEntries;
  /*0x0E8*/ be<s32> readerCount;
  /*0x0EC*/ be<u32> heapIndex;
  /*0x0F0*/ be<u32> compositeCells;
  /*0x0F4*/ be<u32> ownsCompositeCells;
  /*0x0F8*/ be<u32> compositeCellMode;
  /*0x0FC*/ be<u32> cellObjects[6];
  /*0x114*/ be<u32> cellIds[6];
  /*0x12C*/ CompositeCell ownCell;

  static u32 Construct(u32 table, u32 heapIndex);
  static u32 GetSourceTable(u32 table);
};

struct Layout2DData {
  /*0x000*/ u8 pad_000[0x20];
  /*0x020*/ be<u32> heapIndex;
  /*0x024*/ be<u32> resourceKey;
  /*0x028*/ be<u32> animKey;
  /*0x02C*/ be<u32> loaded;
  /*0x030*/ be<u32> resources;
  /*0x034*/ be<u32> imageNode;
  /*0x038*/ be<s32> imageIndex;
  /*0x03C*/ be<u32> animEntries;
  /*0x040*/ be<u32> animNames;
  /*0x044*/ be<u32> animCount;
  /*0x048*/ be<s32> currentEntry;
  /*0x04C*/ be<u32> animReaders;
  /*0x050*/ u8 pad_050[0x100];
  /*0x150*/ be<u32> mode;

  static u32 GetImageNode(u32 data, u32 index);
  static u32 GetAnimEntry(u32 data, s32 index);
  static u32 GetResourceArray(u32 data);
  static void SetReaderStep(u32 data, f32 step);
  static void Update(u32 data, s32 entry, s32 overrideSlot, u32 stopStep, u32 reader);
};

}  // namespace game
