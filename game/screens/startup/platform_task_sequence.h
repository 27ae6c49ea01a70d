// The platform task sequence: a start-up step (and a helper of the title screen) that runs one
// platform flow task of a chosen kind and finishes. A task that ends with result 2 means no saved
// progress may be used.
#pragma once

#include "game/framework/core/framework_object.h"
#include "game/services/platform_task.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct PlatformTaskSequence {
  /*0x0000*/ StagedObject base;
  /*0x001C*/ PlatformFlowTask flowTask;
  /*0x8080*/ be<u32> taskKind;  // 1 and 2 start those kinds, anything else kind 0

  static constexpr u32 kCategory = 0;

  // Heap 0 current (it stays so); task kind 0.
  static u32 Create();
  static u32 Construct(u32 sequence, u32 taskKind);
  static void Destruct(u32 sequence);
  static u32 DeletingDestructor(u32 sequence, u32 flags);
  static void UpdateWaiting(u32 sequence);
  static void UpdateRunning(u32 sequence);
};
GUEST_OFFSET(PlatformTaskSequence, flowTask, 0x1C);
GUEST_OFFSET(PlatformTaskSequence, taskKind, 0x8080);
GUEST_SIZE(PlatformTaskSequence, 0x8084);

extern guest::ClassTable PlatformTaskSequenceTable;

}  // namespace game
