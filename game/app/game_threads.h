// The game's thread descriptors: one per engine thread, by index. A descriptor whose thread is
// not part of the game yet has no start routine.
#pragma once

#include "runtime/base/types.h"

namespace game {

enum GameThreadDescriptor : u32 {
  kMainGameThreadDescriptor = 0,
  kProcessor4WorkerDescriptor = 1,
  kCtrpServiceDescriptor = 2,
  kOnlineSessionDescriptor = 3,
  kSortThreadDescriptor = 4,
  kRenderThreadDescriptor = 5,
  kJobWorker0Descriptor = 6,
  kJobWorker1Descriptor = 7,
  kFileServiceDescriptor = 8,
  kSaveDataWorkerDescriptor = 9,
  kComponentWorkerDescriptor = 10,
  kGameThreadDescriptorCount = 11,
};

// Console address of descriptor `index`.
u32 ThreadDescriptorAddress(u32 index);

}  // namespace game
