#include "console/cues/cue_engine.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/cues/test_support.h"
#include "runtime/cpu/function_registry.h"
#include "testing/log_capture.h"

namespace console::cues::test {

void RecordCueNotification(u32 record) {
  Notification n;
  n.type = guest::Load8(record + kRecordType);
  n.context = guest::Load32(record + kRecordContext);  // unaligned, as the game reads it
  n.cue = guest::Load32(record + kRecordCue);
  n.index = guest::Load16(record + kRecordCueIndex);
  n.thread = zix::kernel::CurrentThreadId();
  std::lock_guard lock(g_notification_mutex);
  g_notifications.push_back(n);
}
GUEST_FUNCTION_AUTO(RecordCueNotification);

namespace {

using audio::kAudioOk;
using sample_data::CueSpec;
using sample_data::SoundBankBlock;
using sample_data::WaveBankBlock;
using sample_data::WaveSpec;

float Sample(int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); }

TEST_F(CueEngineTest, APcmRampAtHalfVolumeComesOutTimesOneHalfBitForBitOnBothChannels) {
  const std::vector<int16_t> ramp = Ramp(3000);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(ramp)})), 0u);
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}}));
  const u32 cue = Play(bank, 0);
  ASSERT_NE(cue, 0u);
  ASSERT_EQ(SetCueVariable(cue, kVolumeVariable, 50.0f), kAudioOk);
  EXPECT_EQ(State(cue), kCuePlaying);

  const std::vector<float> out = capture_->Render(3500);
  for (u32 i = 0; i < 3500; ++i) {
    const float expected = i < ramp.size() ? Sample(ramp[i]) * 0.5f : 0.0f;
    ASSERT_EQ(out[2 * i], expected) << "left, frame " << i;
    ASSERT_EQ(out[2 * i + 1], expected) << "right, frame " << i;
  }
  EXPECT_EQ(State(cue), kCueStopped);
}

TEST_F(CueEngineTest, AWaveAt24kHzComesOutAtTwiceItsLengthInterpolated) {
  const std::vector<int16_t> ramp = Ramp(1000);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(ramp, 1, 24000)})), 0u);
  const u32 cue = Play(MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}})), 0);
  ASSERT_NE(cue, 0u);
  const std::vector<float> out = capture_->Render(2100);
  for (u32 i = 0; i < 2000; ++i) {
    const u32 s = i / 2;
    const float a = Sample(ramp[s]);
    // The last frame has no next one to go towards.
    const float b = s + 1 < ramp.size() ? Sample(ramp[s + 1]) : a;
    const float expected = i % 2 == 0 ? a : a + (b - a) * 0.5f;
    ASSERT_FLOAT_EQ(out[2 * i], expected) << "frame " << i;
    ASSERT_EQ(out[2 * i + 1], out[2 * i]) << "frame " << i;
  }
  for (u32 i = 2000; i < 2100; ++i) ASSERT_EQ(out[2 * i], 0.0f) << "frame " << i << " is past the wave";
  EXPECT_EQ(State(cue), kCueStopped);
}

TEST_F(CueEngineTest, AVorbisCueDecodesCloseToItsSourceTone) {
  // Vorbis keeps a pure tone to about 1% of its amplitude at any quality: a quiet tone comes within
  // 1e-3, a loud one within 2% of its amplitude.
  struct Case {
    float amplitude;
    float most;
  };
  for (const Case c : {Case{0.05f, 1e-3f}, Case{0.5f, 0.5f * 0.02f}}) {
    const std::vector<float> tone = sample_data::SineTone(440.0, 48000, 24000, c.amplitude);
    WaveSpec wave;
    wave.format = 1;
    wave.bytes = sample_data::EncodeVorbis(tone, 1, 48000, 1.0f);
    const u32 wave_bank = MakeWaveBank(WaveBankBlock(0, {wave}));
    ASSERT_NE(wave_bank, 0u);
    const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}}));
    ASSERT_NE(Play(bank, 0), 0u);
    const std::vector<float> out = capture_->Render(24100);
    EXPECT_LT(RootMeanSquare(Left(out), tone), c.most) << c.amplitude;
    EXPECT_EQ(out[2 * 24050], 0.0f) << "it ends with its tone";
    DestroySoundBank(bank);
    DestroyWaveBank(wave_bank);
  }
}

TEST_F(CueEngineTest, ALoopingCueSoundsAcrossItsEndUntilStoppedThenTheNextBlockIsSilent) {
  const std::vector<int16_t> ramp = Ramp(1000);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(ramp)})), 0u);
  const u32 cue = Play(MakeSoundBank(SoundBankBlock({CueSpec{0, 255, 0, 100}})), 0);
  ASSERT_NE(cue, 0u);
  const std::vector<float> out = capture_->Render(4500);
  for (u32 i = 0; i < 4500; ++i) ASSERT_EQ(out[2 * i], Sample(ramp[i % 1000])) << "frame " << i;
  EXPECT_EQ(State(cue), kCuePlaying);
  ASSERT_EQ(StopCue(cue, kStopImmediate), kAudioOk);
  const std::vector<float> after = capture_->Render(480);
  EXPECT_EQ(after, std::vector<float>(960, 0.0f));
  EXPECT_EQ(State(cue), kCueStopped);
}

TEST_F(CueEngineTest, ALoopCountRepeatsTheLoopRegionThatManyTimesThenPlaysTheRest) {
  WaveSpec wave = PcmWave(Ramp(300));
  wave.loopStart = 100;
  wave.loopLength = 50;
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {wave})), 0u);
  const u32 cue = Play(MakeSoundBank(SoundBankBlock({CueSpec{0, 2, 0, 100}})), 0);
  ASSERT_NE(cue, 0u);
  std::vector<int16_t> expected;
  const std::vector<int16_t> ramp = Ramp(300);
  expected.insert(expected.end(), ramp.begin(), ramp.begin() + 150);
  for (int loop = 0; loop < 2; ++loop) expected.insert(expected.end(), ramp.begin() + 100, ramp.begin() + 150);
  expected.insert(expected.end(), ramp.begin() + 150, ramp.end());
  const std::vector<float> out = capture_->Render(static_cast<u32>(expected.size()) + 10);
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(out[2 * i], Sample(expected[i])) << "frame " << i;
  EXPECT_EQ(out[2 * expected.size()], 0.0f);
}

TEST_F(CueEngineTest, PauseKeepsThePositionAndResumeContinuesFromThePausedSample) {
  const std::vector<int16_t> ramp = Ramp(1000);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(ramp)})), 0u);
  const u32 cue = Play(MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}})), 0);
  capture_->Render(100);
  ASSERT_EQ(PauseCue(cue, 1), kAudioOk);
  EXPECT_EQ(State(cue), kCuePlaying | kCuePaused);
  EXPECT_EQ(capture_->Render(50), std::vector<float>(100, 0.0f));
  ASSERT_EQ(PauseCue(cue, 0), kAudioOk);
  const std::vector<float> out = capture_->Render(100);
  for (u32 i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], Sample(ramp[100 + i])) << "frame " << i;
}

TEST_F(CueEngineTest, VariableSevenIsAClampedPercentAndTheOnlyVariable) {
  // A steady wave at 0.5 and base volume 50 (the settings' master volume is 100).
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(std::vector<int16_t>(64, 16384))})), 0u);
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{0, 255, 0, 50}}));
  struct Case {
    float value;
    float out;
  };
  const Case cases[] = {{100.0f, 0.25f}, {150.0f, 0.25f}, {20.0f, 0.05f}, {-5.0f, 0.0f}, {std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    const u32 cue = Play(bank, 0);
    ASSERT_NE(cue, 0u);
    ASSERT_EQ(SetCueVariable(cue, kVolumeVariable, c.value), kAudioOk);
    const std::vector<float> out = capture_->Render(4);
    EXPECT_FLOAT_EQ(out[6], c.out) << c.value;
    EXPECT_FLOAT_EQ(out[7], c.out) << c.value;
    EXPECT_EQ(DestroyCue(cue), kAudioOk);
  }
  const u32 cue = Play(bank, 0);
  EXPECT_EQ(capture_->Render(1)[0], 0.25f) << "100 until set";
  EXPECT_LT(static_cast<s32>(SetCueVariable(cue, 3, 50.0f)), 0) << "variable 3";
  EXPECT_LT(static_cast<s32>(SetCueVariable(kScratch, kVolumeVariable, 50.0f)), 0) << "not a cue";
}

class CueNotificationTest : public CueEngineTest {
 protected:
  void SetUp() override {
    CueEngineTest::SetUp();
    ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(480))})), 0u);
    bank_ = MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}, CueSpec{0, 255, 0, 100}}));
    ASSERT_NE(bank_, 0u);
  }
  u32 bank_ = 0;
};

TEST_F(CueNotificationTest, ACueThatEndsNotifiesOnceFromTheNextWorkOnTheCallingThread) {
  const u32 cue = Play(bank_, 0);
  ASSERT_EQ(Register(cue, 0x12345678), kAudioOk);
  capture_->Render(1000);
  EXPECT_TRUE(TakeNotifications().empty()) << "only the per-frame work delivers";
  DoWork();
  const std::vector<Notification> got = TakeNotifications();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, kNotifyCueStopped);
  EXPECT_EQ(got[0].context, 0x12345678u);
  EXPECT_EQ(got[0].cue, cue);
  EXPECT_EQ(got[0].index, 0u);
  EXPECT_EQ(got[0].thread, zix::kernel::CurrentThreadId());
  DoWork();
  capture_->Render(100);
  DoWork();
  EXPECT_TRUE(TakeNotifications().empty()) << "a cue stops once";
  EXPECT_EQ(Unregister(cue, 0x12345678), kAudioOk) << "a persistent registration stays until unregistered";
}

TEST_F(CueNotificationTest, AStoppedCueNotifiesOnceEvenBeforeAnythingIsRendered) {
  const u32 cue = Play(bank_, 1);
  ASSERT_EQ(Register(cue, 7), kAudioOk);
  ASSERT_EQ(StopCue(cue, kStopImmediate), kAudioOk);
  ASSERT_EQ(StopCue(cue, kStopImmediate), kAudioOk);
  DoWork();
  const std::vector<Notification> got = TakeNotifications();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].context, 7u);
}

TEST_F(CueNotificationTest, UnregisteredDestroyedAndUnwatchedCuesCallNothing) {
  const u32 unregistered = Play(bank_, 0);
  ASSERT_EQ(Register(unregistered, 1), kAudioOk);
  ASSERT_EQ(Unregister(unregistered, 1), kAudioOk);
  const u32 paused = Play(bank_, 1);
  ASSERT_EQ(Register(paused, 2), kAudioOk);
  ASSERT_EQ(PauseCue(paused, 1), kAudioOk);
  ASSERT_EQ(DestroyCue(paused), kAudioOk);
  EXPECT_LT(static_cast<s32>(GetCueState(paused, kScratch)), 0) << "a destroyed cue is no cue";
  // Stopped and destroyed before the work: the stop is not delivered.
  const u32 stopped = Play(bank_, 1);
  ASSERT_EQ(Register(stopped, 3), kAudioOk);
  StopCue(stopped, kStopImmediate);
  ASSERT_EQ(DestroyCue(stopped), kAudioOk);
  const u32 unwatched = Play(bank_, 0);
  ASSERT_NE(unwatched, 0u);
  capture_->Render(1000);
  DoWork();
  EXPECT_TRUE(TakeNotifications().empty());
}

TEST_F(CueNotificationTest, ANonPersistentRegistrationAndOtherTypesAreRefusedOrDropped) {
  const u32 cue = Play(bank_, 1);
  Describe(cue, 9, kNotifyCueStopped, 0);
  ASSERT_EQ(RegisterNotification(cue_engine_, kDescription), kAudioOk);
  StopCue(cue, kStopImmediate);
  DoWork();
  EXPECT_EQ(TakeNotifications().size(), 1u);
  EXPECT_LT(static_cast<s32>(Unregister(cue, 9)), 0) << "it went when it fired";
  Describe(cue, 9, 5);
  EXPECT_LT(static_cast<s32>(RegisterNotification(cue_engine_, kDescription)), 0) << "type 5";
  EXPECT_LT(static_cast<s32>(Register(kScratch, 9)), 0) << "not a cue";
}

TEST_F(CueNotificationTest, WithoutAnOutputDeviceANullSinkStillEndsCuesAndNotifies) {
  // A second engine finds no output of its own: the capture device serves the fixture's.
  zix::system::IAudioSystem* previous = zix::system::ActiveAudioSystem();
  zix::system::SetActiveAudioSystem(nullptr);
  ASSERT_EQ(audio::CreateEngine(kScratch, 0, 0x30), kAudioOk);
  const u32 engine = guest::Load32(kScratch);
  zix::system::SetActiveAudioSystem(previous);
  ASSERT_EQ(CreateCueEngine(0, kScratch), kAudioOk);
  u32 cue_engine = guest::Load32(kScratch);
  ASSERT_EQ(Initialize({}, engine, 0, cue_engine), kAudioOk);
  std::swap(cue_engine, cue_engine_);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(2400))})), 0u);
  const u32 cue = Play(MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}})), 0);
  ASSERT_EQ(Register(cue, 44), kAudioOk);
  // 50 ms of sound at the host clock's pace.
  EXPECT_TRUE(testing_support::Eventually([&] {
    DoWork();
    return !TakeNotifications().empty();
  }));
  EXPECT_EQ(State(cue), kCueStopped);
  EXPECT_EQ(ShutDownCueEngine(cue_engine_), kAudioOk);
  cue_engine_ = cue_engine;
  EXPECT_EQ(audio::ReleaseEngine(engine), 0u);
}

TEST_F(CueEngineTest, PlayRefusesIndexesPastTheBankSilentCuesMissingBanksAndWavesAndTheLimit) {
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(100))})), 0u);
  const u32 bank = MakeSoundBank(SoundBankBlock(
      {CueSpec{0, 0, 0, 100}, CueSpec{0xFF, 0, 0, 100}, CueSpec{1, 0, 0, 100}, CueSpec{0, 0, 5, 100}}));
  ASSERT_NE(bank, 0u);
  guest::Store32(kScratch, 0x5555);
  EXPECT_LT(static_cast<s32>(PlayCue(bank, 4, 0, 0, kScratch)), 0) << "past the bank";
  EXPECT_EQ(guest::Load32(kScratch), 0x5555u) << "nothing stored";
  EXPECT_EQ(Play(bank, 1), 0u) << "no sound";
  EXPECT_EQ(Play(bank, 2), 0u) << "wave bank 1 is missing";
  EXPECT_EQ(Play(bank, 3), 0u) << "wave 5 is past bank 0";
  EXPECT_EQ(Play(kScratch, 0), 0u) << "not a sound bank";
  EXPECT_NE(Play(bank, 0), 0u);
}

TEST_F(CueEngineTest, TheSettingsCueLimitBoundsTheCuesThatExist) {
  ASSERT_EQ(CreateCueEngine(0, kScratch), kAudioOk);
  u32 limited = guest::Load32(kScratch);
  ASSERT_EQ(Initialize(sample_data::CueSettingsBlock(100, 2), ~0u, ~0u, limited), kAudioOk);
  std::swap(limited, cue_engine_);
  ASSERT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(100))})), 0u);
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{0, 0, 0, 100}}));
  const u32 first = Play(bank, 0);
  EXPECT_NE(first, 0u);
  EXPECT_NE(Play(bank, 0), 0u);
  EXPECT_EQ(Play(bank, 0), 0u);
  EXPECT_EQ(DestroyCue(first), kAudioOk);
  EXPECT_NE(Play(bank, 0), 0u);
  EXPECT_EQ(ShutDownCueEngine(cue_engine_), kAudioOk);
  cue_engine_ = limited;
}

TEST_F(CueEngineTest, InitialisationRefusesBadSettingsEnginesAndVoicesAndASecondCall) {
  testing_support::LogCapture log;
  std::vector<u8> wrong_magic = sample_data::CueSettingsBlock();
  wrong_magic[3] = '2';
  std::vector<u8> loud = sample_data::CueSettingsBlock(101);
  std::vector<u8> short_size = sample_data::CueSettingsBlock();
  short_size[7] = 12;
  struct Case {
    const char* name;
    std::vector<u8> settings;
    u32 engine;
    u32 master;
  };
  const Case cases[] = {
      {"wrong magic", wrong_magic, ~0u, ~0u},  {"master volume 101", loud, ~0u, ~0u},
      {"size below 16", short_size, ~0u, ~0u}, {"cut short", std::vector<u8>(8, 'Q'), ~0u, ~0u},
      {"no engine", {}, 0, 0},                 {"a foreign voice", {}, ~0u, kScratch},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(CreateCueEngine(0, kScratch), kAudioOk);
    const u32 fresh = guest::Load32(kScratch);
    EXPECT_LT(static_cast<s32>(Initialize(c.settings, c.engine, c.master, fresh)), 0) << c.name;
    EXPECT_EQ(ShutDownCueEngine(fresh), kAudioOk);
  }
  EXPECT_FALSE(log.Messages("audio").empty());
  EXPECT_EQ(static_cast<s32>(Initialize(sample_data::CueSettingsBlock())), static_cast<s32>(audio::kAudioInvalidCall))
      << "once";
}

// Banks that are wrong in one way each.
struct BadBank {
  const char* name;
  std::vector<u8> bytes;
  const char* reason;  // part of the log line
};

std::vector<BadBank> BadWaveBanks() {
  const std::vector<u8> good = WaveBankBlock(0, {PcmWave(Ramp(100))});
  auto with = [&](size_t at, std::initializer_list<u8> bytes) {
    std::vector<u8> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  WaveSpec garbage;
  garbage.format = 1;
  garbage.bytes = std::vector<u8>(300, 0x4F);
  WaveSpec cut;
  cut.format = 1;
  cut.bytes = sample_data::EncodeVorbis(sample_data::SineTone(300, 48000, 4800, 0.3f), 1, 48000);
  cut.bytes.resize(200);  // inside its headers
  WaveSpec stereo_says_mono = cut;
  stereo_says_mono.bytes = sample_data::EncodeVorbis(sample_data::SineTone(300, 48000, 4800, 0.3f, 2), 2, 48000);
  WaveSpec looped = PcmWave(Ramp(100));
  looped.loopStart = 90;
  looped.loopLength = 11;
  std::vector<u8> truncated = good;
  truncated.resize(truncated.size() - 2);
  return {
      {"wrong magic", with(0, {'Q', 'W', 'B', '2'}), "not \"QWB1\""},
      {"bank number 2", with(4, {0, 2}), "bank number 2"},
      {"no waves", with(6, {0, 0}), "wave count 0"},
      {"a table past the end", with(6, {0x10, 0}), "past the bank"},
      {"an offset inside the table", with(8, {0, 0, 0, 8}), "wave 0 (entry at 0x8)"},
      {"bytes past the end", truncated, "inside the bank"},
      {"an offset past the end", with(8, {0xFF, 0xFF, 0xFF, 0x00}), "inside the bank"},
      {"a size that wraps", with(12, {0xFF, 0xFF, 0xFF, 0xFF}), "inside the bank"},
      {"format 2", with(16, {2}), "format 2"},
      {"3 channels", with(17, {3}), "3 channels"},
      {"rate 4000", with(20, {0, 0, 0x0F, 0xA0}), "rate 4000"},
      {"half a frame", with(12, {0, 0, 0, 199}), "whole 2-byte frames"},
      {"a loop past the end", WaveBankBlock(0, {looped}), "the loop 90 + 11"},
      {"not Vorbis", WaveBankBlock(0, {garbage}), "not an Ogg Vorbis stream"},
      {"a cut Vorbis stream", WaveBankBlock(0, {cut}), "Vorbis"},
      {"Vorbis of other channels", WaveBankBlock(0, {stereo_says_mono}), "2 channels at 48000 Hz"},
  };
}

TEST_F(CueEngineTest, AWaveBankThatIsNotWhatItClaimsGivesNoBankAndSaysWhatAndWhere) {
  for (const BadBank& bad : BadWaveBanks()) {
    testing_support::LogCapture log;
    guest::WriteBytes(kWaveBlock, bad.bytes.data(), bad.bytes.size());
    guest::Store32(kScratch, 0x5555);
    EXPECT_LT(static_cast<s32>(CreateInMemoryWaveBank(cue_engine_, kWaveBlock, static_cast<u32>(bad.bytes.size()), 0,
                                                      0, kScratch)),
              0)
        << bad.name;
    EXPECT_EQ(guest::Load32(kScratch), 0x5555u) << bad.name;
    const std::vector<std::string> lines = log.Messages("audio");
    ASSERT_FALSE(lines.empty()) << bad.name;
    EXPECT_NE(lines.back().find("is refused"), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find(bad.reason), std::string::npos) << bad.name << ": " << lines.back();
  }
  EXPECT_NE(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(100))})), 0u) << "the good one";
  EXPECT_EQ(MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(100))}), kWaveBlock + 0x1000), 0u) << "bank number 0 twice";
}

TEST_F(CueEngineTest, ASoundBankThatIsNotWhatItClaimsGivesNoBank) {
  const std::vector<u8> good = SoundBankBlock({CueSpec{0, 0, 0, 100}, CueSpec{1, 255, 3, 0}});
  auto with = [&](size_t at, std::initializer_list<u8> bytes) {
    std::vector<u8> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  std::vector<u8> cut = good;
  cut.resize(cut.size() - 1);
  const BadBank cases[] = {
      {"wrong magic", with(0, {'X'}), "not \"QSB1\""},
      {"no cues", with(4, {0, 0}), "cue count 0"},
      {"a table past the end", cut, "past the bank"},
      {"wave bank 2", with(8, {2}), "cue 0 (entry at 0x8): wave bank 2"},
      {"base volume 101", with(20, {101}), "cue 1 (entry at 0x10): base volume 101"},
      {"fewer bytes than a header", std::vector<u8>(good.begin(), good.begin() + 6), "fewer"},
  };
  for (const BadBank& bad : cases) {
    testing_support::LogCapture log;
    EXPECT_EQ(MakeSoundBank(bad.bytes), 0u) << bad.name;
    const std::vector<std::string> lines = log.Messages("audio");
    ASSERT_FALSE(lines.empty()) << bad.name;
    EXPECT_NE(lines.back().find(bad.reason), std::string::npos) << bad.name << ": " << lines.back();
  }
  EXPECT_NE(MakeSoundBank(good), 0u);
}

TEST_F(CueEngineTest, DestroyingABankStopsItsCuesWhichNotify) {
  const u32 wave_bank = MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(100))}));
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{0, 255, 0, 100}}));
  const u32 first = Play(bank, 0);
  const u32 second = Play(bank, 0);
  ASSERT_EQ(Register(first, 1), kAudioOk);
  ASSERT_EQ(Register(second, 2), kAudioOk);
  ASSERT_EQ(DestroyWaveBank(wave_bank), kAudioOk);
  EXPECT_EQ(State(first), kCueStopped);
  EXPECT_EQ(capture_->Render(10), std::vector<float>(20, 0.0f));
  DoWork();
  EXPECT_EQ(TakeNotifications().size(), 2u);
  EXPECT_EQ(Play(bank, 0), 0u) << "its waves are gone";
  EXPECT_EQ(DestroySoundBank(bank), kAudioOk);
  EXPECT_LT(static_cast<s32>(DestroySoundBank(bank)), 0) << "once";
  EXPECT_LT(static_cast<s32>(DestroyWaveBank(wave_bank)), 0) << "once";
}

TEST_F(CueEngineTest, ShutDownEndsEveryCueWithoutNotifyingAndLeavesBanksToBeDestroyed) {
  const u32 wave_bank = MakeWaveBank(WaveBankBlock(0, {PcmWave(Ramp(100))}));
  const u32 bank = MakeSoundBank(SoundBankBlock({CueSpec{0, 255, 0, 100}}));
  const u32 cue = Play(bank, 0);
  ASSERT_EQ(Register(cue, 1), kAudioOk);
  ASSERT_EQ(ShutDownCueEngine(cue_engine_), kAudioOk);
  EXPECT_LT(static_cast<s32>(DoCueEngineWork(cue_engine_)), 0) << "the cue engine is gone";
  cue_engine_ = 0;
  EXPECT_TRUE(TakeNotifications().empty());
  EXPECT_EQ(capture_->Render(10), std::vector<float>(20, 0.0f));
  EXPECT_LT(static_cast<s32>(StopCue(cue, kStopImmediate)), 0) << "the cue is gone";
  EXPECT_EQ(Play(bank, 0), 0u);
  EXPECT_EQ(DestroySoundBank(bank), kAudioOk);
  EXPECT_EQ(DestroyWaveBank(wave_bank), kAudioOk);
}

}  // namespace
}  // namespace console::cues::test
