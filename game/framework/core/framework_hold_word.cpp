#include "game/framework/core/framework_hold_word.h"

namespace game {

GUEST_GLOBAL(be<s32>, FrameworkHoldWord, guest::kDataSegment);

}  // namespace game
