// The table of 72-byte id records, as the splash screens ask for it: whether it has been loaded.
#pragma once

#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The table, 0 until it is loaded.
extern guest::Global<be<u32>> Record72TablePtr;

}  // namespace game
