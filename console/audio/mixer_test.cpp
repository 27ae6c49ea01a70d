#include "console/audio/mixer.h"

#include <gtest/gtest.h>

#include <numeric>

namespace console::audio {
namespace {

std::shared_ptr<const std::vector<float>> Frames(std::vector<float> samples) {
  return std::make_shared<const std::vector<float>>(std::move(samples));
}

std::vector<float> Series(size_t count, float start, float step) {
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = start + step * static_cast<float>(i);
  return out;
}

std::vector<float> Render(Mixer& mixer, u32 frames) {
  std::vector<float> out(size_t{frames} * 2, 99.0f);
  mixer.Render(out.data(), frames);
  return out;
}

TEST(MixerTest, BuffersSplitAnywhereResampleLikeOneBuffer) {
  const std::vector<float> whole = Series(1000, -0.4f, 0.0007f);
  for (const u32 rate : {44100u, 24000u, 48000u, 96000u}) {
    Mixer one(48000), split(48000);
    const auto a = one.CreateVoice(1, rate);
    ASSERT_TRUE(a->Submit({Frames(whole), 1000}));
    a->EndOfStream();
    a->Start();
    const auto b = split.CreateVoice(1, rate);
    size_t at = 0;
    for (const size_t size : {1u, 7u, 300u, 2u, 690u}) {
      ASSERT_TRUE(b->Submit({Frames({whole.begin() + at, whole.begin() + at + size}), static_cast<u32>(size)}));
      at += size;
    }
    b->EndOfStream();
    b->Start();
    EXPECT_EQ(Render(one, 2500), Render(split, 2500)) << rate;
    EXPECT_TRUE(a->finished());
    EXPECT_TRUE(b->finished());
  }
}

TEST(MixerTest, StereoKeepsItsChannelsMonoFillsBothAndTheSumIsClamped) {
  Mixer mixer(48000);
  const auto stereo = mixer.CreateVoice(2, 48000);
  stereo->Submit({Frames({0.25f, -0.5f, 0.75f, -0.75f}), 2});
  stereo->Start();
  const auto mono = mixer.CreateVoice(1, 48000);
  mono->Submit({Frames({0.5f, 0.5f}), 2});
  mono->SetGain(0.5f);
  mono->Start();
  EXPECT_EQ(Render(mixer, 3), (std::vector<float>{0.5f, -0.25f, 1.0f, -0.5f, 0.0f, 0.0f}));
}

TEST(MixerTest, ALateStreamIsSilentUntilItsFramesComeAndThenGoesOn) {
  Mixer mixer(48000);
  const auto voice = mixer.CreateVoice(1, 48000);
  voice->Submit({Frames({0.1f, 0.2f}), 2});
  voice->Start();
  EXPECT_EQ(Render(mixer, 4), (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0, 0, 0, 0}));
  EXPECT_FALSE(voice->finished()) << "more may come";
  voice->Submit({Frames({0.3f}), 1});
  voice->EndOfStream();
  EXPECT_EQ(Render(mixer, 2), (std::vector<float>{0.3f, 0.3f, 0, 0}));
  EXPECT_TRUE(voice->finished());
}

TEST(MixerTest, BadBuffersAreRefusedAndAReleasedVoiceLeavesTheMixer) {
  Mixer mixer(48000);
  EXPECT_EQ(mixer.CreateVoice(3, 48000), nullptr);
  EXPECT_EQ(mixer.CreateVoice(1, 500), nullptr);
  const auto voice = mixer.CreateVoice(2, 48000);
  EXPECT_FALSE(voice->Submit({Frames({0.1f, 0.2f, 0.3f}), 2})) << "half a frame short";
  EXPECT_FALSE(voice->Submit({Frames({0.1f, 0.2f}), 1, 0, 2, 1})) << "a loop past the end";
  EXPECT_FALSE(voice->Submit({nullptr, 1}));
  EXPECT_EQ(mixer.voice_count(), 1u);
  voice->Release();
  EXPECT_EQ(mixer.voice_count(), 0u);
  EXPECT_TRUE(voice->finished());
  EXPECT_FALSE(voice->Submit({Frames({0.1f, 0.2f}), 1}));
}

}  // namespace
}  // namespace console::audio
