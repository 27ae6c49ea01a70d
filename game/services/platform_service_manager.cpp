#include "game/services/platform_service_manager.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PlatformServiceManagerInstance, guest::kDataSegment);

namespace {
u32 AskServiceManager(u32 slot) {
  const u32 manager = *PlatformServiceManagerInstance;
  return manager != 0 ? guest::CallVirtual<u32>(manager, slot) : 0;
}
}  // namespace

u32 PlatformServiceManager::StartInitialCheck() { return AskServiceManager(kStartInitialCheckSlot); }
u32 PlatformServiceManager::IsInitialCheckRunning() { return AskServiceManager(kIsInitialCheckRunningSlot); }
u32 PlatformServiceManager::NeedsCheck() { return AskServiceManager(kNeedsCheckSlot); }
u32 PlatformServiceManager::IsBusy() { return AskServiceManager(kIsBusySlot); }
u32 PlatformServiceManager::HasWork() { return AskServiceManager(kHasWorkSlot); }
void PlatformServiceManager::StartWork() { AskServiceManager(kStartWorkSlot); }
u32 PlatformServiceManager::IsWorking() { return AskServiceManager(kIsWorkingSlot); }

void SetGlobalObjectWord4(u32 user) {
  if (const u32 manager = *PlatformServiceManagerInstance) {
    guest::Store32(manager + PlatformServiceManager::kActiveUserOffset, user);
  }
}

GUEST_FUNCTION_AUTO(SetGlobalObjectWord4);

}  // namespace game
