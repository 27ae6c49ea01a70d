// An audio output for tests: installed as the active one while it lives (the previous one comes
// back after), it renders exactly the frames a test asks for, on the test's thread, and keeps them.
// Header-only.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "runtime/system/audio_system.h"

namespace testing_support {

class CaptureAudioSystem final : public zix::system::IAudioSystem {
 public:
  explicit CaptureAudioSystem(u32 sample_rate = 48000)
      : sample_rate_(sample_rate), previous_(zix::system::ActiveAudioSystem()) {
    zix::system::SetActiveAudioSystem(this);
  }
  ~CaptureAudioSystem() override { zix::system::SetActiveAudioSystem(previous_); }
  CaptureAudioSystem(const CaptureAudioSystem&) = delete;
  CaptureAudioSystem& operator=(const CaptureAudioSystem&) = delete;

  zix::system::AudioFormat format() const override { return {sample_rate_, 2}; }
  std::string description() const override { return "the test's capture device"; }
  bool Start(zix::system::AudioRenderer render) override {
    std::lock_guard lock(mutex_);
    if (render_) return false;
    render_ = std::move(render);
    return true;
  }
  void Stop() override {
    std::lock_guard lock(mutex_);
    render_ = nullptr;
  }

  bool started() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(render_);
  }

  // Renders `frames` stereo frames (silence while nothing is started), keeps them and answers them.
  std::vector<float> Render(u32 frames) {
    std::lock_guard lock(mutex_);
    std::vector<float> block(size_t{frames} * 2, 0.0f);
    if (render_ && frames != 0) render_(block.data(), frames);
    captured_.insert(captured_.end(), block.begin(), block.end());
    return block;
  }

  // Every frame rendered so far, left and right interleaved.
  std::vector<float> Captured() const {
    std::lock_guard lock(mutex_);
    return captured_;
  }
  std::vector<float> TakeCaptured() {
    std::lock_guard lock(mutex_);
    return std::exchange(captured_, {});
  }

 private:
  const u32 sample_rate_;
  zix::system::IAudioSystem* const previous_;
  mutable std::mutex mutex_;
  zix::system::AudioRenderer render_;
  std::vector<float> captured_;
};

}  // namespace testing_support
