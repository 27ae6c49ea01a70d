#include "game/screens/value_band.h"

#include "game/system/global_table.h"

namespace game {

u32 SelectTableEntryByValue(u32 value) {
  if (value <= 40) return GetGlobalTableEntry(70);
  if (value <= 60) return GetGlobalTableEntry(71);
  if (value <= 99) return GetGlobalTableEntry(72);
  return GetGlobalTableEntry(73);
}

}  // namespace game
