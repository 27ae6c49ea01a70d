// The runtime's audio output, made by the audio factory of the runtime configuration: a device that
// pulls interleaved stereo float frames, at its own rate, from the one renderer it was started with.
#pragma once

#include <functional>
#include <string>

#include "runtime/base/types.h"

namespace zix::system {

struct AudioFormat {
  u32 sample_rate = 48000;
  u32 channels = 2;  // always stereo: frames are left, right
};

// Writes `frames` interleaved stereo frames (2 × frames floats, −1 to 1) into `out`, every one of
// them. Called on the output's own thread.
using AudioRenderer = std::function<void(float* out, u32 frames)>;

class IAudioSystem {
 public:
  virtual ~IAudioSystem() = default;

  virtual AudioFormat format() const = 0;
  // What the device is, for the log ("the default device of the pulseaudio driver").
  virtual std::string description() const = 0;

  // Starts pulling frames from `render`. False, with nothing changed, while another renderer is
  // started: one output serves one audio engine.
  virtual bool Start(AudioRenderer render) = 0;
  // Stops pulling: when it returns, the renderer is not running and is never called again.
  virtual void Stop() = 0;
};

// The audio output that console code reaches: the runtime's, set by its set-up; null before then
// and when there is no output device. Tests install their own and put the previous one back.
IAudioSystem* ActiveAudioSystem();
void SetActiveAudioSystem(IAudioSystem* audio);

}  // namespace zix::system
