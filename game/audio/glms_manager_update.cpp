// The sound manager's per-frame work: the cue engine's work, the one music request, the suspend
// fade, then the player's pass once the sound data is in.
#include "console/sysapi/launch.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_player.h"
#include "game/audio/sound_values.h"
#include "game/entity/suspend_flags.h"
#include "game/render/display_modes.h"
#include "game/system/async_request.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

GlmsManager* UpdateManagerAt(u32 manager) { return guest::View<GlmsManager>(manager); }

// Keeps the playing music: fades it with the music-allowed answer and stops it when another music
// was asked for.
void FollowPlayingMusic(u32 manager) {
  const u32 handle = UpdateManagerAt(manager)->musicHandle;
  const u32 entry = GetChannelEntry(static_cast<u32>(UpdateManagerAt(manager)->channelTable), handle);
  if (entry == 0) return;
  const u32 state = guest::View<SoundChannelEntry>(entry)->state;
  if (guest::CallVirtual<u32>(manager, GlmsManager::kIsTitleMusicAllowedSlot) != 0) {
    if ((state == kEntryDucking || state == kEntryDown) && UpdateManagerAt(manager)->musicFadedByManager != 0) {
      UpdateManagerAt(manager)->musicFadedByManager = 0;
      if (handle != kNoSoundHandle) GlmsManager::FadeSoundUp(manager, handle);
    }
  } else if (state == kEntryPlaying || state == kEntryRising) {
    UpdateManagerAt(manager)->musicFadedByManager = 1;
    if (handle != kNoSoundHandle) GlmsManager::FadeSoundDown(manager, handle);
  }
  const u32 wanted =
      SoundIndexOfId(static_cast<u32>(UpdateManagerAt(manager)->channelTable), UpdateManagerAt(manager)->musicSoundId);
  if (wanted == guest::View<SoundChannelEntry>(entry)->cueIndex) return;
  if (UpdateManagerAt(manager)->soundPlayer != 0 && GlmsManager::IsSoundActive(manager, handle) != 0) {
    GlmsManager::StopSound(manager, handle, 0);
    UpdateManagerAt(manager)->musicHandle = kNoSoundHandle;
  }
}

// Starts (or restarts) the requested music, or ends a request that has played.
void StartOrEndMusic(u32 manager) {
  GlmsManager* m = UpdateManagerAt(manager);
  if (m->musicStarted == 0 || m->musicRepeat != 0) {
    const u32 handle = GlmsManager::PlaySound(manager, m->musicSoundId);
    UpdateManagerAt(manager)->musicHandle = handle;
    if (guest::CallVirtual<u32>(manager, GlmsManager::kIsTitleMusicAllowedSlot) == 0) {
      if (const u32 entry = GetChannelEntry(static_cast<u32>(UpdateManagerAt(manager)->channelTable), handle)) {
        SoundChannelEntry* e = guest::View<SoundChannelEntry>(entry);
        e->level = 0.0f;
        e->step = 0.0f;
        e->fadeDirection = kFadeDown;
        e->state = kEntryDown;
      }
    }
    UpdateManagerAt(manager)->musicStarted = 1;
    return;
  }
  m->musicPending = 0;
  if (m->musicHandle != kNoSoundHandle) {
    if (m->soundPlayer != 0) GlmsManager::StopSound(manager, m->musicHandle, 0);
    UpdateManagerAt(manager)->musicHandle = kNoSoundHandle;
  }
}

void ForEveryPlayerSound(u32 manager, u32 slot) {
  if (const u32 player = UpdateManagerAt(manager)->soundPlayer) {
    guest::CallVirtual<void>(player, slot, static_cast<u32>(UpdateManagerAt(manager)->channelTable), kNoSoundHandle);
  }
}

void StepSuspendFade(u32 manager) {
  const u32 suspend = *GlobalSuspendFlag;
  const u32 mode = *SuspendModeWord;
  GlmsManager* m = UpdateManagerAt(manager);
  const f32 frameStep = DisplayRecordData->frameStep;
  if (suspend != m->cachedSuspendFlag) {
    m->cachedSuspendFlag = suspend;
    if (suspend != 0) {
      m->fadeStep = m->fadeLevel / frameStep * (mode == 0 ? kFadeRateNormal : kFadeRateAlternate);
      m->fadeWithoutPause = mode == 0 ? 0 : 1;
      m->fadeState = kSuspendFadingOut;
    } else {
      m->fadeStep = kFadeLevelFull / frameStep * kFadeRateNormal;
      m->cachedSuspendFlag = 0;
      m->fadeState = kSuspendFadingIn;
      ForEveryPlayerSound(manager, SoundPlayer::kResumeSlot);
    }
  }
  m = UpdateManagerAt(manager);
  if (m->cachedSuspendFlag != 0 && m->fadeState == kSuspendFadingOut) {
    if (m->fadeLevel > 0.0f) {
      m->fadeLevel = m->fadeLevel - m->fadeStep;
    } else {
      m->fadeState = kSuspendSilent;
      if (m->fadeWithoutPause == 0) {
        m->cachedSuspendFlag = 1;
        ForEveryPlayerSound(manager, SoundPlayer::kPauseSlot);
      }
    }
  } else if (m->cachedSuspendFlag == 0 && m->fadeState == kSuspendFadingIn) {
    if (m->fadeLevel < kFadeLevelFull) {
      m->fadeLevel = m->fadeLevel + m->fadeStep;
    } else {
      m->fadeState = kSuspendFadeIdle;
    }
  }
}

}  // namespace

u32 GlmsManager::IsTitleMusicAllowed(u32) {
  guest::StackFrame frame;
  const u32 result = frame.Alloc(4);
  guest::Store32(result, 1);
  if (console::sysapi::MusicPlayerTitleHasControl(result) != 0) return 0;
  return guest::Load32(result) != 0 ? 1 : 0;
}

void GlmsManager::Update(u32 manager) {
  guest::CallVirtual<void>(manager, kDoCueEngineWorkSlot);
  GlmsManager* m = UpdateManagerAt(manager);
  if (m->musicPending != 0) {
    if (m->soundPlayer != 0 && IsSoundActive(manager, m->musicHandle) != 0) {
      FollowPlayingMusic(manager);
    } else {
      StartOrEndMusic(manager);
    }
  } else if (m->musicHandle != kNoSoundHandle) {
    if (m->soundPlayer != 0 && IsSoundActive(manager, m->musicHandle) != 0) {
      StopSound(manager, m->musicHandle, 0);
      UpdateManagerAt(manager)->musicHandle = kNoSoundHandle;
    }
  }
  StepSuspendFade(manager);
  // The state sound tracker runs here once it is part of the game.
}

void GlmsManager::UpdatePlayback(u32 manager) {
  const GlmsManager* m = UpdateManagerAt(manager);
  const u32 table = m->channelTable;
  const u32 request = m->soundDataRequest;
  const u32 player = m->soundPlayer;
  if (table == 0 || request == 0 || player == 0 || AsyncRequest::IsDone(request) == 0) return;
  guest::CallVirtual<void>(player, SoundPlayer::kUpdateSlot, table);
  guest::CallVirtual<void>(table, SoundChannelTable::kOnFrameSlot);
  guest::CallVirtual<void>(manager, kPlaybackHookSlot);
}

void GlmsManager::PlaybackHook(u32) {}

void GlmsManager::ResetPlayback(u32 manager, u32 value) {
  if (const u32 player = UpdateManagerAt(manager)->soundPlayer) {
    guest::CallVirtual<void>(player, SoundPlayer::kStopAllSlot,
                             static_cast<u32>(UpdateManagerAt(manager)->channelTable), value);
  }
  if (UpdateManagerAt(manager)->fadeState == kSuspendSilent) {
    UpdateManagerAt(manager)->cachedSuspendFlag = 0;
    ForEveryPlayerSound(manager, SoundPlayer::kResumeSlot);
  }
  UpdateManagerAt(manager)->fadeState = kSuspendFadeIdle;
}

}  // namespace game
