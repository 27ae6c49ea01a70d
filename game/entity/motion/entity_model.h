// The entity's model as the motion components reach it: node look-ups by name, node records, the
// model's transform and its first table of node matrices (one Matrix44 per node, node 0 first),
// which the joint matrices are written into.
//
// The model is the entity's ModelInstanceBase: a node is a bone, its record the bone record, the
// model's transform its local matrix and the node matrices its local bone matrices.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The model's index of the node named at `name`; -1 when it has none.
s32 FindModelNodeByName(u32 model, u32 name);
// The node record (rest position as four floats, then the rest angles as four), or 0 when the model
// has no such node or no skeleton.
u32 GetModelNode(u32 model, u32 index);
// The model's transform matrix.
u32 ModelTransformMatrix(u32 model);
// Node matrix `index` of the model's first table, or 0 when the model has no table.
u32 ModelNodeMatrix(u32 model, u32 index);

}  // namespace game
