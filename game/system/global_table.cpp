#include "game/system/global_table.h"

#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(GlobalTable16, GlobalTable16Instance, guest::kDataSegment);
// Read as red, green and blue (0-255) by menu texts and as a position by screen code: white keeps a
// text coloured from a missing record visible, and 255 units stays on screen as a position.
GUEST_DATA(GlobalTableRecord, GlobalTable16DefaultRecord, guest::kDataSegment,
           GlobalTableRecord{{255, 255, 255, 255}});

void SetGlobalTable(u32 base, s32 count) {
  GlobalTable16Instance->base = base;
  GlobalTable16Instance->count = count;
}

u32 GetGlobalTableEntry(s32 index) {
  const GlobalTable16& table = *GlobalTable16Instance;
  if (table.base != 0 && index >= 0 && index < table.count) return table.base + 16u * static_cast<u32>(index);
  return GlobalTable16DefaultRecord.address();
}

GUEST_FUNCTION(0x821F5D10, GetGlobalTableEntry);

}  // namespace game
