#include "game/audio/glms_manager.h"

#include <gtest/gtest.h>

#include "console/audio/engine.h"
#include "game/audio/framework_sound.h"
#include "game/audio/sound_playback.h"
#include "game/audio/sound_test_support.h"
#include "game/audio/sound_values.h"
#include "runtime/cpu/function_registry.h"

namespace game::sound_testing {
namespace {

TEST_F(SoundManagerTest, ConstructionSetsTheDefaultsTheFrameworkSoundsAndTheEngines) {
  const GlmsManager* m = M();
  for (u32 slot = 0; slot < kVolumeSlotCount; ++slot) {
    EXPECT_EQ(m->volumeSettings[slot], 63u);
    EXPECT_EQ(m->volumeScales[slot], 100u);
  }
  EXPECT_EQ(m->musicHandle, kNoSoundHandle);
  EXPECT_EQ(m->fadeState, 0u);
  EXPECT_EQ(m->fadeLevel, kFadeLevelFull);
  EXPECT_EQ(m->heapIndex, kTestSoundHeap);
  EXPECT_EQ(GetHeapIndexOfBlock(manager_), static_cast<s32>(kTestSoundHeap));
  EXPECT_NE(m->channelTable, 0u);
  EXPECT_NE(m->soundDataRequest, 0u);
  EXPECT_NE(m->soundPlayer, 0u);
  EXPECT_NE(m->audioEngine, 0u);
  EXPECT_NE(m->masterVoice, 0u);
  EXPECT_NE(m->cueEngine, 0u);
  EXPECT_EQ(m->cueEngineInitialised, 0u);
  const u32 expected[kFrameworkSoundCount] = {10000, 10001, 10003, 10002, 10004, 10005, 10006, 10015, 10016};
  for (u32 i = 0; i < kFrameworkSoundCount; ++i) EXPECT_EQ((*FrameworkSoundTable)[i], expected[i]) << i;
  EXPECT_EQ(*FrameworkSoundCallback, guest::FunctionAddress(&PlayFrameworkSound));
}

TEST_F(SoundManagerTest, ASecondCreateKeepsTheFirstAndDestroyWithoutAManagerDoesNothing) {
  CreateGlmsManager(kTestSoundHeap);
  EXPECT_EQ(GetGlmsManager(), manager_);
  DestroyGlmsManager();
  EXPECT_EQ(GetGlmsManager(), 0u);
  DestroyGlmsManager();
  EXPECT_EQ(GetGlmsManager(), 0u);
}

// A manager whose cue engine never initialised still lets its audio engine go, and the registry's
// deletion of its listeners clears the singleton.
TEST_F(SoundManagerTest, AnUninitialisedManagerReleasesItsEnginesAndTheRegistryDeletesIt) {
  const u32 engine = M()->audioEngine;
  ASSERT_NE(console::audio::FindEngine(engine), nullptr);
  DestroyObjectRegistry();
  EXPECT_EQ(GetGlmsManager(), 0u);
  EXPECT_EQ(console::audio::FindEngine(engine), nullptr);
  CreateObjectRegistry(16);
}

TEST_F(SoundManagerTest, PercentSlotsAndWordsTakeSlots0To3AndPercents0To100) {
  EXPECT_EQ(SetPercentSlot(manager_, 2, 101), 0u);
  EXPECT_EQ(SetPercentSlot(manager_, 4, 50), 0u);
  EXPECT_EQ(M()->volumeSettings[2], 63u);
  EXPECT_EQ(SetPercentSlot(manager_, 3, 100), 1u);
  EXPECT_EQ(M()->volumeSettings[3], 100u);
  EXPECT_EQ(SetPercentWord(manager_, 1, 40), 1u);
  EXPECT_EQ(SetPercentWord(manager_, 1, 0xFFFFFFFF), 0u);
  EXPECT_EQ(GetPercentWord(manager_, 1), 40u);
  EXPECT_EQ(GetPercentWord(manager_, 4), 0u);
  EXPECT_EQ(SetPercentSlot(0, 0, 10), 0u);
  EXPECT_EQ(GetPercentWord(0, 0), 0u);
}

TEST_F(SoundManagerTest, SoundIdsChooseTheirSlotAndBand) {
  struct Case {
    u32 id, slot, band;
  };
  for (const Case c : {Case{45000, 3, 3}, {65000, 2, 5}, {75000, 1, 6}, {25000, 0, 1}, {10005, 0, 0}, {80000, 0, 0},
                       {9999, 0, 0}, {35000, 0, 2}, {55000, 0, 4}}) {
    EXPECT_EQ(GlmsManager::VolumeSlotOfSound(manager_, c.id), c.slot) << c.id;
    EXPECT_EQ(GlmsManager::BandOfSound(manager_, c.id), c.band) << c.id;
  }
}

TEST_F(SoundManagerTest, BandVolumesFollowTheFadeLevelExceptBandAndSlot0) {
  SetPercentSlot(manager_, 1, 80);
  for (u32 band = 0; band <= 6; ++band) EXPECT_EQ(GlmsManager::GetBandVolume(manager_, 1, band), 80) << band;
  EXPECT_EQ(GlmsManager::GetBandVolume(manager_, 1, 7), 0);
  EXPECT_EQ(GlmsManager::GetVolumeSetting(manager_, 1), 80);
  M()->fadeLevel = 0.0f;
  EXPECT_EQ(GlmsManager::GetBandVolume(manager_, 1, 0), 80);
  for (u32 band = 1; band <= 6; ++band) EXPECT_EQ(GlmsManager::GetBandVolume(manager_, 1, band), 0) << band;
  EXPECT_EQ(GlmsManager::GetVolumeSetting(manager_, 0), 63);
  EXPECT_EQ(GlmsManager::GetVolumeSetting(manager_, 1), 0);
  EXPECT_EQ(GlmsManager::GetVolumeSetting(manager_, 4), 0);
  M()->fadeLevel = kFadeLevelFull / 2;
  EXPECT_EQ(GlmsManager::GetBandVolume(manager_, 1, 3), 40);
}

}  // namespace
}  // namespace game::sound_testing
