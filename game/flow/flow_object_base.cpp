#include "game/flow/flow_object_base.h"

#include <cstring>

#include "game/core/heap.h"
#include "game/framework/core/adjustor.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

DualRegisteredObject* DualObjectAt(u32 object) { return guest::View<DualRegisteredObject>(object); }
FlowObjectBase* FlowBaseAt(u32 flow) { return guest::View<FlowObjectBase>(flow); }

constexpr u32 kFlowCategory1 = 3;
constexpr u32 kFlowCategory2 = 88;
// The task words' starting values; word 2 is left to the task that uses it.
constexpr s32 kTaskWordDefaults[10] = {0, 0, 0, 1, 0, 0, 0, -1, 0, 0};

}  // namespace

void DualRegisteredObject::Construct(u32 object, u32 category1, u32 category2) {
  RegisteredObject::Construct(object, category1, 1);
  RegisteredObjectSecondary::Construct(object + offsetof(DualRegisteredObject, secondary), category2, 1);
  DualRegisteredObject* d = DualObjectAt(object);
  d->activated = 1;
  d->step = 0;
  d->subStep = 0;
  d->progress = 0;
  d->instanceReady = 1;
  d->notifyPending = 0;
  d->restartValue = 0;
}

void DualRegisteredObject::Destruct(u32 object) {
  RegisteredObjectSecondary::Destruct(object + offsetof(DualRegisteredObject, secondary));
  RegisteredObject::Destruct(object);
}

u32 FlowObjectBase::Construct(u32 flow) {
  DualRegisteredObject::Construct(flow, kFlowCategory1, kFlowCategory2);
  FlowObjectBase* f = FlowBaseAt(flow);
  f->base.primary.classTable = FlowObjectBaseTable.address();
  f->base.secondary.classTable = FlowObjectBaseSecondaryTable.address();
  f->taskType = 0;
  f->taskStep = 0;
  f->word44 = 0;
  f->heapIndex = GetLastHeapIndex();
  f->flag5C = 0;
  for (u32 i = 0; i < 10; ++i) {
    if (i != 2) f->taskWords[i] = static_cast<u32>(kTaskWordDefaults[i]);
  }
  f->wordPairA[0] = 0;
  f->wordPairA[1] = 0;
  f->wordPairB[0] = 0;
  f->wordPairB[1] = 0;
  InitRequestRecord(flow + offsetof(FlowObjectBase, request));
  f->wordAfterRequest = 0;
  f->lastWord = 0;
  std::memset(f->taskData, 0, sizeof(f->taskData));
  return flow;
}

void FlowObjectBase::Destruct(u32 flow) {
  FlowBaseAt(flow)->base.primary.classTable = FlowObjectBaseTable.address();
  FlowBaseAt(flow)->base.secondary.classTable = FlowObjectBaseSecondaryTable.address();
  DualRegisteredObject::Destruct(flow);
}

u32 FlowObjectBase::DeletingDestructor(u32 flow, u32 flags) {
  Destruct(flow);
  if ((flags & 1) != 0) FreeHeapBlock(flow, 1);
  return flow;
}

void FlowObjectBase::Update(u32) {}

void FlowObjectBase::Draw(u32) {}

u32 FlowObjectBase::IsFinished(u32 flow) { return FlowBaseAt(flow)->base.activated; }

u32 FlowObjectBase::GetResult(u32 flow) { return FlowBaseAt(flow)->base.step; }

void FlowObjectBase::Restart(u32 flow) { FlowBaseAt(flow)->taskStep = 0; }

void FlowObjectBase::StartUnsaved(u32) {}
void FlowObjectBase::StartSaving(u32) {}
void FlowObjectBase::StartPrepared(u32) {}

u32 FlowObjectBase::SwapHeapIndex(u32 flow, u32 heap) {
  const u32 previous = FlowBaseAt(flow)->heapIndex;
  FlowBaseAt(flow)->heapIndex = heap;
  return previous;
}

GUEST_FUNCTION_AUTO(FlowObjectBase::DeletingDestructor);
GUEST_FUNCTION_AUTO(FlowObjectBase::Update);
GUEST_FUNCTION_AUTO(FlowObjectBase::IsFinished);
GUEST_FUNCTION_AUTO(FlowObjectBase::GetResult);
GUEST_FUNCTION_AUTO(FlowObjectBase::Restart);
GUEST_FUNCTION_AUTO(FlowObjectBase::StartUnsaved);
GUEST_FUNCTION_AUTO(FlowObjectBase::StartSaving);
GUEST_FUNCTION_AUTO(FlowObjectBase::StartPrepared);
GUEST_FUNCTION_AUTO(FlowObjectBase::Draw);

GUEST_CLASS_TABLE(FlowObjectBaseTable,
                  {FlowObjectBase::DeletingDestructor, FlowObjectBase::Update, FlowObjectBase::IsFinished,
                   FlowObjectBase::GetResult, FlowObjectBase::Restart, FlowObjectBase::StartUnsaved,
                   FlowObjectBase::StartSaving, FlowObjectBase::StartPrepared});
GUEST_CLASS_TABLE(FlowObjectBaseSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(DualRegisteredObject, secondary), FlowObjectBase::DeletingDestructor),
                   FlowObjectBase::Draw});

}  // namespace game
