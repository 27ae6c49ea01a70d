#include "game/entity/motion/motion_keys.h"

namespace game {

// A power of two, so a 16-bit key decodes exactly: 1/1024 of a model unit spans ±32 units, room for
// any offset a pose moves a joint by; as a weight it is far below a visible step of a blend.
GUEST_CONST(be<f32>, MotionKeyScale, guest::kDataSegment, 1.0f / 1024.0f);

}  // namespace game
