// The render-state facade: the one program-wide way drawing code changes render states. Every
// operation takes the RenderStateBlock singleton and works on the calling thread's render
// context, which records commands 3, 4, 60 and 64 on the thread's own list when a cached state
// changes. The getters read the cached words and record nothing.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct RenderStateBlock {
  /*0x00*/ be<u32> renderer;

  // Stores the renderer, publishes the block and puts the device into its initial state.
  static u32 Construct(u32 block, u32 renderer);
};
GUEST_SIZE(RenderStateBlock, 4);

// The facade's singleton, 0 until the renderer has made it.
extern guest::Global<be<u32>> RenderStateBlockInstance;

// Setters through the context's slots.
void SetRenderState1(u32 r, u32 value);
void SetRenderState2(u32 r, u32 value);
void SetRenderState3(u32 r, u32 blendMode);
void CallRenderContextSlot5(u32 r, u32 value);
void SetTwoSidedStencil(u32 r, u32 value);
void SetStencilFunction(u32 r, u32 face, u32 comparison);
void SetStencilOperations(u32 r, u32 face, u32 fail, u32 depthFail, u32 pass);
void SetStencilReference(u32 r, u32 value);
void CallRenderContextSlot10(u32 r, u32 value);
void SetAlphaWriteEnable(u32 r, u32 value);
void SetRenderState7(u32 r, u32 value);
void SetRenderState6(u32 r, u32 value);
u32 CallRenderContextSlot17(u32 r, u32 depthComparison);
void SetRenderState5(u32 r, u32 value);
void SetRenderState4(u32 r, u32 comparison);
void SetRenderState8(u32 r, u32 value);
void CallRenderContextSlot21(u32 r, u32 winding);
// The scissor test on (non-zero) or off; the rectangle is SetRenderRect's.
void CallRenderContextSlot22(u32 r, u32 value);
void CallRenderContextSlot23(u32 r, u32 value);
void SetRenderVectorState(u32 r, u32 sampler, u32 value);
void SetRenderStatePair(u32 r, u32 sampler, u32 value);
void CallRenderContextSlot35(u32 r);

// Getters of the cached words.
u32 GetRenderState1(u32 r);
u32 GetRenderState2(u32 r);
u32 GetRenderState3(u32 r);
u32 GetRenderState4(u32 r);
u32 GetRenderState5(u32 r);
u32 GetRenderState6(u32 r);
u32 GetRenderState7(u32 r);
u32 GetRenderState8(u32 r);
u32 GetStencilEnable(u32 r);
u32 GetRenderContextWord80(u32 r);
u32 GetColourWriteEnable(u32 r);
u32 GetAlphaWriteEnable(u32 r);
u32 GetCullWinding(u32 r);
u32 GetSamplerAddressState(u32 r, u32 sampler);
u32 GetRenderContextArrayWord(u32 r, u32 sampler);
void GetRenderContextWords328And332(u32 r, u32 outFirst, u32 outSecond);

// The shader register split: recorded as command 60 on every call; the reset only caches 64/64.
void SetShaderRegisterSplit(u32 r, u32 first, u32 second);
void ResetShaderRegisterSplit(u32 r);
// Command 3 at once, nothing cached or compared.
void SetRawRenderState(u32 r, u32 state, u32 value);
// Command 64 with the four words.
void SetRenderRect(u32 r, u32 a, u32 b, u32 c, u32 d);

// The four states the draw programs change most around their passes, as the facade returns them:
// blend mode, blending enable, alpha-test enable, culling enable.
void SaveDrawStates(u32 snapshot);

}  // namespace game
