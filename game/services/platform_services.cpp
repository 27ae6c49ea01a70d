#include "game/services/platform_services.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PlatformServicesInstance, guest::kDataSegment);

u32 InvokeMemberHandler(u32 services) {
  if (services == 0) return 0;
  const u32 provider = guest::Load32(services + kPlatformServicesProviderOffset);
  if (provider == 0) return 0;
  return guest::CallVirtual<u32>(provider, kPlatformProviderBusySlot);
}

GUEST_FUNCTION(0x821A4620, InvokeMemberHandler);

}  // namespace game
