#include "game/render/intermediate_target.h"

#include <cstddef>
#include <cstring>

#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/handle_table.h"
#include "game/render/render_item_quads.h"
#include "game/render/render_object96.h"
#include "game/render/renderer.h"
#include "game/render/standard_render_targets.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"

namespace game {

namespace gfx = console::graphics;

namespace {

constexpr u32 kCreateSlot = 3;

IntermediateTarget* TargetAt(u32 target) { return guest::View<IntermediateTarget>(target); }

void ReleaseSurfaceWord(be<u32>& word) {
  if (word != 0) gfx::GfxResource_Release(word);
  word = 0;
}

// The texture goes at once rather than through the deferred release queue: nothing drains that
// queue once the render thread has ended, and no recorded command can use the texture any more.
void ReleaseTexture(u32 target) {
  const u32 handle = target + offsetof(IntermediateTarget, texture);
  HandleTable::Resolve(handle);
  if (const u32 object = guest::View<Handle>(handle)->object) {
    RenderObject96* o = guest::View<RenderObject96>(object);
    const u32 texture = o->texture2D;
    o->texture2D = 0;
    if (texture != 0) gfx::GfxResource_Release(texture);
  }
  Handle::Destroy(handle);
}

}  // namespace

void CreateIntermediateTarget() {
  const u32 renderer = *RendererInstance;
  if (renderer == 0 || *IntermediateTargetInstance != 0) return;
  // The first pass draws the source's used part at its own pixel size; what is blurred is screen
  // art, never larger than the screen, so a target of the back buffer's size takes any of it whole.
  const u32 width = guest::View<Renderer>(renderer)->backBufferWidth;
  const u32 height = guest::View<Renderer>(renderer)->backBufferHeight;
  const u32 target = OperatorNew(sizeof(IntermediateTarget));
  if (target == 0) {
    zix::RenderLog().error("Intermediate target: no room for its record; the axis blur draws in one pass");
    return;
  }
  std::memset(guest::HostAddress(target), 0, sizeof(IntermediateTarget));
  TargetAt(target)->width = static_cast<s32>(width);
  TargetAt(target)->height = static_cast<s32>(height);
  guest::StackFrame frame;
  const u32 parameters = frame.Alloc(16);
  std::memset(guest::HostAddress(parameters), 0, 16);
  TargetAt(target)->surface =
      gfx::CreateBufferResource(width, height, StandardRenderTargets::kColourFormat, 0, parameters);
  if (const u32 object = CreateRenderObject96()) {
    Handle::BindObject(target + offsetof(IntermediateTarget, texture), object);
    if (TargetAt(target)->texture.object == 0) RenderObject96::DeletingDestructor(object, 1);  // the table is full
  }
  if (const u32 object = TargetAt(target)->texture.object) {
    const u32 description = frame.Alloc(24);
    std::memset(guest::HostAddress(description), 0, 24);
    guest::Store32(description + 4, width);
    guest::Store32(description + 8, height);
    guest::Store32(description + 12, StandardRenderTargets::kColourFormat);
    guest::CallVirtual<void>(object, kCreateSlot, description);
  }
  // The blur calls the texture object without testing it: a target that is not whole is not
  // published.
  const u32 texture = TargetAt(target)->texture.object;
  if (TargetAt(target)->surface == 0 || texture == 0 || RenderObject96::GetTexture(texture) == 0) {
    zix::RenderLog().error("Intermediate target: its {}x{} surface or texture could not be made; the axis blur "
                           "draws in one pass",
                           width, height);
    ReleaseSurfaceWord(TargetAt(target)->surface);
    ReleaseTexture(target);
    FreeHeapBlock(target, kHeapBlockObject);
    return;
  }
  *IntermediateTargetInstance = target;
  zix::RenderLog().debug("Intermediate target: {}x{}", width, height);
}

void DestroyIntermediateTarget() {
  const u32 target = *IntermediateTargetInstance;
  if (target == 0) return;
  *IntermediateTargetInstance = 0;
  ReleaseTexture(target);
  ReleaseSurfaceWord(TargetAt(target)->savedSurface);
  ReleaseSurfaceWord(TargetAt(target)->surface);
  FreeHeapBlock(target, kHeapBlockObject);
}

}  // namespace game
