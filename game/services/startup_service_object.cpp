#include "game/services/startup_service_object.h"

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/render/render_node.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, StartupServiceObjectInstance, guest::kDataSegment);

void StartupServiceObject::DeletingDestructor(u32 object, u32 flags) {
  if (*StartupServiceObjectInstance == object) *StartupServiceObjectInstance = 0;
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}

void EnsureStartupServiceObject() {
  if (*StartupServiceObjectInstance != 0) return;
  const u32 object = OperatorNew(sizeof(StartupServiceObject));
  if (object == 0) {
    zix::ServicesLog().error("Start-up service object: no room; not made");
    return;
  }
  StartupServiceObject* o = guest::View<StartupServiceObject>(object);
  o->classTable = StartupServiceObjectTable.address();
  for (auto& word : o->words) word = 0;
  *StartupServiceObjectInstance = object;
}

void InitRenderRecord32(u32 record, u32 value) {
  if (record == 0) return;
  InitFloatRecord32(record);
  guest::View<ScreenTransform>(record)->spare = value;
}

GUEST_FUNCTION_AUTO(StartupServiceObject::DeletingDestructor);
GUEST_FUNCTION_AUTO(EnsureStartupServiceObject);
GUEST_CLASS_TABLE(StartupServiceObjectTable, {StartupServiceObject::DeletingDestructor});

}  // namespace game
