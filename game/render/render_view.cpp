#include "game/render/render_view.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/display_modes.h"
#include "game/render/render_slots.h"
#include "game/render/renderer.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

// 0.5: the projection distance is then the focal length in pixels, and the projection's y scale
// the cotangent of half the field of view.
GUEST_CONST(be<f32>, ViewAngleFactor, guest::kDataSegment, 0.5f);
// 60 degrees, across the shorter side.
GUEST_CONST(be<f32>, DefaultFieldOfView, guest::kDataSegment, std::numbers::pi_v<f32> / 3.0f);
// Far enough for a whole scene in the game's units.
GUEST_CONST(be<f32>, DefaultFarDistance, guest::kDataSegment, 10000.0f);
// The ranges' upper ends: the far distance.
GUEST_CONST(be<f32>, ViewRangeLimit, guest::kDataSegment, 10000.0f);
// The two television shapes the aspect selector chooses between.
GUEST_CONST(be<f32>, StandardAspect, guest::kDataSegment, 4.0f / 3.0f);
GUEST_CONST(be<f32>, WideAspect, guest::kDataSegment, 16.0f / 9.0f);
// One value in two roles: the lower end of the arc sine's domain for the pitch, and the sign of
// the projection's y row.
GUEST_CONST(be<f32>, ViewAxisFactor, guest::kDataSegment, -1.0f);
// Level, for a forward axis that no arc sine fits.
GUEST_CONST(be<f32>, PitchOutOfRange, guest::kDataSegment, 0.0f);
// Half a turn: an upside-down camera looks back over its top.
GUEST_CONST(be<f32>, PitchUpsideDownOffset, guest::kDataSegment, std::numbers::pi_v<f32>);

namespace {

RenderView* V(u32 view) { return guest::View<RenderView>(view); }
u32 Field(u32 view, size_t offset) { return view + static_cast<u32>(offset); }

void RendererSize(s32* width, s32* height) {
  *width = *height = 0;
  if (const u32 renderer = *RendererInstance) {
    *width = static_cast<s32>(guest::View<Renderer>(renderer)->backBufferWidth);
    *height = static_cast<s32>(guest::View<Renderer>(renderer)->backBufferHeight);
  }
}

void UpdateProjectionDistance(u32 view) { EvaluateAngleFloats(view, *ViewAngleFactor); }

void BuildProjection(u32 view) {
  // Any selector but 0 is the wide aspect: a projection is built afresh every time, so the y
  // factor is never applied twice to a kept matrix.
  const f32 aspect = DisplayRecordData->aspectSelector == 0 ? *StandardAspect : *WideAspect;
  const RenderView* v = V(view);
  BuildPerspectiveMatrix(Field(view, offsetof(RenderView, projection)), v->fieldOfView, aspect, v->nearDistance,
                         v->farDistance);
  const f32 n = *ViewAxisFactor;
  for (u32 c = 0; c < 4; ++c) V(view)->projection.m[1][c] = static_cast<f32>(V(view)->projection.m[1][c]) * n;
}

void SetVector(be<f32>* v, f32 x, f32 y, f32 z, f32 w) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
}

}  // namespace

u32 RenderView::Construct(u32 view) {
  SceneNode::Construct(view);
  V(view)->node.classTable = RenderViewTable.address();
  Matrix44::SetIdentity(Field(view, offsetof(RenderView, viewMatrix)));
  Matrix44::SetIdentity(Field(view, offsetof(RenderView, viewProjection)));
  RenderView* v = V(view);
  v->nearDistance = 1.0f;
  v->farDistance = static_cast<f32>(*DefaultFarDistance);
  v->fieldOfView = static_cast<f32>(*DefaultFieldOfView);
  v->spareWord1 = 0;
  s32 width = 0, height = 0;
  RendererSize(&width, &height);
  SetViewport(view, 0, 0, width, height);
  v->factors[0] = 1.0f;
  v->factors[1] = 1.0f;
  SetVector(v->scale, 1.0f, 1.0f, 1.0f, 0.0f);
  v->spareWord0 = 0;
  v->spareWord2 = 0;
  const f32 d = *ViewRangeLimit;
  v->ranges[0][0] = 0.0f;
  v->ranges[0][1] = d;
  v->ranges[1][0] = 0.0f;
  v->ranges[1][1] = d;
  Matrix44::SetIdentity(Field(view, offsetof(RenderView, camera)));
  SetVector(V(view)->forward, 0.0f, 0.0f, 0.0f, 1.0f);
  SetVector(V(view)->up, 0.0f, 0.0f, 0.0f, 1.0f);
  V(view)->pitch = 0.0f;
  V(view)->yaw = 0.0f;
  return view;
}

void RenderView::Destruct(u32 view) {
  V(view)->node.classTable = RenderViewTable.address();
  if (GetThreadRenderSlotA() == view) {
    if (const u32 renderer = *RendererInstance) {
      UpdateThreadSlotTransform(renderer, 0);
    } else {
      SetThreadSlotTransform(0, 0);
    }
  }
  SceneNode::Destruct(view);
}

u32 RenderView::Delete(u32 view, u32 flags) {
  Destruct(view);
  if ((flags & 1) != 0) FreeHeapBlock(view, 1);
  return view;
}

void RenderView::SetViewport(u32 view, s32 x, s32 y, s32 width, s32 height) {
  RenderView* v = V(view);
  v->viewport[0] = x;
  v->viewport[1] = y;
  v->viewport[2] = width;
  v->viewport[3] = height;
  UpdateProjectionDistance(view);
}

void RenderView::SetFieldOfView(u32 view, f32 angle) {
  V(view)->fieldOfView = angle;
  UpdateProjectionDistance(view);
}

void EvaluateAngleFloats(u32 view, f32 k) {
  RenderView* v = V(view);
  const s32 width = v->viewport[2], height = v->viewport[3];
  const f32 dim = static_cast<f32>(width > height ? width : height);
  const f32 angle = k * static_cast<f32>(v->fieldOfView);
  v->projectionDistance = k * dim * std::cos(angle) / std::sin(angle);
}

void BuildPerspectiveMatrix(u32 matrix, f32 fieldOfView, f32 aspect, f32 nearDistance, f32 farDistance) {
  Matrix44* m = guest::View<Matrix44>(matrix);
  std::memset(static_cast<void*>(m), 0, sizeof(Matrix44));
  const f32 angle = *ViewAngleFactor * fieldOfView;
  const f32 y = std::cos(angle) / std::sin(angle);
  m->m[0][0] = y / aspect;
  m->m[1][1] = y;
  m->m[2][2] = farDistance / (farDistance - nearDistance);
  m->m[2][3] = 1.0f;
  m->m[3][2] = -(nearDistance * farDistance) / (farDistance - nearDistance);
}

void RenderView::Update(u32 view) {
  BuildProjection(view);
  SceneNode::UpdateWorldMatrix(view);
  Matrix44::InverseRigid(Field(view, offsetof(RenderView, viewMatrix)), Field(view, offsetof(SceneNode, world)));
  SceneNode::UpdateChildren(view);
  UpdateViewProjection(view);
  UpdateOrientation(view);
}

void RenderView::UpdateMatrices(u32 view) {
  BuildProjection(view);
  Matrix44::InverseRigid(Field(view, offsetof(SceneNode, world)), Field(view, offsetof(RenderView, viewMatrix)));
  UpdateViewProjection(view);
  UpdateOrientation(view);
}

void RenderView::UpdateViewProjection(u32 view) {
  console::gfxutil::MatrixMultiply(Field(view, offsetof(RenderView, viewProjection)),
                                   Field(view, offsetof(RenderView, viewMatrix)),
                                   Field(view, offsetof(RenderView, projection)));
}

void RenderView::UpdateOrientation(u32 view) {
  const u32 camera = Field(view, offsetof(RenderView, camera));
  Matrix44::InverseRigid(camera, Field(view, offsetof(RenderView, viewMatrix)));
  guest::StackFrame frame;
  const u32 axis = frame.Alloc(16);
  SetVector(guest::View<be<f32>>(axis), 0.0f, 0.0f, 1.0f, 0.0f);
  TransformVector4(Field(view, offsetof(RenderView, forward)), camera, axis);
  SetVector(guest::View<be<f32>>(axis), 0.0f, 1.0f, 0.0f, 0.0f);
  TransformVector4(Field(view, offsetof(RenderView, up)), camera, axis);
  RenderView* v = V(view);
  const Matrix44& world = v->node.world;
  v->yaw = std::atan2(static_cast<f32>(world.m[2][0]), static_cast<f32>(world.m[2][2]));
  const f32 c = world.m[2][1];
  if (c < static_cast<f32>(*ViewAxisFactor) || c > 1.0f) {
    v->pitch = static_cast<f32>(*PitchOutOfRange);
  } else {
    const f32 r = std::asin(c);
    v->pitch = static_cast<f32>(world.m[1][1]) >= 0.0f ? -r : r + static_cast<f32>(*PitchUpsideDownOffset);
  }
}

void RenderView::ProjectPoints(u32 view, u32 destination, u32 source, s32 count) {
  guest::StackFrame frame;
  const u32 vp = frame.Alloc(sizeof(Matrix44));
  console::gfxutil::MatrixMultiply(vp, Field(view, offsetof(RenderView, viewMatrix)),
                                   Field(view, offsetof(RenderView, projection)));
  s32 width = 0, height = 0;
  RendererSize(&width, &height);
  const f32 hw = static_cast<f32>(width >> 1), hh = static_cast<f32>(height >> 1);
  for (s32 i = 0; i < count; ++i) {
    const u32 out = destination + 16 * static_cast<u32>(i);
    TransformVector4(out, vp, source + 16 * static_cast<u32>(i));
    be<f32>* p = guest::View<be<f32>>(out);
    const f32 w = p[3];
    const f32 x = p[0], y = p[1], z = p[2];
    p[0] = (x / w + 1.0f) * hw;
    p[1] = (1.0f - y / w) * hh;
    p[2] = -(z / w);
  }
}

GUEST_FUNCTION_AUTO(RenderView::Delete);
GUEST_FUNCTION_AUTO(RenderView::Update);
GUEST_CLASS_TABLE(RenderViewTable, {RenderView::Delete, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    SceneNode::AttachmentMatrix, nullptr, nullptr, nullptr, RenderView::Update});

}  // namespace game
