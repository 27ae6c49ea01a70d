// The scene settings singleton: the scene's depth range, which cameras may widen so that the
// entity they follow stays inside it. The start-up services create and clear it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SceneSettings {
  /*0x00*/ be<u32> depthRangeEnable;  // non-zero: cameras may widen the range
  /*0x04*/ be<f32> farDistance;
  /*0x08*/ be<f32> nearDistance;
};
GUEST_OFFSET(SceneSettings, farDistance, 0x04);
GUEST_OFFSET(SceneSettings, nearDistance, 0x08);
GUEST_SIZE(SceneSettings, 12);

// 0 while there are no scene settings.
extern guest::Global<be<u32>> SceneSettingsInstance;

}  // namespace game
