#include "game/services/service_task_object.h"

#include "runtime/memory/guest_memory.h"

namespace game {

u32 ServiceTaskObject::IsFinished(u32 task) {
  const ServiceTaskObject* t = guest::View<ServiceTaskObject>(task);
  return t->busy == 0 && t->status != 0 ? 1 : 0;
}

}  // namespace game
