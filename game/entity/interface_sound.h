// The interface sounds of the menus and the on-screen keyboard, played by identifier.
#pragma once

#include "runtime/base/types.h"

namespace game {

// Identifiers the text entry plays.
inline constexpr s32 kSoundEntryOpened = 10000;  // also: entry accepted
inline constexpr s32 kSoundDeleted = 10001;      // also: entry cancelled
inline constexpr s32 kSoundRefused = 10002;      // the text is full
inline constexpr s32 kSoundKeyMoved = 10003;     // the key cursor moved
inline constexpr s32 kSoundTyped = 10004;        // a character typed, the text cursor stepped

// Plays `soundId` through the sound manager and answers its handle (0xFFFF when nothing plays).
// Each identifier is logged at debug level ("entity": "Interface sound <id>").
u16 PlayInterfaceSound(s32 soundId);

}  // namespace game
