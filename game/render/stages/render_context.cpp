#include "game/render/stages/render_context.h"

#include <array>
#include <atomic>
#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_slots.h"
#include "game/render/renderer.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {

// The recorders write in place and take no scratch buffer from these setters.
void Record(u32 state, u32 value) { RenderCommandQueue::Push3(0, state, value); }
void RecordSampler(u32 sampler, u32 state, u32 value) { RenderCommandQueue::Push4(0, sampler, state, value); }

bool Changed(u32 context, const be<u32>& cached, u32 value) {
  return cached != value || RenderContextAt(context)->force != 0;
}
// The setters of blending enable, blend mode, alpha function and culling do nothing at all while
// the calling thread's slot is locked (an offscreen view is being drawn).
bool SlotLocked() { return GetThreadRenderSlotB() != 0; }

// Device render states.
constexpr u32 kStateDepthEnable = 40;
constexpr u32 kStateDepthFunction = 44;
constexpr u32 kStateDepthWrite = 48;
constexpr u32 kStateCullMode = 56;
constexpr u32 kStateBlendEnable = 60;
constexpr u32 kStateSourceBlend = 72;
constexpr u32 kStateDestinationBlend = 76;
constexpr u32 kStateBlendOperation = 80;
constexpr u32 kStateAlphaTestEnable = 96;
constexpr u32 kStateAlphaReference = 100;
constexpr u32 kStateAlphaFunction = 104;
constexpr u32 kStateStencilEnable = 108;
constexpr u32 kStateTwoSidedStencil = 112;
constexpr u32 kStateStencilFunction[2] = {128, 156};
constexpr u32 kStateColourWriteMask = 212;
constexpr u32 kStateScissorTestEnable = 236;
// Sampler states.
constexpr u32 kSamplerAddressU = 0;
constexpr u32 kSamplerAddressV = 4;
constexpr u32 kSamplerFilters[3] = {16, 20, 24};

// Blend operation, source and destination factor of blend modes 0-4.
constexpr u32 kBlendModes[5][3] = {{0, 6, 7}, {0, 6, 1}, {4, 6, 1}, {0, 0, 4}, {0, 9, 0}};
// Comparison codes 0-7 of the alpha test and the stencil functions.
constexpr u32 kComparisons[8] = {0, 7, 1, 3, 2, 6, 4, 5};
// Depth comparison codes 0-8; code 4 records nothing.
constexpr s32 kDepthComparisons[9] = {0, 7, 6, 4, -1, 1, 3, 2, 5};
// Pixel sampler addressing modes 0-6 as (u, v); mode 3 records nothing.
constexpr s32 kPixelAddressing[7][2] = {{0, 0}, {1, 1}, {2, 2}, {-1, -1}, {6, 6}, {0, 1}, {1, 0}};
// Sampler filter modes 0-3.
constexpr u32 kFilters[4] = {2, 0, 1, 4};
// Stencil operations: the fail, depth-fail and pass states of face 1 and face 2, and the device's
// value of each of the game's eight operation codes (keep, zero, replace, increment and decrement
// with saturation, invert, increment and decrement with wrap), in the same order.
constexpr u32 kStencilOperationStates[2][3] = {{116, 120, 124}, {144, 148, 152}};
constexpr u32 kStencilOperations[8] = {0, 1, 2, 3, 4, 5, 6, 7};

u32 ColourMask(u32 context) {
  const RenderContext* c = RenderContextAt(context);
  u32 mask = 0;
  if (c->colourWriteEnable != 0) {
    mask = (c->channelWrite[0] != 0 ? 1u : 0u) | (c->channelWrite[1] != 0 ? 2u : 0u) |
           (c->channelWrite[2] != 0 ? 4u : 0u);
  }
  return mask | (c->channelWrite[3] != 0 ? 8u : 0u);
}

u32 CullMode(u32 context) {
  const RenderContext* c = RenderContextAt(context);
  if (c->cullEnable == 0) return 0;
  return c->cullWinding == 1 ? 2 : 6;
}

void SetChannel(u32 context, u32 channel, u32 value) {
  if (!Changed(context, RenderContextAt(context)->channelWrite[channel], value)) return;
  RenderContextAt(context)->channelWrite[channel] = value;
  Record(kStateColourWriteMask, ColourMask(context));
}

std::atomic<bool> reportedSampler{false};

bool SamplerInRange(u32 sampler, u32 count) {
  if (sampler < count) return true;
  if (!reportedSampler.exchange(true)) {
    zix::RenderLog().error("Render context: sampler {} of {} refused", sampler, count);
  }
  return false;
}

void RecordFilter(u32 sampler, u32 mode) {
  if (mode > 3) return;
  for (u32 state : kSamplerFilters) RecordSampler(sampler, state, kFilters[mode]);
}

}  // namespace

namespace RenderContextRoot {

u32 Construct(u32 object) {
  guest::Store32(object, RenderContextRootTable.address());
  guest::Store32(object + offsetof(RenderContext, rootWord), 0);
  guest::Store32(object + offsetof(RenderContext, rootTailWord), 0);
  return object;
}

u32 DeletingDestructor(u32 object, u32 flags) {
  guest::Store32(object, RenderContextRootTable.address());
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

}  // namespace RenderContextRoot

u32 RenderContext::Construct(u32 context) {
  RenderContextRoot::Construct(context);
  RenderContextAt(context)->classTable = RenderContextTable.address();
  ResetCachedStates(context);
  return context;
}

u32 RenderContext::DeletingDestructor(u32 context, u32 flags) {
  RenderContextAt(context)->classTable = RenderContextTable.address();
  return RenderContextRoot::DeletingDestructor(context, flags);
}

void RenderContext::ResetCachedStates(u32 context) {
  RenderContext* c = RenderContextAt(context);
  c->blendEnable = 0;
  c->alphaTestEnable = 0;
  c->blendMode = 0;
  c->alphaFunction = 1;
  c->alphaReference = 0;
  c->stencilEnable = 0;
  c->twoSidedStencil = 0;
  c->stencilFunction[0] = 1;
  c->stencilFunction[1] = 1;
  c->stencilReference = 0;
  for (auto& face : c->stencilOperations) {
    for (be<u32>& op : face) op = 0;
  }
  c->depthEnable = 1;
  c->depthWrite = 1;
  c->depthFunction = 6;
  c->colourWriteEnable = 1;
  for (be<u32>& channel : c->channelWrite) channel = 1;
  c->cullEnable = 0;
  c->cullWinding = 2;
  c->stateB = 0;
  c->stateC = 0;
  c->force = 0;
  for (be<u32>& w : c->vertexAddressing) w = 0;
  for (be<u32>& w : c->pixelAddressing) w = 0;
  for (be<u32>& w : c->vertexFilter) w = 0;
  for (be<u32>& w : c->pixelFilter) w = 2;
  c->viewport.x = 0;
  c->viewport.y = 0;
  s32 width = 0, height = 0;
  if (const u32 renderer = *RendererInstance) {
    width = static_cast<s32>(guest::View<Renderer>(renderer)->backBufferWidth);
    height = static_cast<s32>(guest::View<Renderer>(renderer)->backBufferHeight);
  }
  c = RenderContextAt(context);
  c->viewport.width = width;
  c->viewport.height = height;
  c->viewport.minDepth = 0.0f;
  c->viewport.maxDepth = 1.0f;
  c->registerSplit[0] = 64;
  c->registerSplit[1] = 64;
}

void RenderContext::ReapplyAll(u32 context) {
  auto call = [context](u32 slot, auto... args) { guest::CallVirtual<void>(context, slot, args...); };
  auto word = [context](const be<u32> RenderContext::*field) {
    return static_cast<u32>(RenderContextAt(context)->*field);
  };
  call(kSetBlendMode, word(&RenderContext::blendMode));
  call(kSetBlendEnable, word(&RenderContext::blendEnable));
  call(kSetAlphaFunction, word(&RenderContext::alphaFunction));
  call(kSetAlphaTestEnable, word(&RenderContext::alphaTestEnable));
  call(kSetAlphaReference, word(&RenderContext::alphaReference));
  call(kSetCullWinding, word(&RenderContext::cullWinding));
  if (RenderContextAt(context)->cullEnable <= 1) call(kSetCullEnable, word(&RenderContext::cullEnable));
  call(kSetStencilEnable, word(&RenderContext::stencilEnable));
  call(kSetTwoSidedStencil, word(&RenderContext::twoSidedStencil));
  call(kSetStencilReference, word(&RenderContext::stencilReference));
  call(kSetDepthEnable, word(&RenderContext::depthEnable));
  call(kSetDepthFunction, word(&RenderContext::depthFunction));
  call(kSetDepthWrite, word(&RenderContext::depthWrite));
  call(kSetColourWriteEnable, word(&RenderContext::colourWriteEnable));
  for (u32 i = 0; i < kPixelSamplers; ++i) {
    const u32 addressing = RenderContextAt(context)->pixelAddressing[i],
              filter = RenderContextAt(context)->pixelFilter[i];
    if (addressing != 7) call(kSetPixelSamplerAddressing, i, addressing);
    if (filter != 6) call(kSetPixelSamplerFilter, i, filter);
  }
  for (u32 i = 0; i < kVertexSamplers; ++i) {
    const u32 addressing = RenderContextAt(context)->vertexAddressing[i],
              filter = RenderContextAt(context)->vertexFilter[i];
    if (addressing != 7) call(kSetVertexSamplerAddressing, i, addressing);
    if (filter != 6) call(kSetVertexSamplerFilter, i, filter);
  }
}

void RenderContext::SetBlendEnable(u32 context, u32 value) {
  if (SlotLocked() || !Changed(context, RenderContextAt(context)->blendEnable, value)) return;
  RenderContextAt(context)->blendEnable = value;
  Record(kStateBlendEnable, value);
}

void RenderContext::SetAlphaTestEnable(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->alphaTestEnable, value)) return;
  RenderContextAt(context)->alphaTestEnable = value;
  Record(kStateAlphaTestEnable, value);
}

void RenderContext::SetBlendMode(u32 context, u32 mode) {
  if (SlotLocked() || !Changed(context, RenderContextAt(context)->blendMode, mode)) return;
  RenderContextAt(context)->blendMode = mode;
  if (mode >= 5) return;
  Record(kStateBlendOperation, kBlendModes[mode][0]);
  Record(kStateSourceBlend, kBlendModes[mode][1]);
  Record(kStateDestinationBlend, kBlendModes[mode][2]);
}

void RenderContext::SetStencilEnable(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->stencilEnable, value)) return;
  RenderContextAt(context)->stencilEnable = value;
  Record(kStateStencilEnable, value);
  Record(kStateTwoSidedStencil, value != 0 && RenderContextAt(context)->twoSidedStencil == 1 ? 1 : 0);
}

void RenderContext::SetTwoSidedStencil(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->twoSidedStencil, value)) return;
  RenderContextAt(context)->twoSidedStencil = value;
  Record(kStateTwoSidedStencil, value == 1 ? 1 : 0);
}

void RenderContext::SetStencilFunction(u32 context, u32 face, u32 code) {
  const u32 index = face == 1 ? 0 : 1;
  if (!Changed(context, RenderContextAt(context)->stencilFunction[index], code)) return;
  RenderContextAt(context)->stencilFunction[index] = code;
  if (code <= 7) Record(kStateStencilFunction[index], kComparisons[code]);
}

void RenderContext::SetStencilOperations(u32 context, u32 face, u32 fail, u32 depthFail, u32 pass) {
  const u32 index = face == 1 ? 0 : 1;
  const u32 values[3] = {fail, depthFail, pass};
  for (u32 k = 0; k < 3; ++k) {
    if (!Changed(context, RenderContextAt(context)->stencilOperations[index][k], values[k])) continue;
    // A code beyond the table is cached and not recorded, as for the other mapped states.
    if (values[k] < 8) Record(kStencilOperationStates[index][k], kStencilOperations[values[k]]);
    RenderContextAt(context)->stencilOperations[index][k] = values[k];
  }
}

void RenderContext::SetColourWriteEnable(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->colourWriteEnable, value)) return;
  RenderContextAt(context)->colourWriteEnable = value;
  Record(kStateColourWriteMask, value != 0 ? 15 : 0);
}

void RenderContext::SetRedWrite(u32 context, u32 value) { SetChannel(context, 0, value); }
void RenderContext::SetGreenWrite(u32 context, u32 value) { SetChannel(context, 1, value); }
void RenderContext::SetBlueWrite(u32 context, u32 value) { SetChannel(context, 2, value); }
void RenderContext::SetAlphaWrite(u32 context, u32 value) { SetChannel(context, 3, value); }

void RenderContext::SetDepthWrite(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->depthWrite, value)) return;
  RenderContextAt(context)->depthWrite = value;
  Record(kStateDepthWrite, value);
}

void RenderContext::SetDepthEnable(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->depthEnable, value)) return;
  RenderContextAt(context)->depthEnable = value;
  Record(kStateDepthEnable, value);
}

u32 RenderContext::SetDepthFunction(u32 context, u32 code) {
  if (!Changed(context, RenderContextAt(context)->depthFunction, code)) return 0;
  RenderContextAt(context)->depthFunction = code;
  if (code <= 8 && kDepthComparisons[code] >= 0) Record(kStateDepthFunction, static_cast<u32>(kDepthComparisons[code]));
  return 0;
}

void RenderContext::SetAlphaReference(u32 context, u32 value) {
  if (!Changed(context, RenderContextAt(context)->alphaReference, value)) return;
  RenderContextAt(context)->alphaReference = value;
  Record(kStateAlphaReference, value);
}

void RenderContext::SetAlphaFunction(u32 context, u32 code) {
  if (SlotLocked() || !Changed(context, RenderContextAt(context)->alphaFunction, code)) return;
  RenderContextAt(context)->alphaFunction = code;
  if (code <= 7) Record(kStateAlphaFunction, kComparisons[code]);
}

void RenderContext::SetCullEnable(u32 context, u32 value) {
  if (SlotLocked()) return;
  RenderContextAt(context)->cullEnable = value;
  Record(kStateCullMode, CullMode(context));
}

void RenderContext::SetCullWinding(u32 context, u32 winding) {
  if (SlotLocked()) return;
  RenderContextAt(context)->cullWinding = winding;
  Record(kStateCullMode, CullMode(context));
}

// Recorded every time: no word of the context caches the scissor test, and a full-screen draw
// that switches it off around itself must reach the device whatever was set before.
void RenderContext::SetScissorTestEnable(u32, u32 flag) { Record(kStateScissorTestEnable, flag != 0 ? 1u : 0u); }

// Nothing here reads what slots 23 and 35 are told; the context only accepts the calls.
void RenderContext::Slot23(u32, u32) {}
void RenderContext::Slot35(u32) {}

void RenderContext::SetVertexSamplerAddressing(u32 context, u32 sampler, u32 mode) {
  if (!SamplerInRange(sampler, kVertexSamplers)) return;
  if (mode == 7) mode = 2;
  if (!Changed(context, RenderContextAt(context)->vertexAddressing[sampler], mode)) return;
  RenderContextAt(context)->vertexAddressing[sampler] = mode;
  const u32 device = kFirstVertexSampler + sampler;
  if (mode <= 3) {
    RecordSampler(device, kSamplerAddressU, mode);
    RecordSampler(device, kSamplerAddressV, mode);
  } else if (mode == 4) {
    RecordSampler(device, kSamplerAddressU, 6);
    RecordSampler(device, kSamplerAddressV, 6);
  }
}

void RenderContext::SetPixelSamplerAddressing(u32 context, u32 sampler, u32 mode) {
  if (!SamplerInRange(sampler, kPixelSamplers)) return;
  if (mode == 7) mode = 2;
  if (!Changed(context, RenderContextAt(context)->pixelAddressing[sampler], mode)) return;
  RenderContextAt(context)->pixelAddressing[sampler] = mode;
  if (mode > 6 || kPixelAddressing[mode][0] < 0) return;
  RecordSampler(sampler, kSamplerAddressU, static_cast<u32>(kPixelAddressing[mode][0]));
  RecordSampler(sampler, kSamplerAddressV, static_cast<u32>(kPixelAddressing[mode][1]));
}

void RenderContext::SetVertexSamplerFilter(u32 context, u32 sampler, u32 mode) {
  if (!SamplerInRange(sampler, kVertexSamplers)) return;
  if (mode == 6) mode = 2;
  if (!Changed(context, RenderContextAt(context)->vertexFilter[sampler], mode)) return;
  RenderContextAt(context)->vertexFilter[sampler] = mode;
  RecordFilter(kFirstVertexSampler + sampler, mode);
}

void RenderContext::SetPixelSamplerFilter(u32 context, u32 sampler, u32 mode) {
  if (!SamplerInRange(sampler, kPixelSamplers)) return;
  if (mode == 6) mode = 2;
  if (!Changed(context, RenderContextAt(context)->pixelFilter[sampler], mode)) return;
  RenderContextAt(context)->pixelFilter[sampler] = mode;
  RecordFilter(sampler, mode);
}

void RenderContext::ApplyViewport(u32 context, u32) {
  RenderCommandQueue::Push33(0, context + offsetof(RenderContext, viewport));
}

void RenderContext::SetCommand60Pair(u32 context, u32 first, u32 second) {
  RenderContextAt(context)->registerSplit[0] = first;
  RenderContextAt(context)->registerSplit[1] = second;
  RenderCommandQueue::Push60(0, 0, first, second);
}

GUEST_FUNCTION_AUTO(RenderContextRoot::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderContext::DeletingDestructor);
GUEST_FUNCTION_AUTO(RenderContext::ReapplyAll);
GUEST_FUNCTION_AUTO(RenderContext::SetBlendEnable);
GUEST_FUNCTION_AUTO(RenderContext::SetAlphaTestEnable);
GUEST_FUNCTION_AUTO(RenderContext::SetBlendMode);
GUEST_FUNCTION_AUTO(RenderContext::SetStencilEnable);
GUEST_FUNCTION_AUTO(RenderContext::SetTwoSidedStencil);
GUEST_FUNCTION_AUTO(RenderContext::SetStencilFunction);
GUEST_FUNCTION_AUTO(RenderContext::SetStencilOperations);
GUEST_FUNCTION_AUTO(RenderContext::SetStateA);
GUEST_FUNCTION_AUTO(RenderContext::SetColourWriteEnable);
GUEST_FUNCTION_AUTO(RenderContext::SetRedWrite);
GUEST_FUNCTION_AUTO(RenderContext::SetGreenWrite);
GUEST_FUNCTION_AUTO(RenderContext::SetBlueWrite);
GUEST_FUNCTION_AUTO(RenderContext::SetAlphaWrite);
GUEST_FUNCTION_AUTO(RenderContext::SetDepthWrite);
GUEST_FUNCTION_AUTO(RenderContext::SetDepthEnable);
GUEST_FUNCTION_AUTO(RenderContext::SetDepthFunction);
GUEST_FUNCTION_AUTO(RenderContext::SetAlphaReference);
GUEST_FUNCTION_AUTO(RenderContext::SetAlphaFunction);
GUEST_FUNCTION_AUTO(RenderContext::SetCullEnable);
GUEST_FUNCTION_AUTO(RenderContext::SetCullWinding);
GUEST_FUNCTION_AUTO(RenderContext::SetScissorTestEnable);
GUEST_FUNCTION_AUTO(RenderContext::Slot23);
GUEST_FUNCTION_AUTO(RenderContext::Slot35);
GUEST_FUNCTION_AUTO(RenderContext::SetVertexSamplerAddressing);
GUEST_FUNCTION_AUTO(RenderContext::SetPixelSamplerAddressing);
GUEST_FUNCTION_AUTO(RenderContext::SetVertexSamplerFilter);
GUEST_FUNCTION_AUTO(RenderContext::SetPixelSamplerFilter);
GUEST_FUNCTION_AUTO(RenderContext::ApplyViewport);

GUEST_CLASS_TABLE(RenderContextRootTable, {RenderContextRoot::DeletingDestructor});
GUEST_CLASS_TABLE(RenderContextTable,
                  {RenderContext::DeletingDestructor, RenderContext::ReapplyAll, RenderContext::SetBlendEnable,
                   RenderContext::SetAlphaTestEnable, RenderContext::SetBlendMode, RenderContext::SetStencilEnable,
                   RenderContext::SetTwoSidedStencil, RenderContext::SetStencilFunction,
                   RenderContext::SetStencilOperations, RenderContext::SetStateA, RenderContext::SetColourWriteEnable,
                   RenderContext::SetRedWrite, RenderContext::SetGreenWrite, RenderContext::SetBlueWrite,
                   RenderContext::SetAlphaWrite, RenderContext::SetDepthWrite, RenderContext::SetDepthEnable,
                   RenderContext::SetDepthFunction, RenderContext::SetAlphaReference, RenderContext::SetAlphaFunction,
                   RenderContext::SetCullEnable, RenderContext::SetCullWinding, RenderContext::SetScissorTestEnable,
                   RenderContext::Slot23, RenderContext::SetVertexSamplerAddressing,
                   RenderContext::SetPixelSamplerAddressing, RenderContext::SetVertexSamplerFilter,
                   RenderContext::SetPixelSamplerFilter, RenderContext::ApplyViewport, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr, RenderContext::Slot35});

}  // namespace game
