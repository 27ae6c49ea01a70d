// The service task that the global task owner runs: a staged object with a draw registration that
// a start begins a run of and that each service call moves on. Its platform-side work belongs to
// the platform clients; until they arrive a run ends at its first service call with outcome 1 (it
// ran and had nothing to do).
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kServiceTaskObjectSize = 576;
// The outcome of a run that had nothing to do.
inline constexpr u32 kServiceTaskNothingToDo = 1;

struct ServiceTaskObject {
  /*0x000*/ StagedObject staged;
  /*0x01C*/ RegisteredObjectSecondary secondary;
  /*0x02C*/ be<u32> status;  // 0 while no outcome
  /*0x030*/ be<u32> busy;    // non-zero while a run is in progress
  /*0x034*/ be<u32> value;   // the value of the run, stored by the owner
  /*0x038*/ u8 pad_038[kServiceTaskObjectSize - 0x38];

  static constexpr u32 kStartSlot = StagedObject::kSlotCount;
  static constexpr u32 kServiceSlot = StagedObject::kSlotCount + 1;
  static constexpr u32 kCategory = 0;
  static constexpr u32 kDrawCategory = 91;

  static u32 Construct(u32 task);
  static void Destruct(u32 task);
  static u32 DeletingDestructor(u32 task, u32 flags);
  static void Draw(u32 secondary);
  static void Start(u32 task);
  static void Service(u32 task);
  // 1 when no run is in progress and the last run has an outcome.
  static u32 IsFinished(u32 task);
};
GUEST_OFFSET(ServiceTaskObject, status, 0x2C);
GUEST_SIZE(ServiceTaskObject, kServiceTaskObjectSize);

extern guest::ClassTable ServiceTaskObjectTable;
extern guest::ClassTable ServiceTaskObjectSecondaryTable;

}  // namespace game
