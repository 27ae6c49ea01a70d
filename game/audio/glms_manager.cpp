#include "game/audio/glms_manager.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlmsManagerInstance, guest::kDataSegment);

u32 GetGlmsManager() { return *GlmsManagerInstance; }

// The sound player that a manager plays through arrives with the game's audio; until then no
// manager has one, so nothing gets a channel.
u32 PlaySoundById(u32) { return kNoSoundHandle; }

}  // namespace game
