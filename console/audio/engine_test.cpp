#include "console/audio/engine.h"

#include <gtest/gtest.h>

#include "console/audio/audio_results.h"
#include "runtime/memory/guest_memory.h"
#include "testing/capture_audio_system.h"
#include "testing/kernel_fixture.h"
#include "testing/thread_count.h"

namespace console::audio {
namespace {

constexpr u32 kOut = 0x5000'0000;

class AudioEngineTest : public testing_support::KernelTest {};

TEST_F(AudioEngineTest, AnEngineHasOneMasteringVoiceOfTheOutputsFormat) {
  testing_support::CaptureAudioSystem capture(44100);
  ASSERT_EQ(CreateEngine(kOut, 0, 0x30), kAudioOk);
  const u32 engine = guest::Load32(kOut);
  EXPECT_NE(engine, 0u);
  EXPECT_TRUE(capture.started());
  ASSERT_EQ(FindEngine(engine)->format().sample_rate, 44100u);
  EXPECT_EQ(FindEngine(engine)->processor_mask(), 0x30u);
  ASSERT_EQ(CreateMasteringVoice(engine, kOut + 4, 0, 0, 0, 0, 0), kAudioOk);
  const u32 voice = guest::Load32(kOut + 4);
  EXPECT_NE(voice, 0u);
  EXPECT_NE(voice, engine);
  EXPECT_EQ(CreateMasteringVoice(engine, kOut + 8, 0, 0, 0, 0, 0), kAudioInvalidCall) << "one per engine";
  EXPECT_EQ(CreateMasteringVoice(engine, kOut + 8, 0, 0, 0, 1, 0), kAudioInvalidArgument) << "device 1";
  EXPECT_EQ(CreateMasteringVoice(voice, kOut + 8, 0, 0, 0, 0, 0), kAudioInvalidArgument) << "not an engine";
  EXPECT_EQ(DestroyVoice(engine), kAudioInvalidArgument) << "not a voice";
  EXPECT_EQ(DestroyVoice(voice), kAudioOk);
  EXPECT_EQ(DestroyVoice(voice), kAudioInvalidArgument) << "once";
  EXPECT_EQ(ReleaseEngine(engine), 0u);
  EXPECT_FALSE(capture.started()) << "the output stops with the engine";
  EXPECT_EQ(ReleaseEngine(engine), kAudioInvalidArgument) << "once";
  EXPECT_EQ(CreateEngine(0, 0, 0), kAudioInvalidArgument) << "nowhere to store it";
}

TEST_F(AudioEngineTest, WithoutAnOutputTheEngineRendersIntoANullSinkWhoseThreadReleaseJoins) {
  ASSERT_EQ(zix::system::ActiveAudioSystem(), nullptr);
  const size_t before = testing_support::ProcessThreadCount();
  ASSERT_EQ(CreateEngine(kOut, 0, 0x30), kAudioOk);
  const u32 engine = guest::Load32(kOut);
  EXPECT_EQ(FindEngine(engine)->format().sample_rate, 48000u);
  EXPECT_EQ(testing_support::ProcessThreadCount(), before + 1) << "the null sink's";
  // A voice plays out at the host clock's pace.
  const std::shared_ptr<SourceVoice> voice = FindEngine(engine)->mixer().CreateVoice(1, 48000);
  voice->Submit({std::make_shared<const std::vector<float>>(480, 0.5f), 480});
  voice->EndOfStream();
  voice->Start();
  EXPECT_TRUE(testing_support::Eventually([&] { return voice->finished(); }));
  EXPECT_EQ(ReleaseEngine(engine), 0u);
  EXPECT_EQ(testing_support::ProcessThreadCount(), before);
}

TEST_F(AudioEngineTest, ASecondEngineOnABusyOutputRendersSilently) {
  testing_support::CaptureAudioSystem capture;
  ASSERT_EQ(CreateEngine(kOut, 0, 0), kAudioOk);
  ASSERT_EQ(CreateEngine(kOut + 4, 0, 0), kAudioOk);
  EXPECT_EQ(ReleaseEngine(guest::Load32(kOut + 4)), 0u);
  EXPECT_TRUE(capture.started()) << "the first engine keeps it";
  EXPECT_EQ(ReleaseEngine(guest::Load32(kOut)), 0u);
}

}  // namespace
}  // namespace console::audio
