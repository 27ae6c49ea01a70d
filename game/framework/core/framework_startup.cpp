#include "game/framework/core/framework_startup.h"

namespace game {

GUEST_GLOBAL(be<u32>, FrameworkStartupSingleton, guest::kDataSegment);

}  // namespace game
