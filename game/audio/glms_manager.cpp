#include "game/audio/glms_manager.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlmsManagerInstance, guest::kDataSegment);

u32 GetGlmsManager() { return *GlmsManagerInstance; }

}  // namespace game
