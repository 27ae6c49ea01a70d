// The common layout of the tagged entities (the character, stage, ring and CMAD entities): the
// StateObject, the two registry parts, then the head of the component list, tagged with the
// entity's class tag and carrying the entity as its payload. The entity classes place their own
// members after it.
#pragma once

#include "game/core/registered_object.h"
#include "game/core/tagged_node.h"
#include "game/entity/state_object.h"

namespace game {

struct Entity {
  /*0x000*/ StateObject state;
  /*0x4C0*/ RegisteredObject registered;      // per-frame update
  /*0x4D0*/ RegisteredObjectSecondary drawn;  // draw category
  /*0x4E0*/ TaggedNode components;            // head of the component list
};
GUEST_OFFSET(Entity, registered, 0x4C0);
GUEST_OFFSET(Entity, drawn, 0x4D0);
GUEST_OFFSET(Entity, components, 0x4E0);
GUEST_SIZE(Entity, 0x500);

}  // namespace game
