#include "game/online/launch_session_hand_over.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, OnlineSessionWrapperInstance, guest::kDataSegment);

u32 HandLaunchSessionToWrapper(u32 description, u32 user) {
  const u32 wrapper = *OnlineSessionWrapperInstance;
  if (wrapper == 0) return 0;
  const u32 session = guest::Load32(wrapper + OnlineSessionWrapper::kSessionObjectOffset);
  if (session == 0) return 0;
  guest::CallVirtual<void>(session, OnlineSessionWrapper::kTakeLaunchSessionSlot, description, user);
  return 1;
}

void SetGlobalObjectWord232(u32 value) {
  const u32 wrapper = *OnlineSessionWrapperInstance;
  if (wrapper == 0) return;
  if (value == 0) {
    if (const u32 session = guest::Load32(wrapper + OnlineSessionWrapper::kSessionObjectOffset)) {
      guest::CallVirtual<void>(session, OnlineSessionWrapper::kResetSlot);
    }
  }
  guest::Store32(wrapper + OnlineSessionWrapper::kLaunchSessionFlagOffset, value);
}

GUEST_FUNCTION_AUTO(HandLaunchSessionToWrapper);
GUEST_FUNCTION_AUTO(SetGlobalObjectWord232);

}  // namespace game
