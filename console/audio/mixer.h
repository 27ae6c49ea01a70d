// The audio engine's mixer: source voices, each a queue of decoded frames at its own rate, mixed
// into the output's stereo frames. Each voice is resampled linearly to the output rate, a mono
// voice goes to both channels, the voice's gain is applied and the sum is clamped to −1..1.
//
// The output's thread renders while console threads and the cue engine's readers change voices:
// every voice's state is guarded by its mixer's one lock, held for a whole rendered block.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/base/types.h"

namespace console::audio {

// A loop count that repeats the loop region until the voice is stopped.
inline constexpr u32 kLoopForever = 255;

// Frames for a voice, interleaved by its channel count. The loop region [loop_begin, loop_end)
// repeats loop_count times before the frames after it play; an empty region does not loop.
struct VoiceBuffer {
  std::shared_ptr<const std::vector<float>> samples;
  u32 frames = 0;
  u32 loop_begin = 0;
  u32 loop_end = 0;
  u32 loop_count = 0;
};

struct MixerState;

class SourceVoice {
 public:
  SourceVoice(std::shared_ptr<MixerState> mixer, u32 channels, u32 sample_rate, u64 step);
  SourceVoice(const SourceVoice&) = delete;
  SourceVoice& operator=(const SourceVoice&) = delete;

  u32 channels() const { return channels_; }
  u32 sample_rate() const { return sample_rate_; }

  // Queues frames after those queued. False for a buffer without frames, with fewer samples than
  // its frames need or with a loop region past its end, and once the stream has ended.
  bool Submit(VoiceBuffer buffer);
  // No more buffers come: the voice finishes when the queued ones have played.
  void EndOfStream();
  // Begins playing the queued frames from the next rendered block.
  void Start();
  // Silences the voice from the next rendered block; it is finished.
  void Stop();
  // A paused voice keeps its position and is not rendered until resumed.
  void SetPaused(bool paused);
  void SetGain(float gain);
  // Takes the voice out of its mixer for good (also stops it).
  void Release();

  bool started() const;
  bool finished() const;
  bool paused() const;
  // Frames queued from the play position on (a loop's repeats not counted).
  u64 queued_frames() const;

 private:
  friend class Mixer;
  // Adds `frames` rendered frames of the voice to `out` (stereo); the mixer's lock is held.
  void MixInto(float* out, u32 frames);
  void FinishLocked();

  const std::shared_ptr<MixerState> mixer_;
  const u32 channels_;
  const u32 sample_rate_;
  const u64 step_;  // source frames per output frame, 32.32 fixed point

  // Guarded by the mixer's lock.
  std::deque<VoiceBuffer> queue_;
  u64 position_ = 0;  // in the front buffer, 32.32 fixed point
  u32 loops_left_ = 0;
  float gain_ = 1.0f;
  bool ended_ = false;  // no more buffers come
  bool started_ = false;
  bool paused_ = false;
  bool finished_ = false;
  bool released_ = false;
};

class Mixer {
 public:
  explicit Mixer(u32 output_rate);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  u32 output_rate() const;

  // A stopped voice of 1 or 2 channels at 1,000 to 192,000 Hz; null for others.
  std::shared_ptr<SourceVoice> CreateVoice(u32 channels, u32 sample_rate);

  // Writes `frames` stereo frames: the mix of every started, unpaused voice.
  void Render(float* out, u32 frames);

  size_t voice_count() const;

 private:
  std::shared_ptr<MixerState> state_;
};

}  // namespace console::audio
