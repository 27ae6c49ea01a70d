#include "game/system/registry_slot_object.h"

#include <cstring>

#include "game/core/heap.h"
#include "game/core/object_registry.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

RegistrySlotObject* RegistrySlotObjectAt(u32 object) { return guest::View<RegistrySlotObject>(object); }

// The registry when it has a handler word for `slot`, else 0: a slot outside the draw categories
// would write past the handler array.
u32 RegistryWithSlot(u32 slot) {
  const u32 registry = *ObjectRegistryInstance;
  if (registry == 0) return 0;
  const HandlerArray& handlers = RegistryView(registry)->drawHandlers;
  if (slot >= (handlers.end - handlers.begin) / 4) return 0;
  return registry;
}

}  // namespace

u32 RegistrySlotObject::Construct(u32 object, u32 slot, u32 install) {
  RegistrySlotObject* o = RegistrySlotObjectAt(object);
  o->classTable = RegistrySlotObjectTable.address();
  o->slot = slot;
  o->active = 1;
  o->install = install != 0 ? 1 : 0;
  if (install != 0) {
    if (const u32 registry = RegistryWithSlot(slot); registry != 0) {
      ObjectRegistry::SetDrawCategoryHandler(registry, slot, object);
    } else {
      o->install = 0;  // nothing of the registry's to empty later
      zix::SystemLog().error("Registry slot object: draw category {} has no handler slot; the object is not installed",
                             slot);
    }
  }
  return object;
}

void RegistrySlotObject::Destruct(u32 object) {
  RegistrySlotObject* o = RegistrySlotObjectAt(object);
  o->classTable = RegistrySlotObjectTable.address();
  if (o->install == 0) return;
  if (const u32 registry = RegistryWithSlot(o->slot); registry != 0) ObjectRegistry::ClearDrawCategoryHandler(registry, o->slot);
}

void RegistrySlotObject::DeletingDestructor(u32 object, u32 flags) {
  Destruct(object);
  if ((flags & 1) != 0) FreeHeapBlock(object, 1);
}

void InitBucketTableHeader(u32 header) {
  BucketTableHeader* h = guest::View<BucketTableHeader>(header);
  h->first = 0;
  h->second = 0;
  h->third = 48;
  for (be<u32>& bucket : h->buckets) bucket = 0;
}

GUEST_FUNCTION_AUTO(RegistrySlotObject::DeletingDestructor);
GUEST_CLASS_TABLE(RegistrySlotObjectTable, {RegistrySlotObject::DeletingDestructor});

}  // namespace game
