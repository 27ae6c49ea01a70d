// The game's sound manager: one program-wide object that owns the console audio engine, its
// mastering voice and the cue engine, and the game's side of audio: the channel table, the
// sound-data request that fills it, the sound player, the state sound tracker and the audio
// updater. It is a registry listener: the registry runs its update at the start of every frame
// pass and its playback update at the end. Everything that plays a sound asks for it first and
// does nothing without it.
#pragma once

#include "game/core/registry_listener.h"
#include "runtime/base/types.h"
#include "runtime/cpu/class_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// A handle that names no channel.
inline constexpr u32 kNoSoundHandle = 0xFFFF;
inline constexpr u32 kVolumeSlotCount = 4;
inline constexpr u32 kVolumeSettingDefault = 63;
inline constexpr u32 kVolumeScaleDefault = 100;
// The start-up's heap for the manager and its objects.
inline constexpr u32 kSoundManagerHeap = 5;

// Suspend fade states.
enum SuspendFadeState : u32 {
  kSuspendFadeIdle = 0,
  kSuspendFadingOut = 1,
  kSuspendSilent = 2,
  kSuspendFadingIn = 3,
};

struct GlmsManager {
  /*0x00*/ RegistryListener base;
  /*0x04*/ be<u32> channelTable;
  /*0x08*/ be<u32> soundDataRequest;
  /*0x0C*/ be<u32> soundPlayer;
  /*0x10*/ be<u32> stateSoundTracker;  // 0: the tracker is not part of the game yet
  /*0x14*/ be<u32> soundDataRequested;
  /*0x18*/ be<u32> heapIndex;
  /*0x1C*/ be<u32> volumeSettings[kVolumeSlotCount];
  /*0x2C*/ be<u32> volumeScales[kVolumeSlotCount];
  /*0x3C*/ be<f32> fadeLevel;
  /*0x40*/ be<f32> fadeStep;
  /*0x44*/ be<u32> cachedSuspendFlag;
  /*0x48*/ be<u32> fadeState;
  /*0x4C*/ be<u32> musicSoundId;
  /*0x50*/ be<u32> musicHandle;
  /*0x54*/ be<u32> musicPending;
  /*0x58*/ be<u32> musicRepeat;
  /*0x5C*/ be<u32> musicStarted;
  /*0x60*/ be<u32> musicFadedByManager;
  /*0x64*/ be<u32> fadeWithoutPause;
  /*0x68*/ be<u32> audioUpdater;  // 0: the updater is not part of the game yet
  // The derived class's from here on.
  /*0x6C*/ be<u32> cueEngine;
  /*0x70*/ be<u32> audioEngine;
  /*0x74*/ be<u32> masterVoice;
  /*0x78*/ be<u32> cueEngineInitialised;  // written where the sound data arrives, read each frame

  static constexpr u32 kDeletingDestructorSlot = 0;
  static constexpr u32 kUpdateSlot = 1;          // the registry's update-begin hook
  static constexpr u32 kUpdateEndSlot = 2;       // nothing
  static constexpr u32 kUpdatePlaybackSlot = 3;  // the registry's frame-end hook
  static constexpr u32 kDoCueEngineWorkSlot = 4;
  static constexpr u32 kPlaybackHookSlot = 5;  // nothing
  static constexpr u32 kIsTitleMusicAllowedSlot = 6;
  static constexpr u32 kSlotCount = 7;

  // Lifecycle and engines.
  static void Construct(u32 manager, u32 heap);
  static void Destruct(u32 manager);
  static void DeletingDestructor(u32 manager, u32 flags);
  static u32 CreateAudioEngines(u32 manager);
  // 1 once the cue engine accepted the parameters record, else 0.
  static u32 InitCueEngine(u32 manager, u32 parameters);
  static void DoCueEngineWork(u32 manager);
  // Each stores its object at `out` when the manager is not 0; 0.
  static u32 GetCueEngine(u32 manager, u32 out);
  static u32 GetAudioEngine(u32 manager, u32 out);
  static u32 GetMasterVoice(u32 manager, u32 out);

  // Per frame: music request, suspend fade, state sounds; then the player's pass once the sound
  // data is in.
  static void Update(u32 manager);
  static void UpdatePlayback(u32 manager);
  static void PlaybackHook(u32 manager);
  static u32 IsTitleMusicAllowed(u32 manager);
  // Stops every sound (fast flag `value`) and ends the suspend fade, resuming what it paused.
  static void ResetPlayback(u32 manager, u32 value);

  // Volumes and bands.
  static s32 GetVolumeSetting(u32 manager, u32 slot);
  static s32 GetBandVolume(u32 manager, u32 slot, u32 band);
  static u32 VolumeSlotOfSound(u32 manager, u32 soundId);
  static u32 BandOfSound(u32 manager, u32 soundId);

  // Playback through the sound player.
  static u32 PlaySound(u32 manager, u32 soundId);
  static u32 IsSoundActive(u32 manager, u32 handle);
  static void StopSound(u32 manager, u32 handle, u32 fast);
  static void FadeSoundDown(u32 manager, u32 handle);
  static void FadeSoundUp(u32 manager, u32 handle);
  static void SetSoundPercent(u32 manager, u32 handle, u32 percent);
  // Starts loading the sound data pack `name` into the channel table.
  static void RequestSoundData(u32 manager, u32 name);
  // 1 once the sound data was requested.
  static u32 IsSoundDataRequested(u32 manager);
  static u32 IsSoundDataReady(u32 manager);
};
GUEST_OFFSET(GlmsManager, volumeSettings, 0x1C);
GUEST_OFFSET(GlmsManager, fadeLevel, 0x3C);
GUEST_OFFSET(GlmsManager, audioUpdater, 0x68);
GUEST_OFFSET(GlmsManager, cueEngineInitialised, 0x78);
GUEST_SIZE(GlmsManager, 0x7C);

// The base class's destructor: the game-side objects and the listener.
struct GlmsManagerBase {
  static void Construct(u32 manager, u32 heap);
  static void Destruct(u32 manager);
  static void DeletingDestructor(u32 manager, u32 flags);
};

extern guest::ClassTable GlmsManagerBaseTable;
extern guest::ClassTable GlmsManagerTable;

// The single sound manager, 0 while there is none.
extern guest::Global<be<u32>> GlmsManagerInstance;

// The sound manager, or 0.
u32 GetGlmsManager();
// Makes the manager in `heap` unless there is one.
void CreateGlmsManager(u32 heap);
// Deletes the manager when there is one.
void DestroyGlmsManager();

// Volume settings and scales of slots 0 to 3 take percents 0 to 100: 1 when stored, else 0.
u32 SetPercentSlot(u32 manager, u32 slot, u32 value);
u32 SetPercentWord(u32 manager, u32 slot, u32 value);
// The volume scale of the slot, or 0.
u32 GetPercentWord(u32 manager, u32 slot);

}  // namespace game
