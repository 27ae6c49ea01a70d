#include <cstddef>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/vector.h"
#include "game/entity/motion/cmmd_component.h"
#include "game/entity/motion/entity_model.h"
#include "game/entity/motion/joint_pose.h"
#include "game/entity/motion/mctl_component.h"
#include "game/entity/motion/mctl_root_height.h"
#include "game/entity/motion/moho_component.h"
#include "game/entity/motion/motion_keys.h"
#include "game/entity/motion/motion_timing.h"
#include "game/entity/state_object.h"
#include "runtime/image/image_data.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// One 50 Hz display frame of motion time: a motion of the marker duration is shown for one whole
// display frame before a queued one takes over.
GUEST_CONST(be<f32>, MotionMarkerPeriod, guest::kDataSegment, 1.2f);

namespace {

// States whose motion is driven elsewhere: while an entity that does not log its states is in one,
// its pose is left as it is.
constexpr u32 kPoseFrozenStateFirst = 20500;
constexpr u32 kPoseFrozenStateLast = 21499;
// A duration that marks a motion to be shown at its start for a frame, then at its target.
constexpr f32 kMarkerDuration = 1.0f;

u32 MohoUpdateField(u32 record, size_t offset) { return record + static_cast<u32>(offset); }

void RunPoseRoutine(u32 object, u32 record, u32 joint, u32 work, f32 weight) {
  if (TransformRecordAt(record)->channelType == kSwingTwistChannels) {
    EvaluateChannelType7(object, record, 0, joint, work, weight);
  } else {
    EvaluateChannelPose(object, record, 0, joint, work, weight);
  }
}

void CopyVector(be<f32> (&to)[4], const be<f32> (&from)[4]) {
  for (u32 k = 0; k < 4; ++k) to[k] = from[k];
}

// Everything the update reads through a link; the first missing part is logged once per
// component and the update does nothing.
bool HasWhatTheUpdateNeeds(u32 object) {
  MohoComponent* m = MohoAt(object);
  const char* missing = nullptr;
  if (m->records == 0 || m->workMatrices == 0) {
    missing = "transform records or work matrices";
  } else if (m->mctl == 0) {
    missing = "MCTL component";
  } else if (MctlAt(m->mctl)->entity == 0) {
    missing = "entity";
  } else if (m->cmmd == 0) {
    missing = "CMMD component";
  } else if (CmmdAt(m->cmmd)->model == 0) {
    missing = "model";
  }
  if (missing == nullptr) return true;
  if (m->missingReported == 0) {
    zix::EntityLog().error("MoHo {:08X}: no {}; its pose is not updated", object, missing);
    m->missingReported = 1;
  }
  return false;
}

// The rotation blend's time, the switch to a queued motion at 50/25 Hz and the rotation.
void AdvanceRotation(u32 object, u32 record, u32 i, u32 work, f32 rate, bool pal) {
  TransformRecord* r = TransformRecordAt(record);
  AdvanceMotionTime(MohoUpdateField(record, offsetof(TransformRecord, current.time)), rate);
  if (pal) {
    const f32 duration = r->target.time;
    const f32 length = duration == kMarkerDuration ? static_cast<f32>(*MotionMarkerPeriod) : duration;
    const f32 advanced = r->current.time;
    if (advanced >= length && r->queued.time != 0.0f) {
      r->current.time = duration - static_cast<f32>(*MotionKeyScale);
      RunPoseRoutine(object, record, i, work, 0.0f);
      r->current.time = advanced - length;
      r->target.time = r->queued.time;
      CopyVector(r->target.rotation, r->queued.rotation);
      PrepareRecordTarget(record);
      r->queued.time = 0.0f;
    }
  }
  const MohoComponent* m = MohoAt(object);
  if (m->hold != 0) return;
  const f32 t1 = r->target.time;
  f32 progress = 0.0f;
  if (t1 != 0.0f) {
    progress = r->current.time / t1;
    if (progress > 1.0f) progress = 1.0f;
    if (t1 == kMarkerDuration && progress < 1.0f) progress = 0.0f;
  }
  if (m->finishBlends != 0) progress = 1.0f;
  if (m->jumpToEnd != 0) r->current.time = t1;
  RunPoseRoutine(object, record, i, work, 1.0f - progress);
}

// The position blend's time, the switch to a queued position at 50/25 Hz and the position.
void AdvancePosition(u32 object, u32 record, f32 rate, bool pal) {
  TransformRecord* r = TransformRecordAt(record);
  const MohoComponent* m = MohoAt(object);
  const bool snap = m->positionBlending == 0 || m->finishBlends != 0;
  if (snap) r->current.blendTime = 0.0f;
  AdvanceMotionTime(MohoUpdateField(record, offsetof(TransformRecord, current.blendTime)), rate);
  if (pal) {
    const f32 duration = r->target.blendTime;
    const f32 length = duration == kMarkerDuration ? static_cast<f32>(*MotionMarkerPeriod) : duration;
    if (r->current.blendTime >= length && r->queued.blendTime != 0.0f) {
      r->current.blendTime = r->current.blendTime - length;
      r->target.blendTime = r->queued.blendTime;
      r->queued.blendTime = 0.0f;
      CopyVector(r->startPosition, r->target.position);
      CopyVector(r->current.position, r->target.position);
      CopyVector(r->target.position, r->queued.position);
      ScalePositionTarget(record, MctlAt(MohoAt(object)->mctl)->positionScale);
    }
  }
  const f32 w0 = r->current.blendTime;
  const f32 w1 = r->target.blendTime;
  const f32 v = w1 == kMarkerDuration && w1 > w0 ? 0.0f : w0;
  if (w1 > w0) {
    LerpVector4(MohoUpdateField(record, offsetof(TransformRecord, current.position)),
                MohoUpdateField(record, offsetof(TransformRecord, target.position)),
                MohoUpdateField(record, offsetof(TransformRecord, startPosition)), v / w1);
  } else {
    CopyVector(r->current.position, r->target.position);
  }
  if (snap) {
    CopyVector(r->current.position, r->target.position);
    CopyVector(r->startPosition, r->target.position);
  }
}

u32 JointDestination(u32 model, u16 node) {
  return node == kNoModelNode ? ModelTransformMatrix(model) : ModelNodeMatrix(model, node);
}

void StoreTranslation(u32 destination, f32 x, f32 y, f32 z) {
  guest::StoreF32(destination + 48, x);
  guest::StoreF32(destination + 52, y);
  guest::StoreF32(destination + 56, z);
  guest::StoreF32(destination + 60, 1.0f);
}

void WriteJoints(u32 object, u32 count) {
  const u32 cmmd = MohoAt(object)->cmmd;
  const u32 model = CmmdAt(cmmd)->model;
  for (u32 i = 0; i < count; ++i) {
    const u32 work = MohoWorkMatrix(object, i);
    console::gfxutil::MatrixMultiply(work, work, MohoLocalMatrix(object, i));
    const u32 destination = JointDestination(model, CmmdComponent::GetNodeIndex(cmmd, i));
    if (destination == 0) continue;
    for (u32 k = 0; k < 12; ++k) guest::Store32(destination + 4 * k, guest::Load32(work + 4 * k));
    const TransformRecord* r = TransformRecordAt(MohoRecord(object, i));
    if (i == 0 || r->target.blendTime != 0.0f) {
      StoreTranslation(destination, r->current.position[0], r->current.position[1], r->current.position[2]);
    }
  }
  if (count == 0) return;
  const TransformRecord* root = TransformRecordAt(MohoRecord(object, 0));
  const f32 x = root->current.position[0];
  const f32 z = root->current.position[2];
  const f32 y = UpdateMctlRootHeight(MohoAt(object)->mctl, root->current.position[1]);
  if (const u32 destination = JointDestination(model, CmmdComponent::GetNodeIndex(cmmd, 0)); destination != 0) {
    StoreTranslation(destination, x, y, z);
  }
}

}  // namespace

void MohoComponent::Update(u32 object) {
  if (!HasWhatTheUpdateNeeds(object)) return;
  const u32 mctl = MohoAt(object)->mctl;
  const u32 entity = MctlAt(mctl)->entity;
  const StateObject* e = guest::View<StateObject>(entity);
  const u32 state = e->stateId & kPackedStateIdMask;
  if (e->stateLogMode == 0 && state >= kPoseFrozenStateFirst && state <= kPoseFrozenStateLast) return;

  const bool pal = IsFiftyHertzDisplay() != 0;
  const u32 cmmd = MohoAt(object)->cmmd;
  const s32 signedCount = MohoAt(object)->recordCount;
  const u32 count = signedCount > 0 ? static_cast<u32>(signedCount) : 0;
  for (u32 i = 0; i < count; ++i) {
    if (CmmdComponent::GetNodeIndex(cmmd, i) == kNoModelNode) continue;
    const u32 record = MohoRecord(object, i);
    const f32 rate = MctlAt(mctl)->playbackRate;
    AdvanceRotation(object, record, i, MohoWorkMatrix(object, i), rate, pal);
    if (i > 0 && TransformRecordAt(record)->target.blendTime == 0.0f) continue;
    AdvancePosition(object, record, rate, pal);
  }
  MohoAt(object)->finishBlends = 0;
  MohoAt(object)->jumpToEnd = 0;

  if (MohoAt(object)->hold != 0) return;
  WriteJoints(object, count);
  if (MohoAt(object)->applyToModel != 0) {
    CmmdComponent::SetModelTransform(cmmd, entity + static_cast<u32>(offsetof(StateObject, angles)));
  }
}

}  // namespace game
