#include "game/entity/motion/mctl_component.h"

#include "game/core/heap.h"
#include "game/entity/component_lookup.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

// A quarter of a second of motion time for the root height to reach a new scale: long enough not
// to pop, short enough to finish within a move.
GUEST_CONST(be<f32>, MctlDefaultBlendDuration, guest::kDataSegment, 0.25f);

namespace {

u32 EntityField(u32 entity, size_t offset) { return entity != 0 ? entity + static_cast<u32>(offset) : 0; }

// Node, links and defaults; the three constructor forms differ only in how they find the entity
// and the node map.
u32 ConstructMctl(u32 object, u32 entity, u32 jointMap) {
  TaggedNode::Construct(object, MakeTag("MCTL"), 0);
  MctlComponent* m = MctlAt(object);
  m->node.classTable = MctlComponentTable.address();
  m->node.payload = object;
  m->entity = entity;
  m->stateIdRef = EntityField(entity, offsetof(StateObject, stateId));
  m->subStateRef = EntityField(entity, offsetof(StateObject, subState));
  m->stateParamRef = EntityField(entity, offsetof(StateObject, stateParam));
  m->frameTimeRef = EntityField(entity, offsetof(StateObject, stateTimer));
  m->stateAuxRef = EntityField(entity, offsetof(StateObject, stateAux));
  m->frameTime2Ref = EntityField(entity, offsetof(StateObject, stateTimerStart));
  m->jointMap = jointMap;
  m->heightScale = 1.0f;
  m->blendStartScale = 1.0f;
  m->blendElapsed = 0.0f;
  m->blendDuration = static_cast<f32>(*MctlDefaultBlendDuration);
  m->targetScale = 1.0f;
  m->followPartnerScale = 0;
  m->partnerIndex = -1;
  m->heightOffset = 0.0f;
  m->transitionStarted = 0;
  m->transitionCountdown = 0;
  m->motionRecord = 0;
  m->mirror = 0;
  m->auxScaleA = 1.0f;
  m->auxWordA = 0;
  m->positionScale = 0.0f;
  m->playbackRate = 1.0f;
  m->ownedObject = 0;
  m->auxWordB = 0;
  m->scaleClass = 2;
  m->scaleOverride = 0.0f;
  return object;
}

// A component built without an entity has no words to write into: the write is dropped.
bool StoreThroughLink(u32 object, u32 link, const char* what) {
  if (link != 0) return true;
  zix::EntityLog().warn("MCTL {:08X}: no entity to write the {} into; not written", object, what);
  return false;
}

}  // namespace

u32 MctlComponent::ConstructFromList(u32 object, u32 listNode) {
  const u32 entity = FindComponent(listNode, MakeTag("CHAR"));
  if (entity == 0) {
    zix::EntityLog().warn("MCTL {:08X}: its component list has no 'CHAR' entity; the state links stay 0", object);
  }
  return ConstructMctl(object, entity, FindComponent(listNode, MakeTag("CMMD")));
}

u32 MctlComponent::ConstructFromListAndEntity(u32 object, u32 listNode, u32 entity) {
  return ConstructMctl(object, entity, FindComponent(listNode, MakeTag("CMMD")));
}

u32 MctlComponent::Construct(u32 object, u32 entity, u32 jointMap) { return ConstructMctl(object, entity, jointMap); }

u32 MctlComponent::DeletingDestructor(u32 object, u32 flags) {
  MctlAt(object)->node.classTable = MctlComponentTable.address();
  if (const u32 owned = MctlAt(object)->ownedObject; owned != 0) guest::CallVirtual<void>(owned, 0, 1u);
  MctlAt(object)->ownedObject = 0;
  TaggedNode::Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void MctlComponent::SetState(u32 object, u32 stateId, u32 subState, u32 parameter, s32 frame) {
  MctlComponent* m = MctlAt(object);
  m->scaleClass = 2;
  m->scaleOverride = 0.0f;
  const f32 time = static_cast<f32>(frame);
  if (const u32 entity = m->entity; entity != 0) {
    RunSetterWithFlag(entity, stateId, subState, parameter, time);
    return;
  }
  if (StoreThroughLink(object, m->stateIdRef, "state id")) guest::Store32(m->stateIdRef, stateId);
  if (StoreThroughLink(object, m->subStateRef, "sub-state")) guest::Store32(m->subStateRef, subState);
  if (StoreThroughLink(object, m->stateParamRef, "state parameter")) guest::Store32(m->stateParamRef, parameter);
  if (StoreThroughLink(object, m->frameTimeRef, "state timer")) guest::StoreF32(m->frameTimeRef, time);
  if (StoreThroughLink(object, m->frameTime2Ref, "timer start")) guest::StoreF32(m->frameTime2Ref, time);
}

void MctlComponent::SetFrameTime(u32 object, s32 frame) {
  const u32 link = MctlAt(object)->frameTimeRef;
  if (StoreThroughLink(object, link, "state timer")) guest::StoreF32(link, static_cast<f32>(frame));
}

void MctlComponent::ResetMirrorAndScaleOverride(u32 object) {
  MctlAt(object)->mirror = 0;
  MctlAt(object)->scaleOverride = 0.0f;
}

void MctlComponent::SetMotionRecord(u32 object, u32 record) { MctlAt(object)->motionRecord = record; }

GUEST_FUNCTION_AUTO(MctlComponent::DeletingDestructor);
GUEST_FUNCTION_AUTO(MctlComponent::SetState);
GUEST_FUNCTION_AUTO(MctlComponent::SetFrameTime);
GUEST_FUNCTION_AUTO(MctlComponent::ResetMirrorAndScaleOverride);

GUEST_CLASS_TABLE_EXTENDED(MctlComponentTable, TaggedNodeTable, TaggedNode::kSlotCount, MctlComponent::kSlotCount,
                           {{TaggedNode::kDeletingDestructorSlot, MctlComponent::DeletingDestructor},
                            {MctlComponent::kSetStateSlot, MctlComponent::SetState},
                            {MctlComponent::kSetFrameTimeSlot, MctlComponent::SetFrameTime},
                            {MctlComponent::kResetMirrorAndScaleOverrideSlot,
                             MctlComponent::ResetMirrorAndScaleOverride}});

}  // namespace game
