#include "game/audio/sound_data_request.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/audio/sound_playback.h"
#include "game/audio/sound_test_support.h"
#include "testing/byte_mutation.h"
#include "tools/cue_data_builder.h"

namespace game::sound_testing {
namespace {

using SoundDataRequestTest = SoundManagerTest;

const SoundChannelTable* TableView(u32 table) { return guest::View<SoundChannelTable>(table); }

TEST_F(SoundDataRequestTest, WithoutSettingsTheCueEngineStillInitialises) {
  Deliver(TestSoundPack(/*settings=*/false));
  EXPECT_EQ(M()->cueEngineInitialised, 1u);
  const SoundChannelTable* t = TableView(Table());
  EXPECT_EQ(t->settingsBlock, 0u);
  EXPECT_NE(t->inMemoryWaveBank, 0u);
  EXPECT_NE(t->soundBank, 0u);
  EXPECT_EQ(t->streamingWaveBank, 0u) << "no streaming file in this test's game data";
  EXPECT_EQ(t->cueNames, 0u);
}

TEST_F(SoundDataRequestTest, SettingsAndSoundsOnlyMakeASoundBankAndNoWaveBank) {
  Deliver(TestSoundPack(true, /*waves=*/false, true));
  const SoundChannelTable* t = TableView(Table());
  EXPECT_NE(t->settingsBlock, 0u);
  EXPECT_EQ(t->settingsBlock % kSoundBlockAlignment, 0u);
  EXPECT_EQ(t->waveDataBlock, 0u);
  EXPECT_EQ(t->inMemoryWaveBank, 0u);
  EXPECT_NE(t->soundBank, 0u);
  EXPECT_EQ(PlaySoundById(10000), kNoSoundHandle) << "its cues have no wave bank to play from";
}

TEST_F(SoundDataRequestTest, CueNamesAreKeptOnlyWhenTheirCountFitsTheEntry) {
  const std::vector<std::string> names = {"one", "two", "three"};
  {
    std::vector<u8> table = sample_data::CueNameTable(names);
    Deliver(sample_data::PackBuilder()
                .Add(kSoundSettingsKey, sample_data::CueSettingsBlock())
                .Add(kSoundCueNamesKey, table)
                .Build());
    EXPECT_EQ(TableView(Table())->cueNameCount, 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(guest::HostAddress(TableView(Table())->cueNames + 2 * kCueNameSize)),
                 "three");
  }
  for (u32 count : {4u, 0x7FFFFFFu, 0x8000000u, 0xFFFFFFFFu}) {
    std::vector<u8> table = sample_data::CueNameTable(names);
    for (u32 i = 0; i < 4; ++i) table[i] = static_cast<u8>(count >> (8 * i));
    RenewTable();
    Deliver(sample_data::PackBuilder().Add(kSoundCueNamesKey, table).Build());
    EXPECT_EQ(TableView(Table())->cueNameCount, 0u) << count;
    EXPECT_EQ(TableView(Table())->cueNames, 0u) << count;
  }
  RenewTable();
  Deliver(sample_data::PackBuilder().Add(kSoundCueNamesKey, std::vector<u8>{1, 0}).Build());
  EXPECT_EQ(TableView(Table())->cueNames, 0u);
}

// Mutated sound packs are refused or loaded, never read past: the sanitizer builds check the reads.
TEST_F(SoundDataRequestTest, MutatedPacksLoadOrAreRefusedSafely) {
  std::vector<u8> good = sample_data::PackBuilder()
                             .Add(kSoundSettingsKey, sample_data::CueSettingsBlock())
                             .Add(kSoundBankKey, sample_data::SoundBankBlock({{0xFF, 0, 0, 100}, {0xFF, 0, 0, 100}}))
                             .Add(kSoundCueNamesKey, sample_data::CueNameTable({"a", "b"}))
                             .Build();
  std::mt19937 random(60);
  for (int round = 0; round < 200; ++round) {
    RenewTable();
    Deliver(testing_support::MutateBytes(good, random));
    const SoundChannelTable* t = TableView(Table());
    ASSERT_LE(t->cueNameCount, 2u) << round;
  }
}

}  // namespace
}  // namespace game::sound_testing
