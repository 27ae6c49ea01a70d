#include "runtime/audio/sdl_audio_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "testing/log_capture.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

namespace {

TEST(SDLAudioSystemTest, OpensA48kHzStereoOutputDeviceAndSaysSo) {
  testing_support::LogCapture log;
  // SDL's dummy driver: the test machine may have no sound card.
  const testing_support::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  std::unique_ptr<zix::system::IAudioSystem> audio = zix::audio::sdl::SDLAudioSystem::Create(nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_NE(static_cast<zix::audio::sdl::SDLAudioSystem*>(audio.get())->device(), 0u);
  EXPECT_EQ(audio->format().sample_rate, 48000u);
  EXPECT_EQ(audio->format().channels, 2u);
  EXPECT_TRUE(log.Has(spdlog::level::info, "core", "Audio: 48000 Hz stereo on " + audio->description()))
      << audio->description();
}

TEST(SDLAudioSystemTest, WithoutAudioItIsNullAndSaysWhyAtDebugLevel) {
  testing_support::LogCapture log;
  const testing_support::ScopedLogLevel level("core", spdlog::level::debug);
  const testing_support::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "no_such_driver");
  EXPECT_EQ(zix::audio::sdl::SDLAudioSystem::Create(nullptr), nullptr);
  ASSERT_FALSE(log.Entries().empty());
  EXPECT_EQ(log.Entries().back().level, spdlog::level::debug);
  EXPECT_TRUE(log.Entries().back().message.starts_with("Audio: SDL")) << log.Entries().back().message;
}

TEST(SDLAudioSystemTest, SDLsThreadPullsFromTheRendererUntilStoppedAndOneRendererAtATime) {
  testing_support::TempFolder folder;
  const std::filesystem::path file = folder.path() / "out.raw";
  const testing_support::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk");
  const testing_support::ScopedEnvironmentVariable output("SDL_DISKAUDIOFILE", file.string());
  std::unique_ptr<zix::system::IAudioSystem> audio = zix::audio::sdl::SDLAudioSystem::Create(nullptr);
  ASSERT_NE(audio, nullptr);
  std::atomic<u32> rendered{0};
  ASSERT_TRUE(audio->Start([&](float* out, u32 frames) {
    for (u32 i = 0; i < frames; ++i) {
      const float value = static_cast<float>((rendered + i) % 1000) / 1000.0f;
      out[2 * i] = value;
      out[2 * i + 1] = -value;
    }
    rendered += frames;
  }));
  EXPECT_FALSE(audio->Start([](float*, u32) {})) << "one renderer at a time";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rendered < 4096 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  audio->Stop();
  const u32 after_stop = rendered;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rendered, after_stop) << "not called after Stop";
  audio.reset();  // closes the file

  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> frames(bytes.size() / sizeof(float));
  std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
  // SDL writes silence while the device is paused, before the renderer started.
  size_t start = 0;
  while (2 * start + 2 < frames.size() && frames[2 * start + 2] != 0.001f) ++start;
  ASSERT_GE(frames.size(), 2 * (start + 4096)) << "the renderer's frames are in the file";
  for (u32 i = 0; i < 4096; ++i) {
    ASSERT_EQ(frames[2 * (start + i)], static_cast<float>(i % 1000) / 1000.0f) << i;
    ASSERT_EQ(frames[2 * (start + i) + 1], -frames[2 * (start + i)]) << i;
  }
}

}  // namespace
