#include "game/render/render_state_block.h"

#include <cstddef>

#include "console/graphics/device.h"
#include "console/graphics/formats.h"
#include "game/render/render_command_queue.h"
#include "game/render/renderer.h"
#include "game/render/stages/render_context.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

GUEST_GLOBAL(be<u32>, RenderStateBlockInstance, guest::kDataSegment);

namespace {

namespace gfx = console::graphics;
using Slot = RenderContext::Slot;

// The calling thread's context (its override, else its default); the block is not read. A thread
// without a context reads zeros and sets nothing.
const RenderContext kNoContext{};
const RenderContext* Context() {
  const u32 context = GetRenderContext();
  return context != 0 ? guest::View<RenderContext>(context) : &kNoContext;
}

template <typename... Args>
void Forward(u32 slot, Args... args) {
  if (const u32 context = GetRenderContext()) guest::CallVirtual<void>(context, slot, args...);
}

// The device's first states, set directly: each agrees with what the render contexts start from,
// so that the first change a context records is a real one. Depth test and writes on, blending
// with source alpha over inverse source alpha, alpha function "always", multisampling on with
// every sample, then blending, alpha test, stencil and culling off with the stencil functions
// "always" and full stencil masks, depth function "less or equal", all colour channels written.
constexpr u32 kRenderStateStencilFail = 116;
constexpr u32 kRenderStateStencilMask = 136;
constexpr u32 kRenderStateStencilWriteMask = 140;
constexpr u32 kRenderStateMultisampleEnable = 192;
constexpr u32 kRenderStateHighZEnable = 196;
constexpr u32 kRenderStateMultisampleMask = 204;
constexpr u32 kRenderStateHighZWriteEnable = 216;
constexpr u32 kRenderStatePrimitiveResetIndex = 220;
constexpr u32 kRenderStateHalfPixelOffset = 224;
constexpr u32 kRenderStatePointSpriteEnable = 228;

constexpr std::pair<u32, u32> kFirstStates[8] = {
    {gfx::kRenderStateDepthEnable, 1},       {gfx::kRenderStateDepthWrite, 1},
    {gfx::kRenderStateSourceBlend, 6},       {gfx::kRenderStateDestinationBlend, 7},
    {gfx::kRenderStateAlphaFunction, 7},     {kRenderStateMultisampleEnable, 1},
    {kRenderStateHighZEnable, 1},            {kRenderStateMultisampleMask, 0xFFFF},
};
constexpr std::pair<u32, u32> kFurtherStates[19] = {
    {gfx::kRenderStateBlendEnable, 0},
    {gfx::kRenderStateAlphaTestEnable, 0},
    {gfx::kRenderStateStencilFunction, 7},
    {gfx::kRenderStateBlendOperation, 0},
    {gfx::kRenderStateAlphaReference, 0},
    {gfx::kRenderStateStencilEnable, 0},
    {gfx::kRenderStateBackStencilFunction, 7},
    {gfx::kRenderStateTwoSidedStencil, 0},
    {gfx::kRenderStateStencilReference, 0},
    {gfx::kRenderStateCullMode, 0},
    {kRenderStateStencilFail, 0},
    {kRenderStateStencilMask, 0xFFFFFFFF},
    {kRenderStateStencilWriteMask, 0xFFFFFFFF},
    {kRenderStateHighZWriteEnable, 1},
    {kRenderStatePrimitiveResetIndex, 1},
    {gfx::kRenderStateDepthFunction, 3},
    {gfx::kRenderStateColourWriteMask, 15},
    {kRenderStateHalfPixelOffset, 1},
    {kRenderStatePointSpriteEnable, 0},
};
// The vertex samplers' fetch slots first, then every pixel sampler and the slots above them.
constexpr u32 kVertexFetchSlots[4] = {16, 17, 18, 19};
constexpr u32 kPixelFetchSlots = 22;

void ResetFetchSlot(u32 device, u32 slot) {
  gfx::GfxDevice::ClearFetchFilterFields(device, slot);
  gfx::GfxDevice::ResetSamplerAddressing(device, slot, 1);
  gfx::GfxDevice::ResetSamplerFiltering(device, slot, 1);
}

}  // namespace

u32 RenderStateBlock::Construct(u32 block, u32 renderer) {
  guest::View<RenderStateBlock>(block)->renderer = renderer;
  *RenderStateBlockInstance = block;
  const u32 device = Renderer::GetDevice(renderer);
  for (const auto& [state, value] : kFirstStates) gfx::GfxDevice::SetRenderState(device, state, value);
  for (u32 slot : kVertexFetchSlots) ResetFetchSlot(device, slot);
  for (u32 slot = 0; slot < kPixelFetchSlots; ++slot) ResetFetchSlot(device, slot);
  for (const auto& [state, value] : kFurtherStates) gfx::GfxDevice::SetRenderState(device, state, value);
  return block;
}

void SetRenderState1(u32, u32 value) { Forward(Slot::kSetBlendEnable, value); }
void SetRenderState2(u32, u32 value) { Forward(Slot::kSetAlphaTestEnable, value); }
void SetRenderState3(u32, u32 blendMode) { Forward(Slot::kSetBlendMode, blendMode); }
void CallRenderContextSlot5(u32, u32 value) { Forward(Slot::kSetStencilEnable, value); }
void SetTwoSidedStencil(u32, u32 value) { Forward(Slot::kSetTwoSidedStencil, value); }
void SetStencilFunction(u32, u32 face, u32 comparison) { Forward(Slot::kSetStencilFunction, face, comparison); }
void SetStencilOperations(u32, u32 face, u32 fail, u32 depthFail, u32 pass) {
  Forward(Slot::kSetStencilOperations, face, fail, depthFail, pass);
}
void SetStencilReference(u32, u32 value) { Forward(Slot::kSetStencilReference, value); }
void CallRenderContextSlot10(u32, u32 value) { Forward(Slot::kSetColourWriteEnable, value); }
void SetAlphaWriteEnable(u32, u32 value) { Forward(Slot::kSetAlphaWrite, value); }
void SetRenderState7(u32, u32 value) { Forward(Slot::kSetDepthWrite, value); }
void SetRenderState6(u32, u32 value) { Forward(Slot::kSetDepthEnable, value); }
u32 CallRenderContextSlot17(u32, u32 depthComparison) {
  const u32 context = GetRenderContext();
  return context != 0 ? guest::CallVirtual<u32>(context, Slot::kSetDepthFunction, depthComparison) : 0;
}
void SetRenderState5(u32, u32 value) { Forward(Slot::kSetAlphaReference, value); }
void SetRenderState4(u32, u32 comparison) { Forward(Slot::kSetAlphaFunction, comparison); }
void SetRenderState8(u32, u32 value) { Forward(Slot::kSetCullEnable, value); }
void CallRenderContextSlot21(u32, u32 winding) { Forward(Slot::kSetCullWinding, winding); }
void CallRenderContextSlot22(u32, u32 value) { Forward(Slot::kSetScissorTestEnable, value); }
void CallRenderContextSlot23(u32, u32 value) { Forward(Slot::kSlot23, value); }
void SetRenderVectorState(u32, u32 sampler, u32 value) { Forward(Slot::kSetPixelSamplerAddressing, sampler, value); }
void SetRenderStatePair(u32, u32 sampler, u32 value) { Forward(Slot::kSetPixelSamplerFilter, sampler, value); }
void CallRenderContextSlot35(u32) { Forward(Slot::kSlot35); }

u32 GetRenderState1(u32) { return Context()->blendEnable; }
u32 GetRenderState2(u32) { return Context()->alphaTestEnable; }
u32 GetRenderState3(u32) { return Context()->blendMode; }
u32 GetRenderState4(u32) { return Context()->alphaFunction; }
u32 GetRenderState5(u32) { return Context()->alphaReference; }
u32 GetRenderState6(u32) { return Context()->depthEnable; }
u32 GetRenderState7(u32) { return Context()->depthWrite; }
u32 GetRenderState8(u32) { return Context()->cullEnable; }
u32 GetStencilEnable(u32) { return Context()->stencilEnable; }
u32 GetRenderContextWord80(u32) { return Context()->depthFunction; }
u32 GetColourWriteEnable(u32) { return Context()->colourWriteEnable; }
u32 GetAlphaWriteEnable(u32) { return Context()->channelWrite[3]; }
u32 GetCullWinding(u32) { return Context()->cullWinding; }
u32 GetSamplerAddressState(u32, u32 sampler) {
  return sampler < RenderContext::kPixelSamplers ? static_cast<u32>(Context()->pixelAddressing[sampler]) : 0;
}
u32 GetRenderContextArrayWord(u32, u32 sampler) {
  return sampler < RenderContext::kPixelSamplers ? static_cast<u32>(Context()->pixelFilter[sampler]) : 0;
}
void GetRenderContextWords328And332(u32, u32 outFirst, u32 outSecond) {
  guest::Store32(outFirst, Context()->registerSplit[0]);
  guest::Store32(outSecond, Context()->registerSplit[1]);
}

void SetShaderRegisterSplit(u32, u32 first, u32 second) {
  if (const u32 context = GetRenderContext()) RenderContext::SetCommand60Pair(context, first, second);
}
void ResetShaderRegisterSplit(u32) {
  if (const u32 context = GetRenderContext()) RenderContext::ResetSize(context);
}
void SetRawRenderState(u32, u32 state, u32 value) { RenderContext::RecordState(GetRenderContext(), state, value); }
void SetRenderRect(u32, u32 a, u32 b, u32 c, u32 d) {
  RenderContext::SetScissor(GetRenderContext(), static_cast<s32>(a), static_cast<s32>(b), static_cast<s32>(c),
                            static_cast<s32>(d));
}

void SaveDrawStates(u32 snapshot) {
  const u32 r = *RenderStateBlockInstance;
  guest::Store32(snapshot, GetRenderState3(r));
  guest::Store32(snapshot + 4, GetRenderState1(r));
  guest::Store32(snapshot + 8, GetRenderState2(r));
  guest::Store32(snapshot + 12, GetRenderState8(r));
}

}  // namespace game
