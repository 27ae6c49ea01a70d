// The trapezoid of the trapezoidal shadow map: the camera's view volume projected into the light's
// picture, the lines that bound it (centre, top, base, focus, the apex and the two sides), their
// four meeting points, and the matrix that maps the trapezoid onto the square from -1 to 1.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/matrix.h"
#include "game/core/vector.h"
#include "game/render/renderer.h"
#include "game/render/scene/plane_geometry.h"
#include "game/render/scene/shadow_map_constants.h"
#include "game/render/scene/shadow_map_renderer.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

constexpr u32 kVectorBytes = 16;
constexpr u32 kCornerCount = 8;
constexpr u32 kFirstFarCorner = 4;
constexpr u32 kNearAxis = 8;
constexpr u32 kFarAxis = 9;
constexpr u32 kStandInSideCorner = 3;

std::atomic<bool> trapezoidFaultLogged{false};

ShadowMapRenderer* TrapezoidRendererAt(u32 renderer) { return guest::View<ShadowMapRenderer>(renderer); }

// A division by zero in this frame's construction: the frame keeps the identity matrix.
void MarkTrapezoidFault(u32 renderer, const char* what) {
  TrapezoidRendererAt(renderer)->constructionFailed = 1;
  if (!trapezoidFaultLogged.exchange(true)) {
    zix::RenderLog().warn("Shadow-map renderer: the trapezoid divides by a zero {}; the frame keeps the identity "
                          "trapezoid matrix (logged once)",
                          what);
  }
}

u32 VolumePoint(u32 renderer, u32 i) {
  return renderer + offsetof(ShadowMapRenderer, volumePoints) + i * kVectorBytes;
}
u32 FieldPoint(u32 renderer, size_t offset, u32 i = 0) { return renderer + static_cast<u32>(offset) + i * kVectorBytes; }

void Point(u32 address, f32 x, f32 y, f32 z = 0.0f, f32 w = 1.0f) { maths::StoreFloat4(address, {x, y, z, w}); }

// The corner of 0..7 farthest (strictly, the first of equal ones) from the line through a and b;
// -1 when none is farther than the search floor.
s32 FarthestCorner(u32 renderer, u32 a, u32 b) {
  f32 best = *kSearchFloor;
  s32 taken = -1;
  for (u32 i = 0; i < kCornerCount; ++i) {
    const f32 d = SquaredDistanceToLine(VolumePoint(renderer, i), a, b);
    if (d > best) {
      best = d;
      taken = static_cast<s32>(i);
    }
  }
  return taken;
}

// The line (C + q, C - q) through the corner, or both points (0, 0, 0, 1) without one.
void LineThroughCorner(u32 renderer, u32 line, s32 corner, f32 qx, f32 qy) {
  if (corner < 0) {
    Point(line, 0.0f, 0.0f);
    Point(line + kVectorBytes, 0.0f, 0.0f);
    return;
  }
  const maths::Float4 c = maths::LoadFloat4(VolumePoint(renderer, static_cast<u32>(corner)));
  Point(line, c[0] + qx, c[1] + qy);
  Point(line + kVectorBytes, c[0] - qx, c[1] - qy);
}

// The side search: of the far corners on the given side of the turned centre line, the one whose
// direction from the apex opens the widest angle (the last of equal ones); -1 when none.
s32 WidestFarCorner(u32 renderer, u32 turn, bool upper) {
  guest::StackFrame frame;
  const u32 v = frame.Alloc(kVectorBytes);
  const maths::Float4 apex = maths::LoadFloat4(FieldPoint(renderer, offsetof(ShadowMapRenderer, apex)));
  const f32 scale = *kApexOffsetScale;
  f32 best = *kSearchFloor;
  s32 taken = -1;
  for (u32 i = kFirstFarCorner; i < kCornerCount; ++i) {
    const maths::Float4 c = maths::LoadFloat4(VolumePoint(renderer, i));
    maths::StoreFloat4(v, {scale * (c[0] - apex[0]), scale * (c[1] - apex[1]), scale * (c[2] - apex[2]), c[3]});
    TransformVector4InPlace(v, turn);
    maths::Float4 d = maths::LoadFloat4(v);
    const f32 length = maths::Length(d);
    for (u32 k = 0; k < 3; ++k) d[k] = length > 0.0f ? d[k] / length : 0.0f;
    if (upper ? !(d[1] > 0.0f) : !(d[1] < 0.0f)) continue;
    const f32 angle = std::atan2(std::fabs(d[1]), std::fabs(d[0]));
    if (angle >= best) {
      best = angle;
      taken = static_cast<s32>(i);
    }
  }
  return taken;
}

}  // namespace

void ShadowMapRenderer::BuildTrapezoidLines(u32 renderer) {
  const u32 owner = *RendererInstance;
  const u32 camera = owner != 0 ? static_cast<u32>(guest::View<Renderer>(owner)->currentView) : 0;
  if (camera == 0) return;
  RenderView::UpdateOrientation(camera);
  TrapezoidRendererAt(renderer)->constructionFailed = 0;

  guest::StackFrame frame;
  const u32 light = frame.Alloc(sizeof(Matrix44));
  const u32 m = frame.Alloc(sizeof(Matrix44));
  console::gfxutil::MatrixMultiply(light, renderer + offsetof(ShadowMapRenderer, lightViewMatrix),
                                   renderer + offsetof(ShadowMapRenderer, lightProjectionMatrix));
  console::gfxutil::MatrixMultiply(m, camera + offsetof(RenderView, camera), light);

  const ShadowMapRenderer* r = TrapezoidRendererAt(renderer);
  const f32 nearDistance = r->nearDistance;
  const f32 n = nearDistance > 1.0f ? nearDistance : 1.0f;
  const f32 f = r->farDistance;
  const f32 focusDepth = n + (f - n) * static_cast<f32>(r->focusFraction);
  const f32 s = std::sin(static_cast<f32>(r->viewAngle) * static_cast<f32>(*kHalfFactor));
  const f32 h = s * static_cast<f32>(*kAspectFactor);

  const f32 depths[2] = {n, f};
  for (u32 end = 0; end < 2; ++end) {
    const f32 z = depths[end];
    const u32 first = end * 4;
    Point(VolumePoint(renderer, first + 0), -z * h, -z * s, z);
    Point(VolumePoint(renderer, first + 1), -z * h, z * s, z);
    Point(VolumePoint(renderer, first + 2), z * h, z * s, z);
    Point(VolumePoint(renderer, first + 3), z * h, -z * s, z);
  }
  Point(VolumePoint(renderer, kNearAxis), 0.0f, 0.0f, n * static_cast<f32>(*kNearAxisFactor));
  Point(VolumePoint(renderer, kFarAxis), 0.0f, 0.0f, f * static_cast<f32>(*kFarAxisFactor));

  for (u32 i = 0; i < 10; ++i) {
    const u32 p = VolumePoint(renderer, i);
    TransformVector4InPlace(p, m);
    const maths::Float4 v = maths::LoadFloat4(p);
    if (v[3] == 0.0f) MarkTrapezoidFault(renderer, "w of a projected point");
    const f32 reciprocal = 1.0f / v[3];
    Point(p, v[0] * reciprocal, v[1] * reciprocal);
  }
  std::memcpy(guest::HostAddress(FieldPoint(renderer, offsetof(ShadowMapRenderer, nearAxisPoint))),
              guest::HostAddress(VolumePoint(renderer, kNearAxis)), kVectorBytes);

  // The centre line, extended about its middle.
  const f32 half = *kHalfFactor, extend = *kExtendFactor;
  maths::Float4 e8 = maths::LoadFloat4(VolumePoint(renderer, kNearAxis));
  maths::Float4 e9 = maths::LoadFloat4(VolumePoint(renderer, kFarAxis));
  const f32 mx = half * (e8[0] + e9[0]), my = half * (e8[1] + e9[1]);
  for (maths::Float4* e : {&e8, &e9}) {
    (*e)[0] = mx + extend * ((*e)[0] - mx);
    (*e)[1] = my + extend * ((*e)[1] - my);
    (*e)[2] = extend * (*e)[2];
  }
  maths::StoreFloat4(VolumePoint(renderer, kNearAxis), e8);
  maths::StoreFloat4(VolumePoint(renderer, kFarAxis), e9);

  // The focus point.
  const u32 focus = frame.Alloc(kVectorBytes);
  Point(focus, 0.0f, 0.0f, focusDepth);
  TransformVector4InPlace(focus, m);
  const maths::Float4 fv = maths::LoadFloat4(focus);
  if (fv[3] == 0.0f) MarkTrapezoidFault(renderer, "w of the focus point");
  const f32 focusReciprocal = 1.0f / fv[3];
  const f32 fpx = fv[0] * focusReciprocal, fpy = fv[1] * focusReciprocal;

  // The perpendicular of the centre line, the reference line through its far end, then the top
  // line through the corner farthest from it and the base line through the corner farthest from
  // the top line.
  const f32 qx = e8[1] - e9[1], qy = -(e8[0] - e9[0]);
  const u32 reference = frame.Alloc(2 * kVectorBytes);
  Point(reference, e9[0] + qx, e9[1] + qy);
  Point(reference + kVectorBytes, e9[0] - qx, e9[1] - qy);
  const u32 topLine = FieldPoint(renderer, offsetof(ShadowMapRenderer, topLine));
  const u32 baseLine = FieldPoint(renderer, offsetof(ShadowMapRenderer, baseLine));
  const s32 top = FarthestCorner(renderer, reference, reference + kVectorBytes);
  LineThroughCorner(renderer, topLine, top, qx, qy);
  const s32 base = FarthestCorner(renderer, topLine, topLine + kVectorBytes);
  LineThroughCorner(renderer, baseLine, base, qx, qy);

  const maths::Float4 b0 = maths::LoadFloat4(baseLine), b1 = maths::LoadFloat4(baseLine + kVectorBytes);
  const u32 focusLine = FieldPoint(renderer, offsetof(ShadowMapRenderer, focusLine));
  Point(focusLine, fpx + (b0[0] - b1[0]), fpy + (b0[1] - b1[1]));
  Point(focusLine + kVectorBytes, fpx + (b1[0] - b0[0]), fpy + (b1[1] - b0[1]));

  // The apex: behind the top line on the centre line, at the distance the focus point fixes.
  const u32 topCorner = VolumePoint(renderer, top >= 0 ? static_cast<u32>(top) : 0u);
  const f32 lambda = std::sqrt(SquaredDistanceToLine(topCorner, baseLine, baseLine + kVectorBytes));
  const maths::Float4 f0 = maths::LoadFloat4(focusLine), f1 = maths::LoadFloat4(focusLine + kVectorBytes);
  const u32 focusMiddle = frame.Alloc(kVectorBytes);
  Point(focusMiddle, half * (f0[0] + f1[0]), half * (f0[1] + f1[1]));
  const f32 delta = std::sqrt(SquaredDistanceToLine(focusMiddle, topLine, topLine + kVectorBytes));
  const f32 xi = TrapezoidRendererAt(renderer)->focusWeight;
  const f32 denominator = static_cast<f32>(*kFarAxisFactor) * delta - lambda - lambda * xi;
  if (denominator == 0.0f) MarkTrapezoidFault(renderer, "apex denominator");
  f32 eta = lambda * delta * (1.0f + xi) / denominator;
  if (eta < 0.0f) eta = -eta;

  const u32 meeting = frame.Alloc(kVectorBytes);
  IntersectLines2D(meeting, topLine, topLine + kVectorBytes, VolumePoint(renderer, kNearAxis),
                   VolumePoint(renderer, kFarAxis));
  maths::Float4 u{e8[0] - e9[0], e8[1] - e9[1], 0.0f, 0.0f};
  const f32 uLength = maths::Length(u);
  for (u32 k = 0; k < 2; ++k) u[k] = uLength != 0.0f ? u[k] / uLength : 0.0f;
  const maths::Float4 i = maths::LoadFloat4(meeting);
  const u32 apex = FieldPoint(renderer, offsetof(ShadowMapRenderer, apex));
  maths::StoreFloat4(apex, {i[0] + eta * u[0], i[1] + eta * u[1], i[2], 1.0f});

  // The sides: the far corners that open the widest angle on each side of the centre line.
  const maths::Float4 a = maths::LoadFloat4(apex);
  const f32 theta = std::atan2(e9[1] - a[1], e9[0] - a[0]);
  const u32 turn = frame.Alloc(sizeof(Matrix44));
  Matrix44::SetIdentity(turn);
  Matrix44::SetRotationZ(turn, -theta);
  const s32 sides[2] = {WidestFarCorner(renderer, turn, true), WidestFarCorner(renderer, turn, false)};
  for (u32 k = 0; k < 2; ++k) {
    const u32 corner = sides[k] >= 0 ? static_cast<u32>(sides[k]) : kStandInSideCorner;
    const maths::Float4 c = maths::LoadFloat4(VolumePoint(renderer, corner));
    maths::StoreFloat4(FieldPoint(renderer, offsetof(ShadowMapRenderer, sidePoints), k),
                       {a[0] + extend * (c[0] - a[0]), a[1] + extend * (c[1] - a[1]), a[2], c[3]});
  }
}

void ShadowMapRenderer::BuildTrapezoid(u32 renderer) {
  const u32 apex = FieldPoint(renderer, offsetof(ShadowMapRenderer, apex));
  const u32 upper = FieldPoint(renderer, offsetof(ShadowMapRenderer, sidePoints), 0);
  const u32 lower = FieldPoint(renderer, offsetof(ShadowMapRenderer, sidePoints), 1);
  const u32 base = FieldPoint(renderer, offsetof(ShadowMapRenderer, baseLine));
  const u32 top = FieldPoint(renderer, offsetof(ShadowMapRenderer, topLine));
  const u32 sides[4] = {lower, upper, upper, lower};
  const u32 lines[4] = {base, base, top, top};
  guest::StackFrame frame;
  const u32 corner = frame.Alloc(kVectorBytes);
  for (u32 k = 0; k < 4; ++k) {
    IntersectLines2D(corner, apex, sides[k], lines[k], lines[k] + kVectorBytes);
    std::memcpy(guest::HostAddress(FieldPoint(renderer, offsetof(ShadowMapRenderer, trapezoid), k)),
                guest::HostAddress(corner), kVectorBytes);
  }
}

void ShadowMapRenderer::BuildTrapezoidMatrix(u32 renderer) {
  for (u32 k = 0; k < 4; ++k) Point(FieldPoint(renderer, offsetof(ShadowMapRenderer, mappedCorners), k), 0.0f, 0.0f);
  const u32 result = renderer + offsetof(ShadowMapRenderer, trapezoidMatrix);
  if (TrapezoidRendererAt(renderer)->constructionFailed != 0) {
    Matrix44::SetIdentity(result);
    return;
  }
  const f32 half = *kHalfFactor, extend = *kExtendFactor;
  guest::StackFrame frame;
  enum { kT1, kR, kT2, kH, kS1, kN, kT3, kS2, kMatrixCount };
  u32 work[kMatrixCount];
  for (u32& w : work) {
    w = frame.Alloc(sizeof(Matrix44));
    Matrix44::SetIdentity(w);
  }
  auto set = [](u32 matrix, u32 row, u32 column, f32 value) { guest::StoreF32(matrix + 16 * row + 4 * column, value); };
  u32 t[4];
  for (u32 k = 0; k < 4; ++k) {
    t[k] = frame.Alloc(kVectorBytes);
    std::memcpy(guest::HostAddress(t[k]),
                guest::HostAddress(FieldPoint(renderer, offsetof(ShadowMapRenderer, trapezoid), k)), kVectorBytes);
  }
  auto at = [](u32 p) { return maths::LoadFloat4(p); };
  auto transform = [&](std::initializer_list<u32> points, u32 matrix) {
    for (u32 p : points) TransformVector4InPlace(p, matrix);
  };

  // T1: the middle of the top edge to the origin.
  set(work[kT1], 3, 0, -half * (at(t[2])[0] + at(t[3])[0]));
  set(work[kT1], 3, 1, -half * (at(t[2])[1] + at(t[3])[1]));
  transform({t[0], t[1], t[2], t[3]}, work[kT1]);
  // R: the top edge onto the x axis.
  const f32 ex = at(t[2])[0] - at(t[3])[0], ey = at(t[2])[1] - at(t[3])[1];
  const f32 length = std::sqrt(ex * ex + ey * ey);
  if (length != 0.0f) {
    const f32 c = ex / length, s = ey / length;
    set(work[kR], 0, 0, -c);
    set(work[kR], 0, 1, s);
    set(work[kR], 1, 0, -s);
    set(work[kR], 1, 1, -c);
  }
  transform({t[0], t[1], t[2], t[3]}, work[kR]);
  // T2: the meeting point of the sides to the origin.
  const u32 pa = frame.Alloc(kVectorBytes), pb = frame.Alloc(kVectorBytes), meeting = frame.Alloc(kVectorBytes);
  const maths::Float4 v0 = at(t[0]), v1 = at(t[1]), v2 = at(t[2]), v3 = at(t[3]);
  maths::StoreFloat4(pa, {v0[0] + extend * (v3[0] - v0[0]), v0[1] + extend * (v3[1] - v0[1]),
                          v0[2] + extend * (v3[2] - v0[2]), v0[3]});
  maths::StoreFloat4(pb, {v1[0] + extend * (v2[0] - v1[0]), v1[1] + extend * (v2[1] - v1[1]),
                          v1[2] + extend * (v2[2] - v1[2]), v1[3]});
  IntersectLines2D(meeting, t[0], pa, t[1], pb);
  set(work[kT2], 3, 0, -at(meeting)[0]);
  set(work[kT2], 3, 1, -at(meeting)[1]);
  transform({t[0], t[2]}, work[kT2]);
  // The middle of the top edge, taken through the same three steps.
  const u32 u = frame.Alloc(kVectorBytes);
  const maths::Float4 c2 = at(FieldPoint(renderer, offsetof(ShadowMapRenderer, trapezoid), 2));
  const maths::Float4 c3 = at(FieldPoint(renderer, offsetof(ShadowMapRenderer, trapezoid), 3));
  Point(u, half * (c2[0] + c3[0]), half * (c2[1] + c3[1]));
  transform({u}, work[kT1]);
  transform({u}, work[kR]);
  transform({u}, work[kT2]);
  if (at(u)[1] == 0.0f) return;
  // H: the shear that makes the trapezoid symmetric about the y axis.
  set(work[kH], 1, 0, -at(u)[0] / at(u)[1]);
  transform({t[0], t[2]}, work[kH]);
  // S1: the top corner to (1, 1).
  if (at(t[2])[0] == 0.0f || at(t[2])[1] == 0.0f) {
    MarkTrapezoidFault(renderer, "top corner coordinate");
    Matrix44::SetIdentity(result);
    return;
  }
  set(work[kS1], 0, 0, 1.0f / at(t[2])[0]);
  set(work[kS1], 1, 1, 1.0f / at(t[2])[1]);
  transform({t[0], t[2]}, work[kS1]);
  // N: the perspective step that makes the trapezoid a rectangle.
  set(work[kN], 1, 3, 1.0f);
  set(work[kN], 3, 1, 1.0f);
  set(work[kN], 3, 3, 0.0f);
  transform({t[0], t[2]}, work[kN]);
  // T3 and S2: y recentred and scaled onto the square.
  const maths::Float4 n0 = at(t[0]), n2 = at(t[2]);
  if (n0[3] == 0.0f || n2[3] == 0.0f) {
    MarkTrapezoidFault(renderer, "w after the perspective step");
    Matrix44::SetIdentity(result);
    return;
  }
  set(work[kT3], 3, 1, static_cast<f32>(*kSquareOffsetFactor) * (n0[1] / n0[3] + n2[1] / n2[3]));
  transform({t[0]}, work[kT3]);
  if (at(t[0])[1] == 0.0f) {
    MarkTrapezoidFault(renderer, "base corner y");
    Matrix44::SetIdentity(result);
    return;
  }
  set(work[kS2], 1, 1, -at(t[0])[3] / at(t[0])[1]);

  const u32 product = frame.Alloc(sizeof(Matrix44));
  std::memcpy(guest::HostAddress(product), guest::HostAddress(work[kT1]), sizeof(Matrix44));
  for (u32 k = kR; k < kMatrixCount; ++k) console::gfxutil::MatrixMultiply(product, product, work[k]);
  const Matrix44* p = guest::View<Matrix44>(product);
  for (u32 row = 0; row < 4; ++row) {
    for (u32 column = 0; column < 4; ++column) {
      if (!std::isfinite(static_cast<f32>(p->m[row][column]))) {
        MarkTrapezoidFault(renderer, "value (the matrix is not finite)");
        Matrix44::SetIdentity(result);
        return;
      }
    }
  }
  std::memcpy(guest::HostAddress(result), guest::HostAddress(product), sizeof(Matrix44));
  for (u32 k = 0; k < 4; ++k) {
    TransformVector4(FieldPoint(renderer, offsetof(ShadowMapRenderer, mappedCorners), k), result,
                     FieldPoint(renderer, offsetof(ShadowMapRenderer, trapezoid), k));
  }
}

}  // namespace game
