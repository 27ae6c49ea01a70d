#include "game/render/stages/line_strip.h"

#include <cstring>

#include "game/render/render_command_queue.h"
#include "game/render/render_slots.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
constexpr u32 kPointBytes = 16;
constexpr u32 kViewProjectionRegisters = 4;
}  // namespace

void DrawLineStrip(u32 points, u32 count, u32 colour, u32) {
  if (count < 2) return;
  if (count > kLineStripMaxPoints) {
    zix::RenderLog().error("DrawLineStrip: {} points refused (at most {})", count, kLineStripMaxPoints);
    return;
  }
  if (const u32 viewProjection = GetThreadRenderSlot()) {
    RenderCommandQueue::Push19(0, 0, viewProjection, kViewProjectionRegisters);
  }
  guest::StackFrame frame;
  const u32 vertices = frame.Alloc(kLineStripMaxPoints * kLineStripVertexStride);
  for (u32 i = 0; i < count; ++i) {
    const u32 v = vertices + i * kLineStripVertexStride;
    std::memcpy(guest::HostAddress(v), guest::HostAddress(points + i * kPointBytes), kPointBytes);
    guest::Store32(v + kPointBytes, colour);
  }
  RenderCommandQueue::Push18(0, kLineStripPrimitive, count, kLineStripVertexStride, vertices);
}

}  // namespace game
