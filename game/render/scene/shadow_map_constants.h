// The shadow-map renderer's constants: read-only data of the program, their values ours (each
// value's reason is beside it in shadow_map_constants.cpp).
#pragma once

#include "game/core/vector.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// Trapezoid construction and its matrix.
extern guest::Constant<be<f32>> kHalfFactor;
extern guest::Constant<be<f32>> kAspectFactor;
extern guest::Constant<be<f32>> kNearAxisFactor;
extern guest::Constant<be<f32>> kFarAxisFactor;
extern guest::Constant<be<f32>> kSearchFloor;
extern guest::Constant<be<f32>> kExtendFactor;
extern guest::Constant<be<f32>> kApexOffsetScale;
extern guest::Constant<be<f32>> kSquareOffsetFactor;

// The renderer's defaults.
extern guest::Constant<be<f32>> kDefaultLightDistance;
extern guest::Constant<be<f32>> kDefaultLightYawAngle;
extern guest::Constant<be<f32>> kDefaultLightPitchAngle;
extern guest::Constant<be<f32>> kDefaultShadowViewAngle;
extern guest::Constant<be<f32>> kDefaultReceiverParameter;
extern guest::Constant<be<f32>> kDefaultCasterParameter;
extern guest::Constant<be<f32>> kDefaultShadowFarDistance;
extern guest::Constant<be<f32>> kDefaultShadowNearDistance;
extern guest::Constant<be<f32>> kDefaultFocusFraction;
extern guest::Constant<be<f32>> kDefaultFocusWeight;
extern guest::Constant<Vector3> kDefaultLightDirection;

// The light view.
extern guest::Constant<Vector3> kLightBaseDirection;
extern guest::Constant<Vector3> kCameraForwardAxis;
extern guest::Constant<be<f32>> kLightFieldOfView;

// The trapezoid diagram.
extern guest::Constant<be<f32>> kMarkerHalfSize;

// Line colours of the trapezoid diagram (32-bit ARGB).
inline constexpr u32 kDiagramCentreLineColour = 0xFF0000FF;
inline constexpr u32 kDiagramVolumeColour = 0xFFFF0000;
inline constexpr u32 kDiagramTopLineColour = 0xFF00FF00;
inline constexpr u32 kDiagramBaseLineColour = 0xFF0000FF;
inline constexpr u32 kDiagramSideLineColour = 0xFF008000;
inline constexpr u32 kDiagramApexColour = 0xFF0000FF;
inline constexpr u32 kDiagramFocusLineColour = 0x80008000;
inline constexpr u32 kDiagramTrapezoidColours[4] = {0xFFFF00FF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
inline constexpr u32 kDiagramMappedColour = 0xFFFF00FF;
inline constexpr u32 kDiagramAxisColour = 0xFF000000;

}  // namespace game
