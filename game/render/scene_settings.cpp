#include "game/render/scene_settings.h"

namespace game {

GUEST_GLOBAL(be<u32>, SceneSettingsInstance, guest::kDataSegment);

}  // namespace game
