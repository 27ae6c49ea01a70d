#include "game/audio/sound_player.h"

#include <gtest/gtest.h>

#include "console/cues/cue_engine.h"
#include "game/audio/sound_test_support.h"
#include "game/audio/sound_values.h"
#include "runtime/cpu/stack_frame.h"

namespace game::sound_testing {
namespace {

class SoundPlayerTest : public SoundManagerTest {
 protected:
  void SetUp() override {
    SoundManagerTest::SetUp();
    LoadTestPack();
    ASSERT_NE(guest::View<SoundChannelTable>(Table())->soundBank, 0u);
  }
  u32 Play(u32 id) { return SoundPlayer::Play(Player(), Table(), id); }
  u32 CueState(u32 cue) {
    guest::StackFrame frame;
    const u32 out = frame.Alloc(4);
    guest::Store32(out, 0);
    console::cues::GetCueState(cue, out);
    return guest::Load32(out);
  }
};

TEST_F(SoundPlayerTest, PlayTracksTheCueOfTheIdsIndexWithItsSlotBandAndVolume) {
  const u32 handle = Play(70221);
  ASSERT_EQ(handle, 0u);
  const SoundChannelEntry* e = Entry(handle);
  EXPECT_EQ(e->cueIndex, 221u);
  EXPECT_EQ(e->state, kEntryPlaying);
  EXPECT_NE(e->cue, 0u);
  EXPECT_EQ(e->category, 1u);
  EXPECT_EQ(e->categoryValue, 6u);
  EXPECT_EQ(e->appliedVolume, 63);
  EXPECT_NE(CueState(e->cue) & console::cues::kCuePlaying, 0u);
  EXPECT_EQ(SoundPlayer::IsPlaying(Player(), Table(), handle), 1u);
  EXPECT_EQ(Play(10222), kNoSoundHandle);
  EXPECT_EQ(Entry(1)->active, 0u);
  EXPECT_GT(RenderPeak(), 0.05f);
}

TEST_F(SoundPlayerTest, AnEndedCueIsStoppedByItsNotificationAndFreedByTheNextUpdate) {
  const u32 handle = Play(10000 + kShortCue);
  ASSERT_NE(handle, kNoSoundHandle);
  RenderPeak(2 * kShortCueFrames);
  GlmsManager::Update(manager_);  // the cue engine's work delivers the notification
  EXPECT_EQ(Entry(handle)->state, kEntryStopped);
  EXPECT_EQ(SoundPlayer::IsPlaying(Player(), Table(), handle), 0u);
  EXPECT_EQ(Entry(handle)->active, 1u);
  SoundPlayer::Update(Player(), Table());
  EXPECT_EQ(Entry(handle)->active, 0u);
}

// A cue that no entry can track is stopped at once rather than left playing with nobody to stop it.
TEST_F(SoundPlayerTest, WithEveryEntryTakenPlayStopsTheCueItStarted) {
  for (u32 i = 0; i < kChannelCount; ++i) ASSERT_EQ(Play(10000), i);
  EXPECT_EQ(Play(10002), kNoSoundHandle);
  RenderPeak();
  GlmsManager::Update(manager_);
  for (u32 i = 0; i < kChannelCount; ++i) ASSERT_EQ(Entry(i)->state, kEntryPlaying) << i;
}

TEST_F(SoundPlayerTest, FadesGoDownToSilenceAndBackUpOnlyFromDown) {
  const u32 handle = Play(20005);
  EXPECT_EQ(SoundPlayer::Fade(Player(), Table(), handle, kFadeModeUp), 1u);
  EXPECT_EQ(Entry(handle)->state, kEntryPlaying);
  EXPECT_EQ(Entry(handle)->fadeDirection, kFadeNone);
  SoundPlayer::Fade(Player(), Table(), handle, kFadeModeDown);
  EXPECT_EQ(Entry(handle)->state, kEntryDucking);
  u32 frames = 0;
  while (Entry(handle)->state != kEntryDown && frames < 1000) {
    SoundPlayer::Update(Player(), Table());
    ++frames;
  }
  EXPECT_EQ(Entry(handle)->state, kEntryDown);
  EXPECT_LE(Entry(handle)->appliedVolume, 0) << "the level passes its target by up to one step";
  EXPECT_EQ(frames, 34u);  // 100 in steps of 3
  SoundPlayer::Fade(Player(), Table(), handle, kFadeModeUp);
  EXPECT_EQ(Entry(handle)->state, kEntryRising);
  EXPECT_EQ(Entry(handle)->target, kFadeLevelFull);
  while (Entry(handle)->state != kEntryPlaying && frames < 2000) {
    SoundPlayer::Update(Player(), Table());
    ++frames;
  }
  EXPECT_EQ(Entry(handle)->state, kEntryPlaying);
  EXPECT_GE(Entry(handle)->appliedVolume, 63);

  // A duck goes to the duck level at half the rate, and its rise stops there too.
  SoundPlayer::Fade(Player(), Table(), handle, kFadeModeDuck);
  EXPECT_EQ(Entry(handle)->duckMark, 1u);
  EXPECT_EQ(Entry(handle)->target, kDuckLevel);
  EXPECT_FLOAT_EQ(Entry(handle)->step, 1.5f * Entry(handle)->level / kFadeLevelFull);
  EXPECT_EQ(SoundPlayer::Fade(Player(), 0, handle, kFadeModeDown), 0u);
}

TEST_F(SoundPlayerTest, PauseAllPausesEveryCueAndAPausedStopKeepsItsLevel) {
  const u32 a = Play(10000);
  const u32 b = Play(20000);
  SoundPlayer::Pause(Player(), Table(), kNoSoundHandle);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), Table(), a), 1u);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), Table(), b), 1u);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), Table(), kNoSoundHandle), 0u);
  EXPECT_NE(CueState(Entry(a)->cue) & console::cues::kCuePaused, 0u);
  EXPECT_LT(RenderPeak(), 1e-6f);

  Entry(b)->state = kEntryStopping;
  Entry(b)->step = 10.0f;
  SoundPlayer::Update(Player(), Table());
  EXPECT_EQ(Entry(b)->level, kFadeLevelFull);

  SoundPlayer::Resume(Player(), Table(), a);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), Table(), a), 0u);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), Table(), b), 1u);
  // Stopping a paused entry unpauses it and stops its cue at once, so its notification frees it.
  SoundPlayer::Stop(Player(), Table(), b, 0);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), Table(), b), 0u);
  GlmsManager::Update(manager_);
  EXPECT_EQ(Entry(b)->state, kEntryStopped);
}

TEST_F(SoundPlayerTest, SlowAndFastStopsFadeAtTheirRatesThenStopTheCue) {
  const u32 slow = Play(10000);
  const u32 fast = Play(10002);
  SoundPlayer::Stop(Player(), Table(), slow, 0);
  SoundPlayer::Stop(Player(), Table(), fast, 1);
  EXPECT_EQ(Entry(slow)->state, kEntryStopping);
  EXPECT_FLOAT_EQ(Entry(slow)->step, 3.0f);
  EXPECT_FLOAT_EQ(Entry(fast)->step, 3.0f);
  for (u32 i = 0; i < 40 && Entry(slow)->state != kEntryStopped; ++i) {
    SoundPlayer::Update(Player(), Table());
    GlmsManager::Update(manager_);
  }
  EXPECT_EQ(Entry(slow)->state, kEntryStopped);
  SoundPlayer::Update(Player(), Table());
  EXPECT_EQ(Entry(slow)->active, 0u);
}

// While suspended, StopAll stops even paused cues at once, and their entries are freed.
TEST_F(SoundPlayerTest, StopAllStopsPausedEntriesAtOnceAndFreesThem) {
  const u32 a = Play(10000);
  const u32 b = Play(10002);
  SoundPlayer::Pause(Player(), Table(), a);
  SoundPlayer::StopAll(Player(), Table(), 0);
  EXPECT_EQ(Entry(b)->state, kEntryStopping);
  EXPECT_EQ(Entry(a)->paused, 0u);
  GlmsManager::Update(manager_);
  EXPECT_EQ(Entry(a)->state, kEntryStopped);
  SoundPlayer::Update(Player(), Table());
  EXPECT_EQ(Entry(a)->active, 0u);
}

TEST_F(SoundPlayerTest, AnOverflowingVolumeSaturatesAndIsPushedOnce) {
  const u32 handle = Play(10000);
  EXPECT_EQ(SoundPlayer::SetPercent(Player(), Table(), handle, 0xFFFFFFFF), 1u);
  EXPECT_EQ(SoundPlayer::SetPercent(Player(), Table(), 100, 50), 0u);
  Entry(handle)->level = 3.0e38f;
  SoundPlayer::Update(Player(), Table());
  EXPECT_EQ(Entry(handle)->appliedVolume, 2147483647);
  // The same value again is not pushed: a changed cue volume would show it.
  console::cues::SetCueVariable(Entry(handle)->cue, kCueVolumeVariable, 5.0f);
  SoundPlayer::Update(Player(), Table());
  EXPECT_EQ(Entry(handle)->appliedVolume, 2147483647);
}

TEST_F(SoundPlayerTest, WithoutASoundBankEveryOperationIsNeutral) {
  EXPECT_EQ(SoundPlayer::Play(Player(), 0, 10000), kNoSoundHandle);
  EXPECT_EQ(SoundPlayer::IsPlaying(Player(), 0, 0), 0u);
  EXPECT_EQ(SoundPlayer::IsPaused(Player(), 0, 0), 0u);
  SoundPlayer::StopAll(Player(), 0, 0);
  SoundPlayer::Update(Player(), 0);
}

}  // namespace
}  // namespace game::sound_testing
