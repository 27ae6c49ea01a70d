// The shadow-map renderer's two map passes and the caster categories they draw: the casters are
// rendered from the light's view into the pass's targets, copied into its texture, and the texture
// with the light's matrices is published in the scene state for the receivers.
#include <cstddef>
#include <cstring>

#include "game/app/mode_kind.h"
#include "game/core/object_registry.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_slots.h"
#include "game/render/render_state_block.h"
#include "game/render/scene/shadow_map_renderer.h"
#include "game/render/scene_render_state.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kClearAllTargets = 63;
constexpr u32 kBlackOpaque = 0xFF000000;
constexpr u32 kWhiteOpaque = 0xFFFFFFFF;
constexpr u32 kCopyColour = 0;
constexpr u32 kCopyDepth = 4;
// Render state 9 of the facade: the context's state that CallRenderContextSlot5 sets and
// GetStencilEnable reads.
constexpr u32 kCasterContextState = 2;
constexpr u32 kPassContextState = 1;

ShadowMapRenderer* PassRendererAt(u32 renderer) { return guest::View<ShadowMapRenderer>(renderer); }
u32 PassField(u32 renderer, size_t offset) { return renderer + static_cast<u32>(offset); }

// One pass's targets and what it does differently.
struct MapPass {
  size_t colour, depth, texture;
  u32 clearColour;
  bool standard;
};

// Runs one draw category of the registry on this thread; a category the registry does not have is
// nothing to draw.
void RunCasterCategory(u32 category) {
  const u32 registry = *ObjectRegistryInstance;
  if (registry == 0 || category >= RegistryView(registry)->drawTable.Count()) return;
  DrawRegistryCategory(category);
}

void RunMapPass(u32 renderer, const MapPass& pass) {
  const ShadowMapRenderer* r = PassRendererAt(renderer);
  // A target the render thread could not make is never bound: the pass draws nothing.
  if (guest::Load32(PassField(renderer, pass.colour)) == 0 || guest::Load32(PassField(renderer, pass.depth)) == 0) {
    return;
  }
  const u32 block = *RenderStateBlockInstance;
  const u32 state = *SceneRenderStateInstance;
  const u32 savedView = GetThreadRenderSlotA();
  const u32 savedLock = GetThreadRenderSlotB();
  const u32 savedState8 = GetRenderState8(block);
  if (state != 0) SceneRenderState::SetThreadShadowCasterParameter(state, r->casterParameter);
  const u32 savedState1 = pass.standard ? GetRenderState1(block) : 0;
  SetRenderState1(block, 0);
  SetThreadSlotTransform(0, renderer + offsetof(ShadowMapRenderer, lightView));
  PassRendererAt(renderer)->savedContextState = GetStencilEnable(block);
  SetRenderState8(block, 1);
  if (PassRendererAt(renderer)->contextStateSwitch != 0) CallRenderContextSlot5(block, kPassContextState);
  SetThreadRenderSlotB(1);

  const u32 savedColour = PassField(renderer, offsetof(ShadowMapRenderer, savedColourSurface));
  const u32 savedDepth = PassField(renderer, offsetof(ShadowMapRenderer, savedDepthSurface));
  RenderCommandQueue::Push37(0, 0, savedColour);
  RenderCommandQueue::Push40(0, savedDepth);
  RenderCommandQueue::Push36(0, 0, PassField(renderer, pass.colour));
  RenderCommandQueue::Push39(0, PassField(renderer, pass.depth));
  RenderCommandQueue::Push52(0, 0, 0, kClearAllTargets, pass.clearColour, 1.0f, 0);

  ShadowMapRenderer::DrawCasterCategories(renderer);

  const u32 texture = guest::Load32(PassField(renderer, pass.texture));
  const u32 source = PassRendererAt(renderer)->resolveSource;
  if (texture != 0 && (source == 0 || source == 1)) {
    RenderCommandQueue::Push53(0, source == 0 ? kCopyColour : kCopyDepth, 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
  }
  RenderCommandQueue::Push36(0, 0, savedColour);
  RenderCommandQueue::Push39(0, savedDepth);
  if (pass.standard) RenderCommandQueue::Push52(0, 0, 0, kClearAllTargets, kBlackOpaque, 1.0f, 0);
  // The render thread writes these words as it carries out commands 37 and 40: this sees the value
  // of the last frame it has carried out.
  if (RelaxedLoad(PassRendererAt(renderer)->savedColourSurface) != 0) RenderCommandQueue::Push49(0, savedColour);
  if (RelaxedLoad(PassRendererAt(renderer)->savedDepthSurface) != 0) RenderCommandQueue::Push49(0, savedDepth);

  if (state != 0) {
    SceneRenderState* s = guest::View<SceneRenderState>(state);
    r = PassRendererAt(renderer);
    if (pass.standard) {
      s->standardShadowMap = texture;
    } else {
      s->trapezoidShadowMap = texture;
    }
    if (const u32 viewProjection = GetThreadRenderSlot()) {
      std::memcpy(static_cast<void*>(&s->shadowCasterMatrix), guest::HostAddress(viewProjection), sizeof(Matrix44));
    }
    std::memcpy(static_cast<void*>(&s->shadowLightMatrix), &r->lightViewMatrix, sizeof(Matrix44));
    if (!pass.standard) {
      s->shadowMapWidth = static_cast<f32>(static_cast<u32>(r->mapWidth));
      s->shadowMapHeight = static_cast<f32>(static_cast<u32>(r->mapHeight));
    }
    s->shadowReceiverParameter = static_cast<f32>(r->receiverParameter);
  }

  SetThreadRenderSlotB(savedLock);
  if (pass.standard) SetThreadSlotTransform(0, savedView);
  CallRenderContextSlot5(block, PassRendererAt(renderer)->savedContextState);
  SetRenderState8(block, savedState8);
  if (pass.standard) {
    SetRenderState1(block, savedState1);
  } else {
    SetThreadSlotTransform(0, savedView);
  }
}

}  // namespace

void ShadowMapRenderer::RenderStandardMap(u32 renderer) {
  RunMapPass(renderer, {offsetof(ShadowMapRenderer, standardColourSurface),
                        offsetof(ShadowMapRenderer, standardDepthSurface),
                        offsetof(ShadowMapRenderer, standardMapTexture), kBlackOpaque, true});
}

void ShadowMapRenderer::RenderTrapezoidMap(u32 renderer) {
  RunMapPass(renderer, {offsetof(ShadowMapRenderer, trapezoidColourSurface),
                        offsetof(ShadowMapRenderer, trapezoidDepthSurface),
                        offsetof(ShadowMapRenderer, trapezoidMapTexture), kWhiteOpaque, false});
}

void ShadowMapRenderer::DrawCasterCategories(u32 renderer) {
  const u32 block = *RenderStateBlockInstance;
  const u32 savedState1 = GetRenderState1(block);
  const u32 savedState2 = GetRenderState2(block);
  SetRenderState1(block, 0);
  SetRenderState2(block, 0);
  const u32 set = PassRendererAt(renderer)->categorySet;
  if (set == 0) {
    for (u32 category : {3u, 22u, 23u, 24u}) RunCasterCategory(category);
  }
  const bool switchState = PassRendererAt(renderer)->contextStateSwitch != 0;
  if (switchState) {
    SetThreadRenderSlotB(0);
    CallRenderContextSlot5(block, kCasterContextState);
    SetThreadRenderSlotB(1);
  }
  for (u32 category = 13; category <= 19; ++category) RunCasterCategory(category);
  if (switchState) {
    SetThreadRenderSlotB(0);
    CallRenderContextSlot5(block, kPassContextState);
    SetThreadRenderSlotB(1);
  }
  if (set == 0 || set == 2) RunCasterCategory(25);
  if (*CurrentModeKind != kStartupModeKind) RunCasterCategory(34);
  SetRenderState2(block, savedState2);
  SetRenderState1(block, savedState1);
}

}  // namespace game
