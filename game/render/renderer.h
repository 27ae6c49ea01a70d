// The renderer: the one object that owns the graphics device. Every client reaches it through the
// published singleton word, which stays 0 until the renderer has been created.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Global<be<u32>> RendererInstance;

}  // namespace game
