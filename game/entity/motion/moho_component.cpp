#include "game/entity/motion/moho_component.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/entity/component_lookup.h"
#include "game/entity/play_state.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

u32 MohoComponent::Construct(u32 object, u32 owner, s32 count, s32 variant) {
  TaggedNode::Construct(object, MakeTag("MoHo"), 0);
  MohoComponent* m = MohoAt(object);
  m->node.payload = object;
  m->mirrorVariant = variant;
  m->positionBlending = 1;
  m->indexWord = -1;
  m->finishBlends = 0;
  m->jumpToEnd = 0;
  m->node.classTable = MohoComponentTable.address();
  for (auto& word : m->slotWords) word = -1;
  m->missingReported = 0;
  m->mctl = GetMctlComponent(owner);
  m->cmmd = FindComponent(owner, MakeTag("CMMD"));

  // The local matrices have room for kMohoRecordRoom records: more would be written past them.
  if (count < 0 || static_cast<u32>(count) > kMohoRecordRoom) {
    zix::EntityLog().error("MoHo {:08X}: {} records asked, room for {}; none made", object, count, kMohoRecordRoom);
    m->recordCount = 0;
    m->records = 0;
  } else {
    m->recordCount = count;
    const u32 records = OperatorNewArray(static_cast<u32>(count) * static_cast<u32>(sizeof(TransformRecord)));
    MohoAt(object)->records = records;
  }
  const u32 work = OperatorNewArray(kMohoWorkMatrixCount * static_cast<u32>(sizeof(Matrix44)));
  MohoAt(object)->workMatrices = work;

  Setup(object, PlayState->playMode, owner, variant);
  m = MohoAt(object);
  m->applyToModel = 1;
  m->poseWord = 0;
  m->hold = 0;
  return object;
}

void MohoComponent::Destruct(u32 object) {
  MohoComponent* m = MohoAt(object);
  m->node.classTable = MohoComponentTable.address();
  if (const u32 work = m->workMatrices; work != 0) FreeHeapBlock(work, kHeapBlockArray);
  MohoAt(object)->workMatrices = 0;
  if (const u32 records = MohoAt(object)->records; records != 0) FreeHeapBlock(records, kHeapBlockArray);
  MohoAt(object)->records = 0;
  TaggedNode::Destruct(object);
}

u32 MohoComponent::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, kHeapBlockObject);
  return object;
}

void MohoComponent::ResetPose(u32 object) {
  MohoAt(object)->poseWord = 0;
  MohoAt(object)->hold = 0;
}

GUEST_FUNCTION_AUTO(MohoComponent::DeletingDestructor);
GUEST_FUNCTION_AUTO(MohoComponent::Update);
GUEST_FUNCTION_AUTO(MohoComponent::ResetPose);

GUEST_CLASS_TABLE_EXTENDED(MohoComponentTable, TaggedNodeTable, TaggedNode::kSlotCount, MohoComponent::kSlotCount,
                           {{TaggedNode::kDeletingDestructorSlot, MohoComponent::DeletingDestructor},
                            {MohoComponent::kUpdateSlot, MohoComponent::Update},
                            {MohoComponent::kResetPoseSlot, MohoComponent::ResetPose}});

}  // namespace game
