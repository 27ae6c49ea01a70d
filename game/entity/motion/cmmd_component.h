// The CMMD component, an animated entity's node map: at construction it resolves the 34 well-known
// node names into the model's node indices, so motion code addresses nodes by their position in
// that list (0..33). It also builds a node's rest rotation as a matrix and places the whole model
// from three angles and a position.
//
// The model is the entity's ModelInstanceBase: a node is a bone, its rest rotation the bone's
// angles, and the model's transform its local matrix, after which the model's pose update runs.
#pragma once

#include "game/core/tagged_node.h"
#include "game/entity/motion/node_names.h"
#include "runtime/base/types.h"
#include "runtime/memory/be.h"
#include "runtime/memory/guest_memory.h"

namespace game {

inline constexpr u16 kNoModelNode = 0xFFFF;

struct CmmdComponent {
  /*0x00*/ TaggedNode node;  // tag 'CMMD', payload the component; TaggedNode's class table
  /*0x20*/ be<u32> owner;    // not written here
  /*0x24*/ be<u32> model;    // the entity's model object, or 0
  /*0x28*/ be<u16> nodeIndex[kWellKnownNodeCount];  // kNoModelNode: the model has no such node

  // Resolves the 34 names against the model (without a model every entry is kNoModelNode).
  static u32 Construct(u32 object, u32 model);
  // Entry `position` of the table; kNoModelNode for a position outside 0..33.
  static u16 GetNodeIndex(u32 object, u32 position);
  // The rotation of the node's rest angles, or the identity for a node the model lacks.
  static void GetNodeRestRotation(u32 object, u32 out, u32 position);
  // Pose = two rows of four floats: three angles (the fourth not read), then the position. The
  // model's transform becomes the angles' rotation with the pose's position row (all four floats);
  // then the model is told, also for a null pose. Nothing without a model.
  static void SetModelTransform(u32 object, u32 pose);
};
GUEST_OFFSET(CmmdComponent, model, 0x24);
GUEST_OFFSET(CmmdComponent, nodeIndex, 0x28);
GUEST_SIZE(CmmdComponent, 0x6C);

inline CmmdComponent* CmmdAt(u32 address) { return guest::View<CmmdComponent>(address); }

// The model's index of well-known node `position` (its low 16 bits); kNoModelNode for a position
// outside 0..33 or a null model.
u16 FindWellKnownNode(u32 position, u32 model);
// The model's index of the node named in name slot `slot`; kNoModelNode for a slot outside 0..50
// or a null model.
u16 LookupNodeInNameSlot(u32 slot, u32 model);

}  // namespace game
