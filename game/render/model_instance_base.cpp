// The skeleton half of a model instance: bones from the model resource, the four bone-matrix
// arrays and the pose update.
#include <cstring>

#include "console/gfxutil/matrix_multiply.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/render/model_fill_once.h"
#include "game/render/model_instance.h"
#include "game/system/string_utilities.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {

ModelInstanceBase* ModelInstanceBaseAt(u32 object) { return guest::View<ModelInstanceBase>(object); }
u32 Local(u32 object) { return object + offsetof(SceneNode, local); }
u32 Root(u32 object) { return object + offsetof(SceneNode, world); }
u32 MatrixAt(u32 array, s32 index) { return array + static_cast<u32>(index) * sizeof(Matrix44); }

bool SameName16(u32 a, u32 b) { return std::memcmp(guest::HostAddress(a), guest::HostAddress(b), 16) == 0; }

void AddTranslation(u32 matrix, const f32 d[3]) {
  Matrix44* m = guest::View<Matrix44>(matrix);
  for (u32 k = 0; k < 3; ++k) m->m[3][k] = m->m[3][k] + d[k];
}

}  // namespace

// The three special texture names: textures whose binding the draw programs give a pass of their
// own. Any names work as long as the model data uses the same.
struct SpecialTextureNameTextsBlock {
  char names[3][16];
};
GUEST_DATA(SpecialTextureNameTextsBlock, SpecialTextureNameTexts, guest::kDataSegment, {{"envmap", "reflection", "glowmap"}});
GUEST_GLOBAL(char[3][16], SpecialTextureNames, guest::kDataSegment);
GUEST_GLOBAL(be<u32>, SpecialTextureNamesFilled, guest::kDataSegment);

const char* SpecialTextureNameText(u32 index) { return index < 3 ? (SpecialTextureNameTexts->names)[index] : ""; }

u32 ModelInstanceBase::Construct(u32 object) {
  SceneNode::Construct(object);
  std::memset(guest::HostAddress(object + sizeof(SceneNode)), 0, sizeof(ModelInstanceBase) - sizeof(SceneNode));
  ModelInstanceBase* b = ModelInstanceBaseAt(object);
  b->node.classTable = ModelInstanceBaseTable.address();
  b->floatA = 1.0f;
  b->phaseStep = 1.0f;
  b->floatB = 1.0f;
  return object;
}

void ModelInstanceBase::Destruct(u32 object) {
  ModelInstanceBaseAt(object)->node.classTable = ModelInstanceBaseTable.address();
  ReleaseArrays(object);
  SceneNode::Destruct(object);
}

u32 ModelInstanceBase::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void ModelInstanceBase::ReleaseArrays(u32 object) {
  ModelInstanceBase* b = ModelInstanceBaseAt(object);
  b->wordBeforeTextures = 0;
  for (be<u32>* field : {&b->textureHandles, &b->boneMatrices, &b->inverseBindMatrices, &b->skinMatrices,
                         &b->localBoneMatrices, &b->furtherArray}) {
    if (*field != 0) FreeHeapBlock(*field, 2);
    *field = 0;
  }
  if (const u32 morph = b->morphState) {
    const u32 block = morph - 4;
    if (guest::Load32(block) != 0) {
      guest::CallVirtual<void>(morph, 0, 3u);
    } else {
      FreeHeapBlock(block, 2);
    }
    ModelInstanceBaseAt(object)->morphState = 0;
  }
}

s32 ModelInstanceBase::GetBoneCount(u32 object) {
  const u32 resource = ModelInstanceBaseAt(object)->resource;
  if (resource == 0) return -1;
  return guest::CallVirtual<s32>(resource, kModelResourceBoneCountSlot);
}

u32 ModelInstanceBase::GetBone(u32 object, s32 index) {
  const u32 resource = ModelInstanceBaseAt(object)->resource;
  if (resource == 0) return 0;
  return guest::CallVirtual<u32>(resource, kModelResourceBoneSlot, index);
}

s32 ModelInstanceBase::FindBone(u32 object, u32 name) {
  if (ModelInstanceBaseAt(object)->resource == 0) return -1;
  guest::StackFrame frame;
  const u32 buffer = frame.Alloc(16);
  std::memset(guest::HostAddress(buffer), 0, 16);
  if (name != 0) {
    for (u32 i = 0; i < 16; ++i) {
      const u8 c = guest::Load8(name + i);
      if (c == 0) break;
      guest::Store8(buffer + i, c);
    }
  }
  return FindBoneByName16(object, buffer);
}

s32 ModelInstanceBase::FindBoneByName16(u32 object, u32 name) {
  const u32 resource = ModelInstanceBaseAt(object)->resource;
  if (resource == 0) return -1;
  const s32 n = guest::CallVirtual<s32>(resource, kModelResourceBoneCountSlot);
  if (n <= 0) return -1;
  const u32 bones = guest::CallVirtual<u32>(resource, kModelResourceBoneSlot, 0);
  if (bones == 0) return -1;
  for (s32 i = 0; i < n; ++i) {
    if (SameName16(bones + static_cast<u32>(i) * sizeof(ModelBone), name)) return i;
  }
  return -1;
}

void ModelInstanceBase::GetLocalMatrix(u32 object, u32 out, s32 index) {
  const u32 source = index == -1 ? Local(object) : MatrixAt(ModelInstanceBaseAt(object)->localBoneMatrices, index);
  std::memmove(guest::HostAddress(out), guest::HostAddress(source), sizeof(Matrix44));
}

void ModelInstanceBase::SetLocalMatrix(u32 object, u32 matrix, s32 index) {
  const u32 target = index == -1 ? Local(object) : MatrixAt(ModelInstanceBaseAt(object)->localBoneMatrices, index);
  std::memmove(guest::HostAddress(target), guest::HostAddress(matrix), sizeof(Matrix44));
}

void ModelInstanceBase::GetBoneMatrix(u32 object, u32 out, s32 index) {
  std::memmove(guest::HostAddress(out), guest::HostAddress(MatrixAt(ModelInstanceBaseAt(object)->boneMatrices, index)),
               sizeof(Matrix44));
}

void ModelInstanceBase::SetBoneMatrix(u32 object, u32 matrix, s32 index) {
  const ModelInstanceBase* b = ModelInstanceBaseAt(object);
  const u32 bone = MatrixAt(b->boneMatrices, index);
  std::memmove(guest::HostAddress(bone), guest::HostAddress(matrix), sizeof(Matrix44));
  console::gfxutil::MatrixMultiply(MatrixAt(b->skinMatrices, index), MatrixAt(b->inverseBindMatrices, index), bone);
}

void ModelInstanceBase::UpdatePose(u32 object) {
  const u32 resource = ModelInstanceBaseAt(object)->resource;
  if (resource == 0) return;
  SceneNode::UpdateWorldMatrix(object);
  const s32 n = guest::CallVirtual<s32>(resource, kModelResourceBoneCountSlot);
  const ModelInstanceBase* b = ModelInstanceBaseAt(object);
  // Set-up refuses a model whose parents do not come first; the arrays exist for every bone then.
  if (n > 0 && b->localBoneMatrices != 0 && b->boneMatrices != 0) {
    for (s32 i = 0; i < n; ++i) {
      const s32 p = guest::View<ModelBone>(guest::CallVirtual<u32>(resource, kModelResourceBoneSlot, i))->parent;
      const u32 parent = p == -1 ? Root(object) : MatrixAt(b->boneMatrices, p);
      console::gfxutil::MatrixMultiply(MatrixAt(b->boneMatrices, i), MatrixAt(b->localBoneMatrices, i), parent);
    }
    RecomputeSkinMatrices(object);
  }
  guest::CallVirtual<void>(object, kAfterPoseSlot);
  SceneNode::UpdateChildren(object);
}

void ModelInstanceBase::UpdatePoseThunk(u32 object) { UpdatePose(object); }

void ModelInstanceBase::CallUpdate(u32 object) { guest::CallVirtual<void>(object, SceneNode::kUpdateSlot); }

void ModelInstanceBase::RecomputeSkinMatrices(u32 object) {
  const ModelInstanceBase* b = ModelInstanceBaseAt(object);
  const s32 n = GetBoneCount(object);
  if (b->skinMatrices == 0 || b->inverseBindMatrices == 0 || b->boneMatrices == 0) return;
  for (s32 i = 0; i < n; ++i) {
    console::gfxutil::MatrixMultiply(MatrixAt(b->skinMatrices, i), MatrixAt(b->inverseBindMatrices, i),
                                     MatrixAt(b->boneMatrices, i));
  }
}

void ModelInstanceBase::Translate(u32 object, u32 delta) {
  const f32 d[3] = {guest::LoadF32(delta), guest::LoadF32(delta + 4), guest::LoadF32(delta + 8)};
  AddTranslation(Local(object), d);
  const ModelInstanceBase* b = ModelInstanceBaseAt(object);
  const s32 n = GetBoneCount(object);
  if (b->boneMatrices == 0 || b->skinMatrices == 0) return;
  for (s32 i = 0; i < n; ++i) {
    AddTranslation(MatrixAt(b->boneMatrices, i), d);
    AddTranslation(MatrixAt(b->skinMatrices, i), d);
  }
}

void ModelInstanceBase::SetTextureHandle(u32 object, u32 index, u32 handle) {
  std::memmove(guest::HostAddress(ModelInstanceBaseAt(object)->textureHandles + index * sizeof(Handle)),
               guest::HostAddress(handle), sizeof(Handle));
}

void ModelInstanceBase::GetTextureHandle(u32 result, u32 object, u32 index) {
  std::memmove(guest::HostAddress(result),
               guest::HostAddress(ModelInstanceBaseAt(object)->textureHandles + index * sizeof(Handle)),
               sizeof(Handle));
}

void ModelInstanceBase::AfterPose(u32) {}

u32 IsSpecialTextureName(u32, u32 name) {
  // Filled once for the whole run; a second thread waits for the first fill.
  model_detail::FillOnce(*SpecialTextureNamesFilled, 1, [] {
    for (u32 i = 0; i < 3; ++i) {
      CopyName16(guest::AddressOf(&(*SpecialTextureNames)[i][0]), guest::AddressOf(&(SpecialTextureNameTexts->names)[i][0]));
    }
  });
  for (u32 i = 0; i < 3; ++i) {
    if (SameName16(guest::AddressOf(&(*SpecialTextureNames)[i][0]), name)) return 1;
  }
  return 0;
}

u32 CreateRenderObject640() {
  const u32 object = IsThreadAllocationBottomUp() != 0 ? AllocateHeapBlock(sizeof(ModelInstance), 1)
                                                       : AllocateHeapUnits(sizeof(ModelInstance) / 16, 1);
  if (object == 0) return 0;
  return ModelInstance::Construct(object);
}

void InitUnitRecord20(u32 record) {
  ModelConfig* c = guest::View<ModelConfig>(record);
  c->scale = 1.0f;
  c->skeletonOnly = 0;
  c->words[0] = 1;
  c->words[1] = 0;
  c->words[2] = 0;
}

GUEST_FUNCTION_AUTO(ModelInstanceBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(ModelInstanceBase::UpdatePose);
GUEST_FUNCTION_AUTO(ModelInstanceBase::UpdatePoseThunk);
GUEST_FUNCTION_AUTO(ModelInstanceBase::AfterPose);
GUEST_FUNCTION_AUTO(ModelInstanceBase::GetBoneCount);
GUEST_FUNCTION_AUTO(ModelInstanceBase::GetBone);
GUEST_FUNCTION_AUTO(ModelInstanceBase::FindBone);
GUEST_FUNCTION_AUTO(ModelInstanceBase::FindBoneByName16);
GUEST_FUNCTION_AUTO(ModelInstanceBase::GetLocalMatrix);
GUEST_FUNCTION_AUTO(ModelInstanceBase::SetLocalMatrix);
GUEST_FUNCTION_AUTO(ModelInstanceBase::GetBoneMatrix);
GUEST_FUNCTION_AUTO(ModelInstanceBase::SetBoneMatrix);
GUEST_FUNCTION_AUTO(ModelInstanceBase::Translate);

// Slot 0 and 8 the deleting destructor, 7 the attachment matrix, 11 the pose update, 15-23 the
// bone operations, 24 the after-pose hook, 25 the pose update's second entry.
GUEST_CLASS_TABLE(ModelInstanceBaseTable,
                  {ModelInstanceBase::DeletingDestructor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   SceneNode::AttachmentMatrix, ModelInstanceBase::DeletingDestructor, nullptr, nullptr,
                   ModelInstanceBase::UpdatePose, nullptr, nullptr, nullptr, ModelInstanceBase::GetBoneCount,
                   ModelInstanceBase::GetBone, ModelInstanceBase::FindBone, ModelInstanceBase::FindBoneByName16,
                   ModelInstanceBase::GetLocalMatrix, ModelInstanceBase::SetLocalMatrix,
                   ModelInstanceBase::GetBoneMatrix, ModelInstanceBase::SetBoneMatrix, ModelInstanceBase::Translate,
                   ModelInstanceBase::AfterPose, ModelInstanceBase::UpdatePoseThunk});

}  // namespace game
