// The sample's sound pack loaded through the sound manager's request while a console thread steps
// the request service, as the processor-4 worker does in the game.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/audio/framework_sound.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_channel_table.h"
#include "game/audio/sound_data_request.h"
#include "game/audio/sound_playback.h"
#include "game/core/allocation_context.h"
#include "game/entity/suspend_flags.h"
#include "game/core/object_registry.h"
#include "game/render/display_modes.h"
#include "game/system/io_services.h"
#include "game/system/io_services_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "testing/capture_audio_system.h"
#include "tools/sample_game_data.h"
#include "tools/sample_sound_data.h"

namespace game::io_testing {
namespace {

std::atomic<bool> g_soundStepperStop{false};

u32 SoundStepperLoop(u32) {
  RegisterAllocationThread(console::sysapi::GetCurrentThreadId());
  SetThreadHeapIndex(0);
  while (!g_soundStepperStop.load()) {
    console::sysapi::SleepEx(1, 1);
    if (IsIoServiceBusy() == 1) StepIoService();
  }
  return 0;
}
GUEST_FUNCTION_AUTO(SoundStepperLoop);

constexpr u32 kSoundLoadHeap = 2;

class SoundDataLoadingThreadsTest : public IoServicesTest {
 protected:
  void TearDown() override {
    StopStepper();
    DestroyGlmsManager();
    DestroyObjectRegistry();
    capture_.reset();
    IoServicesTest::TearDown();
  }
  void StopStepper() {
    if (stepper_ == 0) return;
    g_soundStepperStop = true;
    EXPECT_EQ(console::sysapi::WaitForSingleObject(stepper_, 5000), 0u);
    console::sysapi::CloseHandle(stepper_);
    stepper_ = 0;
  }
  u32 stepper_ = 0;
  std::unique_ptr<testing_support::CaptureAudioSystem> capture_;
};

TEST_F(SoundDataLoadingThreadsTest, TheSamplePackFillsTheTableAndMakesFrameworkSoundsAudible) {
  std::string error;
  ASSERT_TRUE(sample_data::WriteSampleGameData(folder_.path() / "game-sample", &error)) << error;
  zix::kernel::FileSystem().UnmountAll();
  zix::kernel::SetContentRoots(folder_.path() / "game-sample", folder_.path() / "user");
  Start(0);
  capture_ = std::make_unique<testing_support::CaptureAudioSystem>();
  CreateObjectRegistry(16);
  DisplayRecordData->frameStep = 1.0f / 60.0f;
  CreateGlmsManager(kSoundLoadHeap);
  const u32 manager = GetGlmsManager();
  ASSERT_NE(manager, 0u);
  g_soundStepperStop = false;
  stepper_ = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(SoundStepperLoop), 0, 0, 0);
  ASSERT_NE(stepper_, 0u);

  GlmsManager::RequestSoundData(manager, Text("SYST/SOND"));
  EXPECT_EQ(guest::View<GlmsManager>(manager)->soundDataRequested, 1u);
  ASSERT_TRUE(testing_support::Eventually([&] { return GlmsManager::IsSoundDataReady(manager) != 0; },
                                          std::chrono::milliseconds(20000)));
  StopStepper();

  const GlmsManager* m = guest::View<GlmsManager>(manager);
  EXPECT_EQ(m->cueEngineInitialised, 1u);
  const SoundChannelTable* t = guest::View<SoundChannelTable>(m->channelTable);
  EXPECT_NE(t->settingsBlock, 0u);
  EXPECT_NE(t->inMemoryWaveBank, 0u);
  EXPECT_NE(t->streamingWaveBank, 0u);
  EXPECT_NE(t->soundBank, 0u);
  EXPECT_EQ(GetHeapIndexOfBlock(t->soundDataBlock), static_cast<s32>(kSoundLoadHeap));
  EXPECT_EQ(t->cueNameCount, sample_data::SampleCueNames().size());
  EXPECT_STREQ(
      reinterpret_cast<const char*>(guest::HostAddress(t->cueNames + sample_data::kSampleMusicCue * kCueNameSize)),
      "music loop");

  // The framework's first event sound plays; the suspend flag fades the game out and pauses it,
  // and clearing it brings the sound back.
  const auto peak = [&](u32 frames) {
    float p = 0;
    for (float s : capture_->Render(frames)) p = std::max(p, std::abs(s));
    return p;
  };
  const auto frame = [&] {
    GlmsManager::Update(manager);
    GlmsManager::UpdatePlayback(manager);
  };
  CallCategoryCallback(0, 0);
  EXPECT_EQ(IsSoundHandleActive(0), 1u);
  EXPECT_GT(peak(480), 0.05f);
  *GlobalSuspendFlag = 1;
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(m->fadeState, kSuspendSilent);
  EXPECT_EQ(guest::View<SoundChannelEntry>(GetChannelEntry(m->channelTable, 0))->paused, 1u);
  EXPECT_LT(peak(480), 1e-6f);
  *GlobalSuspendFlag = 0;
  frame();
  EXPECT_GT(peak(480), 0.05f);
  // The music plays from the streaming bank.
  EXPECT_NE(PlaySoundById(70000 + sample_data::kSampleMusicCue), kNoSoundHandle);
}

}  // namespace
}  // namespace game::io_testing
