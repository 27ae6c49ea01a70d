// The locked registry as the start-up reaches it: the program-wide word that will hold it and its
// ready word. The registry itself arrives with its own code; until then there is none and the
// start-up check reads it as not ready.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kLockedRegistryReadyOffset = 0;

extern guest::Global<be<u32>> LockedRegistryInstance;

// The registry's ready word (non-zero when ready); 0 without a registry.
u32 GetLockedRegistryReadyWord(u32 registry);

}  // namespace game
