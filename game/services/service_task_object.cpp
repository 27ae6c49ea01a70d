#include "game/services/service_task_object.h"

#include <cstddef>

#include "game/core/heap.h"
#include "game/framework/core/adjustor.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {
ServiceTaskObject* ServiceTaskAt(u32 task) { return guest::View<ServiceTaskObject>(task); }
}  // namespace

u32 ServiceTaskObject::Construct(u32 task) {
  StagedObject::Construct(task, kCategory);
  RegisteredObjectSecondary::Construct(task + offsetof(ServiceTaskObject, secondary), kDrawCategory, 1);
  ServiceTaskObject* t = ServiceTaskAt(task);
  t->staged.base.classTable = ServiceTaskObjectTable.address();
  t->secondary.classTable = ServiceTaskObjectSecondaryTable.address();
  t->status = 0;
  t->busy = 0;
  t->value = 0;
  return task;
}

void ServiceTaskObject::Destruct(u32 task) {
  ServiceTaskAt(task)->staged.base.classTable = ServiceTaskObjectTable.address();
  ServiceTaskAt(task)->secondary.classTable = ServiceTaskObjectSecondaryTable.address();
  RegisteredObjectSecondary::Destruct(task + offsetof(ServiceTaskObject, secondary));
  StagedObject::Destruct(task);
}

u32 ServiceTaskObject::DeletingDestructor(u32 task, u32 flags) {
  Destruct(task);
  if ((flags & 1) != 0) FreeHeapBlock(task, 1);
  return task;
}

void ServiceTaskObject::Draw(u32) {}

void ServiceTaskObject::Start(u32 task) {
  ServiceTaskAt(task)->status = 0;
  ServiceTaskAt(task)->busy = 1;
}

void ServiceTaskObject::Service(u32 task) {
  if (ServiceTaskAt(task)->busy == 0) return;
  ServiceTaskAt(task)->status = kServiceTaskNothingToDo;
  ServiceTaskAt(task)->busy = 0;
}

u32 ServiceTaskObject::IsFinished(u32 task) {
  return ServiceTaskAt(task)->busy == 0 && ServiceTaskAt(task)->status != 0 ? 1 : 0;
}

GUEST_FUNCTION_AUTO(ServiceTaskObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(ServiceTaskObject::Draw);
GUEST_FUNCTION_AUTO(ServiceTaskObject::Start);
GUEST_FUNCTION_AUTO(ServiceTaskObject::Service);
GUEST_FUNCTION_AUTO(ServiceTaskObject::IsFinished);

GUEST_CLASS_TABLE_EXTENDED(ServiceTaskObjectTable, StagedObjectTable, StagedObject::kSlotCount,
                           ServiceTaskObject::kServiceSlot + 1,
                           {{StagedObject::kDeletingDestructorSlot, ServiceTaskObject::DeletingDestructor},
                            {StagedObject::kIsFinishedSlot, ServiceTaskObject::IsFinished},
                            {ServiceTaskObject::kStartSlot, ServiceTaskObject::Start},
                            {ServiceTaskObject::kServiceSlot, ServiceTaskObject::Service}});
GUEST_CLASS_TABLE(ServiceTaskObjectSecondaryTable,
                  {BASE_ADJUSTOR(offsetof(ServiceTaskObject, secondary), ServiceTaskObject::DeletingDestructor),
                   ServiceTaskObject::Draw});

}  // namespace game
