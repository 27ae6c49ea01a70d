#include "game/system/vibration_player.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/object_registry.h"
#include "game/system/system_data_test_support.h"
#include "runtime/cpu/call.h"
#include "testing/pack_builder.h"
#include "testing/recording_input_system.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using sample_data::VibrationBank;
using sample_data::VibrationPatternSpec;
using system_data_testing::DataBytes;
using testing_support::PackBuilder;
using Sent = testing_support::RecordingInputSystem::Vibration;

class VibrationPlayerTest : public system_data_testing::SystemDataTest {
 protected:
  void SetUp() override {
    SystemDataTest::SetUp();
    CreateObjectRegistry(32);
    ASSERT_NE(*ObjectRegistryInstance, 0u);
    freeWithoutPlayer_ = system_data_testing::NotAllocated(0);
    player_ = OperatorNew(sizeof(VibrationPlayer));
    ASSERT_NE(player_, 0u);
    VibrationPlayer::Construct(player_);
    for (u32 slot = 0; slot < kVibrationSlots; ++slot) SetSystemSlotWord(slot, 1);
  }
  void TearDown() override {
    if (player_ != 0) guest::CallVirtual<void>(player_, 0, 1u);
    DestroyObjectRegistry();
    SystemDataTest::TearDown();
  }

  void Load(const DataBytes& bank) { LoadVibrationBank(Place(bank), static_cast<u32>(bank.size())); }
  // One registry pass: the listener's update-begin operation.
  std::vector<Sent> Update() {
    guest::CallVirtual<void>(player_, ObjectRegistry::kOnUpdateBeginSlot);
    return input_.Take();
  }
  // Slot 0's speeds over `n` updates.
  std::vector<std::pair<u16, u16>> Play(u32 n, u32 slot = 0) {
    std::vector<std::pair<u16, u16>> out;
    for (u32 i = 0; i < n; ++i) {
      for (const Sent& s : Update()) {
        if (s.user == slot) out.emplace_back(s.left, s.right);
      }
    }
    return out;
  }
  static VibrationChannel& Channel(u32 slot) { return Vibration->channels[slot]; }

  testing_support::RecordingInputSystem input_;
  u32 player_ = 0;
  u32 freeWithoutPlayer_ = 0;
};

TEST_F(VibrationPlayerTest, LevelsBecomeMotorSpeeds) {
  Load(VibrationBank({{1, {{0, 0}, {1, 1}, {2, 127}, {3, 128}, {4, 255}}}}, false));
  ASSERT_NE(StartVibrationPattern(0, 0), 0u);
  const std::vector<std::pair<u16, u16>> expected = {
      {0, 0}, {16384, 128}, {32768, 16256}, {49152, 16384}, {0, 32640}, {0, 0}, {0, 0}};
  EXPECT_EQ(Play(7), expected);
  EXPECT_EQ(Channel(0).running, 0u);
}

TEST_F(VibrationPlayerTest, OnlySlotsZeroToThreeAreSentAndOnEveryUpdate) {
  Load(VibrationBank(sample_data::SampleVibrationPatterns(), false));
  ASSERT_NE(StartVibrationPattern(5, 1), 0u) << "accepted on slot 5, never played";
  ASSERT_NE(StartVibrationPattern(2, 1), 0u);
  for (u32 update = 0; update < 10; ++update) {
    const std::vector<Sent> sent = Update();
    ASSERT_EQ(sent.size(), 4u);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(sent[i].user, i);
      if (i != 2) {
        EXPECT_EQ(sent[i], (Sent{i, 0, 0}));
      }
    }
  }
  EXPECT_EQ(Channel(5).step, 0) << "slot 5's channel does not advance";
}

TEST_F(VibrationPlayerTest, ALittleEndianBankAndTheSameBankInConsoleOrderPlayAlike) {
  std::vector<VibrationPatternSpec> patterns = sample_data::SampleVibrationPatterns();
  std::vector<std::vector<std::pair<u16, u16>>> runs;
  for (bool consoleOrder : {false, true}) {
    Load(VibrationBank(patterns, consoleOrder));
    std::vector<std::pair<u16, u16>> run;
    for (s32 k = 0; k < 3; ++k) {
      ASSERT_NE(StartVibrationPattern(0, k), 0u);
      for (const auto& speeds : Play(12)) run.push_back(speeds);
    }
    runs.push_back(run);
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[0][0], (std::pair<u16, u16>{16384, 8192}));
  const VibrationPattern* p = guest::View<VibrationPattern>(Vibration->patternTable + 16);
  EXPECT_EQ(p->passes, 3);
  EXPECT_EQ(p->steps, 2);
  EXPECT_EQ(p->stepData, Vibration->bank + 16 + 3 * 16 + 2 * 3) << "after pattern 0's three steps";
}

TEST_F(VibrationPlayerTest, PassesAndStepsCountAsTheyShould) {
  // Pattern 0: no passes; pattern 1: one step, three passes; pattern 2: no steps, two passes.
  Load(VibrationBank({{0, {{1, 10}, {2, 20}, {3, 30}}}, {3, {{2, 1}}}, {2, {}}}, false));
  ASSERT_NE(StartVibrationPattern(0, 0), 0u);
  EXPECT_EQ(Play(3), (std::vector<std::pair<u16, u16>>{{16384, 1280}, {0, 0}, {0, 0}}))
      << "a pattern of no passes plays one step";
  ASSERT_NE(StartVibrationPattern(0, 1), 0u);
  EXPECT_EQ(Play(4), (std::vector<std::pair<u16, u16>>{{32768, 128}, {32768, 128}, {32768, 128}, {0, 0}}))
      << "a one-step pattern counts a pass on every update";
  ASSERT_NE(StartVibrationPattern(0, 2), 0u);
  EXPECT_EQ(Play(3), (std::vector<std::pair<u16, u16>>{{0, 0}, {0, 0}, {0, 0}})) << "no steps: silence";
  EXPECT_EQ(Channel(0).running, 0u);
}

TEST_F(VibrationPlayerTest, StoppingSilencesEverySlotAtTheNextUpdate) {
  Load(VibrationBank({{100, {{3, 200}}}}, false));
  for (u32 slot = 0; slot < 4; ++slot) ASSERT_NE(StartVibrationPattern(slot, 0), 0u);
  for (const Sent& s : Update()) EXPECT_EQ(s, (Sent{s.user, 49152, 25600}));
  StopAllVibration();
  for (const Sent& s : Update()) EXPECT_EQ(s, (Sent{s.user, 0, 0}));
  EXPECT_NE(Channel(0).stepData, 0u) << "the step data pointers stay";
}

TEST_F(VibrationPlayerTest, ADisabledSlotIsSilentAndResumesWhereItWas) {
  Load(VibrationBank({{1, {{1, 1}, {2, 2}, {3, 3}, {1, 4}}}}, false));
  ASSERT_NE(StartVibrationPattern(1, 0), 0u);
  EXPECT_EQ(Play(1, 1), (std::vector<std::pair<u16, u16>>{{16384, 128}}));
  SetSystemSlotWord(1, 0);
  EXPECT_EQ(Play(3, 1), (std::vector<std::pair<u16, u16>>(3, {0, 0})));
  EXPECT_EQ(Channel(1).step, 1);
  EXPECT_EQ(StartVibrationPattern(1, 0), 0u) << "a disabled slot refuses a start";
  SetSystemSlotWord(1, 1);
  EXPECT_EQ(Play(3, 1), (std::vector<std::pair<u16, u16>>{{32768, 256}, {49152, 384}, {16384, 512}}));
}

TEST_F(VibrationPlayerTest, MotorsStayStillAfterTheAudibleLimit) {
  Load(VibrationBank({{2000, {{2, 100}, {1, 50}}}}, false));
  ASSERT_NE(StartVibrationPattern(3, 0), 0u);
  const std::vector<std::pair<u16, u16>> speeds = Play(kVibrationMaxAudibleUpdates + 50, 3);
  EXPECT_EQ(speeds[kVibrationMaxAudibleUpdates - 1], (std::pair<u16, u16>{16384, 6400}));
  for (size_t i = kVibrationMaxAudibleUpdates; i < speeds.size(); ++i) ASSERT_EQ(speeds[i], (std::pair<u16, u16>{0, 0})) << i;
  EXPECT_EQ(Channel(3).running, 1u) << "the pattern still runs";
  EXPECT_EQ(Channel(3).step, 0);
}

TEST_F(VibrationPlayerTest, StartsAreRefusedWithoutABankOrOutsideTheSlotsAndPatterns) {
  EXPECT_EQ(StartVibrationPattern(0, 0), 0u) << "no bank yet";
  EXPECT_EQ(Play(1), (std::vector<std::pair<u16, u16>>{{0, 0}})) << "an idle slot still receives zeros";
  Load(VibrationBank(sample_data::SampleVibrationPatterns(), false));
  EXPECT_EQ(StartVibrationPattern(8, 0), 0u);
  EXPECT_EQ(StartVibrationPattern(0, -1), 0u);
  EXPECT_EQ(StartVibrationPattern(0, 3), 0u);
  EXPECT_TRUE(Logged("pattern 3 is outside the bank's 3"));
  EXPECT_EQ(Channel(0).pattern, 0u);
  EXPECT_EQ(StartVibrationPattern(0, 2), Vibration->patternTable + 2 * 16);
  SetSystemSlotWord(8, 1);
  EXPECT_TRUE(Logged("slot 8 is outside 0 to 7"));
}

TEST_F(VibrationPlayerTest, BanksWhosePatternsOrStepsLeaveTheirBytesAreRefused) {
  const DataBytes good = VibrationBank(sample_data::SampleVibrationPatterns(), false);
  Load(good);
  const u32 bank = Vibration->bank;
  ASSERT_NE(StartVibrationPattern(0, 1), 0u);
  struct Case {
    const char* name;
    std::function<DataBytes()> bytes;
    const char* logged;
  };
  const Case cases[] = {
      {"short header", [] { return DataBytes(15, 0); }, "cannot hold its header"},
      {"count past the end", [&] { DataBytes b = good; b[4] = 9; return b; }, "patterns leave"},
      {"huge count", [&] { DataBytes b = good; b[7] = 0x7F; return b; }, "patterns leave"},
      {"steps past the end", [&] { DataBytes b = good; b[16 + 6] = 60; return b; }, "steps need"},
      {"cut steps", [&] { DataBytes b = good; b.pop_back(); return b; }, "steps need"},
      {"console order read as such", [&] { DataBytes b = good; b[12] = 1; return b; }, "patterns leave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLog();
    const DataBytes bad = c.bytes();
    ResetVibrationChannels(Place(bad, 1), static_cast<u32>(bad.size()));
    Load(bad);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(Vibration->bank, bank) << "the bank before stays";
    EXPECT_EQ(Vibration->loaded, 1u);
    EXPECT_EQ(Channel(0).running, 1u) << "and so does its playing channel";
  }
  // Negative counts are no patterns at all.
  DataBytes none = VibrationBank({}, false);
  none[4] = 0xFF, none[5] = 0xFF, none[6] = 0xFF, none[7] = 0xFF;
  Load(none);
  EXPECT_EQ(StartVibrationPattern(0, 0), 0u);
}

TEST_F(VibrationPlayerTest, LoadingFromAPackUsesTheUnpackedKeyZeroEntry) {
  const DataBytes bank = VibrationBank(sample_data::SampleVibrationPatterns(), false);
  const struct {
    const char* name;
    DataBytes pack;
  } cases[] = {
      {"stored", PackBuilder().Add(0, bank).Add(3, DataBytes(40, 1)).Build()},
      {"zlib", PackBuilder().Add(0, testing_support::ZlibEntry(bank)).Build()},
      {"bpe", PackBuilder().Add(0, testing_support::BpeEntry(bank)).Build()},
      {"raw block", bank},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StopAllVibration();
    Vibration->loaded = 0;
    LoadVibrationBankFromPack(Place(c.pack), static_cast<u32>(c.pack.size()));
    ASSERT_EQ(Vibration->loaded, 1u);
    EXPECT_EQ(GetHeapBlockSize(Vibration->bank) >= bank.size(), true);
    ASSERT_NE(StartVibrationPattern(0, 2), 0u);
    EXPECT_EQ(Play(5), (std::vector<std::pair<u16, u16>>{{16384, 4096}, {16384, 4096}, {32768, 12288},
                                                          {49152, 20480}, {49152, 32640}}));
  }
  EXPECT_EQ(Channel(1).pattern, 0u) << "a load leaves every channel stopped";

  ClearLog();
  const u32 loadedBank = Vibration->bank;
  const DataBytes without = PackBuilder().Add(1, bank).Build();
  LoadVibrationBankFromPack(Place(without), static_cast<u32>(without.size()));
  EXPECT_TRUE(Logged("no entry 0; nothing loaded"));
  EXPECT_EQ(Vibration->bank, loadedBank);
}

TEST_F(VibrationPlayerTest, TheListenerJoinsTheRegistryAndItsDestructionFreesTheBank) {
  const ObjectRegistry* registry = RegistryView(*ObjectRegistryInstance);
  bool listed = false;
  for (u32 at = registry->listeners.begin; at < registry->listeners.end; at += 4) listed |= guest::Load32(at) == player_;
  EXPECT_TRUE(listed);
  EXPECT_EQ(*VibrationPlayerInstance, player_);
  Load(VibrationBank(sample_data::SampleVibrationPatterns(), false));
  guest::CallVirtual<void>(player_, 0, 1u);
  player_ = 0;
  EXPECT_EQ(*VibrationPlayerInstance, 0u);
  EXPECT_EQ(Vibration->bank, 0u);
  EXPECT_EQ(Vibration->loaded, 0u);
  EXPECT_EQ(system_data_testing::NotAllocated(0), freeWithoutPlayer_) << "the bank and the player went back";
}

}  // namespace
}  // namespace game
