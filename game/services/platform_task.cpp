#include "game/services/platform_task.h"

#include <cstddef>

#include "game/app/game_instance.h"
#include "game/core/heap.h"
#include "game/framework/core/adjustor.h"
#include "game/render/game_instance_header.h"
#include "game/services/platform_service_manager.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PlatformTaskResult, guest::kDataSegment);

namespace {

PlatformTaskBase* TaskBaseAt(u32 task) { return guest::View<PlatformTaskBase>(task); }
PlatformTask* PlainTaskAt(u32 task) { return guest::View<PlatformTask>(task); }
PlatformFlowTask* FlowTaskAt(u32 task) { return guest::View<PlatformFlowTask>(task); }

s32 PlayingUser() {
  const u32 instance = GetGameInstance();
  return instance != 0 ? guest::View<GameInstanceHeader>(instance)->userSlot.get() : -1;
}

}  // namespace

void ClearPlatformTaskResult() { *PlatformTaskResult = 0; }
u32 GetPlatformTaskResult() { return *PlatformTaskResult; }

void PlatformTaskBase::Construct(u32 task) {
  RegisteredObject::Construct(task, kCategory1, 1);
  RegisteredObjectSecondary::Construct(task + offsetof(PlatformTaskBase, secondary), kCategory2, 1);
  TaskBaseAt(task)->idle = 1;
  TaskBaseAt(task)->user = -1;
}

void PlatformTaskBase::Destruct(u32 task) {
  RegisteredObjectSecondary::Destruct(task + offsetof(PlatformTaskBase, secondary));
  RegisteredObject::Destruct(task);
}

u32 PlatformTask::Construct(u32 task) {
  PlatformTaskBase::Construct(task);
  PlatformTask* t = PlainTaskAt(task);
  t->base.primary.classTable = PlatformTaskTable.address();
  t->base.secondary.classTable = PlatformTaskSecondaryTable.address();
  t->kind = 0;
  t->flag = 0;
  t->kindWord = 0;
  t->running = 0;
  for (u8& byte : t->subObject) byte = 0;
  return task;
}

void PlatformTask::Destruct(u32 task) {
  PlainTaskAt(task)->base.primary.classTable = PlatformTaskTable.address();
  PlainTaskAt(task)->base.secondary.classTable = PlatformTaskSecondaryTable.address();
  PlatformTaskBase::Destruct(task);
}

u32 PlatformTask::DeletingDestructor(u32 task, u32 flags) {
  Destruct(task);
  if ((flags & 1) != 0) FreeHeapBlock(task, 1);
  return task;
}

void PlatformTask::Update(u32 task) {
  if (PlainTaskAt(task)->running == 0) return;
  PlainTaskAt(task)->running = 0;
  PlainTaskAt(task)->base.idle = 1;
}

void PlatformTask::Draw(u32) {}

void PlatformTask::Start(u32 task, u32 kind, u32 flag) {
  ClearPlatformTaskResult();
  PlatformTask* t = PlainTaskAt(task);
  t->kind = kind;
  t->flag = flag;
  if (kind < 2) t->kindWord = 0;
  t->base.user = PlayingUser();
  t->base.idle = 0;
  t->running = 1;
}

u32 PlatformTask::Poll(u32 task) { return PlainTaskAt(task)->base.idle; }

u32 PlatformFlowTask::Construct(u32 task) {
  PlatformTaskBase::Construct(task);
  PlatformFlowTask* t = FlowTaskAt(task);
  t->base.primary.classTable = PlatformFlowTaskTable.address();
  t->base.secondary.classTable = PlatformFlowTaskSecondaryTable.address();
  t->kind = 0;
  t->running = 0;
  t->word30 = 0;
  t->resultCode = 0;
  t->word38 = 0;
  FlowObjectBase::Construct(task + offsetof(PlatformFlowTask, flow));
  return task;
}

void PlatformFlowTask::Destruct(u32 task) {
  FlowTaskAt(task)->base.primary.classTable = PlatformFlowTaskTable.address();
  FlowTaskAt(task)->base.secondary.classTable = PlatformFlowTaskSecondaryTable.address();
  FlowObjectBase::Destruct(task + offsetof(PlatformFlowTask, flow));
  PlatformTaskBase::Destruct(task);
}

u32 PlatformFlowTask::DeletingDestructor(u32 task, u32 flags) {
  Destruct(task);
  if ((flags & 1) != 0) FreeHeapBlock(task, 1);
  return task;
}

void PlatformFlowTask::Update(u32 task) {
  if (FlowTaskAt(task)->running == 0) return;
  FlowTaskAt(task)->running = 0;
  FlowTaskAt(task)->base.idle = 1;
}

void PlatformFlowTask::Start(u32 task, u32 kind) {
  PlatformFlowTask* t = FlowTaskAt(task);
  t->kind = kind;
  t->resultCode = 0;
  const s32 user = PlayingUser();
  t->base.user = user;
  SetGlobalObjectWord4(static_cast<u32>(user));
  t = FlowTaskAt(task);
  t->running = 1;
  t->base.idle = 0;
}

u32 PlatformFlowTask::Poll(u32 task) { return FlowTaskAt(task)->base.idle; }

GUEST_FUNCTION_AUTO(PlatformTask::DeletingDestructor);
GUEST_FUNCTION_AUTO(PlatformTask::Update);
GUEST_FUNCTION_AUTO(PlatformTask::Draw);
GUEST_FUNCTION_AUTO(PlatformTask::Poll);
GUEST_FUNCTION_AUTO(PlatformFlowTask::DeletingDestructor);
GUEST_FUNCTION_AUTO(PlatformFlowTask::Update);
GUEST_FUNCTION_AUTO(PlatformFlowTask::Poll);

GUEST_CLASS_TABLE(PlatformTaskTable, {PlatformTask::DeletingDestructor, PlatformTask::Update, PlatformTask::Poll});
GUEST_CLASS_TABLE(PlatformTaskSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(PlatformTaskBase, secondary), PlatformTask::DeletingDestructor),
                   PlatformTask::Draw});
GUEST_CLASS_TABLE(PlatformFlowTaskTable,
                  {PlatformFlowTask::DeletingDestructor, PlatformFlowTask::Update, PlatformFlowTask::Poll});
GUEST_CLASS_TABLE(PlatformFlowTaskSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(PlatformTaskBase, secondary), PlatformFlowTask::DeletingDestructor),
                   PlatformTask::Draw});

}  // namespace game
