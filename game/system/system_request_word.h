// The system layer's request machine's pending word: set while a system request is pending; the
// title screen clears it.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

extern guest::Global<be<u32>> SystemPendingRequest;

}  // namespace game
