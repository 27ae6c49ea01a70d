#include "game/render/scene_render_state.h"

#include <cstddef>
#include <cstring>

#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, SceneRenderStateInstance, guest::kDataSegment);

namespace {
SceneRenderState* SceneRenderStateAt(u32 state) { return guest::View<SceneRenderState>(state); }
}  // namespace

u32 SceneRenderState::Construct(u32 state) {
  std::memset(guest::HostAddress(state), 0, sizeof(SceneRenderState));
  Matrix44::SetIdentity(state + offsetof(SceneRenderState, shadowCasterMatrix));
  Matrix44::SetIdentity(state + offsetof(SceneRenderState, shadowLightMatrix));
  Matrix44::SetIdentity(state + offsetof(SceneRenderState, sceneMatrix));
  return state;
}

void SceneRenderState::ResetFrameEntries(u32 state) {
  for (SceneRenderContextEntry& entry : SceneRenderStateAt(state)->contexts) entry.frameFlags = 0;
}

void SceneRenderState::SetThreadShadowCasterParameter(u32 state, f32 value) {
  const u32 slot = CurrentRenderSlot();
  if (slot < kRenderSlotCount) SceneRenderStateAt(state)->contexts[slot].shadowCasterParameter = value;
}

void SceneRenderState::ClearShadowMaps(u32 state) {
  SceneRenderStateAt(state)->standardShadowMap = 0;
  SceneRenderStateAt(state)->trapezoidShadowMap = 0;
}

}  // namespace game
