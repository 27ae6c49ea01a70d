// The service task that the global sub-object owner starts on request: a staged object drawn in
// the second table (category 91) whose run ends with an outcome in its status word. Only what the
// owner's readiness test reads is here so far.
#pragma once

#include "game/core/registered_object.h"
#include "game/framework/core/framework_object.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kServiceTaskObjectSize = 576;

struct ServiceTaskObject {
  /*0x000*/ StagedObject staged;
  /*0x01C*/ RegisteredObjectSecondary secondary;
  /*0x02C*/ be<u32> status;  // 0 while there is no outcome
  /*0x030*/ be<u32> busy;    // non-zero while a run is in progress
  /*0x034*/ be<u32> value;   // the value of the run
  /*0x038*/ u8 pad_038[kServiceTaskObjectSize - 0x38];

  // 1 when no run is in progress and an outcome is there, else 0.
  static u32 IsFinished(u32 task);
};
GUEST_SIZE(ServiceTaskObject, kServiceTaskObjectSize);

}  // namespace game
