// The cue engine used from a console thread while the output's thread renders and a streaming
// bank's reader feeds its voices (run under ThreadSanitizer by scripts/tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "console/cues/cue_engine.h"
#include "console/cues/test_support.h"
#include "console/sysapi/files.h"
#include "console/sysapi/sync.h"
#include "runtime/kernel/virtual_file_system.h"
#include "testing/temp_folder.h"
#include "tools/sample_sound_data.h"

namespace console::cues::test {
namespace {

using audio::kAudioOk;
using sample_data::CueSpec;

TEST_F(CueEngineTest, CuesComeAndGoWhileTheOutputRendersAndAReaderStreams) {
  testing_support::TempFolder folder;
  zix::kernel::FileSystem().UnmountAll();
  zix::kernel::SetContentRoots(folder.path() / "game", folder.path() / "user");
  const std::vector<u8> stream = sample_data::SampleStreamingBank();
  folder.Write("game/stream.qwb", std::string(stream.begin(), stream.end()));
  const char name[] = "game:\\stream.qwb";
  guest::WriteBytes(kScratch + 0x400, name, sizeof(name));
  const u32 file = sysapi::CreateFile(kScratch + 0x400, sysapi::kAccessRead, 0, 0, sysapi::kOpenExisting, 0, 0);
  ASSERT_NE(file, sysapi::kInvalidHandleValue);
  StreamingWaveBankParameters* p = guest::View<StreamingWaveBankParameters>(kStreamParameters);
  *p = {};
  p->file = file;
  p->packetSize = 4;
  ASSERT_EQ(CreateStreamingWaveBank(cue_engine_, kStreamParameters, kScratch), kAudioOk);
  const u32 streamed = guest::Load32(kScratch);
  ASSERT_TRUE(testing_support::Eventually([&] { return BankState(streamed) == kWaveBankPrepared; }));
  ASSERT_NE(MakeWaveBank(sample_data::WaveBankBlock(0, {PcmWave(Ramp(2000)), PcmWave(Ramp(500, 2), 2, 22050)})), 0u);
  const u32 bank = MakeSoundBank(sample_data::SoundBankBlock(
      {CueSpec{0, 0, 0, 100}, CueSpec{0, 255, 1, 100}, CueSpec{1, 255, 0, 100}, CueSpec{1, 0, 0, 100}}));

  std::atomic<bool> stop{false};
  std::thread output([&] {
    while (!stop) capture_->Render(128);
  });
  std::mt19937 random(59);
  std::vector<u32> cues;
  for (int step = 0; step < 3000; ++step) {
    switch (random() % 8) {
      case 0:
      case 1:
        if (const u32 cue = Play(bank, random() % 4); cue != 0) {
          Register(cue, static_cast<u32>(step));
          cues.push_back(cue);
        }
        break;
      case 2:
        if (!cues.empty()) PauseCue(cues[random() % cues.size()], random() % 2);
        break;
      case 3:
        if (!cues.empty()) StopCue(cues[random() % cues.size()], kStopImmediate);
        break;
      case 4:
        if (!cues.empty()) SetCueVariable(cues[random() % cues.size()], kVolumeVariable, static_cast<f32>(random() % 101));
        break;
      case 5:
        if (!cues.empty()) {
          const size_t i = random() % cues.size();
          EXPECT_EQ(DestroyCue(cues[i]), kAudioOk);
          cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      case 6:
        if (!cues.empty()) State(cues[random() % cues.size()]);
        break;
      default:
        DoWork();
        break;
    }
  }
  EXPECT_EQ(DestroyWaveBank(streamed), kAudioOk);
  stop = true;
  output.join();
  for (const u32 cue : cues) EXPECT_EQ(DestroyCue(cue), kAudioOk);
  DoWork();
  TakeNotifications();
  sysapi::CloseHandle(file);
  zix::kernel::FileSystem().UnmountAll();
}

}  // namespace
}  // namespace console::cues::test
