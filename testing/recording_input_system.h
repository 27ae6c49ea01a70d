// An input system that records the vibration it is given, installed as the active one for as long
// as it lives (the previous one comes back after). Header-only.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "runtime/system/input_system.h"

namespace testing_support {

class RecordingInputSystem final : public zix::system::IInputSystem {
 public:
  struct Vibration {
    u32 user;
    u16 left;
    u16 right;
    bool operator==(const Vibration&) const = default;
  };

  explicit RecordingInputSystem(bool connected = true)
      : connected_(connected), previous_(zix::system::ActiveInputSystem()) {
    zix::system::SetActiveInputSystem(this);
  }
  ~RecordingInputSystem() override { zix::system::SetActiveInputSystem(previous_); }
  RecordingInputSystem(const RecordingInputSystem&) = delete;
  RecordingInputSystem& operator=(const RecordingInputSystem&) = delete;

  void AttachWindow(zix::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  bool SetVibration(u32 user, u16 left, u16 right) override {
    std::lock_guard lock(mutex_);
    calls_.push_back({user, left, right});
    return connected_;
  }

  std::vector<Vibration> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Vibration> calls_;
  bool connected_;
  zix::system::IInputSystem* previous_;
};

}  // namespace testing_support
