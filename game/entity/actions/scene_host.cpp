#include "game/entity/actions/scene_host.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, SceneHostInstance, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SceneModeWord, guest::kDataSegment);

u32 ForwardToMember4Slot5(u32 object) {
  const u32 member = guest::View<SceneHost>(object)->scene;
  return member != 0 ? guest::CallVirtual<u32>(member, SceneHost::kSceneStateSlot) : 0;
}

void SetSceneCommand(u32 host, u32 command) {
  if (const u32 scene = guest::View<SceneHost>(host)->scene) guest::Store32(scene + SceneHost::kSceneCommandOffset, command);
}

GUEST_FUNCTION_AUTO(ForwardToMember4Slot5);

}  // namespace game
