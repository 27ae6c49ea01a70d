// What every start-up step and screen shares: the staged operations the steps end with, at their
// places in a staged object's class table, and the creators' allocation. A step ends by reaching
// stage 5 (Finish); the mode sequence then asks its result, the close flag: 1 after End (stage
// 3), 0 after EndAlternative (stage 4), and takes the step table's branch for it.
#pragma once

#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"

namespace game {

struct StartupStep {
  static constexpr u32 kBeginSlot = StagedObject::kSetStage1Slot;
  static constexpr u32 kOnShownSlot = StagedObject::kSetStage2Slot;
  static constexpr u32 kEndSlot = StagedObject::kSetStage3Slot;
  static constexpr u32 kEndAlternativeSlot = StagedObject::kSetStage4Slot;
  static constexpr u32 kResultSlot = 12;
  static constexpr u32 kFinishSlot = 13;

  // The staged operations, called on the object itself through its class table.
  static void Begin(u32 object);
  static void OnShown(u32 object);
  static void End(u32 object);
  static void EndAlternative(u32 object);
  static void Finish(u32 object);

  // The base bodies: the step's result is its close flag; finishing stores stage 5.
  static u32 GetResult(u32 object);
  static void FinishAtStage5(u32 object);

  // A kind-1 block of `size` bytes in the last heap, taken in the thread's allocation direction;
  // the thread's heap is put back. 0 without room.
  static u32 AllocateInLastHeap(u32 size);
  // The same in heap 0, which stays current afterwards.
  static u32 AllocateInHeap0(u32 size);

  // A platform job for the record {a, b}.
  static void StartJob(u32 a, u32 b);
  // The platform provider learns how the progress load went: for a usable result the record
  // {the save worker's user block, 0}, else none.
  static void HandProgressOutcome(u32 usable);
};

// A staged object's table with the result and finish bodies: the steps' tables derive from it.
extern guest::ClassTable StartupStepTable;

}  // namespace game
