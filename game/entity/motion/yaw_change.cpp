#include "game/entity/motion/yaw_change.h"

#include <cmath>
#include <cstddef>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/angle.h"
#include "game/core/matrix.h"
#include "game/entity/character/character_entity.h"
#include "game/entity/component_lookup.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Our skeletons' root joint is upright in the entity's own frame, so the yaw turns it about its own
// y axis: no frame change on either side.
GUEST_CONST(be<f32>, PoseYawFrameIn, guest::kDataSegment, 0.0f);
GUEST_CONST(be<f32>, PoseYawFrameOut, guest::kDataSegment, 0.0f);

namespace {

// Rows 0..2 of `pose` become those of pose x A x R x B (row 3 kept; the translation plays no part).
void TurnPoseMatrix(u32 pose, u32 a, u32 r, u32 b, bool unitW) {
  guest::StackFrame frame;
  const u32 l = frame.Alloc(sizeof(Matrix44));
  for (u32 k = 0; k < 16; ++k) guest::Store32(l + 4 * k, guest::Load32(pose + 4 * k));
  for (u32 k = 0; k < 3; ++k) guest::StoreF32(l + 48 + 4 * k, 0.0f);
  if (unitW) guest::StoreF32(l + 60, 1.0f);
  console::gfxutil::MatrixMultiply(l, l, a);
  console::gfxutil::MatrixMultiply(l, l, r);
  console::gfxutil::MatrixMultiply(l, l, b);
  for (u32 k = 0; k < 12; ++k) guest::Store32(pose + 4 * k, guest::Load32(l + 4 * k));
}

}  // namespace

void ComposeMoHoTransform(u32 /*component*/, u32 entity, u32 /*word*/, u32 node, f32 change) {
  if (entity == 0) return;
  StateObject* e = guest::View<StateObject>(entity);
  if (e->sidesSwapped != 0) change = -change;
  const maths::AngleRange range = maths::LoadAngleRange();
  f32 yaw = static_cast<f32>(e->angles[1]) + change;
  e->angles[1] = yaw;
  if (yaw > range.half_turn) {
    yaw = yaw - range.full_turn;
  } else if (yaw < range.range_low) {
    yaw = yaw + range.full_turn;
  }
  e->angles[1] = yaw;

  u32 holder = GetMoHoComponent(node);
  if (holder == 0) holder = FindComponent(node, MakeTag("S3MW"));
  if (holder == 0) return;
  const u32 records = MohoAt(holder)->records;
  if (records == 0) return;

  guest::StackFrame frame;
  const u32 r = frame.Alloc(sizeof(Matrix44));
  const u32 a = frame.Alloc(sizeof(Matrix44));
  const u32 b = frame.Alloc(sizeof(Matrix44));
  Matrix44::SetRotationY(r, -change);
  Matrix44::SetRotationZ(a, *PoseYawFrameIn);
  Matrix44::SetRotationZ(b, *PoseYawFrameOut);
  TurnPoseMatrix(records + static_cast<u32>(offsetof(TransformRecord, poseMatrix)), a, r, b, false);
  TurnPoseMatrix(records + static_cast<u32>(offsetof(TransformRecord, targetMatrix)), a, r, b, true);
}

void ApplyPendingYaw(u32 entity) {
  if (entity == 0) return;
  const f32 pending = guest::View<CharacterEntity>(entity)->pendingYaw;
  if (pending == 0.0f) return;
  const u32 list = entity + static_cast<u32>(offsetof(Entity, components));
  ComposeMoHoTransform(GetSaraComponent(list), entity, 0, list, pending);
  guest::View<CharacterEntity>(entity)->pendingYaw = 0.0f;
}

f32 AngleDistance(u32 a, f32 b) {
  const maths::AngleRange range = maths::LoadAngleRange();
  const f32 e = std::fabs(guest::LoadF32(a) - b);
  return e > range.half_turn ? std::fabs(range.full_turn - e) : e;
}

}  // namespace game
