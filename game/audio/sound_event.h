// Sound events by code: the timed items of game data and other callers name a sound by a small code
// record, which the sound manager resolves and plays for a target.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The code record: {0, low byte of the code} for codes up to 255, else {0, low byte, high byte, 0}.
inline constexpr u32 kShortSoundCodeSize = 2;
inline constexpr u32 kLongSoundCodeSize = 4;

// Plays the sound of the code record at `record` (its second byte the code) for `target`. Nothing
// plays while there is no sound manager; the request is then only logged (debug, "audio").
void TriggerSoundEvent(u32 target, u32 record);

}  // namespace game
