// The progress reload sequence: a start-up step that loads the player's progress through a flow
// object, runs a platform task and, when that task reports a result, restarts the global task and
// closes the component host.
#pragma once

#include "game/flow/flow_object_base.h"
#include "game/framework/core/framework_object.h"
#include "game/services/platform_task.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct ProgressReloadSequence {
  /*0x0000*/ StagedObject base;
  /*0x001C*/ be<u32> reloadState;  // 0..3 in stage 2
  /*0x0020*/ FlowObjectBase flow;
  /*0x8048*/ PlatformTask task;

  static constexpr u32 kCategory = 14;

  static u32 Create();
  static u32 Construct(u32 sequence);
  static void Destruct(u32 sequence);
  static u32 DeletingDestructor(u32 sequence, u32 flags);
  static void UpdateWaiting(u32 sequence);
  static void UpdateReload(u32 sequence);
};
GUEST_OFFSET(ProgressReloadSequence, flow, 0x20);
GUEST_OFFSET(ProgressReloadSequence, task, 0x8048);
GUEST_SIZE(ProgressReloadSequence, 0x80A0);

extern guest::ClassTable ProgressReloadSequenceTable;

}  // namespace game
