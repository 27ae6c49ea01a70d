// The console addresses of the audio runtime's and the cue engine's objects. Each object the game
// holds (engine, mastering voice, cue engine, wave bank, sound bank, cue) is a small block in
// console memory, never at address 0, that names the host object behind it; the book of live
// blocks lets a dead or foreign address be recognised and refused rather than trusted.
#pragma once

#include <memory>
#include <mutex>

#include "runtime/base/types.h"

namespace console::audio {

// Console memory of the audio libraries goes through the title's allocation hooks under this
// allocator id, so that the title's accounting sees it as audio memory.
inline constexpr u32 kAudioAllocatorId = 0x1C;

enum class AudioObjectKind : u32 {
  kEngine = 0x51454E47,          // "QENG"
  kMasteringVoice = 0x514D5643,  // "QMVC"
  kCueEngine = 0x5143454E,       // "QCEN"
  kWaveBank = 0x51574256,        // "QWBV"
  kSoundBank = 0x51534256,       // "QSBV"
  kCue = 0x51435545,             // "QCUE"
};

// A new console block for `object`; 0 (logged) when console memory is short.
u32 NewAudioObject(AudioObjectKind kind, std::shared_ptr<void> object);

// The host object behind `address` when it is a live object of that kind, else null.
std::shared_ptr<void> FindAudioObject(u32 address, AudioObjectKind kind);
template <typename T>
std::shared_ptr<T> FindAudioObjectAs(u32 address, AudioObjectKind kind) {
  return std::static_pointer_cast<T>(FindAudioObject(address, kind));
}

// Forgets the object and frees its block; the host object lives on while others hold it. False
// for an address that is not a live object of that kind.
bool DeleteAudioObject(u32 address, AudioObjectKind kind);

}  // namespace console::audio
