// Fixture of the cue engine's tests: fresh console memory, a capture device as the audio output
// (the previous one put back at the end), an audio engine with its mastering voice and an
// initialised cue engine, with helpers that place banks in console memory and play cues. The
// notification callback RecordCueNotification is registered by cue_engine_test.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "console/audio/audio_results.h"
#include "console/audio/engine.h"
#include "console/cues/cue_engine.h"
#include "console/cues/wave_bank.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/kernel/thread_id.h"
#include "runtime/memory/guest_memory.h"
#include "testing/capture_audio_system.h"
#include "testing/kernel_fixture.h"
#include "tools/cue_data_builder.h"

namespace console::cues::test {

// Console memory that nothing else uses in a test (above the kernel's first allocations).
inline constexpr u32 kScratch = 0x5000'0000;
inline constexpr u32 kParameters = kScratch + 0x100;
inline constexpr u32 kDescription = kScratch + 0x200;
inline constexpr u32 kStreamParameters = kScratch + 0x300;
inline constexpr u32 kSettingsBlock = 0x5001'0000;
inline constexpr u32 kWaveBlock = 0x5010'0000;
inline constexpr u32 kSoundBlock = 0x5300'0000;

struct Notification {
  u8 type = 0;
  u32 context = 0;
  u32 cue = 0;
  u16 index = 0;
  u32 thread = 0;
};

inline std::mutex g_notification_mutex;
inline std::vector<Notification> g_notifications;

inline std::vector<Notification> TakeNotifications() {
  std::lock_guard lock(g_notification_mutex);
  return std::exchange(g_notifications, {});
}

// The game's side of a notification: what the record holds (unaligned, as the callback reads it).
void RecordCueNotification(u32 record);

// A PCM wave of a ramp: sample i is (i mod 2000) × 16 − 16000.
inline std::vector<int16_t> Ramp(u32 frames, u32 channels = 1) {
  std::vector<int16_t> samples;
  for (u32 i = 0; i < frames; ++i) {
    for (u32 c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>((i % 2000) * 16 - 16000 + 3 * c));
  }
  return samples;
}

inline sample_data::WaveSpec PcmWave(const std::vector<int16_t>& samples, u32 channels = 1, u32 rate = 48000) {
  sample_data::WaveSpec wave;
  wave.channels = static_cast<uint8_t>(channels);
  wave.sampleRate = rate;
  wave.bytes = sample_data::Pcm16Bytes(samples);
  return wave;
}

inline float RootMeanSquare(const std::vector<float>& a, const std::vector<float>& b) {
  double sum = 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) sum += (double{a[i]} - b[i]) * (double{a[i]} - b[i]);
  return n == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

// The left channel of stereo frames.
inline std::vector<float> Left(const std::vector<float>& frames) {
  std::vector<float> left;
  for (size_t i = 0; i < frames.size(); i += 2) left.push_back(frames[i]);
  return left;
}

class CueEngineTest : public testing_support::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    TakeNotifications();
    capture_ = std::make_unique<testing_support::CaptureAudioSystem>();
    ASSERT_EQ(audio::CreateEngine(kScratch, 0, 0x30), audio::kAudioOk);
    engine_ = guest::Load32(kScratch);
    ASSERT_EQ(audio::CreateMasteringVoice(engine_, kScratch, 0, 0, 0, 0, 0), audio::kAudioOk);
    master_ = guest::Load32(kScratch);
    ASSERT_EQ(CreateCueEngine(0, kScratch), audio::kAudioOk);
    cue_engine_ = guest::Load32(kScratch);
    ASSERT_EQ(Initialize(sample_data::CueSettingsBlock()), audio::kAudioOk);
  }
  void TearDown() override {
    if (cue_engine_ != 0) ShutDownCueEngine(cue_engine_);
    audio::DestroyVoice(master_);
    audio::ReleaseEngine(engine_);
    capture_.reset();
    KernelTest::TearDown();
  }

  u32 Initialize(const std::vector<u8>& settings, u32 engine = ~0u, u32 master = ~0u, u32 cue_engine = 0) {
    guest::WriteBytes(kSettingsBlock, settings.data(), settings.size());
    CueEngineParameters* p = guest::View<CueEngineParameters>(kParameters);
    *p = {};
    p->lookAheadMs = look_ahead_ms_;
    p->settings = settings.empty() ? 0 : kSettingsBlock;
    p->settingsSize = static_cast<u32>(settings.size());
    p->notificationCallback = guest::FunctionAddress(&RecordCueNotification);
    p->audioEngine = engine == ~0u ? engine_ : engine;
    p->masteringVoice = master == ~0u ? master_ : master;
    return InitializeCueEngine(cue_engine != 0 ? cue_engine : cue_engine_, kParameters);
  }

  // The bank's address, or 0 when it is refused.
  u32 MakeWaveBank(const std::vector<u8>& bytes, u32 at = kWaveBlock) {
    guest::WriteBytes(at, bytes.data(), bytes.size());
    guest::Store32(kScratch, 0);
    if (CreateInMemoryWaveBank(cue_engine_, at, static_cast<u32>(bytes.size()), 0, 0, kScratch) != audio::kAudioOk) {
      return 0;
    }
    return guest::Load32(kScratch);
  }
  u32 MakeSoundBank(const std::vector<u8>& bytes) {
    guest::WriteBytes(kSoundBlock, bytes.data(), bytes.size());
    guest::Store32(kScratch, 0);
    if (CreateSoundBank(cue_engine_, kSoundBlock, static_cast<u32>(bytes.size()), 0, 0, kScratch) != audio::kAudioOk) {
      return 0;
    }
    return guest::Load32(kScratch);
  }
  // The cue, or 0 when it does not start.
  u32 Play(u32 sound_bank, u32 index) {
    guest::Store32(kScratch, 0);
    if (PlayCue(sound_bank, index, 0, 0, kScratch) != audio::kAudioOk) return 0;
    return guest::Load32(kScratch);
  }
  u32 State(u32 cue) {
    guest::Store32(kScratch + 4, 0xDEAD);
    EXPECT_EQ(GetCueState(cue, kScratch + 4), audio::kAudioOk);
    return guest::Load32(kScratch + 4);
  }
  u32 BankState(u32 bank) {
    guest::Store32(kScratch + 4, 0xDEAD);
    EXPECT_EQ(GetWaveBankState(bank, kScratch + 4), audio::kAudioOk);
    return guest::Load32(kScratch + 4);
  }
  // Describes a cue-stopped notification for `cue` with `context`, as the game does.
  void Describe(u32 cue, u32 context, u8 type = kNotifyCueStopped, u8 flags = kNotifyPersistent) {
    std::vector<u8> zero(kNotificationDescriptionSize, 0);
    guest::WriteBytes(kDescription, zero.data(), zero.size());
    guest::Store8(kDescription + kDescriptionType, type);
    guest::Store8(kDescription + kDescriptionFlags, flags);
    guest::Store32(kDescription + kDescriptionCue, cue);
    guest::Store16(kDescription + kDescriptionCueIndex, 0xFFFF);
    guest::Store32(kDescription + kDescriptionContext, context);
  }
  u32 Register(u32 cue, u32 context) {
    Describe(cue, context);
    return RegisterNotification(cue_engine_, kDescription);
  }
  u32 Unregister(u32 cue, u32 context) {
    Describe(cue, context);
    return UnregisterNotification(cue_engine_, kDescription);
  }
  void DoWork() { EXPECT_EQ(DoCueEngineWork(cue_engine_), audio::kAudioOk); }

  // Replaces the fixture's cue engine with one whose streaming banks read `look_ahead_ms` ahead.
  void Reinitialize(u32 look_ahead_ms) {
    ASSERT_EQ(ShutDownCueEngine(cue_engine_), audio::kAudioOk);
    ASSERT_EQ(CreateCueEngine(0, kScratch), audio::kAudioOk);
    cue_engine_ = guest::Load32(kScratch);
    look_ahead_ms_ = look_ahead_ms;
    ASSERT_EQ(Initialize(sample_data::CueSettingsBlock()), audio::kAudioOk);
  }

  u32 look_ahead_ms_ = 250;
  std::unique_ptr<testing_support::CaptureAudioSystem> capture_;
  u32 engine_ = 0;
  u32 master_ = 0;
  u32 cue_engine_ = 0;
};

}  // namespace console::cues::test
