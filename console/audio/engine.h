// The console audio runtime: an engine with one mastering voice, whose mixer plays the source
// voices that the cue engine makes, into the runtime's audio output (or, without one, into a sink
// paced by the host clock). The game calls the console functions below on its own threads; the
// output's thread renders.
#pragma once

#include <memory>
#include <mutex>

#include "console/audio/mixer.h"
#include "runtime/base/types.h"
#include "runtime/system/audio_system.h"

namespace console::audio {

class Engine {
 public:
  Engine(u32 processor_mask);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Starts rendering into the active output, or into a null sink of its own when there is none
  // or it serves another engine.
  void StartOutput();
  // Stops rendering; the output's thread is done with the mixer when this returns.
  void StopOutput();

  Mixer& mixer() { return mixer_; }
  zix::system::AudioFormat format() const { return format_; }
  u32 processor_mask() const { return processor_mask_; }

  u32 mastering_voice() const;
  void set_mastering_voice(u32 voice);

 private:
  const u32 processor_mask_;
  zix::system::AudioFormat format_;
  Mixer mixer_;
  mutable std::mutex mutex_;
  zix::system::IAudioSystem* output_ = nullptr;
  std::unique_ptr<zix::system::IAudioSystem> own_sink_;
  u32 mastering_voice_ = 0;
};

// The engine behind a console address, or null.
std::shared_ptr<Engine> FindEngine(u32 engine);

// Makes the engine and stores its address at `out`. The processor mask names the hardware threads
// the console ran the engine on; it is logged, and host threads ignore it. 0, or a failure status
// (out unchanged).
u32 CreateEngine(u32 out, u32 flags, u32 processor_mask);

// The engine's mastering voice, stored at `out`: 0 channels and 0 rate mean the output's format
// (other values are accepted and mixed to the output's format all the same). One per engine.
u32 CreateMasteringVoice(u32 engine, u32 out, u32 input_channels, u32 sample_rate, u32 flags, u32 device_index,
                         u32 effect_chain);

// Destroys a mastering voice. 0, or a failure for an address that is none.
u32 DestroyVoice(u32 voice);

// Releases the engine: its output stops and every thread it made is joined. The reference count
// left (0), or a failure for an address that is no engine.
u32 ReleaseEngine(u32 engine);

}  // namespace console::audio
