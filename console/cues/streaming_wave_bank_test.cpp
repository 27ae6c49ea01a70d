#include "console/cues/streaming_wave_bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "console/cues/test_support.h"
#include "console/sysapi/files.h"
#include "console/sysapi/sync.h"
#include "runtime/kernel/virtual_file_system.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"
#include "testing/thread_count.h"
#include "tools/sample_sound_data.h"

namespace console::cues::test {
namespace {

using audio::kAudioOk;
using sample_data::CueSpec;
using sample_data::SoundBankBlock;
using sample_data::WaveBankBlock;
using sample_data::WaveSpec;

constexpr u32 kName = kScratch + 0x400;
// Flags the game opens the streaming file with: overlapped and unbuffered.
constexpr u32 kStreamingOpenFlags = 0x6000'0000;

class StreamingWaveBankTest : public CueEngineTest {
 protected:
  void SetUp() override {
    CueEngineTest::SetUp();
    zix::kernel::FileSystem().UnmountAll();
    zix::kernel::SetContentRoots(folder_.path() / "game", folder_.path() / "user");
  }
  void TearDown() override {
    CueEngineTest::TearDown();
    for (const u32 file : files_) sysapi::CloseHandle(file);
    zix::kernel::FileSystem().UnmountAll();
  }

  // The bank made over `bytes` as a file of the game data folder (after `offset` other bytes).
  u32 MakeStreamingBank(const std::vector<u8>& bytes, u32 offset = 0, u16 packet = 32) {
    std::string contents(offset, 'x');
    contents.append(bytes.begin(), bytes.end());
    folder_.Write("game/stream.qwb", contents);
    const char name[] = "game:\\STREAM.QWB";
    guest::WriteBytes(kName, name, sizeof(name));
    const u32 file = sysapi::CreateFile(kName, sysapi::kAccessRead, 0, 0, sysapi::kOpenExisting, kStreamingOpenFlags, 0);
    EXPECT_NE(file, sysapi::kInvalidHandleValue);
    files_.push_back(file);
    StreamingWaveBankParameters* p = guest::View<StreamingWaveBankParameters>(kStreamParameters);
    *p = {};
    p->file = file;
    p->offset = offset;
    p->packetSize = packet;
    guest::Store32(kScratch, 0);
    if (CreateStreamingWaveBank(cue_engine_, kStreamParameters, kScratch) != kAudioOk) return 0;
    return guest::Load32(kScratch);
  }

  // The bank's state once it is no longer preparing.
  u32 SettledState(u32 bank) {
    u32 state = 0;
    EXPECT_TRUE(testing_support::Eventually([&] {
      state = BankState(bank);
      return state != kWaveBankPreparing;
    }));
    return state;
  }

  // `frames` rendered frames of cue `index` of `sound_bank`, played alone.
  std::vector<float> PlayAlone(u32 sound_bank, u32 index, u32 frames) {
    const u32 cue = Play(sound_bank, index);
    EXPECT_NE(cue, 0u);
    EXPECT_TRUE(testing_support::Eventually([&] { return State(cue) != kCuePreparing; }));
    std::vector<float> out = capture_->Render(frames);
    DestroyCue(cue);
    return out;
  }

  testing_support::TempFolder folder_;
  std::vector<u32> files_;
};

// The same bank under another number: its in-memory copy.
std::vector<u8> Renumbered(std::vector<u8> bank, u8 number) {
  bank[5] = number;
  return bank;
}

TEST_F(StreamingWaveBankTest, TheSampleBankIsPreparedAndItsLoopPlaysTheSameSamplesAsTheInMemoryCopy) {
  // Reading three seconds ahead, the whole two-second loop and a second of its repeat are read
  // before the cue starts, so the capture may render at any pace.
  Reinitialize(3000);
  const std::vector<u8> bytes = sample_data::SampleStreamingBank();
  const u32 streamed = MakeStreamingBank(bytes, 4096);
  ASSERT_NE(streamed, 0u);
  EXPECT_EQ(SettledState(streamed), kWaveBankPrepared);
  ASSERT_NE(MakeWaveBank(Renumbered(bytes, 0)), 0u);
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{1, 255, 0, 100}, CueSpec{0, 255, 0, 100}}));
  const u32 frames = 48000 * 5 / 2;
  const std::vector<float> from_file = PlayAlone(bank, 0, frames);
  const std::vector<float> from_memory = PlayAlone(bank, 1, frames);
  EXPECT_NE(from_memory[2 * 1000], 0.0f) << "it sounds";
  for (u32 i = 0; i < frames * 2; ++i) ASSERT_EQ(from_file[i], from_memory[i]) << "sample " << i;
}

TEST_F(StreamingWaveBankTest, PcmAndVorbisWavesWithLoopsStreamLikeTheirInMemoryCopies) {
  Reinitialize(3000);
  WaveSpec stereo = PcmWave(Ramp(30000, 2), 2, 24000);
  stereo.loopStart = 5000;
  stereo.loopLength = 7000;
  WaveSpec vorbis;
  vorbis.format = 1;
  vorbis.sampleRate = 32000;
  vorbis.bytes = sample_data::EncodeVorbis(sample_data::SineTone(500, 32000, 20000, 0.4f), 1, 32000);
  vorbis.loopStart = 3000;
  const std::vector<u8> bytes = WaveBankBlock(1, {stereo, vorbis});
  // A packet of one sector: many small reads.
  const u32 streamed = MakeStreamingBank(bytes, 0, 1);
  ASSERT_EQ(SettledState(streamed), kWaveBankPrepared);
  ASSERT_NE(MakeWaveBank(Renumbered(bytes, 0)), 0u);
  const u32 bank = MakeSoundBank(SoundBankBlock(
      {CueSpec{1, 3, 0, 100}, CueSpec{0, 3, 0, 100}, CueSpec{1, 2, 1, 100}, CueSpec{0, 2, 1, 100}}));
  for (u32 index : {0u, 2u}) {
    const u32 frames = 48000 * 2;
    const std::vector<float> from_file = PlayAlone(bank, index, frames);
    const std::vector<float> from_memory = PlayAlone(bank, index + 1, frames);
    for (u32 i = 0; i < frames * 2; ++i) ASSERT_EQ(from_file[i], from_memory[i]) << "cue " << index << ", sample " << i;
  }
}

TEST_F(StreamingWaveBankTest, ABankWhoseFileCannotBeReadFailsWithTheReasonLogged) {
  const std::vector<u8> good = WaveBankBlock(1, {PcmWave(Ramp(100))});
  std::vector<u8> garbage = good;
  garbage[0] = 'X';
  std::vector<u8> cut = good;
  cut.resize(cut.size() - 10);
  WaveSpec not_vorbis;
  not_vorbis.format = 1;
  not_vorbis.bytes = std::vector<u8>(500, 0x11);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
    u32 offset;
    const char* reason;
  };
  const Case cases[] = {
      {"wrong magic", garbage, 0, "not \"QWB1\""},
      {"a wave past the file's end", cut, 0, "inside the bank"},
      {"an empty file", {}, 0, "fewer than the 8"},
      {"not Vorbis", WaveBankBlock(1, {not_vorbis}), 0, "not an Ogg Vorbis stream"},
  };
  for (const Case& c : cases) {
    testing_support::LogCapture log;
    const u32 bank = MakeStreamingBank(c.bytes, c.offset);
    ASSERT_NE(bank, 0u) << c.name;
    const u32 state = SettledState(bank);
    EXPECT_EQ(state & kWaveBankPrepared, 0u) << c.name;
    EXPECT_EQ(state, kWaveBankFailed) << c.name;
    bool logged = false;
    for (const zix::LogEntry& entry : log.Entries()) {
      logged |= entry.level == spdlog::level::err && entry.message.find(c.reason) != std::string::npos;
    }
    EXPECT_TRUE(logged) << c.name;
    EXPECT_EQ(DestroyWaveBank(bank), kAudioOk);
  }
}

TEST_F(StreamingWaveBankTest, ParametersThatNameNoFileOrAnOddPacketAreRefused) {
  StreamingWaveBankParameters* p = guest::View<StreamingWaveBankParameters>(kStreamParameters);
  *p = {};
  p->file = 0xF8000000;
  p->packetSize = 32;
  EXPECT_LT(static_cast<s32>(CreateStreamingWaveBank(cue_engine_, kStreamParameters, kScratch)), 0) << "no file";
  MakeStreamingBank(WaveBankBlock(1, {PcmWave(Ramp(100))}));
  p->packetSize = 0;
  EXPECT_LT(static_cast<s32>(CreateStreamingWaveBank(cue_engine_, kStreamParameters, kScratch)), 0) << "packet 0";
  p->packetSize = 257;
  EXPECT_LT(static_cast<s32>(CreateStreamingWaveBank(cue_engine_, kStreamParameters, kScratch)), 0) << "packet 257";
}

TEST_F(StreamingWaveBankTest, DestroyingTheBankWhilePlayingStopsItsReaderAndItsCuesCleanly) {
  const u32 streamed = MakeStreamingBank(sample_data::SampleStreamingBank());
  ASSERT_EQ(SettledState(streamed), kWaveBankPrepared);
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{1, 255, 0, 100}}));
  const u32 cue = Play(bank, 0);
  ASSERT_EQ(Register(cue, 5), kAudioOk);
  std::atomic<bool> stop{false};
  // The output's thread renders at its own pace meanwhile.
  std::thread output([&] {
    while (!stop) {
      capture_->Render(256);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_TRUE(testing_support::Eventually([&] { return State(cue) == kCuePlaying; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(DestroyWaveBank(streamed), kAudioOk);
  EXPECT_EQ(State(cue), kCueStopped);
  DoWork();
  EXPECT_EQ(TakeNotifications().size(), 1u);
  stop = true;
  output.join();
  EXPECT_EQ(capture_->Render(16), std::vector<float>(32, 0.0f));
}

TEST_F(StreamingWaveBankTest, ShuttingTheCueEngineDownJoinsEveryReader) {
  const auto threads = testing_support::ProcessThreadCount;
  const size_t before = threads();
  const u32 first = MakeStreamingBank(sample_data::SampleStreamingBank());
  ASSERT_EQ(SettledState(first), kWaveBankPrepared);
  const u32 cue = Play(MakeSoundBank(SoundBankBlock({CueSpec{1, 255, 0, 100}})), 0);
  ASSERT_NE(cue, 0u);
  EXPECT_EQ(threads(), before + 1);
  ASSERT_EQ(ShutDownCueEngine(cue_engine_), kAudioOk);
  EXPECT_EQ(threads(), before);
  EXPECT_EQ(BankState(first), kWaveBankPrepared) << "the bank stays an object until destroyed";
  EXPECT_EQ(DestroyWaveBank(first), kAudioOk);
  cue_engine_ = 0;
}

// The cue engine used from this thread while the output's thread renders and the reader streams.
TEST_F(StreamingWaveBankTest, CuesComeAndGoWhileTheOutputRendersAndAReaderStreams) {
  const u32 streamed = MakeStreamingBank(sample_data::SampleStreamingBank(), 0, 4);
  ASSERT_EQ(SettledState(streamed), kWaveBankPrepared);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(2000)), PcmWave(Ramp(500, 2), 2, 22050)})), 0u);
  const u32 bank = MakeSoundBank(
      SoundBankBlock({CueSpec{0, 0, 0, 100}, CueSpec{0, 255, 1, 100}, CueSpec{1, 255, 0, 100}, CueSpec{1, 0, 0, 100}}));
  std::atomic<bool> stop{false};
  std::thread output([&] {
    while (!stop) capture_->Render(128);
  });
  std::mt19937 random(59);
  std::vector<u32> cues;
  const auto any = [&] { return cues[random() % cues.size()]; };
  for (int step = 0; step < 3000; ++step) {
    const u32 action = random() % 8;
    if (action < 2) {
      if (const u32 cue = Play(bank, random() % 4); cue != 0) {
        Register(cue, static_cast<u32>(step));
        cues.push_back(cue);
      }
    } else if (action == 7 || cues.empty()) {
      DoWork();
    } else if (action == 2) {
      PauseCue(any(), random() % 2);
    } else if (action == 3) {
      StopCue(any(), kStopImmediate);
    } else if (action == 4) {
      SetCueVariable(any(), kVolumeVariable, static_cast<f32>(random() % 101));
    } else if (action == 5) {
      State(any());
    } else {
      const size_t i = random() % cues.size();
      EXPECT_EQ(DestroyCue(cues[i]), kAudioOk);
      cues.erase(cues.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  EXPECT_EQ(DestroyWaveBank(streamed), kAudioOk);
  stop = true;
  output.join();
  for (const u32 cue : cues) EXPECT_EQ(DestroyCue(cue), kAudioOk);
  DoWork();
  TakeNotifications();
}

}  // namespace
}  // namespace console::cues::test
