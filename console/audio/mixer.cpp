#include "console/audio/mixer.h"

#include <algorithm>
#include <cstring>

namespace console::audio {

struct MixerState {
  explicit MixerState(u32 rate) : output_rate(rate) {}
  const u32 output_rate;
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<SourceVoice>> voices;
};

namespace {

constexpr u32 kMinVoiceRate = 1000;
constexpr u32 kMaxVoiceRate = 192000;
constexpr u64 kOne = u64{1} << 32;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

inline float Fraction(u64 position) { return static_cast<float>(position & 0xFFFF'FFFFu) * kFractionScale; }

// Frames k >= 0 with position + k * step below `limit`, at most `most`.
inline u32 FramesBefore(u64 position, u64 limit, u64 step, u32 most) {
  if (position >= limit) return 0;
  const u64 count = (limit - position + step - 1) / step;
  return static_cast<u32>(std::min<u64>(count, most));
}

// The plain interpolation loop over frames whose next frame lies in the same buffer.
template <u32 Channels>
u64 MixRun(const float* data, u64 position, u64 step, float gain, float* out, u32 frames) {
  for (u32 k = 0; k < frames; ++k) {
    const size_t i = static_cast<size_t>(position >> 32) * Channels;
    const float f = Fraction(position);
    if constexpr (Channels == 1) {
      const float a = data[i];
      const float s = (a + (data[i + 1] - a) * f) * gain;
      out[2 * k] += s;
      out[2 * k + 1] += s;
    } else {
      const float l = data[i], r = data[i + 1];
      out[2 * k] += (l + (data[i + 2] - l) * f) * gain;
      out[2 * k + 1] += (r + (data[i + 3] - r) * f) * gain;
    }
    position += step;
  }
  return position;
}

}  // namespace

SourceVoice::SourceVoice(std::shared_ptr<MixerState> mixer, u32 channels, u32 sample_rate, u64 step)
    : mixer_(std::move(mixer)), channels_(channels), sample_rate_(sample_rate), step_(step) {}

bool SourceVoice::Submit(VoiceBuffer buffer) {
  if (!buffer.samples || buffer.frames == 0 || buffer.samples->size() / channels_ < buffer.frames ||
      buffer.loop_end > buffer.frames || buffer.loop_begin > buffer.loop_end) {
    return false;
  }
  std::lock_guard lock(mixer_->mutex);
  if (ended_ || released_) return false;
  if (queue_.empty()) loops_left_ = buffer.loop_count;
  queue_.push_back(std::move(buffer));
  return true;
}

void SourceVoice::EndOfStream() {
  std::lock_guard lock(mixer_->mutex);
  ended_ = true;
}

void SourceVoice::Start() {
  std::lock_guard lock(mixer_->mutex);
  if (!finished_) started_ = true;
}

void SourceVoice::Stop() {
  std::lock_guard lock(mixer_->mutex);
  FinishLocked();
}

void SourceVoice::SetPaused(bool paused) {
  std::lock_guard lock(mixer_->mutex);
  paused_ = paused;
}

void SourceVoice::SetGain(float gain) {
  std::lock_guard lock(mixer_->mutex);
  gain_ = gain;
}

void SourceVoice::Release() {
  std::lock_guard lock(mixer_->mutex);
  FinishLocked();
  released_ = true;
  std::erase_if(mixer_->voices, [this](const std::shared_ptr<SourceVoice>& v) { return v.get() == this; });
}

bool SourceVoice::started() const {
  std::lock_guard lock(mixer_->mutex);
  return started_;
}

bool SourceVoice::finished() const {
  std::lock_guard lock(mixer_->mutex);
  return finished_;
}

bool SourceVoice::paused() const {
  std::lock_guard lock(mixer_->mutex);
  return paused_;
}

u64 SourceVoice::queued_frames() const {
  std::lock_guard lock(mixer_->mutex);
  u64 frames = 0;
  for (const VoiceBuffer& buffer : queue_) frames += buffer.frames;
  return frames - std::min<u64>(frames, position_ >> 32);
}

void SourceVoice::FinishLocked() {
  finished_ = true;
  started_ = false;
  queue_.clear();
}

void SourceVoice::MixInto(float* out, u32 frames) {
  u32 done = 0;
  while (done < frames) {
    if (queue_.empty()) {
      // Out of frames: the end, or a stream whose next frames are late (silence until they come).
      if (ended_) FinishLocked();
      return;
    }
    const VoiceBuffer& buffer = queue_.front();
    const bool looping = buffer.loop_end > buffer.loop_begin && loops_left_ > 0;
    const u32 end = looping ? buffer.loop_end : buffer.frames;
    if ((position_ >> 32) >= end) {
      if (looping) {
        position_ -= u64{buffer.loop_end - buffer.loop_begin} << 32;
        if (loops_left_ != kLoopForever) --loops_left_;
      } else {
        position_ -= u64{buffer.frames} << 32;
        queue_.pop_front();
        if (!queue_.empty()) loops_left_ = queue_.front().loop_count;
      }
      continue;
    }
    const float* data = buffer.samples->data();
    // Frames whose next frame is in this buffer run in the plain loop.
    const u32 run = FramesBefore(position_, u64{end - 1} << 32, step_, frames - done);
    if (run != 0) {
      position_ = channels_ == 1 ? MixRun<1>(data, position_, step_, gain_, out + 2 * done, run)
                                 : MixRun<2>(data, position_, step_, gain_, out + 2 * done, run);
      done += run;
      continue;
    }
    // The last frame before the end: its next frame is the loop's first, the next buffer's first,
    // or (at the end of the stream) itself.
    const float* next = data + size_t{end - 1} * channels_;
    if (looping) {
      next = data + size_t{buffer.loop_begin} * channels_;
    } else if (queue_.size() > 1) {
      next = queue_[1].samples->data();
    }
    const size_t i = static_cast<size_t>(position_ >> 32) * channels_;
    const float f = Fraction(position_);
    const float left = (data[i] + (next[0] - data[i]) * f) * gain_;
    const float right = channels_ == 1 ? left : (data[i + 1] + (next[1] - data[i + 1]) * f) * gain_;
    out[2 * done] += left;
    out[2 * done + 1] += right;
    ++done;
    position_ += step_;
  }
}

Mixer::Mixer(u32 output_rate) : state_(std::make_shared<MixerState>(output_rate)) {}

Mixer::~Mixer() {
  // Voices and the mixer's state hold each other; the voices still held elsewhere go silent.
  std::vector<std::shared_ptr<SourceVoice>> voices;
  {
    std::lock_guard lock(state_->mutex);
    voices.swap(state_->voices);
    for (const std::shared_ptr<SourceVoice>& voice : voices) {
      voice->FinishLocked();
      voice->released_ = true;
    }
  }
}

u32 Mixer::output_rate() const { return state_->output_rate; }

std::shared_ptr<SourceVoice> Mixer::CreateVoice(u32 channels, u32 sample_rate) {
  if (channels < 1 || channels > 2 || sample_rate < kMinVoiceRate || sample_rate > kMaxVoiceRate ||
      state_->output_rate == 0) {
    return nullptr;
  }
  const u64 step = (u64{sample_rate} << 32) / state_->output_rate;
  auto voice = std::make_shared<SourceVoice>(state_, channels, sample_rate, step);
  std::lock_guard lock(state_->mutex);
  state_->voices.push_back(voice);
  return voice;
}

void Mixer::Render(float* out, u32 frames) {
  std::memset(out, 0, size_t{frames} * 2 * sizeof(float));
  std::lock_guard lock(state_->mutex);
  for (const std::shared_ptr<SourceVoice>& voice : state_->voices) {
    if (voice->started_ && !voice->paused_ && !voice->finished_) voice->MixInto(out, frames);
  }
  for (u32 i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

size_t Mixer::voice_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->voices.size();
}

}  // namespace console::audio
