#include "game/audio/sound_playback.h"

#include "game/audio/coded_sound.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_data_request.h"
#include "game/audio/sound_player.h"
#include "game/entity/state_object.h"
#include "game/system/async_request.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

GlmsManager* PlaybackManagerAt(u32 manager) { return guest::View<GlmsManager>(manager); }

// The band whose sounds only the state sound tracker plays.
constexpr u32 kStateSoundIdFirst = 30000;
constexpr u32 kStateSoundIdLast = 39999;

constexpr u32 kReactionDefaultCode = 600;
constexpr u32 kReactionKindCount = 4;
constexpr u32 kReactionKindStep = 10;
// The guarded reactions of kinds 0, 10, 20 and 30.
constexpr u32 kGuardedReactionCodes[kReactionKindCount] = {700, 701, 702, 702};

// The manager when it and its channel table exist, else 0.
u32 ManagerWithTable() {
  const u32 manager = GetGlmsManager();
  return manager != 0 && PlaybackManagerAt(manager)->channelTable != 0 ? manager : 0;
}

u32 OwnerEntity(u32 owner) { return owner != 0 ? guest::Load32(owner + kCodedSoundOwnerEntityOffset) : 0; }

}  // namespace

u32 GlmsManager::PlaySound(u32 manager, u32 soundId) {
  const u32 player = PlaybackManagerAt(manager)->soundPlayer;
  if (player == 0) return kNoSoundHandle;
  return guest::CallVirtual<u32>(player, SoundPlayer::kPlaySlot,
                                 static_cast<u32>(PlaybackManagerAt(manager)->channelTable), soundId);
}

u32 GlmsManager::IsSoundActive(u32 manager, u32 handle) {
  const u32 player = PlaybackManagerAt(manager)->soundPlayer;
  if (player == 0) return 0;
  return guest::CallVirtual<u32>(player, SoundPlayer::kIsPlayingSlot,
                                 static_cast<u32>(PlaybackManagerAt(manager)->channelTable), handle);
}

void GlmsManager::StopSound(u32 manager, u32 handle, u32 fast) {
  if (const u32 player = PlaybackManagerAt(manager)->soundPlayer) {
    guest::CallVirtual<void>(player, SoundPlayer::kStopSlot, static_cast<u32>(PlaybackManagerAt(manager)->channelTable),
                             handle, fast);
  }
}

void GlmsManager::FadeSoundDown(u32 manager, u32 handle) {
  if (handle == kNoSoundHandle) return;
  if (const u32 player = PlaybackManagerAt(manager)->soundPlayer) {
    guest::CallVirtual<u32>(player, SoundPlayer::kFadeSlot, static_cast<u32>(PlaybackManagerAt(manager)->channelTable),
                            handle, kFadeModeDown);
  }
}

void GlmsManager::FadeSoundUp(u32 manager, u32 handle) {
  if (handle == kNoSoundHandle) return;
  if (const u32 player = PlaybackManagerAt(manager)->soundPlayer) {
    guest::CallVirtual<u32>(player, SoundPlayer::kFadeSlot, static_cast<u32>(PlaybackManagerAt(manager)->channelTable),
                            handle, kFadeModeUp);
  }
}

void GlmsManager::SetSoundPercent(u32 manager, u32 handle, u32 percent) {
  if (const u32 player = PlaybackManagerAt(manager)->soundPlayer) {
    guest::CallVirtual<u32>(player, SoundPlayer::kSetPercentSlot,
                            static_cast<u32>(PlaybackManagerAt(manager)->channelTable), handle, percent);
  }
}

void GlmsManager::RequestSoundData(u32 manager, u32 name) {
  GlmsManager* m = PlaybackManagerAt(manager);
  m->soundDataRequested = 1;
  if (const u32 request = m->soundDataRequest) SoundDataRequest::Start(request, name, m->channelTable, m->heapIndex);
}

u32 GlmsManager::IsSoundDataRequested(u32 manager) { return PlaybackManagerAt(manager)->soundDataRequested; }

u32 GlmsManager::IsSoundDataReady(u32 manager) {
  const u32 request = PlaybackManagerAt(manager)->soundDataRequest;
  return request != 0 ? AsyncRequest::IsDone(request) : 0;
}

u32 PlaySoundById(u32 soundId) {
  const u32 manager = GetGlmsManager();
  return manager != 0 ? GlmsManager::PlaySound(manager, soundId) : kNoSoundHandle;
}

u32 IsSoundHandleActive(u32 handle) {
  const u32 manager = GetGlmsManager();
  return manager != 0 ? GlmsManager::IsSoundActive(manager, handle) : 0;
}

void StopSoundByHandle(u32 handle, u32 fast) {
  if (const u32 manager = GetGlmsManager()) GlmsManager::StopSound(manager, handle, fast);
}

u32 RequestMusic(u32 soundId, u32 repeat) {
  const u32 manager = GetGlmsManager();
  if (manager == 0) return 0;
  GlmsManager* m = PlaybackManagerAt(manager);
  m->musicSoundId = soundId;
  m->musicRepeat = repeat;
  m->musicPending = 1;
  m->musicStarted = 0;
  return 1;
}

u32 CancelMusic() {
  const u32 manager = GetGlmsManager();
  if (manager == 0) return 0;
  PlaybackManagerAt(manager)->musicPending = 0;
  return 1;
}

u32 PlayFrameworkSound(u32 soundId, u32) { return PlaySoundById(soundId); }

s32 PlayCodedSound8(u32 owner, u32 record) {
  if (record != 0) {
    zix::AudioLog().debug("Coded sound {} (record {:02X} {:02X}) for target {:08X}", guest::Load8(record + 1),
                          guest::Load8(record), guest::Load8(record + 1), owner);
  }
  const u32 manager = ManagerWithTable();
  if (manager == 0 || record == 0) return -1;
  const u32 soundId = LookupCodedSound(guest::Load8(record + 1), OwnerEntity(owner));
  if (soundId < kStateSoundIdFirst || soundId > kStateSoundIdLast) {
    GlmsManager::PlaySound(manager, soundId);
  }
  // A state sound plays through the state sound tracker, which is not part of the game yet.
  return -1;
}

s32 PlayCodedSound16(u32 owner, u32 record) {
  if (record == 0) return -1;
  const u32 code = guest::Load8(record + 1) | (u32{guest::Load8(record + 2)} << 8);
  zix::AudioLog().debug("Coded sound {} (record {:02X} {:02X} {:02X} {:02X}) for target {:08X}", code,
                        guest::Load8(record), guest::Load8(record + 1), guest::Load8(record + 2),
                        guest::Load8(record + 3), owner);
  const u32 manager = ManagerWithTable();
  if (manager == 0) return -1;
  GlmsManager::PlaySound(manager, LookupCodedSound(code, OwnerEntity(owner)));
  return -1;
}

s32 PlayEntityReactionSound(u32 owner, u32 entity, u32 kind) {
  const u32 manager = ManagerWithTable();
  if (owner == 0 || entity == 0 || manager == 0) return -1;
  u32 code = kReactionDefaultCode;
  if (kind % kReactionKindStep == 0 && kind / kReactionKindStep < kReactionKindCount) {
    const u32 row = kind / kReactionKindStep;
    const bool guarded =
        StateObject::IsState2000Or2002Or2004(entity) != 0 || StateObject::IsState2001Or2003Or2005(entity) != 0;
    code = guarded ? kGuardedReactionCodes[row] : guest::Load16(owner + kOwnerReactionCodesOffset + 2 * row);
  }
  GlmsManager::PlaySound(manager, LookupCodedSound(code, owner));
  return -1;
}

// The state sound tracker is not part of the game yet: with a manager each switch has nothing to
// switch.
u32 EnableStateSounds() { return GetGlmsManager() != 0 ? 1 : 0; }
u32 ResetStateSounds() { return GetGlmsManager() != 0 ? 1 : 0; }
u32 DisableStateSounds() { return GetGlmsManager() != 0 ? 1 : 0; }

GUEST_FUNCTION_AUTO(PlayFrameworkSound);
GUEST_FUNCTION_AUTO(PlayCodedSound8);
GUEST_FUNCTION_AUTO(PlayCodedSound16);

}  // namespace game
