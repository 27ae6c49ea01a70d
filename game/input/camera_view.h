// A renderer view steered by a position and two sets of Euler angles instead of a matrix. Built on
// the calling thread's current view, so that it starts where that view looked; every rebuild makes
// it the thread's current view and, with a focus entity, widens the scene's depth range to keep
// the entity inside.
#pragma once

#include "game/render/render_view.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct CameraView {
  /*0x000*/ RenderView view;
  /*0x290*/ be<f32> position[4];  // x, y, z, w
  /*0x2A0*/ be<f32> anglesA[4];   // the rotation R applied after T
  /*0x2B0*/ be<f32> anglesB[4];   // the rotation of T, which also carries the translation
  /*0x2C0*/ be<f32> homePosition[4];
  /*0x2D0*/ be<f32> homeAnglesA[4];
  /*0x2E0*/ be<f32> homeAnglesB[4];
  /*0x2F0*/ be<u32> focus;  // StateObject kept inside the depth range, or 0
  /*0x2F4*/ be<u32> pad_2F4[3];

  static u32 Construct(u32 camera);
  static void Destruct(u32 camera);
  static u32 Delete(u32 camera, u32 flags);
  // View matrix = inverse of (T(position, anglesB) x R(anglesA)), then the derived matrices, the
  // thread's current view and the depth range.
  static void UpdateView(u32 camera);
  static void FitDepthRangeToFocus(u32 camera);
};
GUEST_OFFSET(CameraView, position, 0x290);
GUEST_OFFSET(CameraView, anglesA, 0x2A0);
GUEST_OFFSET(CameraView, homePosition, 0x2C0);
GUEST_OFFSET(CameraView, focus, 0x2F0);
GUEST_SIZE(CameraView, 0x300);

extern guest::ClassTable CameraViewTable;

extern guest::Constant<be<f32>> CameraDefaultDistance;
extern guest::Constant<be<f32>> CameraViewParameter;
extern guest::Constant<be<f32>> CameraDefaultNear;
extern guest::Constant<be<f32>> CameraDefaultFar;
extern guest::Constant<be<f32>> CameraDepthMargin;

}  // namespace game
