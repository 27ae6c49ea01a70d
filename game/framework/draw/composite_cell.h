// Nine-part frames: a composite cell names, for each part of a 3 x 3 grid (row by row, 0 top left,
// 4 centre, 8 bottom right), where its picture comes from and the part's width and height. A
// composite cell object holds the nine parts of one cell as ready render nodes and draws them
// around a point: corners at their own size, edges stretched along their edge, the centre both ways.
#pragma once

#include "game/framework/slots/slot_table.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kCellParts = kSlotCellParts;
// The parts of a cell mirrored left to right.
inline constexpr u32 kMirrorOrder[kCellParts] = {2, 1, 0, 5, 4, 3, 8, 7, 6};
inline constexpr u32 kSharedCells = kSlotCellCount;

// Part sources of a cell drawn through a cell object: no part, or a plain node of the part's size;
// 0 or more is a resource handle index.
inline constexpr s32 kCellPartNone = -1;
inline constexpr s32 kCellPartPlain = -2;

struct CompositeCellObject {
  /*0x00*/ be<u32> classTable;
  /*0x04*/ be<u32> pad_04[3];
  /*0x10*/ be<s32> globalEntryA[4];  // R, G, B, alpha weight of the eight outer parts
  /*0x20*/ be<s32> globalEntryB[4];  // the same for the centre part
  /*0x30*/ be<f32> position[4];
  /*0x40*/ be<f32> angles[3];
  /*0x4C*/ be<u32> pad_4C;
  /*0x50*/ be<u32> parts[kCellParts];  // owned render nodes, 0 for no part
  /*0x74*/ be<s32> cellIndex;
  /*0x78*/ be<u32> alignment;  // 0 centred, 1-4 moved by half the size (see Draw)
  /*0x7C*/ be<u32> mirrored;
  /*0x80*/ be<f32> size[2];
  /*0x88*/ be<f32> scale[2];
  /*0x90*/ be<s32> alpha;  // 256 = full
  /*0x94*/ be<f32> partWidth[kCellParts];
  /*0xB8*/ be<f32> partHeight[kCellParts];
  /*0xDC*/ be<u32> pad_DC;

  // Class-table slots.
  enum Slot : u32 { kDeletingDestructor = 0, kCreateResourcePart = 1, kCreatePlainPart = 2 };

  // Parts of cell `cellIndex` of `cells` (when it is below cellCount): a plain node of the part's
  // size for -2, a node on resource handle s of `resourceHandles` (a Handle array of
  // `resourceCount`) for a source s inside it, no part for anything else.
  static u32 Construct(u32 object, s32 cellIndex, u32 resourceHandles, s32 resourceCount, u32 cells,
                       s32 cellCount);
  static u32 DeletingDestructor(u32 object, u32 flags);
  // A RenderObjectC on the handle at `handle`, or 0 when the allocation fails.
  static u32 CreateResourcePart(u32 object, u32 handle);
  // A NamedRenderResource, or 0 when the allocation fails.
  static u32 CreatePlainPart(u32 object);
  // Places, scales, colours and draws the nine parts with the values the kind-8 routine wrote.
  static void Draw(u32 object);
};
GUEST_OFFSET(CompositeCellObject, globalEntryA, 0x10);
GUEST_OFFSET(CompositeCellObject, parts, 0x50);
GUEST_OFFSET(CompositeCellObject, cellIndex, 0x74);
GUEST_OFFSET(CompositeCellObject, alpha, 0x90);
GUEST_OFFSET(CompositeCellObject, partWidth, 0x94);
GUEST_SIZE(CompositeCellObject, 0xE0);

extern guest::ClassTable CompositeCellObjectTable;

}  // namespace game
