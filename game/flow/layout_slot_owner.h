// The game flow's set of thirteen 2-D layout slots as other areas reach it: each slot pairs a
// layout (a slot table) with its companion (the layout's animation data). The flow builds and
// fills the slots; screens only read them.
#pragma once

#include "game/system/async_request.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kLayoutSlotCount = 13;

struct LayoutSlotOwner {
  /*0x00*/ AsyncRequest request;  // the load of the set's own data pack
  /*0x30*/ be<u32> heapIndex;
  /*0x34*/ be<u32> layouts[kLayoutSlotCount];     // 0: slot not built
  /*0x68*/ be<u32> companions[kLayoutSlotCount];  // 0: slot not built
};
GUEST_OFFSET(LayoutSlotOwner, layouts, 0x34);
GUEST_OFFSET(LayoutSlotOwner, companions, 0x68);

// The set, 0 while there is none.
extern guest::Global<be<u32>> LayoutSlotOwnerInstance;

// Slot `slot`'s layout and companion; 0 for both without the set or for a slot outside 0..12.
struct LayoutSlot {
  u32 companion = 0;
  u32 layout = 0;
};
LayoutSlot GetLayoutSlot(u32 slot);

// The slot the title's flow layout lives in.
inline constexpr u32 kFlowLayoutSlot = 3;

// Non-zero when slot `slot` has both its layout and its companion.
u32 IsSlotActive(u32 slot);

// The flow layout's mode word (1: the press prompt) and opacity (0.0 to 1.0), read by its draw.
extern guest::Global<be<u32>> FlowLayoutMode;
extern guest::Global<be<f32>> FlowLayoutOpacity;
void SetFlowLayoutMode(u32 mode);
void SetFlowLayoutOpacity(f32 opacity);
// Draws the flow layout's slot when it is active; nothing otherwise.
void DrawFlowLayout();

}  // namespace game
