// A camera: a scene node whose world matrix places it, with a viewport, projection parameters,
// the view, projection and view-projection matrices, its world axes and angles, and the
// projection of points to screen pixels.
#pragma once

#include "game/core/matrix.h"
#include "game/render/scene_node.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct RenderView {
  /*0x000*/ SceneNode node;
  /*0x0B0*/ Matrix44 projection;  // no value until the first Update
  /*0x0F0*/ Matrix44 viewMatrix;  // the inverse of the world matrix
  /*0x130*/ be<f32> secondBlock[16];
  /*0x170*/ Matrix44 viewProjection;
  /*0x1B0*/ be<f32> scale[4];
  /*0x1C0*/ be<u32> spareVector[4];
  /*0x1D0*/ be<s32> viewport[4];  // x, y, width, height in pixels
  /*0x1E0*/ be<u32> spareWord0;
  /*0x1E4*/ be<f32> factors[2];
  /*0x1EC*/ be<u32> spareWords[2];
  /*0x1F4*/ be<f32> nearDistance;
  /*0x1F8*/ be<f32> farDistance;
  /*0x1FC*/ be<f32> projectionDistance;  // pixels
  /*0x200*/ be<f32> fieldOfView;         // radians
  /*0x204*/ be<u32> spareWord1;
  /*0x208*/ be<f32> ranges[2][2];
  /*0x218*/ be<u32> spareWord2;
  /*0x21C*/ be<u32> pad_21C;
  /*0x220*/ Matrix44 camera;  // the inverse of the view matrix
  /*0x260*/ be<f32> forward[4];
  /*0x270*/ be<f32> up[4];
  /*0x280*/ be<f32> pitch;
  /*0x284*/ be<f32> yaw;
  /*0x288*/ be<u32> pad_288[2];

  static u32 Construct(u32 view);
  // Leaves the calling thread's slot, and the renderer, without a current view when the view is
  // the slot's current one (unless the slot is locked).
  static void Destruct(u32 view);
  static u32 Delete(u32 view, u32 flags);

  static void SetViewport(u32 view, s32 x, s32 y, s32 width, s32 height);
  static void SetFieldOfView(u32 view, f32 angle);
  // Projection, world, view and view-projection matrices, the children, then the orientation.
  static void Update(u32 view);
  // For a view whose owner writes the view matrix itself: the projection, then the world (camera
  // placement) as the view matrix's rigid inverse, the view-projection and the orientation.
  static void UpdateMatrices(u32 view);
  static void UpdateViewProjection(u32 view);
  static void UpdateOrientation(u32 view);
  // `count` four-float points to screen pixels (x right, y down), 16 bytes apart in both arrays.
  static void ProjectPoints(u32 view, u32 destination, u32 source, s32 count);
};
GUEST_OFFSET(RenderView, projection, 0x0B0);
GUEST_OFFSET(RenderView, viewport, 0x1D0);
GUEST_OFFSET(RenderView, camera, 0x220);
GUEST_SIZE(RenderView, 0x290);

// The projection distance from the field of view and the viewport's larger side: the distance at
// which one pixel is one unit, with `k` the part of the field of view that the cotangent takes.
void EvaluateAngleFloats(u32 view, f32 k);

// A left-handed perspective projection.
void BuildPerspectiveMatrix(u32 matrix, f32 fieldOfView, f32 aspect, f32 nearDistance, f32 farDistance);

extern guest::ClassTable RenderViewTable;

extern guest::Constant<be<f32>> ViewAngleFactor;
extern guest::Constant<be<f32>> DefaultFieldOfView;
extern guest::Constant<be<f32>> DefaultFarDistance;
extern guest::Constant<be<f32>> ViewRangeLimit;
extern guest::Constant<be<f32>> StandardAspect;
extern guest::Constant<be<f32>> WideAspect;
extern guest::Constant<be<f32>> ViewAxisFactor;
extern guest::Constant<be<f32>> PitchOutOfRange;
extern guest::Constant<be<f32>> PitchUpsideDownOffset;

}  // namespace game
