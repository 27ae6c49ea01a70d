// The model node names the motion code looks up: the 34 well-known nodes whose indices the CMMD
// component keeps, and the 51 name slots of 16 bytes (NameTable51), filled at start-up.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"

namespace game {

inline constexpr u32 kWellKnownNodeCount = 34;
inline constexpr u32 kNodeNameSlotCount = 51;
inline constexpr u32 kNodeNameSize = 16;

// The names' texts in the image: the well-known nodes are the first 34 of them.
struct NodeNameTextBlock {
  char names[kNodeNameSlotCount][kNodeNameSize];
};
extern guest::Constant<NodeNameTextBlock> NodeNameTexts;
// The name slots; entries 0 to 50 of the entity assembler's 193-entry table hold the same names.
extern guest::Global<char[kNodeNameSlotCount][kNodeNameSize]> NameTable51;

// The console address of well-known name `i` (i < kWellKnownNodeCount): the node whose index
// entry i of a CMMD component's table holds.
u32 WellKnownNodeName(u32 i);
// The console address of name slot `i` (i < kNodeNameSlotCount).
u32 NodeNameSlot(u32 i);

// Static initialiser: copies the 51 slot names from the image's texts (each cut to 15 characters
// and zero-filled).
void FillNameTable51();

}  // namespace game
