#include "game/save/save_data_worker.h"

#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, SaveDataWorkerInstance, guest::kDataSegment);

void SetSaveWorkerLaunchExtra(u32 worker, u32 value) {
  if (worker != 0) guest::Store32(worker + kSaveWorkerLaunchExtraOffset, value);
}

u32 GetSaveWorkerUserBlock(u32 worker) { return worker != 0 ? worker + kSaveWorkerUserBlockOffset : 0; }

}  // namespace game
