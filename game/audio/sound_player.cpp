#include "game/audio/sound_player.h"

#include <cstring>

#include "console/cues/cue_engine.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_values.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/entity/suspend_flags.h"
#include "game/render/display_modes.h"
#include "runtime/base/number.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

SoundChannelTable* PlayerTableAt(u32 table) { return guest::View<SoundChannelTable>(table); }
SoundChannelEntry* PlayerEntryAt(u32 entry) { return guest::View<SoundChannelEntry>(entry); }

bool HasSoundBank(u32 table) { return table != 0 && PlayerTableAt(table)->soundBank != 0; }

// The entry of `handle` when it is active, else 0.
u32 ActivePlayerEntry(u32 table, u32 handle) {
  const u32 entry = GetChannelEntry(table, handle);
  return entry != 0 && PlayerEntryAt(entry)->active != 0 ? entry : 0;
}

f32 FrameStep() { return DisplayRecordData->frameStep; }

u32 ManagerCueEngine() {
  guest::StackFrame frame;
  const u32 out = frame.Alloc(4);
  guest::Store32(out, 0);
  GlmsManager::GetCueEngine(GetGlmsManager(), out);
  return guest::Load32(out);
}

void PushCueVolume(u32 cue, s32 value) {
  if (cue != 0) console::cues::SetCueVariable(cue, kCueVolumeVariable, static_cast<f32>(value));
}

void StopCueNow(u32 cue) {
  if (cue != 0) console::cues::StopCue(cue, console::cues::kStopImmediate);
}

// State 5 with the step of a slow (fast 0) or fast stop.
void StartStopFade(SoundChannelEntry* e, u32 fast) {
  e->state = kEntryStopping;
  const f32 perFrame = kFadeLevelFull / FrameStep();
  e->step = fast == 0 ? perFrame * kFadeRateStop / static_cast<f32>(static_cast<u32>(e->fadeDuration))
                      : perFrame * kFadeRateNormal;
}

void FillDescription(u32 entry, u32 cue) {
  const u32 d = entry + offsetof(SoundChannelEntry, description);
  std::memset(guest::HostAddress(d), 0, kNotificationDescriptionBytes);
  guest::Store8(d + console::cues::kDescriptionType, console::cues::kNotifyCueStopped);
  guest::Store8(d + console::cues::kDescriptionFlags, console::cues::kNotifyPersistent);
  for (u32 i = 0; i < 4; ++i) {
    guest::Store8(d + console::cues::kDescriptionCue + i, static_cast<u8>(cue >> (24 - 8 * i)));
    guest::Store8(d + console::cues::kDescriptionContext + i, static_cast<u8>(entry >> (24 - 8 * i)));
  }
  guest::Store8(d + console::cues::kDescriptionCueIndex, 0xFF);
  guest::Store8(d + console::cues::kDescriptionCueIndex + 1, 0xFF);
}

}  // namespace

u32 SoundPlayer::Create() {
  const u32 player = OperatorNew(sizeof(SoundPlayer));
  if (player == 0) return 0;
  guest::View<SoundPlayer>(player)->classTable = SoundPlayerInterfaceTable.address();
  guest::View<SoundPlayer>(player)->classTable = SoundPlayerTable.address();
  return player;
}

void SoundPlayer::DeletingDestructor(u32 player, u32 flags) { SoundPlayerInterface::DeletingDestructor(player, flags); }

void SoundPlayerInterface::DeletingDestructor(u32 player, u32 flags) {
  guest::View<SoundPlayer>(player)->classTable = SoundPlayerInterfaceTable.address();
  if ((flags & 1) != 0) FreeHeapBlock(player, kHeapBlockObject);
}

u32 SoundPlayer::Play(u32, u32 table, u32 soundId) {
  if (!HasSoundBank(table) || IsValidSoundId(table, soundId) == 0) return kNoSoundHandle;
  const u32 cueIndex = SoundIndexOfId(table, soundId);
  u32 cue = 0;
  {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(4);
    guest::Store32(out, 0);
    if (static_cast<s32>(console::cues::PlayCue(PlayerTableAt(table)->soundBank, cueIndex, 0, 0, out)) < 0) {
      return kNoSoundHandle;
    }
    cue = guest::Load32(out);
  }
  const u32 manager = GetGlmsManager();
  const u32 index =
      manager != 0 ? guest::CallVirtual<u32>(table, SoundChannelTable::kAllocateEntrySlot) & 0xFFFF : kNoFreeEntry;
  if (index == kNoFreeEntry) {
    // A cue nobody tracks could not be stopped or faded, and would outlive the table: it goes now.
    zix::AudioLog().warn("Sound {}: no channel to track cue {}; it is stopped", soundId, cueIndex);
    StopCueNow(cue);
    console::cues::DestroyCue(cue);
    return kNoSoundHandle;
  }
  const u32 entry = GetChannelEntry(table, index);
  SoundChannelEntry* e = PlayerEntryAt(entry);
  e->cueIndex = cueIndex;
  e->state = kEntryPlaying;
  e->cue = cue;
  const u32 slot = GlmsManager::VolumeSlotOfSound(manager, soundId);
  const u32 band = GlmsManager::BandOfSound(manager, soundId);
  e->category = slot;
  e->categoryValue = band;
  const f32 n = static_cast<f32>(GlmsManager::GetBandVolume(manager, slot, band));
  const f32 p = static_cast<f32>(GetPercentWord(manager, slot));
  const s32 v = guest::SaturatingCast<s32>(kFadeLevelFull * (p * kVolumeScaleK) * (n * kVolumeScaleK));
  PushCueVolume(cue, v);
  PlayerEntryAt(entry)->appliedVolume = v;
  FillDescription(entry, cue);
  if (const u32 cueEngine = ManagerCueEngine()) {
    console::cues::RegisterNotification(cueEngine, entry + offsetof(SoundChannelEntry, description));
  }
  return index;
}

u32 SoundPlayer::IsPlaying(u32, u32 table, u32 handle) {
  const u32 entry = ActivePlayerEntry(table, handle);
  if (entry == 0) return 0;
  switch (static_cast<u32>(PlayerEntryAt(entry)->state)) {
    case kEntryPlaying:
    case kEntryStopping:
    case kEntryDucking:
    case kEntryDown:
    case kEntryRising:
      return 1;
    default:
      return 0;
  }
}

void SoundPlayer::Stop(u32 player, u32 table, u32 handle, u32 fast) {
  if (!HasSoundBank(table)) return;
  const u32 entry = ActivePlayerEntry(table, handle);
  if (entry == 0) return;
  SoundChannelEntry* e = PlayerEntryAt(entry);
  if (e->paused != 0) {
    e->paused = 0;
    StopCueNow(e->cue);
    return;
  }
  if (guest::CallVirtual<u32>(player, kIsPlayingSlot, table, handle) != 0) StartStopFade(PlayerEntryAt(entry), fast);
}

void SoundPlayer::StopAll(u32 player, u32 table, u32 fast) {
  if (!HasSoundBank(table)) return;
  for (u32 i = 0; i < kChannelCount; ++i) {
    const u32 entry = ActivePlayerEntry(table, i);
    if (entry == 0) continue;
    SoundChannelEntry* e = PlayerEntryAt(entry);
    if (e->paused == 0 && *GlobalSuspendFlag == 0) {
      if (guest::CallVirtual<u32>(player, kIsPlayingSlot, table, i) != 0) StartStopFade(PlayerEntryAt(entry), fast);
      continue;
    }
    // Unpaused first, as Stop does: a paused entry ignores the stop's notification and would stay
    // taken for good.
    e->paused = 0;
    StopCueNow(e->cue);
  }
}

void SoundPlayer::Pause(u32, u32 table, u32 handle) {
  if (!HasSoundBank(table)) return;
  for (u32 i = 0; i < kChannelCount; ++i) {
    if (handle != kNoSoundHandle && handle != i) continue;
    const u32 entry = ActivePlayerEntry(table, i);
    if (entry == 0 || PlayerEntryAt(entry)->cue == 0) continue;
    PlayerEntryAt(entry)->paused = 1;
    console::cues::PauseCue(PlayerEntryAt(entry)->cue, 1);
  }
}

void SoundPlayer::Resume(u32, u32 table, u32 handle) {
  if (!HasSoundBank(table)) return;
  for (u32 i = 0; i < kChannelCount; ++i) {
    if (handle != kNoSoundHandle && handle != i) continue;
    const u32 entry = ActivePlayerEntry(table, i);
    if (entry == 0 || PlayerEntryAt(entry)->cue == 0) continue;
    PlayerEntryAt(entry)->paused = 0;
    console::cues::PauseCue(PlayerEntryAt(entry)->cue, 0);
  }
}

u32 SoundPlayer::IsPaused(u32, u32 table, u32 handle) {
  if (!HasSoundBank(table)) return 0;
  const u32 entry = ActivePlayerEntry(table, handle);
  return entry != 0 ? static_cast<u32>(PlayerEntryAt(entry)->paused) : 0;
}

u32 SoundPlayer::Fade(u32, u32 table, u32 handle, u32 mode) {
  if (!HasSoundBank(table)) return 0;
  const u32 entry = ActivePlayerEntry(table, handle);
  if (entry == 0) return 1;
  SoundChannelEntry* e = PlayerEntryAt(entry);
  const f32 frameStep = FrameStep();
  switch (mode) {
    case kFadeModeDown:
    case kFadeModeDuck:
      if (mode == kFadeModeDuck) e->duckMark = 1;
      if (e->state == kEntryPlaying && e->fadeDirection != kFadeDown) {
        e->fadeDirection = kFadeDown;
        e->state = kEntryDucking;
        if (mode == kFadeModeDown) {
          e->step = e->level / frameStep * kFadeRateNormal;
          e->target = 0.0f;
        } else {
          e->step = static_cast<f32>(kFadeRateNormal * (e->level / frameStep) * kDuckRateFactor);
          e->target = kDuckLevel;
        }
      }
      break;
    case kFadeModeUp:
    case kFadeModeUnduck:
      if (e->state == kEntryDown && e->fadeDirection != kFadeUp) {
        e->state = kEntryRising;
        e->fadeDirection = kFadeUp;
        f32 step = kFadeLevelFull / frameStep * kFadeRateNormal;
        f32 target = kFadeLevelFull;
        if (e->duckMark != 0) {
          step = static_cast<f32>(step * kDuckRateFactor);
          if (mode == kFadeModeUp) {
            target = kDuckLevel;
          } else {
            e->duckMark = 0;
          }
        }
        e->step = step;
        e->target = target;
      }
      break;
    default:
      break;
  }
  return 1;
}

u32 SoundPlayer::SetPercent(u32, u32 table, u32 handle, u32 percent) {
  const u32 entry = GetChannelEntry(table, handle);
  if (entry == 0) return 0;
  PlayerEntryAt(entry)->percent = percent;
  return 1;
}

void SoundPlayer::Update(u32, u32 table) {
  if (!HasSoundBank(table)) return;
  const u32 manager = GetGlmsManager();
  const u32 cueEngine = ManagerCueEngine();
  for (u32 i = 0; i < kChannelCount; ++i) {
    const u32 entry = ActivePlayerEntry(table, i);
    if (entry == 0) continue;
    SoundChannelEntry* e = PlayerEntryAt(entry);
    if (e->state == kEntryStopped) {
      if (cueEngine != 0) {
        e->active = 0;
        if (e->cue != 0) console::cues::DestroyCue(e->cue);
        console::cues::UnregisterNotification(cueEngine, entry + offsetof(SoundChannelEntry, description));
      }
      continue;
    }
    if (e->state == kEntryStopping && e->paused == 0) {
      e->level = e->level - e->step;
      if (e->level < kStopLevelThreshold) StopCueNow(e->cue);
    }
    if (e->fadeDirection == kFadeDown && e->state != kEntryDown) {
      e->level = e->level - e->step;
      if (e->level < e->target) {
        e->state = kEntryDown;
        e->fadeDirection = kFadeNone;
      }
    } else if (e->fadeDirection == kFadeUp && e->state != kEntryPlaying) {
      e->level = e->level + e->step;
      if (e->level > e->target) {
        e->state = kEntryPlaying;
        e->fadeDirection = kFadeNone;
      }
    }
    const f32 c = static_cast<f32>(GlmsManager::GetVolumeSetting(manager, e->category));
    const f32 p = static_cast<f32>(GetPercentWord(manager, e->category));
    const f32 percent = static_cast<f32>(static_cast<u32>(e->percent));
    const s32 value = guest::SaturatingCast<s32>(kFadeLevelFull * (c * kVolumeScaleK) * (e->level * kVolumeScaleK) *
                                                 (kVolumeScaleK * percent) * (kVolumeScaleK * p));
    if (value != e->appliedVolume) {
      PushCueVolume(e->cue, value);
      PlayerEntryAt(entry)->appliedVolume = value;
    }
  }
}

GUEST_FUNCTION_AUTO(SoundPlayerInterface::DeletingDestructor);
GUEST_FUNCTION_AUTO(SoundPlayer::DeletingDestructor);
GUEST_FUNCTION_AUTO(SoundPlayer::Update);
GUEST_FUNCTION_AUTO(SoundPlayer::Play);
GUEST_FUNCTION_AUTO(SoundPlayer::IsPlaying);
GUEST_FUNCTION_AUTO(SoundPlayer::StopAll);
GUEST_FUNCTION_AUTO(SoundPlayer::Stop);
GUEST_FUNCTION_AUTO(SoundPlayer::Pause);
GUEST_FUNCTION_AUTO(SoundPlayer::Resume);
GUEST_FUNCTION_AUTO(SoundPlayer::IsPaused);
GUEST_FUNCTION_AUTO(SoundPlayer::Fade);
GUEST_FUNCTION_AUTO(SoundPlayer::SetPercent);
GUEST_CLASS_TABLE(SoundPlayerInterfaceTable, {SoundPlayerInterface::DeletingDestructor});
GUEST_CLASS_TABLE(SoundPlayerTable,
                  {SoundPlayer::DeletingDestructor, SoundPlayer::Update, SoundPlayer::Play, SoundPlayer::IsPlaying,
                   SoundPlayer::StopAll, SoundPlayer::Stop, SoundPlayer::Pause, SoundPlayer::Resume,
                   SoundPlayer::IsPaused, SoundPlayer::Fade, SoundPlayer::SetPercent});

}  // namespace game
