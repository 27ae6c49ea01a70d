// A cue played through the runtime's SDL output, with SDL's disk driver writing what it renders to
// a file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "console/cues/cue_engine.h"
#include "console/cues/test_support.h"
#include "runtime/audio/sdl_audio_system.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

namespace console::cues::test {
namespace {

using audio::kAudioOk;
using sample_data::CueSpec;

class SdlOutputTest : public testing_support::KernelTest {};

TEST_F(SdlOutputTest, APcmCuePlayedThroughSDLsDiskDriverIsFoundInItsFile) {
  TakeNotifications();
  testing_support::TempFolder folder;
  const std::filesystem::path file = folder.path() / "out.raw";
  const std::vector<int16_t> ramp = Ramp(4000);
  {
    const testing_support::ScopedEnvironmentVariable driver("SDL_AUDIODRIVER", "disk");
    const testing_support::ScopedEnvironmentVariable output("SDL_DISKAUDIOFILE", file.string());
    std::unique_ptr<zix::system::IAudioSystem> sdl = zix::audio::sdl::SDLAudioSystem::Create(nullptr);
    ASSERT_NE(sdl, nullptr);
    zix::system::IAudioSystem* previous = zix::system::ActiveAudioSystem();
    zix::system::SetActiveAudioSystem(sdl.get());
    ASSERT_EQ(audio::CreateEngine(kScratch, 0, 0x30), kAudioOk);
    const u32 engine = guest::Load32(kScratch);
    ASSERT_EQ(audio::CreateMasteringVoice(engine, kScratch, 0, 0, 0, 0, 0), kAudioOk);
    const u32 master = guest::Load32(kScratch);
    ASSERT_EQ(CreateCueEngine(0, kScratch), kAudioOk);
    const u32 cue_engine = guest::Load32(kScratch);
    CueEngineParameters* p = guest::View<CueEngineParameters>(kParameters);
    *p = {};
    p->notificationCallback = guest::FunctionAddress(&RecordCueNotification);
    p->audioEngine = engine;
    p->masteringVoice = master;
    ASSERT_EQ(InitializeCueEngine(cue_engine, kParameters), kAudioOk);
    const std::vector<u8> waves = sample_data::WaveBankBlock(0, {PcmWave(ramp)});
    guest::WriteBytes(kWaveBlock, waves.data(), waves.size());
    ASSERT_EQ(CreateInMemoryWaveBank(cue_engine, kWaveBlock, static_cast<u32>(waves.size()), 0, 0, kScratch), kAudioOk);
    const std::vector<u8> sounds = sample_data::SoundBankBlock({CueSpec{0, 0, 0, 100}});
    guest::WriteBytes(kSoundBlock, sounds.data(), sounds.size());
    ASSERT_EQ(CreateSoundBank(cue_engine, kSoundBlock, static_cast<u32>(sounds.size()), 0, 0, kScratch), kAudioOk);
    ASSERT_EQ(PlayCue(guest::Load32(kScratch), 0, 0, 0, kScratch), kAudioOk);
    const u32 cue = guest::Load32(kScratch);
    std::vector<u8> description(kNotificationDescriptionSize, 0);
    description[kDescriptionType] = kNotifyCueStopped;
    description[kDescriptionFlags] = kNotifyPersistent;
    guest::WriteBytes(kDescription, description.data(), description.size());
    guest::Store32(kDescription + kDescriptionCue, cue);
    ASSERT_EQ(RegisterNotification(cue_engine, kDescription), kAudioOk);
    EXPECT_TRUE(testing_support::Eventually([&] {
      DoCueEngineWork(cue_engine);
      return !TakeNotifications().empty();
    }));
    EXPECT_EQ(ShutDownCueEngine(cue_engine), kAudioOk);
    EXPECT_EQ(audio::DestroyVoice(master), kAudioOk);
    EXPECT_EQ(audio::ReleaseEngine(engine), 0u);
    zix::system::SetActiveAudioSystem(previous);
  }
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> frames(bytes.size() / sizeof(float));
  std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
  // The ramp starts somewhere after the silence rendered before the cue was played.
  size_t start = 0;
  const float first = static_cast<float>(ramp[0]) / 32768.0f;
  while (start + 1 < frames.size() && frames[start] != first) start += 2;
  ASSERT_GE(frames.size(), start + ramp.size() * 2) << "the ramp is in the file";
  for (size_t i = 0; i < ramp.size(); ++i) {
    ASSERT_EQ(frames[start + 2 * i], static_cast<float>(ramp[i]) / 32768.0f) << i;
    ASSERT_EQ(frames[start + 2 * i + 1], frames[start + 2 * i]) << i;
  }
}

}  // namespace
}  // namespace console::cues::test
