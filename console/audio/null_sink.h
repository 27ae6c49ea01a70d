// The audio engine's output when the runtime has no output device (none found, or headless): a
// thread of its own renders the frames the host clock says are due and drops them, so that sounds
// still play out, end and notify at their real pace.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/system/audio_system.h"

namespace console::audio {

class NullSink final : public zix::system::IAudioSystem {
 public:
  NullSink() = default;
  ~NullSink() override;
  NullSink(const NullSink&) = delete;
  NullSink& operator=(const NullSink&) = delete;

  zix::system::AudioFormat format() const override { return {}; }
  std::string description() const override { return "no output device"; }
  bool Start(zix::system::AudioRenderer render) override;
  void Stop() override;

 private:
  void Run(zix::system::AudioRenderer render);

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace console::audio
