// The game flow's layout set: one program-wide object with thirteen 2-D layout slots, each pairing a
// layout (a slot table) with its companion (the layout's animation data). Slot 0 is made with the
// set and filled from the set's own pack (layout 7000, data 7001 and 7002); slots 1, 3 and 8 to 12
// are (re)built on demand by the slot builders from packs named per slot, under the game language's
// localized name. The component host makes and destroys the set; screens read and rebuild slots.
#pragma once

#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kLayoutSlotCount = 13;
inline constexpr u32 kLayoutSlotAuxRecordCount = 5;

// The pack keys of a layout and its data.
inline constexpr u32 kFlowLayoutKey = 7000;

struct LayoutSlotAuxRecord {
  /*0x00*/ be<u16> a;
  /*0x02*/ be<u16> b;
  /*0x04*/ be<u32> word;
};
GUEST_SIZE(LayoutSlotAuxRecord, 8);

struct LayoutSlotOwner {
  /*0x00*/ AsyncRequest request;  // the load of the set's own data pack
  /*0x30*/ be<u32> heapIndex;     // every layout, data and name of the set lives here
  /*0x34*/ be<u32> layouts[kLayoutSlotCount];     // Layout2D, 0: slot not built
  /*0x68*/ be<u32> companions[kLayoutSlotCount];  // Layout2DData, 0: slot not built
  /*0x9C*/ LayoutSlotAuxRecord auxRecords[kLayoutSlotAuxRecordCount];

  static u32 Construct(u32 set, u32 heapIndex);
  static void Destruct(u32 set);
  static void DeletingDestructor(u32 set, u32 flags);
  // The request's data operation: fills slot 0 from the delivered pack; returns 0.
  static s32 OnLoaded(u32 set, u32 data, u32 size);
  // Deletes slots 1..12 (layout, then data).
  static void ReleaseSlots(u32 set);
  // Deletes slot k's data, then its layout; nothing for a null set or k outside 0..12.
  static void ReleaseSlot(u32 set, u32 slot);
  // Throws slot k's old pair away and loads a new one under the slot's names.
  static void BuildSlotK(u32 set, u32 slot);
  static void BuildSlot1(u32 set);
  static void BuildSlot3(u32 set);
  static void BuildSlot8(u32 set);
  static void BuildSlot9(u32 set);
  static void BuildSlot10(u32 set);
  static void BuildSlot11(u32 set);
  static void BuildSlot12(u32 set);
  // Builds slot 0's draw list once slot 0 is ready (and, with the HMCl host, the texts loaded).
  static void FinishSlot0(u32 set);
};
GUEST_OFFSET(LayoutSlotOwner, heapIndex, 0x30);
GUEST_OFFSET(LayoutSlotOwner, layouts, 0x34);
GUEST_OFFSET(LayoutSlotOwner, companions, 0x68);
GUEST_OFFSET(LayoutSlotOwner, auxRecords, 0x9C);
GUEST_SIZE(LayoutSlotOwner, 0xC4);

extern guest::ClassTable LayoutSlotOwnerTable;

// The set, 0 while there is none.
extern guest::Global<be<u32>> LayoutSlotOwnerInstance;

// Makes the set in heap `heapIndex` unless it exists (0 without room).
void CreateFlowLayoutSet(u32 heapIndex);
void DestroyFlowLayoutSet();

// Writes into `out` (12 bytes) the game language's localized name of `base`, or `base` itself when
// the archive holds no entry of the localized name or the language has no suffix.
void BuildLocalizedLayoutName(u32 base, u32 out);

// Slot `slot`'s layout, 0 for a null set or a slot outside 0..12.
u32 GetFlowLayoutSlot(u32 set, u32 slot);
// 1 when slot `slot` has its layout and its data.
u32 HasSlotEntries(u32 set, u32 slot);
// 1 when slot `slot` is ready: both exist, the data has loaded and the layout is built.
u32 IsSlotActive(u32 set, u32 slot);
// Slot 0's layout's draw-list word, 0 without the layout.
u32 GetFlowDrawList(u32 set);
// 1 when the set exists, slot 0 is ready and its draw list is built.
u32 IsFlowDrawListBuilt();
// The HMCl host's element array, 0 without the host.
u32 GetHostElementArray();

// Slot `slot`'s layout and companion of the program-wide set; 0 for both without the set or for a
// slot outside 0..12.
struct LayoutSlot {
  u32 companion = 0;
  u32 layout = 0;
};
LayoutSlot GetLayoutSlot(u32 slot);

// The slot of the notice (the title's flow layout).
inline constexpr u32 kFlowLayoutSlot = 3;

// The flow layout's mode word (1: the press prompt) and opacity (0.0 to 1.0), read by its draw.
extern guest::Global<be<u32>> FlowLayoutMode;
extern guest::Global<be<f32>> FlowLayoutOpacity;
void SetFlowLayoutMode(u32 mode);
void SetFlowLayoutOpacity(f32 opacity);
// Draws the flow layout's slot when it is active; nothing otherwise.
void DrawFlowLayout();

}  // namespace game
