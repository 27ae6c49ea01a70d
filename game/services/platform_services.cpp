#include "game/services/platform_services.h"

#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, PlatformServicesInstance, guest::kDataSegment);

namespace {
constexpr u32 kPlatformUserSlots = 4;
}  // namespace

u32 InvokeMemberHandler(u32 services) {
  if (services == 0) return 0;
  const u32 provider = guest::Load32(services + kPlatformServicesProviderOffset);
  if (provider == 0) return 0;
  return guest::CallVirtual<u32>(provider, kPlatformProviderBusySlot);
}

u32 PlatformServices::GetProvider() {
  const u32 services = *PlatformServicesInstance;
  return services != 0 ? guest::Load32(services + kPlatformServicesProviderOffset) : 0;
}

u32 PlatformServices::IsUserSignedIn(u32 user) {
  const u32 provider = GetProvider();
  return provider != 0 ? guest::CallVirtual<u32>(provider, kPlatformProviderIsUserSignedInSlot, user) : 0;
}

u32 PlatformServices::BeginProviderRequest(u32 panes, u32 mode) {
  const u32 provider = GetProvider();
  if (provider == 0) return 0;
  guest::CallVirtual<void>(provider, kPlatformProviderSigninRequestSlot, panes, mode);
  return 1;
}

void PlatformServices::NotifyActiveSlots(u32 value) {
  const u32 provider = GetProvider();
  if (provider == 0) return;
  for (u32 user = 0; user < kPlatformUserSlots; ++user) {
    if (IsUserSignedIn(user) != 0) guest::CallVirtual<void>(provider, kPlatformProviderPublishContextSlot, user, value);
  }
}

void PlatformServices::SubmitToProviderMember12(u32 record) {
  if (const u32 provider = GetProvider()) guest::CallVirtual<void>(provider, kPlatformProviderSubmitRecordSlot, record);
}

void ProviderUserCheck::Start() {
  if (const u32 provider = PlatformServices::GetProvider()) {
    guest::CallVirtual<void>(provider, kPlatformProviderStartUserCheckSlot);
  }
}

u32 ProviderUserCheck::IsComplete() {
  const u32 provider = PlatformServices::GetProvider();
  return provider != 0 ? guest::CallVirtual<u32>(provider, kPlatformProviderUserCheckCompleteSlot) : 1;
}

u32 ProviderUserCheck::Succeeded() {
  const u32 provider = PlatformServices::GetProvider();
  return provider != 0 ? guest::CallVirtual<u32>(provider, kPlatformProviderUserCheckSucceededSlot) : 0;
}

GUEST_FUNCTION(0x821A4620, InvokeMemberHandler);

}  // namespace game
