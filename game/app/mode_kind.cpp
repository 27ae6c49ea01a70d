#include "game/app/mode_kind.h"

namespace game {

// Image data: console memory holds 1 from the start, before any mode object exists.
GUEST_DATA(be<u32>, CurrentModeKind, guest::kDataSegment, be<u32>(kStartupModeKind));

}  // namespace game
