// The status words the audio runtime and the cue engine answer: 0 is success, a negative value
// (bit 31 set) a failure, as the console's audio libraries reported them.
#pragma once

#include "runtime/base/types.h"

namespace console::audio {

inline constexpr u32 kAudioOk = 0;
inline constexpr u32 kAudioFail = 0x8000'4005;
inline constexpr u32 kAudioInvalidArgument = 0x8007'0057;
inline constexpr u32 kAudioOutOfMemory = 0x8007'000E;
// A call the object's state does not allow (a second initialisation, a second mastering voice).
inline constexpr u32 kAudioInvalidCall = 0x8876'0001;
// Bank data that is not what it claims to be.
inline constexpr u32 kAudioInvalidData = 0x8876'0002;

inline constexpr bool IsAudioFailure(u32 status) { return (status & 0x8000'0000u) != 0; }

}  // namespace console::audio
