// Turning an entity about its vertical axis: the yaw changes, and the pose already on screen, held
// in the first transform record of the entity's MoHo component (or of its 'S3MW' component, which
// has the same layout), turns with it instead of snapping. Scripts leave the change in the
// entity's pendingYaw; ApplyPendingYaw applies it.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The two fixed turns about z around the yaw change in the pose matrices: M x Rz(A0) x Ry(-d) x Rz(B0).
extern guest::Constant<be<f32>> PoseYawFrameIn;
extern guest::Constant<be<f32>> PoseYawFrameOut;

// Adds `change` (negated for an entity whose sides are swapped) to the entity's yaw, wrapped once
// into the half-turn range, and turns the rotation rows of the pose holder's two pose matrices by
// it. The component and the word are not read.
void ComposeMoHoTransform(u32 component, u32 entity, u32 word, u32 node, f32 change);
// The character entity's pendingYaw applied and cleared; nothing for a null entity or 0.0.
void ApplyPendingYaw(u32 entity);
// |a - b| the short way round: at most half a turn.
f32 AngleDistance(u32 a, f32 b);

}  // namespace game
