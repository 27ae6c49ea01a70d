// 2-D layouts: a SlotTable that fills itself from a layout file, delivered as a keyed entry of a
// resource pack through the request service, or handed over as bytes by an owner (Parse).
//
// The layout file (little-endian):
//   0   16  header: an 11-character signature, then the decimal format version
//   16  4×4 counts: type records T, slot records R, groups G, string ids S
//   32      T type records {id, kind, groupIndex} (12 bytes), from version 2 followed by a 64-byte name
//           G groups, each a u32 record count n followed by n slot records (92 bytes, from
//           version 2 followed by a 52-byte extension)
//           S u32 string ids
// Files come from users: every read is bounded by the unpacked size, the groups must hold exactly
// R records in exactly G groups and the string ids must be inside. A refused file leaves an empty
// table and `loaded` 0, logged with the layout's name, key, the offset and the fault.
//
// With group expansion on, every reference to a group (type kinds 9 and 10) inside a top-level
// group (kind 11) gets slot records of its own; the expansion grows chunk lists, in which stored
// elements never move, and makes plain arrays of them at the end. Groups that reach themselves
// through their references are refused, and so is an expansion deeper than 16 or larger than
// 65,536 elements of a kind.
#pragma once

#include "game/framework/slots/slot_table.h"
#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kLayoutHeaderSize = 32;
inline constexpr u32 kLayoutSignatureLength = 11;
inline constexpr u32 kLayoutTypeRecordSize = 12;
inline constexpr u32 kLayoutTypeRecordSizeV2 = 12 + 64;
inline constexpr u32 kLayoutSlotRecordSize = 92;
inline constexpr u32 kLayoutSlotRecordSizeV2 = 92 + 52;
inline constexpr u32 kLayoutBufferUnit = 2048;
inline constexpr s32 kLayoutMaxExpansionDepth = 16;
inline constexpr s32 kLayoutMaxElements = 65536;

// One link of a chunk list; the last link is always an empty tail whose `end` is the list's size.
struct ChunkBlock {
  /*0x00*/ be<u32> elements;  // array block, 0 in the tail
  /*0x04*/ be<s32> count;
  /*0x08*/ be<s32> end;  // index one past the block's last element
  /*0x0C*/ be<u32> next;

  // Frees the block's elements and, recursively, every following block (not the block itself).
  static void Destruct(u32 block);
};
GUEST_SIZE(ChunkBlock, 16);

// A list of SlotTypeRecord, SlotGroup or SlotRecord elements, one element type per list.
template <typename T>
struct ChunkList {
  // A new list: one empty tail, in the calling thread's heap. 0 when there is no room.
  static u32 Create();
  // Appends copies of the n elements at source. False when there is no room (the list is as it was).
  static bool Append(u32 list, u32 source, s32 n);
  // The element of `index`, 0 when no block holds it.
  static u32 At(u32 list, s32 index);
  // Copies the list's first `count` elements to `destination`, block by block.
  static void CopyTo(u32 list, u32 destination, s32 count);
  // Frees every block and their elements, the first block too.
  static void Free(u32 list);
};

struct Layout2D {
  /*0x000*/ SlotTable table;
  /*0x318*/ AsyncRequest request;
  /*0x348*/ be<u32> layoutHeapIndex;
  /*0x34C*/ be<u32> packKey;  // low 16 bits used
  /*0x350*/ be<u32> loaded;
  /*0x354*/ be<u32> expandGroups;
  // Working fields of one parse.
  /*0x358*/ be<u32> tempTypeRecords;
  /*0x35C*/ be<u32> tempRecords;
  /*0x360*/ be<u32> tempGroups;
  /*0x364*/ be<u32> instanceCounters;
  /*0x368*/ be<s32> fileTypeCount;
  /*0x36C*/ be<u32> typeChunks;
  /*0x370*/ be<u32> groupChunks;
  /*0x374*/ be<u32> recordChunks;

  static constexpr u32 kRequestOffset = 0x318;

  static u32 Construct(u32 layout, u32 heapIndex);
  static void Destruct(u32 layout);
  static void DeletingDestructor(u32 layout, u32 flags);
  // Starts the request of `name` (at most 15 characters); the layout is entry `packKey` of the pack.
  static void Load(u32 layout, u32 name, u32 packKey, u32 expandGroups);
  // The request's data operation: parses entry `packKey` of the delivered block; returns 0.
  static s32 OnRequestData(u32 layout, u32 data, u32 size);
  // Fills the table from the `size` layout-file bytes at data: 1 when parsed, 0 for null data or a
  // refused file (logged; the table is left empty and `loaded` 0).
  static u32 Parse(u32 layout, u32 data, u32 size, u32 expandGroups);
  // Expands the slot records first .. first+count-1 of recordChunks; false refuses the layout.
  static bool ExpandGroup(u32 layout, s32 first, s32 count);
};
GUEST_OFFSET(Layout2D, request, 0x318);
GUEST_OFFSET(Layout2D, loaded, 0x350);
GUEST_OFFSET(Layout2D, recordChunks, 0x374);
GUEST_SIZE(Layout2D, 0x378);

extern guest::ClassTable Layout2DTable;
extern guest::ClassTable Layout2DRequestTable;
// The signature at the start of every layout file, 11 characters.
extern guest::Constant<char[12]> LayoutSignature;

}  // namespace game
