// The SARA component keeps an entity's reference point in step with its pose: it copies the
// horizontal coordinates of the point that the entity's locationRef designates into the entity's
// own location, optionally sets its height, and moves the root joint's motion state by the same
// amounts, so that the root's own travel is taken over by the entity.
#pragma once

#include "game/core/tagged_node.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

struct SaraComponent {
  /*0x00*/ TaggedNode node;        // tag 'SARA', payload the component
  /*0x20*/ be<u32> trackedValues;  // the root joint's TransformRecord, or 0
  /*0x24*/ be<u32> entity;         // the owning StateObject

  static u32 Construct(u32 object, u32 entity, u32 trackedValues);
};
GUEST_OFFSET(SaraComponent, trackedValues, 0x20);
GUEST_SIZE(SaraComponent, 0x28);

extern guest::ClassTable SaraComponentTable;
// The height that leaves the entity's height alone.
extern guest::Constant<be<f32>> DeltaStepScale;

// location x, z = the designated point's; the tracked x and z travel folded into the target and
// start positions. Unless `height` is DeltaStepScale: location y = height and the tracked height
// offset becomes (point y - height) / scaleMultiplier, its change added to the target and start
// heights. Nothing for a null component.
//
// Tracked values (the root's transform record): current position = the travel not yet taken over
// (deltaX, deltaY, deltaZ); target position = sums A; start position = sums B.
void UpdateTrackedFloatDeltas(u32 component, f32 height);

}  // namespace game
