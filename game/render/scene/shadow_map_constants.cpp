#include "game/render/scene/shadow_map_constants.h"

#include <numbers>

namespace game {

// Half angles and midpoints.
GUEST_CONST(be<f32>, kHalfFactor, guest::kDataSegment, 0.5f);
// The view volume's horizontal extent for a wide (16:9) picture.
GUEST_CONST(be<f32>, kAspectFactor, guest::kDataSegment, 16.0f / 9.0f);
// The near axis point on the near plane.
GUEST_CONST(be<f32>, kNearAxisFactor, guest::kDataSegment, 1.0f);
// Twice the far distance: the trapezoidal map's apex formula takes 2δ (the 80 % rule of the
// technique), and the far axis point then lies beyond every far corner.
GUEST_CONST(be<f32>, kFarAxisFactor, guest::kDataSegment, 2.0f);
// Below every distance and angle the searches meet, so the first candidate is always taken; the
// diagram's axes then run across the whole square.
GUEST_CONST(be<f32>, kSearchFloor, guest::kDataSegment, -1.0f);
// Doubling keeps the extended centre line's far end beyond the view volume, so the corner farthest
// from it is the one nearest the camera.
GUEST_CONST(be<f32>, kExtendFactor, guest::kDataSegment, 2.0f);
// The side search normalises the offsets, so only the sign matters.
GUEST_CONST(be<f32>, kApexOffsetScale, guest::kDataSegment, 1.0f);
// Recentres y on the square from -1 to 1 (half the sum, negated).
GUEST_CONST(be<f32>, kSquareOffsetFactor, guest::kDataSegment, -0.5f);

// The light sits 1000 units from what it lights, beyond a scene's extent; the near and far
// offsets (-500, +500) then bound 1000 units of depth around it.
GUEST_CONST(be<f32>, kDefaultLightDistance, guest::kDataSegment, 1000.0f);
// About 57 degrees below the horizon, turned a little off the camera's heading: long enough
// shadows to read the ground, never a light along the view.
GUEST_CONST(be<f32>, kDefaultLightYawAngle, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, kDefaultLightPitchAngle, guest::kDataSegment, 0.5f);
// The cameras' default field of view (60 degrees).
GUEST_CONST(be<f32>, kDefaultShadowViewAngle, guest::kDataSegment, std::numbers::pi_v<f32> / 3.0f);
// A receiver's depth bias in the light's depth range, and a caster's depth scale of 1.
GUEST_CONST(be<f32>, kDefaultReceiverParameter, guest::kDataSegment, 0.002f);
GUEST_CONST(be<f32>, kDefaultCasterParameter, guest::kDataSegment, 1.0f);
// The part of the view that receives shadows: from the camera out to 2000 units, the focus a
// third of the way in, weighted towards the near half.
GUEST_CONST(be<f32>, kDefaultShadowFarDistance, guest::kDataSegment, 2000.0f);
GUEST_CONST(be<f32>, kDefaultShadowNearDistance, guest::kDataSegment, 1.0f);
GUEST_CONST(be<f32>, kDefaultFocusFraction, guest::kDataSegment, 0.3f);
GUEST_CONST(be<f32>, kDefaultFocusWeight, guest::kDataSegment, 0.6f);
// Straight down until the first light view is computed.
GUEST_CONST(Vector3, kDefaultLightDirection, guest::kDataSegment, Vector3{0.0f, -1.0f, 0.0f});

// The light's own forward axis before the two angles turn it.
GUEST_CONST(Vector3, kLightBaseDirection, guest::kDataSegment, Vector3{0.0f, 0.0f, 1.0f});
// The camera's looking axis in its own space, whose turned x and z give its heading.
GUEST_CONST(Vector3, kCameraForwardAxis, guest::kDataSegment, Vector3{0.0f, 0.0f, 1.0f});
// 45 degrees: the light's frustum over the focus region at the light distance.
GUEST_CONST(be<f32>, kLightFieldOfView, guest::kDataSegment, std::numbers::pi_v<f32> / 4.0f);

// A fiftieth of the square's half side: visible, never hiding the lines.
GUEST_CONST(be<f32>, kMarkerHalfSize, guest::kDataSegment, 0.02f);

}  // namespace game
