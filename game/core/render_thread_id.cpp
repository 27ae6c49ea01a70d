#include "game/core/render_thread_id.h"

namespace game {

GUEST_GLOBAL(be<u64>, RenderThreadId, guest::kDataSegment);

}  // namespace game
