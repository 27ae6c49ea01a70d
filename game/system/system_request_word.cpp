#include "game/system/system_request_word.h"

namespace game {

GUEST_GLOBAL(be<u32>, SystemPendingRequest, guest::kDataSegment);

}  // namespace game
