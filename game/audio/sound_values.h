// The game audio's own values: fade and volume arithmetic, the player's stop and duck rates, the
// coded-sound threshold and the streaming wave bank's file. Chosen here, as the game's data does
// not carry them; each says why it has its value.
#pragma once

#include "runtime/base/types.h"

namespace game {

// The level that stands for full volume. With kVolumeScaleK its product is 1, so at full level
// every band answers its volume setting unchanged, and a cue's volume variable is a percent.
inline constexpr f32 kFadeLevelFull = 100.0f;
// Turns a percent (a level or a setting) into a factor.
inline constexpr f32 kVolumeScaleK = 0.01f;

// Fade rates: the per-frame step is level ÷ frame step × rate. At 60 Hz the normal rate fades a
// full level in about half a second, the alternate one (suspend without pause) in about a second.
inline constexpr f32 kFadeRateNormal = 0.0005f;
inline constexpr f32 kFadeRateAlternate = 0.00025f;
// A slow stop's rate, divided by the entry's fade duration (1000 by default): about as quick as a
// normal fade. It also splits the coded sounds' level values: below it the first variant plays.
inline constexpr f32 kFadeRateStop = 0.5f;
// A stopping cue is stopped at once when its level falls below this: it can no longer be heard.
inline constexpr f32 kStopLevelThreshold = 1.0f;
// A ducked cue stays at two fifths of full level, and ducks and comes back at half the fade rate.
inline constexpr f32 kDuckLevel = 40.0f;
inline constexpr f64 kDuckRateFactor = 0.5;
// Coded sounds: a level value from kFadeRateStop up to below this plays the second variant, from
// it on the third.
inline constexpr f32 kCodedSoundThreshold = 0.75f;

// The streaming wave bank's file in the game data.
inline constexpr char kStreamingWaveBankFileName[] = "game:\\STREAM.QWB";

}  // namespace game
