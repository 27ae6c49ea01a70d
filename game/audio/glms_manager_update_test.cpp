#include <gtest/gtest.h>

#include "console/sysapi/launch.h"
#include "game/audio/glms_manager.h"
#include "game/audio/sound_playback.h"
#include "game/audio/sound_test_support.h"
#include "game/audio/sound_values.h"
#include "game/entity/suspend_flags.h"

namespace game::sound_testing {
namespace {

class SoundManagerUpdateTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    LoadTestPack();
  }
  // Frames until the short cue's end has been heard and its entry freed.
  void PlayThrough() {
    RenderPeak(2 * kShortCueFrames);
    Frame();
  }
};

TEST_F(SoundManagerUpdateTest, PlaybackWaitsForTheSoundData) {
  guest::View<AsyncRequest>(M()->soundDataRequest)->done = 0;
  const u32 handle = PlaySoundById(10000 + kShortCue);
  ASSERT_NE(handle, kNoSoundHandle);
  RenderPeak(2 * kShortCueFrames);
  Frame();
  Frame();
  EXPECT_EQ(Entry(handle)->active, 1u) << "the player's pass did not run";
  EXPECT_EQ(GlmsManager::IsSoundDataReady(manager_), 0u);
  guest::View<AsyncRequest>(M()->soundDataRequest)->done = 1;
  Frame();
  EXPECT_EQ(Entry(handle)->active, 0u);
}

TEST_F(SoundManagerUpdateTest, MusicWithoutRepeatPlaysOnceAndWithRepeatRestarts) {
  ASSERT_EQ(RequestMusic(10000 + kShortCue, 0), 1u);
  Frame();
  const u32 handle = M()->musicHandle;
  ASSERT_NE(handle, kNoSoundHandle);
  EXPECT_EQ(M()->musicStarted, 1u);
  PlayThrough();  // ends and is freed
  Frame();        // the request sees it gone
  EXPECT_EQ(M()->musicHandle, kNoSoundHandle);
  EXPECT_EQ(M()->musicPending, 0u);
  Frame();
  EXPECT_EQ(M()->musicHandle, kNoSoundHandle);

  RequestMusic(10000 + kShortCue, 1);
  Frame();
  ASSERT_NE(M()->musicHandle, kNoSoundHandle);
  PlayThrough();
  Frame();
  EXPECT_NE(M()->musicHandle, kNoSoundHandle) << "restarted the frame after it ended";
  EXPECT_EQ(Entry(M()->musicHandle)->state, kEntryPlaying);
  EXPECT_EQ(M()->musicPending, 1u);
  EXPECT_EQ(CancelMusic(), 1u);
  const u32 last = M()->musicHandle;
  Frame();
  EXPECT_EQ(M()->musicHandle, kNoSoundHandle);
  EXPECT_EQ(Entry(last)->state, kEntryStopping);
}

TEST_F(SoundManagerUpdateTest, AnotherMusicStopsThePlayingOneSlowlyAndStartsLater) {
  RequestMusic(70175, 1);
  Frame();
  const u32 first = M()->musicHandle;
  ASSERT_NE(first, kNoSoundHandle);
  RequestMusic(70176, 1);
  Frame();
  EXPECT_EQ(Entry(first)->state, kEntryStopping);
  EXPECT_EQ(M()->musicHandle, kNoSoundHandle);
  Frame();
  ASSERT_NE(M()->musicHandle, kNoSoundHandle);
  EXPECT_EQ(Entry(M()->musicHandle)->cueIndex, 176u);
}

TEST_F(SoundManagerUpdateTest, WhileTheUserPlaysMusicNewMusicStartsSilentAndPlayingMusicIsHeldDown) {
  console::sysapi::SetMusicPlayerUserMusicPlaying(true);
  EXPECT_EQ(GlmsManager::IsTitleMusicAllowed(manager_), 0u);
  RequestMusic(70175, 1);
  Frame();
  const u32 silent = M()->musicHandle;
  ASSERT_NE(silent, kNoSoundHandle);
  EXPECT_EQ(Entry(silent)->state, kEntryDown);
  EXPECT_EQ(Entry(silent)->level, 0.0f);
  console::sysapi::SetMusicPlayerUserMusicPlaying(false);
  Frame();
  EXPECT_EQ(Entry(silent)->state, kEntryDown) << "the manager did not fade it, so it does not raise it";
  EXPECT_EQ(M()->musicFadedByManager, 0u);

  RequestMusic(70176, 1);
  Frame();
  Frame();
  const u32 playing = M()->musicHandle;
  ASSERT_EQ(Entry(playing)->state, kEntryPlaying);
  console::sysapi::SetMusicPlayerUserMusicPlaying(true);
  Frame();
  EXPECT_EQ(Entry(playing)->state, kEntryDucking);
  EXPECT_EQ(M()->musicFadedByManager, 1u);
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_EQ(Entry(playing)->state, kEntryDown);
  console::sysapi::SetMusicPlayerUserMusicPlaying(false);
  Frame();
  EXPECT_EQ(Entry(playing)->state, kEntryRising);
  EXPECT_EQ(M()->musicFadedByManager, 0u);
}

TEST_F(SoundManagerUpdateTest, SuspendFadesOutAndPausesThenResumesAndFadesIn) {
  const u32 handle = PlaySoundById(20000);
  *GlobalSuspendFlag = 1;
  Frame();
  EXPECT_EQ(M()->fadeState, kSuspendFadingOut);
  EXPECT_FLOAT_EQ(M()->fadeStep, 3.0f);
  u32 frames = 1;
  while (M()->fadeState == kSuspendFadingOut && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(M()->fadeState, kSuspendSilent);
  EXPECT_LE(M()->fadeLevel, 0.0f);
  EXPECT_EQ(Entry(handle)->paused, 1u);
  EXPECT_LT(RenderPeak(), 1e-6f);

  *GlobalSuspendFlag = 0;
  Frame();
  EXPECT_EQ(Entry(handle)->paused, 0u) << "resumed at once";
  EXPECT_EQ(M()->fadeState, kSuspendFadingIn);
  while (M()->fadeState == kSuspendFadingIn && frames < 400) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(M()->fadeState, kSuspendFadeIdle);
  EXPECT_GE(M()->fadeLevel, kFadeLevelFull);
  EXPECT_GT(RenderPeak(), 0.05f);
}

TEST_F(SoundManagerUpdateTest, TheAlternateSuspendFadesSlowerAndDoesNotPause) {
  const u32 handle = PlaySoundById(70000);  // music: slot 1 follows the fade level
  *SuspendModeWord = 1;
  *GlobalSuspendFlag = 1;
  Frame();
  EXPECT_FLOAT_EQ(M()->fadeStep, 1.5f);
  EXPECT_EQ(M()->fadeWithoutPause, 1u);
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_EQ(M()->fadeState, kSuspendSilent);
  EXPECT_EQ(Entry(handle)->paused, 0u);
  EXPECT_LE(Entry(handle)->appliedVolume, 0);
  // While suspended a reset stops every cue at once.
  GlmsManager::ResetPlayback(manager_, 1);
  EXPECT_EQ(M()->fadeState, kSuspendFadeIdle);
  GlmsManager::Update(manager_);
  EXPECT_EQ(Entry(handle)->state, kEntryStopped);
}

}  // namespace
}  // namespace game::sound_testing
