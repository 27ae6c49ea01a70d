#include "game/input/camera_view.h"

#include <cmath>
#include <cstddef>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/entity/state_object.h"
#include "game/render/render_slots.h"
#include "game/render/renderer.h"
#include "game/render/scene_settings.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

// Behind the origin on the view axis: a camera with no angles looks along +z at the scene's centre.
GUEST_CONST(be<f32>, CameraDefaultDistance, guest::kDataSegment, -300.0f);
// The half-angle factor every view's projection distance uses, so a rebuild keeps that distance.
GUEST_CONST(be<f32>, CameraViewParameter, guest::kDataSegment, 0.5f);
// A view's own default near distance: the range a camera without a focus asks for.
GUEST_CONST(be<f32>, CameraDefaultNear, guest::kDataSegment, 1.0f);
// A view's own default far distance.
GUEST_CONST(be<f32>, CameraDefaultFar, guest::kDataSegment, 10000.0f);
// Half a unit either side keeps the focus off the clip planes, and the default near distance
// positive.
GUEST_CONST(be<f32>, CameraDepthMargin, guest::kDataSegment, 0.5f);

namespace {

CameraView* CameraViewAt(u32 camera) { return guest::View<CameraView>(camera); }
u32 Field(u32 camera, size_t offset) { return camera + static_cast<u32>(offset); }

void Set4(be<f32>* v, f32 x, f32 y, f32 z, f32 w) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = w;
}

void Copy4(be<f32>* to, const be<f32>* from) {
  for (u32 i = 0; i < 4; ++i) to[i] = static_cast<f32>(from[i]);
}

}  // namespace

u32 CameraView::Construct(u32 camera) {
  RenderView::Construct(camera);
  CameraViewAt(camera)->focus = 0;
  CameraViewAt(camera)->view.node.classTable = CameraViewTable.address();
  CameraView* c = CameraViewAt(camera);
  if (const u32 current = GetThreadRenderSlotA(); current == 0) {
    Set4(c->position, 0.0f, 0.0f, *CameraDefaultDistance, 1.0f);
    Set4(c->anglesA, 0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    guest::StackFrame frame;
    const u32 axis = frame.Alloc(16);
    Set4(guest::View<be<f32>>(axis), 0.0f, 0.0f, 1.0f, 0.0f);
    const u32 forward = frame.Alloc(16);
    TransformVector4(forward, current + static_cast<u32>(offsetof(RenderView, camera)), axis);
    const be<f32>* f = guest::View<be<f32>>(forward);
    const f32 x = f[0], y = f[1], z = f[2];
    const f32 h = std::sqrt(static_cast<f32>(std::fma(z, z, x * x)));
    c->anglesA[0] = -std::atan2(y, h);
    c->anglesA[1] = std::atan2(x, z);
    c->anglesA[2] = 0.0f;
    Copy4(c->position, guest::View<RenderView>(current)->camera.m[3]);
  }
  Set4(c->anglesB, 0.0f, 0.0f, 0.0f, 0.0f);
  Copy4(c->homePosition, c->position);
  Copy4(c->homeAnglesA, c->anglesA);
  Copy4(c->homeAnglesB, c->anglesB);
  UpdateView(camera);
  return camera;
}

void CameraView::Destruct(u32 camera) {
  CameraViewAt(camera)->view.node.classTable = CameraViewTable.address();
  RenderView::Destruct(camera);
}

u32 CameraView::Delete(u32 camera, u32 flags) {
  Destruct(camera);
  if ((flags & 1) != 0) FreeHeapBlock(camera, 1);
  return camera;
}

void CameraView::UpdateView(u32 camera) {
  guest::StackFrame frame;
  const u32 p = frame.Alloc(16), a = frame.Alloc(16), b = frame.Alloc(16);
  const CameraView* c = CameraViewAt(camera);
  Set4(guest::View<be<f32>>(p), c->position[0], c->position[1], c->position[2], 1.0f);
  Set4(guest::View<be<f32>>(a), c->anglesA[0], c->anglesA[1], c->anglesA[2], 1.0f);
  Set4(guest::View<be<f32>>(b), c->anglesB[0], c->anglesB[1], c->anglesB[2], 1.0f);
  const u32 r = frame.Alloc(sizeof(Matrix44)), t = frame.Alloc(sizeof(Matrix44));
  const u32 w = frame.Alloc(sizeof(Matrix44)), v = frame.Alloc(sizeof(Matrix44));
  Matrix44::SetRotationEuler(r, a);
  Matrix44::SetRotationEulerTranslation(t, p, b);
  console::gfxutil::MatrixMultiply(w, t, r);
  Matrix44::InverseRigid(v, w);
  EvaluateAngleFloats(camera, *CameraViewParameter);
  *guest::View<Matrix44>(Field(camera, offsetof(RenderView, viewMatrix))) = *guest::View<Matrix44>(v);
  RenderView::UpdateMatrices(camera);
  if (const u32 renderer = *RendererInstance) {
    UpdateThreadSlotTransform(renderer, camera);
  } else {
    SetThreadSlotTransform(0, camera);
  }
  FitDepthRangeToFocus(camera);
}

void CameraView::FitDepthRangeToFocus(u32 camera) {
  const u32 settings = *SceneSettingsInstance;
  const u32 focus = CameraViewAt(camera)->focus;
  if (settings == 0 || guest::View<SceneSettings>(settings)->depthRangeEnable == 0 || focus == 0) return;
  // An entity without a position has nothing to keep in range.
  const u32 position = guest::View<StateObject>(focus)->locationRef;
  if (position == 0) return;
  guest::StackFrame frame;
  const u32 q = frame.Alloc(16);
  const be<f32>* from = guest::View<be<f32>>(position);
  Set4(guest::View<be<f32>>(q), from[0], from[1], from[2], 1.0f);
  f32 nearDistance = *CameraDefaultNear, farDistance = *CameraDefaultFar;
  TransformVector4InPlace(q, Field(camera, offsetof(RenderView, viewMatrix)));
  const f32 d = guest::View<be<f32>>(q)[2];
  if (!(d < 0.0f)) {
    nearDistance = std::fmin(nearDistance, d);
    farDistance = std::fmax(farDistance, d);
  }
  const f32 m = *CameraDepthMargin;
  SceneSettings* s = guest::View<SceneSettings>(settings);
  s->farDistance = farDistance + m;
  s->nearDistance = nearDistance - m;
}

GUEST_FUNCTION_AUTO(CameraView::Delete);
GUEST_CLASS_TABLE(CameraViewTable, {CameraView::Delete, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    SceneNode::AttachmentMatrix, nullptr, nullptr, nullptr, RenderView::Update});

}  // namespace game
