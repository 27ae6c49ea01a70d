// The trapezoid diagram: this frame's construction drawn as coloured lines in the light's picture
// plane into the diagram targets (identity view and projection, so the square from -1 to 1 fills
// the target) and copied into the diagram texture.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "game/core/vector.h"
#include "game/render/relaxed_word.h"
#include "game/render/render_command_queue.h"
#include "game/render/render_slots.h"
#include "game/render/render_state_block.h"
#include "game/render/render_view.h"
#include "game/render/scene/shadow_map_constants.h"
#include "game/render/scene/shadow_map_renderer.h"
#include "game/render/stages/line_strip.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kDiagramClearAll = 63;
constexpr u32 kDiagramClearColour = 0x00000000;
constexpr u32 kDiagramRestoreClearColour = 0xFF000000;
constexpr u32 kDiagramPointBytes = 16;

// Points gathered into one buffer: field addresses are copied, literal points written.
class DiagramStrip {
 public:
  explicit DiagramStrip(guest::StackFrame& frame) : points_(frame.Alloc(kLineStripMaxPoints * kDiagramPointBytes)) {}
  DiagramStrip& From(u32 point) {
    std::memcpy(guest::HostAddress(Next()), guest::HostAddress(point), kDiagramPointBytes);
    return *this;
  }
  DiagramStrip& At(f32 x, f32 y) {
    maths::StoreFloat4(Next(), {x, y, 0.0f, 1.0f});
    return *this;
  }
  void Draw(u32 colour) {
    DrawLineStrip(points_, count_, colour, 0);
    count_ = 0;
  }

 private:
  u32 Next() { return points_ + kDiagramPointBytes * count_++; }
  u32 points_;
  u32 count_ = 0;
};

}  // namespace

void ShadowMapRenderer::RenderTrapezoidDiagram(u32 renderer) {
  const ShadowMapRenderer* r = guest::View<ShadowMapRenderer>(renderer);
  // A target the render thread could not make is never bound.
  if (r->diagramColourSurface == 0 || r->diagramDepthSurface == 0) return;
  const u32 block = *RenderStateBlockInstance;
  const u32 savedView = GetThreadRenderSlotA();
  const u32 savedLock = GetThreadRenderSlotB();
  const u32 savedState1 = GetRenderState1(block);
  SetRenderState1(block, 0);
  SetThreadSlotTransform(0, renderer + offsetof(ShadowMapRenderer, lightView));
  SetRenderState8(block, 0);
  SetThreadRenderSlotB(1);

  const u32 savedColour = renderer + offsetof(ShadowMapRenderer, savedColourSurface);
  const u32 savedDepth = renderer + offsetof(ShadowMapRenderer, savedDepthSurface);
  RenderCommandQueue::Push37(0, 0, savedColour);
  RenderCommandQueue::Push40(0, savedDepth);
  RenderCommandQueue::Push36(0, 0, renderer + offsetof(ShadowMapRenderer, diagramColourSurface));
  RenderCommandQueue::Push39(0, renderer + offsetof(ShadowMapRenderer, diagramDepthSurface));
  RenderCommandQueue::Push52(0, 0, 0, kDiagramClearAll, kDiagramClearColour, 1.0f, 0);

  SetThreadRenderSlotB(0);
  const u32 savedState6 = GetRenderState6(block);
  SetRenderState6(block, 0);
  guest::StackFrame frame;
  const u32 plane = frame.Alloc(sizeof(RenderView));
  RenderView::Construct(plane);
  Matrix44::SetIdentity(plane + offsetof(RenderView, viewMatrix));
  Matrix44::SetIdentity(plane + offsetof(RenderView, projection));
  SetThreadSlotTransform(0, plane);

  auto field = [renderer](size_t offset, u32 i = 0) {
    return renderer + static_cast<u32>(offset) + i * kDiagramPointBytes;
  };
  const size_t volume = offsetof(ShadowMapRenderer, volumePoints);
  const u32 nearAxis = field(offsetof(ShadowMapRenderer, nearAxisPoint));
  DiagramStrip strip(frame);
  strip.From(field(volume, 8)).From(nearAxis).Draw(kDiagramCentreLineColour);
  strip.From(field(volume, 9)).From(nearAxis).Draw(kDiagramCentreLineColour);
  for (u32 first : {0u, 4u}) {
    for (u32 k : {0u, 1u, 2u, 3u, 0u}) strip.From(field(volume, first + k));
    strip.Draw(kDiagramVolumeColour);
  }
  for (u32 k = 0; k < 4; ++k) strip.From(field(volume, k)).From(field(volume, k + 4)).Draw(kDiagramVolumeColour);
  const size_t top = offsetof(ShadowMapRenderer, topLine), base = offsetof(ShadowMapRenderer, baseLine);
  strip.From(field(top, 0)).From(field(top, 1)).Draw(kDiagramTopLineColour);
  strip.From(field(base, 0)).From(field(base, 1)).Draw(kDiagramBaseLineColour);
  const u32 apex = field(offsetof(ShadowMapRenderer, apex));
  const size_t sides = offsetof(ShadowMapRenderer, sidePoints);
  strip.From(apex).From(field(sides, 0)).Draw(kDiagramSideLineColour);
  strip.From(apex).From(field(sides, 1)).Draw(kDiagramSideLineColour);
  const maths::Float4 a = maths::LoadFloat4(apex);
  const f32 m = *kMarkerHalfSize;
  strip.At(a[0] - m, a[1] - m).At(a[0] - m, a[1] + m).At(a[0] + m, a[1] + m).At(a[0] + m, a[1] - m).At(a[0] - m, a[1] - m);
  strip.Draw(kDiagramApexColour);
  const size_t focus = offsetof(ShadowMapRenderer, focusLine);
  strip.From(field(focus, 0)).From(field(focus, 1)).Draw(kDiagramFocusLineColour);
  const size_t trapezoid = offsetof(ShadowMapRenderer, trapezoid);
  for (u32 k = 0; k < 4; ++k) {
    strip.From(field(trapezoid, k)).From(field(trapezoid, (k + 1) % 4)).Draw(kDiagramTrapezoidColours[k]);
  }
  const size_t mapped = offsetof(ShadowMapRenderer, mappedCorners);
  for (u32 k : {0u, 1u, 2u, 3u, 0u}) strip.From(field(mapped, k));
  strip.Draw(kDiagramMappedColour);
  const f32 floor = *kSearchFloor;
  strip.At(0.0f, 1.0f).At(0.0f, floor).Draw(kDiagramAxisColour);
  strip.At(1.0f, 0.0f).At(floor, 0.0f).Draw(kDiagramAxisColour);

  SetRenderState6(block, savedState6);
  RenderView::Destruct(plane);

  if (const u32 texture = guest::View<ShadowMapRenderer>(renderer)->diagramTexture) {
    RenderCommandQueue::Push53(0, 0, 0, texture, 0, 0, 0, 0, 0.0f, 0, 0);
  }
  RenderCommandQueue::Push36(0, 0, savedColour);
  RenderCommandQueue::Push39(0, savedDepth);
  RenderCommandQueue::Push52(0, 0, 0, kDiagramClearAll, kDiagramRestoreClearColour, 1.0f, 0);
  // The references that commands 37 and 40 take are dropped on the render thread, in order with
  // the commands that took them (command 49), as the map passes do.
  if (RelaxedLoad(guest::View<ShadowMapRenderer>(renderer)->savedColourSurface) != 0) {
    RenderCommandQueue::Push49(0, savedColour);
  }
  if (RelaxedLoad(guest::View<ShadowMapRenderer>(renderer)->savedDepthSurface) != 0) {
    RenderCommandQueue::Push49(0, savedDepth);
  }

  SetThreadRenderSlotB(savedLock);
  SetThreadSlotTransform(0, savedView);
  SetRenderState8(block, 1);
  SetRenderState1(block, savedState1);
}

}  // namespace game
