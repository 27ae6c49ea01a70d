#include "game/audio/glms_manager.h"

#include "game/system/async_request.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/memory/guest_memory.h"

namespace game {

GUEST_GLOBAL(be<u32>, GlmsManagerInstance, guest::kDataSegment);

namespace {
constexpr u32 kMaxVolumePercent = 100;
}  // namespace

u32 GetGlmsManager() { return *GlmsManagerInstance; }

// The sound player that a manager plays through arrives with the game's audio; until then no
// manager has one, so nothing gets a channel.
u32 PlaySoundById(u32) { return kNoSoundHandle; }

void GlmsManager::RequestSoundData(u32 manager, u32 name) {
  guest::Store32(manager + kSoundDataRequestedOffset, 1);
  if (const u32 request = guest::Load32(manager + kSoundDataRequestOffset)) AsyncRequest::Start(request, name, 0);
}

u32 GlmsManager::IsSoundDataRequested(u32 manager) { return guest::Load32(manager + kSoundDataRequestedOffset); }

u32 GlmsManager::IsSoundDataReady(u32 manager) {
  const u32 request = guest::Load32(manager + kSoundDataRequestOffset);
  return request != 0 ? static_cast<u32>(guest::View<AsyncRequest>(request)->done) : 0;
}

void GlmsManager::SetPercentSlot(u32 manager, u32 slot, u32 value) {
  if (slot >= kVolumeSlotCount || value > kMaxVolumePercent) return;
  guest::Store32(manager + kVolumeSettingsOffset + 4 * slot, value);
}

GUEST_FUNCTION_AUTO(GlmsManager::SetPercentSlot);

}  // namespace game
