// The render thread's console thread id, stored by the render thread when its routine starts.
// Code that may run on the render thread compares the calling thread's id with it.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Global<be<u64>> RenderThreadId;

}  // namespace game
