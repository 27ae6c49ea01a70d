#include "game/render/standard_render_targets.h"

#include <cstring>

#include "game/core/allocation.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_object96.h"
#include "game/render/renderer.h"
#include "game/render/tiled_screen_target.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

GUEST_GLOBAL(be<u32>, StandardRenderTargetsInstance, guest::kDataSegment);

namespace {

constexpr u32 kGetSurfaceSlot = 2;
constexpr u32 kCreateSlot = 3;
constexpr u32 kReleaseSlot = 5;

u32 HandleAddress(u32 targets, u32 i) { return targets + offsetof(StandardRenderTargets, targets) + 8 * i; }

void RecordResolveOnce(u32 stage, bool b) {
  ResolveOnceStage* s = guest::View<ResolveOnceStage>(stage);
  be<u32>& skip = b ? s->skipB : s->skipA;
  if (skip != 0) {
    skip = 0;
    return;
  }
  const u32 object = b ? s->handleB.object : s->handleA.object;
  if (object == 0) return;
  const u32 texture = guest::CallVirtual<u32>(object, kGetSurfaceSlot);
  RenderCommandQueue::Push53(0, b ? 4u : 0u, 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
}

}  // namespace

void StandardRenderTargets::Create(u32 targets) {
  std::memset(guest::HostAddress(targets), 0, sizeof(StandardRenderTargets));
  const u32 renderer = *RendererInstance;
  const u32 width = renderer != 0 ? static_cast<u32>(guest::View<Renderer>(renderer)->backBufferWidth) : 0;
  const u32 height = renderer != 0 ? static_cast<u32>(guest::View<Renderer>(renderer)->backBufferHeight) : 0;
  const s32 w = static_cast<s32>(width), h = static_cast<s32>(height);
  const u32 sizes[5][3] = {
      {width, height, kColourFormat},
      {width >> 2, height >> 2, kColourFormat},
      {static_cast<u32>(w / 4), static_cast<u32>(h / 4), kColourFormat},
      {width, height, kDepthFormat},
      {static_cast<u32>(w / 4), static_cast<u32>(h / 4), kDepthFormat},
  };
  guest::StackFrame frame;
  const u32 description = frame.Alloc(24);
  for (u32 i = 0; i < 5; ++i) {
    const u32 object = CreateRenderObject96();
    if (object == 0) {
      zix::RenderLog().error("Standard render targets: no room for target {}", i + 1);
      continue;
    }
    Handle::BindObject(HandleAddress(targets, i), object);
    std::memset(guest::HostAddress(description), 0, 24);
    guest::Store32(description + 4, sizes[i][0]);
    guest::Store32(description + 8, sizes[i][1]);
    guest::Store32(description + 12, sizes[i][2]);
    guest::CallVirtual<void>(object, kCreateSlot, description);
  }
  const u32 presenter = renderer != 0 ? static_cast<u32>(guest::View<Renderer>(renderer)->framePresenter) : 0;
  if (presenter != 0) {
    const StandardRenderTargets* t = guest::View<StandardRenderTargets>(targets);
    const u32 first = t->targets[0].object, fourth = t->targets[3].object;
    const u32 a = first != 0 ? guest::CallVirtual<u32>(first, kGetSurfaceSlot) : 0;
    const u32 b = fourth != 0 ? guest::CallVirtual<u32>(fourth, kGetSurfaceSlot) : 0;
    guest::View<TiledScreenTarget>(presenter)->beginEnabled = a;
    guest::View<TiledScreenTarget>(presenter)->resolveTexture = b;
  }
}

void StandardRenderTargets::Destroy(u32 targets) {
  const u32 renderer = *RendererInstance;
  const u32 presenter = renderer != 0 ? static_cast<u32>(guest::View<Renderer>(renderer)->framePresenter) : 0;
  if (presenter != 0) {
    guest::View<TiledScreenTarget>(presenter)->beginEnabled = 0;
    guest::View<TiledScreenTarget>(presenter)->resolveTexture = 0;
  }
  for (u32 i = 0; i < 5; ++i) {
    const u32 handle = HandleAddress(targets, i);
    HandleTable::Resolve(handle);
    if (const u32 object = guest::View<Handle>(handle)->object) guest::CallVirtual<void>(object, kReleaseSlot);
  }
  for (u32 i = 0; i < 5; ++i) Handle::Destroy(HandleAddress(targets, i));
}

void RecordResolveOnceA(u32 stage) { RecordResolveOnce(stage, false); }
void RecordResolveOnceB(u32 stage) { RecordResolveOnce(stage, true); }

void CreateStandardRenderTargets() {
  const u32 targets = OperatorNew(sizeof(StandardRenderTargets));
  if (targets != 0) StandardRenderTargets::Create(targets);
  *StandardRenderTargetsInstance = targets;
}

}  // namespace game
