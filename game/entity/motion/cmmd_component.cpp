#include "game/entity/motion/cmmd_component.h"

#include "game/core/matrix.h"
#include "game/entity/motion/entity_model.h"
#include "game/render/model_instance.h"
#include "game/render/scene_node.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"

namespace game {

namespace {

// The low 16 bits of the model's answer: a missing node is kNoModelNode.
u16 FindModelNode(u32 model, u32 name) { return static_cast<u16>(FindModelNodeByName(model, name)); }

}  // namespace

u32 CmmdComponent::Construct(u32 object, u32 model) {
  TaggedNode::Construct(object, MakeTag("CMMD"), 0);
  CmmdComponent* c = CmmdAt(object);
  c->node.payload = object;
  c->model = model;
  c->node.classTable = TaggedNodeTable.address();
  if (model == 0) zix::EntityLog().warn("CMMD {:08X}: built without a model; it knows no node", object);
  for (u32 i = 0; i < kWellKnownNodeCount; ++i) CmmdAt(object)->nodeIndex[i] = FindWellKnownNode(i, model);
  return object;
}

u16 CmmdComponent::GetNodeIndex(u32 object, u32 position) {
  if (position >= kWellKnownNodeCount) return kNoModelNode;
  return CmmdAt(object)->nodeIndex[position];
}

void CmmdComponent::GetNodeRestRotation(u32 object, u32 out, u32 position) {
  const u16 index = GetNodeIndex(object, position);
  const u32 model = CmmdAt(object)->model;
  const u32 bone = index != kNoModelNode && model != 0 ? GetModelNode(model, index) : 0;
  if (bone == 0) {
    Matrix44::SetIdentity(out);
    return;
  }
  guest::StackFrame frame;
  const u32 angles = frame.Alloc(16);
  for (u32 k = 0; k < 4; ++k) {
    guest::Store32(angles + 4 * k, guest::Load32(bone + static_cast<u32>(offsetof(ModelBone, angles)) + 4 * k));
  }
  Matrix44::SetRotationEuler(out, angles);
}

void CmmdComponent::SetModelTransform(u32 object, u32 pose) {
  const u32 model = CmmdAt(object)->model;
  if (model == 0) {
    zix::EntityLog().warn("CMMD {:08X}: no model to place", object);
    return;
  }
  if (pose != 0) {
    const u32 transform = ModelTransformMatrix(model);
    const u32 translation = transform + static_cast<u32>(offsetof(Matrix44, m[3]));
    guest::StackFrame frame;
    const u32 kept = frame.Alloc(16);
    for (u32 k = 0; k < 4; ++k) guest::Store32(kept + 4 * k, guest::Load32(translation + 4 * k));
    Matrix44::SetRotationEulerTranslation(transform, kept, pose);
    for (u32 k = 0; k < 4; ++k) guest::Store32(translation + 4 * k, guest::Load32(pose + 16 + 4 * k));
  }
  guest::CallVirtual<void>(model, SceneNode::kUpdateSlot);
}

u16 FindWellKnownNode(u32 position, u32 model) {
  if (position >= kWellKnownNodeCount || model == 0) return kNoModelNode;
  return FindModelNode(model, WellKnownNodeName(position));
}

u16 LookupNodeInNameSlot(u32 slot, u32 model) {
  if (slot >= kNodeNameSlotCount || model == 0) return kNoModelNode;
  return FindModelNode(model, NodeNameSlot(slot));
}

}  // namespace game
