// The model instance: construction, per-part values and parameter sets, the phase advance, and
// the release of everything set-up built.
#include "game/render/model_instance.h"

#include <algorithm>
#include <cstring>

#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/locked_word_queue.h"
#include "game/render/render_slots.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/critical_section.h"

namespace game {

namespace {
PartParameterSet* PartParameterSetAt(u32 set) { return guest::View<PartParameterSet>(set); }

void FreeArrayField(be<u32>& field) {
  if (field != 0) FreeHeapBlock(field, 2);
  field = 0;
}

// Hands a graphics buffer to the render thread for release; without the queue (no render thread
// yet or any more) nothing can be replaying it, so it goes at once.
void PostBuffer(u32 buffer) {
  if (buffer == 0) return;
  if (const u32 queue = *LockedWordQueueInstance) {
    LockedWordQueue::PushList0(queue, buffer);
  } else {
    console::graphics::GfxResource_Release(buffer);
  }
}

void PostBufferArray(u32 array, u32 count) {
  if (array == 0) return;
  if (const u32 queue = *LockedWordQueueInstance) {
    LockedWordQueue::PushArrayList7(queue, array, count);
    return;
  }
  for (u32 i = 0; i < count; ++i) {
    if (const u32 buffer = guest::Load32(array + 4 * i)) console::graphics::GfxResource_Release(buffer);
  }
  FreeHeapBlock(array, 2);
}

}  // namespace

// --- PartParameterSet ---

void PartParameterSet::Allocate(u32 set, u32 count) {
  Clear(set);
  if (count == 0) return;
  PartParameterSetAt(set)->count = count;
  const u32 bindings = OperatorNewArray(count >= 0x8000000u ? 0xFFFFFFFFu : count * sizeof(ParameterBinding));
  const u32 values = bindings != 0 ? OperatorNewArray(count > 0x3FFFFFFFu ? 0xFFFFFFFFu : count * 4) : 0;
  if (bindings == 0 || values == 0) {
    // No room: the part keeps no bindings rather than a count its arrays do not have.
    if (bindings != 0) FreeHeapBlock(bindings, 2);
    PartParameterSetAt(set)->count = 0;
    return;
  }
  std::memset(guest::HostAddress(bindings), 0, count * sizeof(ParameterBinding));
  for (u32 i = 0; i < count; ++i) guest::View<ParameterBinding>(bindings + i * sizeof(ParameterBinding))->registerIndex = 0xFFFF;
  std::memset(guest::HostAddress(values), 0, count * 4);
  PartParameterSetAt(set)->bindings = bindings;
  PartParameterSetAt(set)->values = values;
}

void PartParameterSet::Clear(u32 set) {
  PartParameterSet* s = PartParameterSetAt(set);
  FreeArrayField(s->bindings);
  FreeArrayField(s->values);
  s->count = 0;
}

u32 PartParameterSet::DeleteArray(u32 array, u32 flags) {
  if ((flags & 2) != 0) {
    const u32 block = array - 4;
    const u32 n = guest::Load32(block);
    for (u32 i = n; i-- > 0;) Clear(array + i * sizeof(PartParameterSet));
    if ((flags & 1) != 0) FreeHeapBlock(block, 2);
    return block;
  }
  Clear(array);
  if ((flags & 1) != 0) FreeHeapBlock(array, 1);
  return array;
}

// --- ModelInstance ---

u32 ModelInstance::Construct(u32 object) {
  ModelInstanceBase::Construct(object);
  ModelInstance* m = ModelInstanceAt(object);
  m->base.node.classTable = ModelInstanceTable.address();
  for (Handle* h : {&m->fixedEffect1, &m->fixedEffect2, &m->fixedEffect3, &m->fixedEffect6, &m->fixedEffect4,
                    &m->fixedEffect5}) {
    Handle::Clear(guest::AddressOf(h));
  }
  InitUnitRecord20(object + offsetof(ModelInstance, config));
  InitFields(object);
  return object;
}

void ModelInstance::InitFields(u32 object) {
  ModelInstance* m = ModelInstanceAt(object);
  for (be<u32>* field : {&m->vertexBuffers, &m->altVertexBuffers, &m->indexBuffers, &m->altBuffersEnabled,
                         &m->altBufferMask, &m->declarationHandles, &m->partFormats, &m->altPartFormats,
                         &m->partValues, &m->partCount, &m->indexCounts, &m->baseEffects, &m->lmEffects,
                         &m->cEffects, &m->ccEffects, &m->hqEffects, &m->reserved, &m->partParameters,
                         &m->wordAfterLock, &m->partStates, &m->lastWord}) {
    *field = 0;
  }
  m->flagA = 1;
  m->flagB = 1;
  for (be<u32>& entry : m->globalEntries) entry = 0;
  zix::kernel::RtlInitializeCriticalSectionAndSpinCount(object + offsetof(ModelInstance, lock),
                                                        kCriticalSectionSpinCount);
}

u32 ModelInstance::DeletingDestructor(u32 object, u32 flags) {
  ModelInstanceAt(object)->base.node.classTable = ModelInstanceTable.address();
  Release(object);
  ModelInstanceBase::Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
  return object;
}

void ModelInstance::Release(u32 object) {
  ModelInstance* m = ModelInstanceAt(object);
  const u32 resource = m->base.resource;
  if (resource == 0) return;
  if (m->config.skeletonOnly != 0) {
    ModelInstanceBase::ReleaseArrays(object);
    ModelInstanceAt(object)->base.resource = 0;
    return;
  }
  m->altPartFormats = 0;
  m->altBuffersEnabled = 0;
  m->altBufferMask = 0;
  m->altVertexBuffers = 0;
  const u32 data = ModelDataOf(resource);
  m = ModelInstanceAt(object);
  const u32 parts = m->partCount;
  PostBufferArray(m->indexBuffers, parts);
  ModelInstanceAt(object)->indexBuffers = 0;
  if (const u32 buffers = ModelInstanceAt(object)->vertexBuffers) {
    const u32 partRecords = data != 0 ? static_cast<u32>(guest::View<ModelData>(data)->parts) : 0;
    for (u32 p = 0; p < parts; ++p) {
      const u32 array = guest::Load32(buffers + 4 * p);
      // A part that set-up did not reach has no buffer array.
      if (array == 0) continue;
      const u32 arrays = partRecords != 0 ? static_cast<u32>(
                                                guest::View<ModelPart>(partRecords + p * sizeof(ModelPart))->vertexArrayCount)
                                          : 0;
      for (u32 a = 0; a < arrays; ++a) PostBuffer(guest::Load32(array + 4 * a));
      FreeHeapBlock(array, 2);
      guest::Store32(buffers + 4 * p, 0);
    }
    FreeHeapBlock(buffers, 2);
    ModelInstanceAt(object)->vertexBuffers = 0;
  }
  m = ModelInstanceAt(object);
  for (be<u32>* field : {&m->base.localBoneMatrices, &m->base.boneMatrices, &m->base.skinMatrices,
                         &m->base.inverseBindMatrices, &m->partValues, &m->partStates, &m->lmEffects, &m->cEffects,
                         &m->ccEffects, &m->hqEffects, &m->baseEffects, &m->declarationHandles, &m->indexCounts,
                         &m->partFormats}) {
    FreeArrayField(*field);
  }
  if (const u32 sets = m->partParameters) PartParameterSet::DeleteArray(sets, 3);
  m = ModelInstanceAt(object);
  m->partParameters = 0;
  m->base.resource = 0;
  m->altVertexBuffers = 0;
  m->altPartFormats = 0;
  m->altBuffersEnabled = 0;
  m->altBufferMask = 0;
  m->partCount = 0;
}

void ModelInstance::SetPartValueByKey(u32 object, u32 key, u32 value) {
  const ModelInstance* m = ModelInstanceAt(object);
  if (m->base.resource == 0 || m->partValues == 0) return;
  const u32 data = ModelDataOf(m->base.resource);
  if (data == 0) return;
  const ModelData* d = guest::View<ModelData>(data);
  const u32 n = std::min<u32>(d->partCount, ModelInstanceAt(object)->partCount);
  for (u32 p = 0; p < n; ++p) {
    if (guest::View<ModelPart>(d->parts + p * sizeof(ModelPart))->key == key) {
      guest::Store32(ModelInstanceAt(object)->partValues + 4 * p, value);
    }
  }
}

void ModelInstance::SetPartParameterValue(u32 object, s32 part, s32 parameter, u32 value) {
  const ModelInstance* m = ModelInstanceAt(object);
  if (m->base.resource == 0 || m->partParameters == 0) return;
  if (part < 0 || static_cast<u32>(part) >= m->partCount) return;
  const PartParameterSet* s = PartParameterSetAt(m->partParameters + static_cast<u32>(part) * sizeof(PartParameterSet));
  if (parameter < 0 || static_cast<u32>(parameter) >= s->count || s->values == 0) return;
  guest::Store32(s->values + 4 * static_cast<u32>(parameter), value);
}

void ModelInstance::AdvancePartPhases(u32 object) {
  const ModelInstance* m = ModelInstanceAt(object);
  if (m->base.resource == 0 || m->partParameters == 0) return;
  if (GetThreadRenderSlotA() == 0) return;
  const f32 step = m->base.phaseStep;
  for (u32 p = 0; p < m->partCount; ++p) {
    PartParameterSet* s = PartParameterSetAt(m->partParameters + p * sizeof(PartParameterSet));
    f32 t = s->phase + step;
    if (t > s->period) t = t - s->period;
    s->phase = t;
  }
}

u32 ModelInstance::ForwardToSlot13(u32 object, u32 a, u32 b, u32 c) {
  return guest::CallVirtual<u32>(object, kForwardSlot, a, b, c);
}

// Slot 13 of the plain model class answers nothing; classes built on it give it a meaning.
u32 ModelInstance::Slot13(u32, u32, u32, u32) { return 0; }

// Called before set-up builds anything; the plain model class has nothing to prepare.
void ModelInstance::BeforeSetUp(u32) {}

GUEST_FUNCTION_AUTO(ModelInstance::DeletingDestructor);
GUEST_FUNCTION_AUTO(ModelInstance::SetUp);
GUEST_FUNCTION_AUTO(ModelInstance::Slot13);
GUEST_FUNCTION_AUTO(ModelInstance::BeforeSetUp);
GUEST_FUNCTION_AUTO(ModelInstance::ForwardToSlot13);
GUEST_FUNCTION_AUTO(ModelInstance::AdvancePartPhases);
GUEST_FUNCTION_AUTO(ModelInstance::BindMissingTextures);
GUEST_FUNCTION_AUTO(ModelInstance::ApplyTextureList);
GUEST_FUNCTION_AUTO(ModelInstance::RemoveTextureList);
GUEST_FUNCTION_AUTO(ModelInstance::Release);
GUEST_FUNCTION_AUTO(PartParameterSet::DeleteArray);

// The base's slots, with 13 ours, 14 the set-up, 26-31 the instance's own operations and 38 the
// step before set-up.
GUEST_CLASS_TABLE(ModelInstanceTable,
                  {ModelInstance::DeletingDestructor, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                   SceneNode::AttachmentMatrix, ModelInstance::DeletingDestructor, nullptr, nullptr,
                   ModelInstanceBase::UpdatePose, nullptr, ModelInstance::Slot13, ModelInstance::SetUp,
                   ModelInstanceBase::GetBoneCount, ModelInstanceBase::GetBone, ModelInstanceBase::FindBone,
                   ModelInstanceBase::FindBoneByName16, ModelInstanceBase::GetLocalMatrix,
                   ModelInstanceBase::SetLocalMatrix, ModelInstanceBase::GetBoneMatrix,
                   ModelInstanceBase::SetBoneMatrix, ModelInstanceBase::Translate, ModelInstanceBase::AfterPose,
                   ModelInstanceBase::UpdatePoseThunk, ModelInstance::AdvancePartPhases,
                   ModelInstance::BindMissingTextures, ModelInstance::ApplyTextureList,
                   ModelInstance::RemoveTextureList, ModelInstance::ForwardToSlot13, ModelInstance::Release, nullptr,
                   nullptr, nullptr, nullptr, nullptr, nullptr, ModelInstance::BeforeSetUp});

}  // namespace game
