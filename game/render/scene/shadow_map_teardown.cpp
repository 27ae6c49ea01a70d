// The end of the shadow-map renderer and its switch: its targets go to the render services'
// deferred-release lists, never released on this thread, since recorded frames may still use them.
#include <cstddef>

#include "game/core/heap.h"
#include "game/render/locked_word_queue.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_slots.h"
#include "game/render/scene/shadow_map_renderer.h"
#include "game/render/scene/vtable_only_base.h"
#include "game/render/scene_render_state.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
ShadowMapRenderer* TeardownRendererAt(u32 renderer) { return guest::View<ShadowMapRenderer>(renderer); }
}  // namespace

void ShadowMapRenderer::SetActive(u32 renderer, u32 value) {
  TeardownRendererAt(renderer)->secondary.active = value;
  SetThreadRenderWord(value);
}

void ShadowMapRenderer::ReleaseTargets(u32 renderer) {
  ReleaseStore(TeardownRendererAt(renderer)->resourcesReady, 0);
  const u32 queue = *LockedWordQueueInstance;
  if (queue == 0) {
    zix::RenderLog().error("Shadow-map renderer: no deferred-release queue; its targets are left as they are");
    return;
  }
  const ShadowMapRenderer* r = TeardownRendererAt(renderer);
  struct Target {
    u32 word;
    bool texture;
  };
  const Target order[kTargetCount] = {
      {r->standardDepthSurface, false},  {r->standardMapTexture, true},     {r->standardColourSurface, false},
      {r->diagramTexture, true},         {r->diagramColourSurface, false},  {r->diagramDepthSurface, false},
      {r->trapezoidMapTexture, true},    {r->trapezoidColourSurface, false}, {r->trapezoidDepthSurface, false},
  };
  for (const Target& t : order) {
    if (t.texture) {
      LockedWordQueue::Push(queue, t.word);
    } else {
      AppendWordLocked(queue, t.word);
    }
  }
}

void ShadowMapRenderer::Destruct(u32 renderer) {
  guest::Store32(renderer, ShadowMapRendererTable.address());
  guest::Store32(renderer + kSecondaryOffset, ShadowMapRendererSecondaryTable.address());
  guest::Store32(renderer + kPrimaryOffset, ShadowMapRendererPrimaryTable.address());
  *ShadowMapRendererInstance = 0;
  if (const u32 state = *SceneRenderStateInstance) SceneRenderState::ClearShadowMaps(state);
  ReleaseTargets(renderer);
  RenderView::Destruct(renderer + offsetof(ShadowMapRenderer, lightView));
  RegisteredObject::Destruct(renderer + kPrimaryOffset);
  RegisteredObjectSecondary::Destruct(renderer + kSecondaryOffset);
  VtableOnlyBase::Destruct(renderer);
}

u32 ShadowMapRenderer::DeletingDestructor(u32 renderer, u32 flags) {
  Destruct(renderer);
  if ((flags & 1) != 0) FreeHeapBlock(renderer, 1);
  return renderer;
}

}  // namespace game
