// The save-data worker as the start-up reaches it: the program-wide worker object, and the two of
// its words that the start-up sequence hands on (the launch's extra word and the block that names
// the signed-in user's storage). The worker thread and its requests belong to the save data's own
// code; without a worker these accessors do nothing and answer 0.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Where the two words lie in the worker object.
inline constexpr u32 kSaveWorkerLaunchExtraOffset = 104;
inline constexpr u32 kSaveWorkerUserBlockOffset = 108;

extern guest::Global<be<u32>> SaveDataWorkerInstance;

// Stores `value` as the worker's launch extra word; nothing without a worker.
void SetSaveWorkerLaunchExtra(u32 worker, u32 value);
// The address of the worker's user block; 0 without a worker.
u32 GetSaveWorkerUserBlock(u32 worker);

}  // namespace game
