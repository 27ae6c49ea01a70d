#include "console/audio/null_sink.h"

#include <algorithm>
#include <vector>

namespace console::audio {
namespace {

// Blocks as small as a device's, rendered about as often.
constexpr u32 kBlockFrames = 480;
constexpr std::chrono::milliseconds kTick{5};

}  // namespace

NullSink::~NullSink() { Stop(); }

bool NullSink::Start(zix::system::AudioRenderer render) {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) return false;
  stop_ = false;
  thread_ = std::thread([this, render = std::move(render)] { Run(render); });
  return true;
}

void NullSink::Stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    thread.swap(thread_);
  }
  wake_.notify_all();
  if (thread.joinable()) thread.join();
}

void NullSink::Run(zix::system::AudioRenderer render) {
  const u32 rate = format().sample_rate;
  std::vector<float> block(size_t{kBlockFrames} * 2);
  const auto start = std::chrono::steady_clock::now();
  u64 rendered = 0;
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, kTick, [this] { return stop_; });
    if (stop_) break;
    lock.unlock();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const u64 due = static_cast<u64>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) * rate /
                    1'000'000;
    while (rendered < due) {
      const u32 frames = static_cast<u32>(std::min<u64>(kBlockFrames, due - rendered));
      render(block.data(), frames);
      rendered += frames;
    }
    lock.lock();
  }
}

}  // namespace console::audio
