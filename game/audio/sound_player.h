// The sound manager's player: plays cues from a channel table's sound bank, tracks each in a
// channel entry, fades, ducks, pauses, resumes and stops them, and once a frame pushes every
// tracked cue's volume to it when it changed. It has no fields: every operation takes the table.
// A handle is an entry index; kNoSoundHandle means none, and for pause and resume every entry.
#pragma once

#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/memory/be.h"

namespace game {

// Fade modes.
inline constexpr u32 kFadeModeDown = 1;
inline constexpr u32 kFadeModeUp = 2;
inline constexpr u32 kFadeModeDuck = 3;
inline constexpr u32 kFadeModeUnduck = 4;  // back up to full level, at the duck rate once ducked

// The cue variable that carries the volume.
inline constexpr u32 kCueVolumeVariable = 7;

struct SoundPlayer {
  /*0x00*/ be<u32> classTable;

  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kUpdateSlot = 1;
  static constexpr u32 kPlaySlot = 2;
  static constexpr u32 kIsPlayingSlot = 3;
  static constexpr u32 kStopAllSlot = 4;
  static constexpr u32 kStopSlot = 5;
  static constexpr u32 kPauseSlot = 6;
  static constexpr u32 kResumeSlot = 7;
  static constexpr u32 kIsPausedSlot = 8;
  static constexpr u32 kFadeSlot = 9;
  static constexpr u32 kSetPercentSlot = 10;
  static constexpr u32 kSlotCount = 11;

  // A new player (operator new); 0 when there is no room.
  static u32 Create();
  static void DeletingDestructor(u32 player, u32 flags);

  static void Update(u32 player, u32 table);
  static u32 Play(u32 player, u32 table, u32 soundId);
  // 1 for an active entry playing, stopping, ducking, down or rising.
  static u32 IsPlaying(u32 player, u32 table, u32 handle);
  static void StopAll(u32 player, u32 table, u32 fast);
  // A slow stop (fast 0) fades over the entry's fade duration, a fast one at the normal fade rate.
  static void Stop(u32 player, u32 table, u32 handle, u32 fast);
  static void Pause(u32 player, u32 table, u32 handle);
  static void Resume(u32 player, u32 table, u32 handle);
  static u32 IsPaused(u32 player, u32 table, u32 handle);
  static u32 Fade(u32 player, u32 table, u32 handle, u32 mode);
  static u32 SetPercent(u32 player, u32 table, u32 handle, u32 percent);
};
GUEST_SIZE(SoundPlayer, 4);

// The interface base's destructor: its table only.
struct SoundPlayerInterface {
  static void DeletingDestructor(u32 player, u32 flags);
};

extern guest::ClassTable SoundPlayerInterfaceTable;
extern guest::ClassTable SoundPlayerTable;

}  // namespace game
