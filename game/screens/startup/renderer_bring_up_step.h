// The renderer's bring-up step: once the loader thread has read the start-up file it builds the
// start-up render object on it, completes the device set-up under the renderer lock, raises the
// render side's ready word, hands the file to the core services, creates the global task owner and
// records the first render command; two frames later it ends.
#pragma once

#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

struct RendererBringUpStep {
  /*0x00*/ StagedObject base;
  /*0x1C*/ be<u32> bringUpState;  // 1 until the bring-up, then 2, 3, 0

  // Renderer thread slot the main game thread takes for the locked device set-up.
  static constexpr u32 kBringUpThreadSlot = 2;

  // In the last heap; the thread's heap is put back. 0 without room.
  static u32 Create();
  static u32 DeletingDestructor(u32 step, u32 flags);
  static void Update(u32 step);
  // The bring-up of state 1.
  static void BringUp(u32 data, u32 size);
};
GUEST_SIZE(RendererBringUpStep, 32);

extern guest::ClassTable RendererBringUpStepTable;

}  // namespace game
