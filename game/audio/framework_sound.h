// The sound ids and the sound callback through which screen objects play their feedback sounds.
// The sound manager fills the nine ids and sets the callback word when it is made; while the word
// is 0 nothing plays.
#pragma once

#include "runtime/base/types.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kFrameworkSoundCount = 9;

// One sound id per framework event category 0..8.
extern guest::Global<be<u32>[kFrameworkSoundCount]> FrameworkSoundTable;
// A registered routine (sound id, value), or 0.
extern guest::Global<be<u32>> FrameworkSoundCallback;

// Calls the callback with `soundId` and `value` when it is set.
void PlayFrameworkSoundId(u32 soundId, u32 value);
// The same with the category's entry of the table; categories from 9 play nothing.
void CallCategoryCallback(u32 category, u32 value);

}  // namespace game
