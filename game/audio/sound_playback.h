// Playing sounds through the sound manager: free functions that find the manager themselves and do
// nothing without it (or without its player), answering a neutral value; the music request; the
// framework's sound callback; and the sounds that records and components name by code.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Code records: byte 0 the command code, then the sound code in byte 1 (short form) or in bytes 1
// and 2, low byte first (long form).
inline constexpr u32 kShortSoundCodeSize = 2;
inline constexpr u32 kLongSoundCodeSize = 4;
// The owner's word that holds its entity (the tenth).
inline constexpr u32 kCodedSoundOwnerEntityOffset = 36;
// Where an owner of reaction sounds keeps its four 16-bit reaction codes, for kinds 0, 10, 20, 30.
// The owning components place them here.
inline constexpr u32 kOwnerReactionCodesOffset = 0x40;

// A channel handle, or kNoSoundHandle.
u32 PlaySoundById(u32 soundId);
u32 IsSoundHandleActive(u32 handle);
void StopSoundByHandle(u32 handle, u32 fast);
// The one music request: played, repeated when `repeat` is set, by the manager's update. 1, or 0
// without a manager.
u32 RequestMusic(u32 soundId, u32 repeat);
u32 CancelMusic();
// The screen framework's sound callback; the value is not used.
u32 PlayFrameworkSound(u32 soundId, u32 value);
// Play the sound of a code record for `owner`; -1.
s32 PlayCodedSound8(u32 owner, u32 record);
s32 PlayCodedSound16(u32 owner, u32 record);
// Plays the owner's reaction of `kind` (0, 10, 20, 30; others the default 600), the guarded one
// while the entity is in states 2000 to 2005; -1.
s32 PlayEntityReactionSound(u32 owner, u32 entity, u32 kind);
// The state sound tracker's switches: 1, or 0 without a manager.
u32 EnableStateSounds();
u32 ResetStateSounds();
u32 DisableStateSounds();

}  // namespace game
