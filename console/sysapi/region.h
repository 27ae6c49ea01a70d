// The console setting service's game region, as the game asks for it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cvar/typed_flag.h"

// The console's game region code: 255 (0x00FF) by default; other codes are 0x0101, 0x0102,
// 0x01FC, 0x01FF, 0x0201, 0x02FE, 0x02FF and 0x03FF. Given in decimal on the command line.
ZIX_DECLARE_FLAG(u32, game_region);

namespace console::sysapi {

// The game region code of the console, from the flag game_region.
u32 XGetGameRegion();

}  // namespace console::sysapi
