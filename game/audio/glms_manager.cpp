#include "game/audio/glms_manager.h"

#include "runtime/cpu/function_registry.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlmsManagerInstance, guest::kDataSegment);

u32 GetGlmsManager() { return *GlmsManagerInstance; }

GUEST_FUNCTION_AUTO(GetGlmsManager);

}  // namespace game
