// The core services' share of the start-up file: the bring-up hands them the file the loader
// thread read. They keep nothing from it yet (the file goes when the bring-up's global task owner
// is made); they check that it is a pack and say what arrived.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The size of the start-up file the core services were handed; 0 before.
extern guest::Global<be<u32>> CoreStartupFileSize;

void StartCoreServicesWithFile(u32 mode, u32 data, u32 size);

}  // namespace game
