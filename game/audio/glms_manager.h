// The game's sound manager as the rest of the game reaches it: one program-wide object, or none.
// Everything that plays a sound asks for it first and does nothing without it. The start-up asks
// it once to load the sound data and waits until the sound-data request has delivered; the title
// sets its four volume percentages.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

// The single sound manager, 0 while there is none.
extern guest::Global<be<u32>> GlmsManagerInstance;

// The sound manager, or 0.
u32 GetGlmsManager();

// A handle that names no channel.
inline constexpr u32 kNoSoundHandle = 0xFFFF;

// Starts sound `soundId` and answers its channel handle; kNoSoundHandle without a sound manager or
// without its sound player.
u32 PlaySoundById(u32 soundId);

inline constexpr u32 kVolumeSlotCount = 4;

struct GlmsManager {
  // Where the words the start-up and the title use lie in the manager.
  static constexpr u32 kSoundDataRequestOffset = 0x08;    // an AsyncRequest, or 0
  static constexpr u32 kSoundDataRequestedOffset = 0x14;  // 1 once the sound data was requested
  static constexpr u32 kVolumeSettingsOffset = 0x1C;      // four percentages

  // Marks the sound data requested and starts the sound-data request with `name`.
  static void RequestSoundData(u32 manager, u32 name);
  static u32 IsSoundDataRequested(u32 manager);
  // Non-zero once the sound-data request has delivered (its done word).
  static u32 IsSoundDataReady(u32 manager);
  // Volume slot 0..3 := `value`; a slot above 3 or a value above 100 changes nothing.
  static void SetPercentSlot(u32 manager, u32 slot, u32 value);
};

}  // namespace game
