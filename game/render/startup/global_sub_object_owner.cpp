#include "game/render/startup/global_sub_object_owner.h"

#include "game/services/service_task_object.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlobalSubObjectOwnerInstance, guest::kDataSegment);

u32 CheckGlobalSubObjectReady() {
  const u32 owner = *GlobalSubObjectOwnerInstance;
  if (owner == 0) return 0;
  const u32 pending = guest::View<GlobalSubObjectOwner>(owner)->pendingTask;
  return pending == 0 ? 1 : ServiceTaskObject::IsFinished(pending);
}

}  // namespace game
