// The platform service manager as the start-up and the title reach it: a start-up singleton that
// runs an initial check of the console's services and, later, work the title waits for. Its
// queries are class-table operations; without the singleton no check or work is ever running and
// nothing is needed.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct PlatformServiceManager {
  // The active user's word in the manager.
  static constexpr u32 kActiveUserOffset = 4;
  static constexpr u32 kStartInitialCheckSlot = 1;
  static constexpr u32 kIsInitialCheckRunningSlot = 2;
  static constexpr u32 kNeedsCheckSlot = 3;
  static constexpr u32 kIsBusySlot = 4;
  static constexpr u32 kHasWorkSlot = 5;
  static constexpr u32 kStartWorkSlot = 6;
  static constexpr u32 kIsWorkingSlot = 7;

  // Non-zero when a check was started.
  static u32 StartInitialCheck();
  static u32 IsInitialCheckRunning();
  static u32 NeedsCheck();
  static u32 IsBusy();
  static u32 HasWork();
  static void StartWork();
  static u32 IsWorking();
};

extern guest::Global<be<u32>> PlatformServiceManagerInstance;

// Records `user` as the manager's active user; nothing without the manager.
void SetGlobalObjectWord4(u32 user);

}  // namespace game
