#include "game/render/renderer.h"

namespace game {

GUEST_GLOBAL(be<u32>, RendererInstance, guest::kDataSegment);

}  // namespace game
