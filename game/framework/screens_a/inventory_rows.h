// The rows of the inventory list: on every refresh the eight visible rows and the two counters are
// written into the screen's slot records (hidden flags, tints, texts, pictures); the draw list draws
// them. Nothing is allocated: the texts go to static buffers, the look-ups are by index.
#pragma once

#include "game/framework/screens_a/inventory_list_screen.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kInventoryTextSize = 8;

// The slots of one visible row; a negative slot means the row has no such element.
struct InventoryRowSlotRecord {
  /*0x00*/ be<s32> normalSlot;     // row background, hidden while the row holds the cursor
  /*0x04*/ be<s32> highlightSlot;  // cursor bar, tinted with the pulse
  /*0x08*/ be<s32> pictureSlot;
  /*0x0C*/ be<s32> nameSlot;
  /*0x10*/ be<s32> valueFrameSlot;
  /*0x14*/ be<s32> valueSlot;
  /*0x18*/ char valueText[kInventoryTextSize];
  /*0x20*/ be<s32> bandSlot;      // tinted with the value's band colour
  /*0x24*/ be<s32> gradeSlot;
  /*0x28*/ be<s32> buildMarkSlot;  // shown when a build uses the item
  /*0x2C*/ be<s32> buildNumberSlot;
  /*0x30*/ char buildNumberText[kInventoryTextSize];
};
GUEST_OFFSET(InventoryRowSlotRecord, valueText, 0x18);
GUEST_OFFSET(InventoryRowSlotRecord, buildNumberText, 0x30);
GUEST_SIZE(InventoryRowSlotRecord, 0x38);

// Colour records of the global table.
inline constexpr s32 kInventoryNameColour = 0;
inline constexpr s32 kInventoryCurrentBuildColour = 35;

extern guest::Constant<InventoryRowSlotRecord[kInventoryRows]> InventoryRowSlots;
// Shared by every inventory list.
extern guest::Global<char[kInventoryTextSize]> InventoryCountText;
extern guest::Global<char[kInventoryTextSize]> InventoryPositionText;

// Writes the rows and the two counters of `object` (an InventoryListScreen).
void FillInventoryRows(u32 object);

}  // namespace game
