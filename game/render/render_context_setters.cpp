// The render context's setters of single device states, viewport and scissor, its size pair, and
// the reset to the game's own default states.
#include <cstddef>

#include "game/render/render_command_queue.h"
#include "game/render/stages/render_context.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

constexpr u32 kStateStencilReference = 132;
constexpr u32 kStateBackStencilReference = 160;
constexpr u32 kStateB = 304;
constexpr u32 kStateC = 200;
constexpr u32 kDefaultRegisterSplit = 64;

}  // namespace

void RenderContext::SetStateA(u32 context, u32 value) {
  RenderContextAt(context)->stencilReference = value;
  RenderCommandQueue::Push3(0, kStateStencilReference, value);
  RenderCommandQueue::Push3(0, kStateBackStencilReference, value);
}

void RenderContext::SetStateB(u32 context, u32 value) {
  RenderContextAt(context)->stateB = value;
  RenderCommandQueue::Push3(0, kStateB, value);
}

void RenderContext::SetStateC(u32 context, u32 value) {
  RenderContextAt(context)->stateC = value;
  RenderCommandQueue::Push3(0, kStateC, value);
}

void RenderContext::RecordState(u32, u32 state, u32 value) { RenderCommandQueue::Push3(0, state, value); }

void RenderContext::SetViewport(u32 context, s32 x, s32 y, s32 width, s32 height, f32 minDepth, f32 maxDepth) {
  RenderContextViewport& v = RenderContextAt(context)->viewport;
  v.x = x;
  v.y = y;
  v.width = width;
  v.height = height;
  v.minDepth = minDepth;
  v.maxDepth = maxDepth;
  guest::CallVirtual<void>(context, kApplyViewport, static_cast<u32>(RenderContextAt(context)->stateB));
}

void RenderContext::SetScissor(u32, s32 left, s32 top, s32 right, s32 bottom) {
  guest::StackFrame frame;
  const u32 rect = frame.Alloc(16);
  guest::Store32(rect, static_cast<u32>(left));
  guest::Store32(rect + 4, static_cast<u32>(top));
  guest::Store32(rect + 8, static_cast<u32>(right));
  guest::Store32(rect + 12, static_cast<u32>(bottom));
  RenderCommandQueue::Push64(0, rect);
}

void RenderContext::GetSize(u32 context, u32 outA, u32 outB) {
  guest::Store32(outA, RenderContextAt(context)->registerSplit[0]);
  guest::Store32(outB, RenderContextAt(context)->registerSplit[1]);
}

void RenderContext::ResetSize(u32 context) {
  RenderContextAt(context)->registerSplit[0] = kDefaultRegisterSplit;
  RenderContextAt(context)->registerSplit[1] = kDefaultRegisterSplit;
}

void RenderContext::ResetStates(u32 context) {
  RenderContext* c = RenderContextAt(context);
  c->blendEnable = 1;
  c->alphaTestEnable = 1;
  c->blendMode = 0;
  c->alphaFunction = 5;
  c->alphaReference = 1;
  c->depthEnable = 1;
  c->depthWrite = 1;
  c->cullEnable = 1;
  c->depthFunction = 6;
  c->cullWinding = 2;
  // Sampler words the re-apply passes over: the device keeps what it has.
  for (be<u32>& w : c->vertexAddressing) w = 7;
  for (be<u32>& w : c->pixelAddressing) w = 7;
  for (be<u32>& w : c->vertexFilter) w = 6;
  for (be<u32>& w : c->pixelFilter) w = 6;
  // Command 65 puts the device into the states cached above.
  guest::StackFrame frame;
  RenderCommandQueue::Push65(frame.Alloc(16));
}


}  // namespace game
