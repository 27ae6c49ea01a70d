#include "game/render/startup/global_sub_object_owner.h"

#include <atomic>

#include "game/app/startup_file_loader.h"
#include "game/app/startup_objects.h"
#include "game/core/heap.h"
#include "game/core/thread_heap_scope.h"
#include "game/services/service_task_object.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlobalSubObjectOwnerInstance, guest::kDataSegment);

namespace {

GlobalSubObjectOwner* TaskOwnerAt(u32 owner) { return guest::View<GlobalSubObjectOwner>(owner); }

u32 TaskStatus(u32 task) { return guest::View<ServiceTaskObject>(task)->status; }

void ServiceTaskOwnerObjects(u32 owner) {
  if (const u32 task = TaskOwnerAt(owner)->task) guest::CallVirtual<void>(task, ServiceTaskObject::kServiceSlot);
  if (const u32 second = TaskOwnerAt(owner)->secondObject) {
    guest::CallVirtual<void>(second, ServiceTaskObject::kServiceSlot);
  }
}

std::atomic<bool> reportedNoTaskOwner{false};

}  // namespace

u32 GlobalSubObjectOwner::Construct(u32 owner) {
  RegistryListener::Construct(owner);
  GlobalSubObjectOwner* o = TaskOwnerAt(owner);
  o->base.classTable = GlobalSubObjectOwnerTable.address();
  o->currentValue = 1;
  o->flagA = 1;
  o->entryHolder = 0;
  o->activeObject = 0;
  o->ownedArray = 0;
  o->flagB = 1;
  o->flagC = 1;
  o->wordD = 0;
  o->wordE = 0;
  {
    ThreadHeapScope heap(kTaskHeap < *HeapCount ? kTaskHeap : GetLastHeapIndex());
    const u32 block = AllocateStartupBlock(sizeof(ServiceTaskObject));
    TaskOwnerAt(owner)->task = block != 0 ? ServiceTaskObject::Construct(block) : 0;
    // The loader's start-up file has been taken over by the bring-up: its record goes now.
    if (const u32 loader = *StartupFileLoaderInstance) {
      ReleaseStartupFile(loader);
      FreeHeapBlock(loader, 1);
    }
    *StartupFileLoaderInstance = 0;
    o = TaskOwnerAt(owner);
    o->secondObject = 0;
    o->pendingTask = 0;
    o->wordE = 0;
  }
  return owner;
}

void GlobalSubObjectOwner::Destruct(u32 owner) {
  TaskOwnerAt(owner)->base.classTable = GlobalSubObjectOwnerTable.address();
  if (const u32 active = TaskOwnerAt(owner)->activeObject) {
    TaskOwnerAt(owner)->activeObject = 0;
    guest::CallVirtual<void>(active, 0, 1u);
  }
  if (const u32 array = TaskOwnerAt(owner)->ownedArray) {
    TaskOwnerAt(owner)->ownedArray = 0;
    FreeHeapBlock(array, 2);
  }
  if (const u32 holder = TaskOwnerAt(owner)->entryHolder) {
    TaskOwnerAt(owner)->entryHolder = 0;
    guest::CallVirtual<void>(holder, 0, 1u);
  }
  RegistryListener::Destruct(owner);
}

void GlobalSubObjectOwner::DeletingDestructor(u32 owner, u32 flags) {
  Destruct(owner);
  if ((flags & 1) != 0) FreeHeapBlock(owner, 1);
}

void GlobalSubObjectOwner::Start(u32 owner, u32 value) {
  GlobalSubObjectOwner* o = TaskOwnerAt(owner);
  if (value == o->currentValue && o->pendingTask != 0 && ServiceTaskObject::IsFinished(o->pendingTask) == 0) return;
  o->currentValue = value;
  const u32 task = o->task;
  if (task == 0) return;
  guest::CallVirtual<void>(task, ServiceTaskObject::kStartSlot);
  guest::View<ServiceTaskObject>(task)->value = value;
  TaskOwnerAt(owner)->pendingTask = task;
}

u32 GlobalSubObjectOwner::GetPhase(u32 owner) {
  const u32 pending = TaskOwnerAt(owner)->pendingTask;
  if (pending == 0) return 1;
  const u32 status = TaskStatus(pending);
  if (status == 5) return 0;
  return status == 0 ? 1 : 2;
}

void CreateGlobalSubObjectOwner() {
  const u32 block = AllocateStartupBlock(sizeof(GlobalSubObjectOwner));
  *GlobalSubObjectOwnerInstance = block != 0 ? GlobalSubObjectOwner::Construct(block) : 0;
}

u32 StartGlobalSubObject(u32 value) {
  if (const u32 owner = *GlobalSubObjectOwnerInstance) {
    GlobalSubObjectOwner::Start(owner, value);
  } else if (!reportedNoTaskOwner.exchange(true)) {
    zix::ServicesLog().warn("Global sub-object owner: a start with value {} came before the owner exists; nothing runs",
                            value);
  }
  return 1;
}

u32 CheckGlobalSubObjectReady() {
  const u32 owner = *GlobalSubObjectOwnerInstance;
  if (owner == 0) return 0;
  const u32 pending = TaskOwnerAt(owner)->pendingTask;
  return pending == 0 ? 1 : ServiceTaskObject::IsFinished(pending);
}

u32 CallGlobalServiceIfPresent(u32) {
  const u32 owner = *GlobalSubObjectOwnerInstance;
  if (owner == 0) return 0;
  ServiceTaskOwnerObjects(owner);
  return 1;
}

GUEST_FUNCTION_AUTO(GlobalSubObjectOwner::DeletingDestructor);
GUEST_FUNCTION_AUTO(CallGlobalServiceIfPresent);
GUEST_FUNCTION_AUTO(CheckGlobalSubObjectReady);
GUEST_FUNCTION_AUTO(StartGlobalSubObject);

GUEST_CLASS_TABLE(GlobalSubObjectOwnerTable,
                  {GlobalSubObjectOwner::DeletingDestructor, RegistryListener::OnFrameStep,
                   RegistryListener::OnFrameStep, RegistryListener::OnFrameStep});

}  // namespace game
