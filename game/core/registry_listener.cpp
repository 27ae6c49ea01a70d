#include "game/core/registry_listener.h"

#include <cstddef>

#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "runtime/cpu/function_registry.h"

namespace game {

u32 RegistryListener::Construct(u32 listener) {
  guest::View<RegistryListener>(listener)->classTable = RegistryListenerTable.address();
  const u32 registry = *ObjectRegistryInstance;
  const u32 lock = registry + offsetof(ObjectRegistry, lock);
  Mutex::Lock(lock);
  ObjectList::Append(registry + offsetof(ObjectRegistry, listeners), listener);
  Mutex::Unlock(lock);
  return listener;
}

void RegistryListener::Destruct(u32 listener) {
  guest::View<RegistryListener>(listener)->classTable = RegistryListenerTable.address();
  if (const u32 registry = *ObjectRegistryInstance) ObjectRegistry::RemoveListener(registry, listener);
}

void RegistryListener::DeletingDestructor(u32 listener, u32 flags) {
  Destruct(listener);
  if ((flags & 1) != 0) OperatorDelete(listener);
}

void RegistryListener::OnFrameStep(u32) {}

GUEST_FUNCTION_AUTO(RegistryListener::DeletingDestructor);
GUEST_FUNCTION_AUTO(RegistryListener::OnFrameStep);
GUEST_CLASS_TABLE(RegistryListenerTable, {RegistryListener::DeletingDestructor, RegistryListener::OnFrameStep,
                                          RegistryListener::OnFrameStep, RegistryListener::OnFrameStep});

}  // namespace game
