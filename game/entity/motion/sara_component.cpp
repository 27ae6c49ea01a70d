#include "game/entity/motion/sara_component.h"

#include "game/entity/motion/transform_record.h"
#include "game/entity/state_object.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

// Far below any floor a pose reaches: no real height is ever this value.
GUEST_CONST(be<f32>, DeltaStepScale, guest::kDataSegment, -100000.0f);

namespace {

SaraComponent* SaraAt(u32 object) { return guest::View<SaraComponent>(object); }

// Takes the travel of one horizontal axis over: the sums lose it and the current position is 0.
void FoldTravel(TransformRecord* t, u32 axis) {
  const f32 delta = t->current.position[axis];
  t->startPosition[axis] = t->startPosition[axis] - delta;
  t->target.position[axis] = t->target.position[axis] - delta;
  t->current.position[axis] = 0.0f;
}

}  // namespace

u32 SaraComponent::Construct(u32 object, u32 entity, u32 trackedValues) {
  TaggedNode::Construct(object, MakeTag("SARA"), 0);
  SaraComponent* s = SaraAt(object);
  s->node.payload = object;
  s->node.classTable = SaraComponentTable.address();
  s->entity = entity;
  s->trackedValues = trackedValues;
  return object;
}

void UpdateTrackedFloatDeltas(u32 component, f32 height) {
  if (component == 0) return;
  const u32 entity = SaraAt(component)->entity;
  const u32 point = entity != 0 ? static_cast<u32>(guest::View<StateObject>(entity)->locationRef) : 0;
  if (point == 0) {
    zix::EntityLog().warn("SARA {:08X}: entity {:08X} has no reference point; nothing moved", component, entity);
    return;
  }
  StateObject* e = guest::View<StateObject>(entity);
  e->location[0] = guest::LoadF32(point);
  e->location[2] = guest::LoadF32(point + 8);
  const u32 tracked = SaraAt(component)->trackedValues;
  TransformRecord* t = tracked != 0 ? guest::View<TransformRecord>(tracked) : nullptr;
  if (t != nullptr) {
    FoldTravel(t, 0);
    FoldTravel(t, 2);
  }
  if (height == static_cast<f32>(*DeltaStepScale)) return;
  e->location[1] = height;
  if (t == nullptr) return;
  const f32 offset = (guest::LoadF32(point + 4) - height) / static_cast<f32>(e->scaleMultiplier);
  const f32 change = offset - static_cast<f32>(t->current.position[1]);
  t->current.position[1] = offset;
  t->startPosition[1] = t->startPosition[1] + change;
  t->target.position[1] = t->target.position[1] + change;
}

GUEST_CLASS_TABLE_DERIVED(SaraComponentTable, TaggedNodeTable, TaggedNode::kSlotCount,
                          {{TaggedNode::kDeletingDestructorSlot, TaggedNode::DeletingDestructor}});

}  // namespace game
