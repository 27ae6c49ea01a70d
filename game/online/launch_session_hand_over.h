// The online session wrapper as the start-up reaches it: the launch record's session description
// is handed to the wrapper's session object for the launching user, and the outcome is recorded
// as the wrapper's launch-session flag. Without the wrapper nothing is handed and nothing recorded.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct OnlineSessionWrapper {
  static constexpr u32 kSessionObjectOffset = 4;
  static constexpr u32 kLaunchSessionFlagOffset = 232;
  // The session object's class-table slots.
  static constexpr u32 kTakeLaunchSessionSlot = 1;
  static constexpr u32 kResetSlot = 2;
};

extern guest::Global<be<u32>> OnlineSessionWrapperInstance;

// 1 when the wrapper and its session object exist and took the description for `user`; else 0.
u32 HandLaunchSessionToWrapper(u32 description, u32 user);
// With the wrapper: for 0 its session object is reset first; then `value` is recorded as its
// launch-session flag.
void SetGlobalObjectWord232(u32 value);

}  // namespace game
