#include "game/entity/motion/entity_model.h"

#include <cstddef>

#include "game/core/matrix.h"
#include "game/render/model_instance.h"
#include "game/render/scene_node.h"
#include "runtime/cpu/call.h"
#include "runtime/memory/guest_memory.h"

namespace game {

s32 FindModelNodeByName(u32 model, u32 name) {
  return guest::CallVirtual<s32>(model, ModelInstanceBase::kFindBoneSlot, name);
}

u32 GetModelNode(u32 model, u32 index) {
  return guest::CallVirtual<u32>(model, ModelInstanceBase::kGetBoneSlot, static_cast<s32>(index));
}

u32 ModelTransformMatrix(u32 model) { return model + static_cast<u32>(offsetof(SceneNode, local)); }

u32 ModelNodeMatrix(u32 model, u32 index) {
  const u32 table = guest::View<ModelInstanceBase>(model)->localBoneMatrices;
  return table != 0 ? table + index * static_cast<u32>(sizeof(Matrix44)) : 0;
}

}  // namespace game
