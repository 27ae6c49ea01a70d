#include "runtime/audio/sdl_audio_system.h"

#include <gtest/gtest.h>

#include "testing/log_capture.h"
#include "testing/process_state.h"

namespace {

TEST(SDLAudioSystemTest, OpensAStereoOutputDevice) {
  // SDL's dummy driver: the test machine may have no sound card.
  const testing_support::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "dummy");
  std::unique_ptr<zix::system::IAudioSystem> audio = zix::audio::sdl::SDLAudioSystem::Create(nullptr);
  ASSERT_NE(audio, nullptr);
  auto* sdl = static_cast<zix::audio::sdl::SDLAudioSystem*>(audio.get());
  EXPECT_NE(sdl->device(), 0u);
  EXPECT_EQ(sdl->format().channels, 2);
}

TEST(SDLAudioSystemTest, WithoutAudioItIsNullAndSaysWhy) {
  testing_support::LogCapture log;
  const testing_support::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "no_such_driver");
  EXPECT_EQ(zix::audio::sdl::SDLAudioSystem::Create(nullptr), nullptr);
  ASSERT_FALSE(log.Entries().empty());
  EXPECT_EQ(log.Entries().back().level, spdlog::level::warn);
}

}  // namespace
