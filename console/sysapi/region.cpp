#include "console/sysapi/region.h"

#include "runtime/cpu/function_registry.h"

ZIX_DEFINE_FLAG(u32, game_region, 0x00FF, "Kernel",
                "The console's game region code (decimal; 255 = 0x00FF by default), as the game reads it at start-up");

namespace console::sysapi {

u32 XGetGameRegion() { return zix::cvars::game_region; }
GUEST_FUNCTION_AUTO(XGetGameRegion);

}  // namespace console::sysapi
