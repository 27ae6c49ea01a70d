#include "game/entity/suspend_flags.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlobalSuspendFlag, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SuspendModeWord, guest::kDataSegment);

}  // namespace game
