// The render services' scene state: what the shadow-map renderer publishes for the shadow
// receivers (the two map textures, the map size, the matrices and parameters of the light, the
// shadow mode) and one entry per recording thread slot (its caster parameter and its per-frame
// flags). It lives behind a global pointer, 0 while there is none.
#pragma once

#include "game/core/matrix.h"
#include "game/render/render_slots.h"
#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SceneRenderContextEntry {
  /*0x00*/ be<f32> shadowCasterParameter;
  /*0x04*/ be<u32> frameFlags;  // cleared at the start of every frame's shadow update
  /*0x08*/ be<u32> pad_08[2];
};
GUEST_SIZE(SceneRenderContextEntry, 16);

struct SceneRenderState {
  /*0x000*/ be<u32> standardShadowMap;   // texture
  /*0x004*/ be<u32> trapezoidShadowMap;  // texture
  /*0x008*/ be<f32> shadowMapWidth;
  /*0x00C*/ be<f32> shadowMapHeight;
  /*0x010*/ be<f32> shadowReceiverParameter;
  /*0x014*/ be<f32> lightNearDistance;
  /*0x018*/ be<f32> lightFarDistance;
  /*0x01C*/ be<u32> shadowMode;  // 0 standard map, 1 trapezoidal map
  /*0x020*/ Matrix44 shadowCasterMatrix;
  /*0x060*/ Matrix44 shadowLightMatrix;
  /*0x0A0*/ Matrix44 sceneMatrix;  // the trapezoid matrix of the frame
  /*0x0E0*/ SceneRenderContextEntry contexts[kRenderSlotCount];

  // Zeros, with the three matrices the identity.
  static u32 Construct(u32 state);
  static void ResetFrameEntries(u32 state);
  // The calling thread's entry; nothing for a thread whose slot lies past the entries.
  static void SetThreadShadowCasterParameter(u32 state, f32 value);
  static void ClearShadowMaps(u32 state);
};
GUEST_OFFSET(SceneRenderState, shadowCasterMatrix, 0x020);
GUEST_OFFSET(SceneRenderState, contexts, 0x0E0);
GUEST_SIZE(SceneRenderState, 0x100);

extern guest::Global<be<u32>> SceneRenderStateInstance;

}  // namespace game
