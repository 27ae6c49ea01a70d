#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/random.h"
#include "game/entity/tables/byte_key_table.h"
#include "game/screens/setup/setup_record_set.h"
#include "game/screens/setup/setup_record_test_support.h"
#include "game/screens/setup/sorted_id_lists.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

using namespace record_table_testing;

constexpr u32 kFillDefinition = 4;
constexpr u32 kFillDefaultChosen = 55;
constexpr u32 kFillBlockSource = setup_record_testing::kTextAddress + 0x1000;

class SetupRecordFillTest : public setup_record_testing::SetupRecordTest {
 protected:
  void TearDown() override {
    ByteKeyRecords->records = 0;
    ByteKeyRecords->count = 0;
    SetupRecordTest::TearDown();
  }
  // Candidates at positions 0.. (their alias keys), each {key, available}; byte-key records stand
  // for the candidate table. An unavailable one waits for a content entry that is not there.
  static void Candidates(const std::vector<std::pair<u8, u8>>& candidates) {
    std::vector<ByteKeySpec> records;
    u8 position = 0;
    for (const auto& [key, available] : candidates) {
      ByteKeySpec r;
      r.key = key;
      r.alias = position++;
      r.unlock = 1;
      r.content = available != 0 ? 0 : 1;
      records.push_back(r);
    }
    const Bytes block = ByteKeyBlock(records);
    LoadByteKeyRecords(Place(kSecondBlockAddress, block), static_cast<u32>(block.size()));
  }
  // A definition of four participants, the third secondary, that allows every candidate.
  static PresetFields FourParticipants(u32 mode = 0) {
    PresetFields preset = Definition({{0, 0}, {1, 0}, {0, 2}, {1, 0}});
    preset.conditionKind = mode;
    preset.conditionValue = kFillDefaultChosen;
    return preset;
  }
  void Fill(u32 block = 0, u32 lock = 0) { SetupRecordSet::FillRecord(set_, kFillDefinition, block, lock); }
};

TEST_F(SetupRecordFillTest, AFillCountsParticipantsAndResetsEntriesWithTheDefaultIds) {
  LoadDefinitions({{kFillDefinition, FourParticipants()}});
  guest::View<PresetRecord>(GetPresetRecord(kFillDefinition))->words48[0] = 0xC0DE;
  SlotSetupAt(setup_)->defaultValues[2] = 99;  // the fill refreshes the table's values first
  Set().current = 0;
  Set().userShift = 4;
  Entry(5).id = 7;
  Fill();
  EXPECT_EQ(Rec().id, kFillDefinition);
  EXPECT_EQ(Rec().definition, GetPresetRecord(kFillDefinition));
  EXPECT_EQ(Rec().primaryCount, 3);
  EXPECT_EQ(Rec().secondaryCount, 1);
  EXPECT_EQ(Rec().definitionWord, 0xC0DEu);
  EXPECT_EQ(Rec().chosenId, kFillDefaultChosen);  // no candidates at all
  const u32 expected[] = {110, 111, 112, 113};
  for (u32 j = 0; j < 4; ++j) {
    EXPECT_EQ(Entry(j).id, expected[j]) << j;
    EXPECT_EQ(Entry(j).primary, j < 3 ? 1u : 0u) << j;
    EXPECT_EQ(Entry(j).active, 1u);
    EXPECT_EQ(Entry(j).present, 0u);
  }
  EXPECT_EQ(Entry(5).id, kNoParticipantId);
  EXPECT_EQ(Set().userShift, -1);
  // The table's values after its refresh: the default settings' bytes 21 to 24.
  const s32 tableValues[] = {4, 88, 102, 90};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Rec().tableValues[i], tableValues[i]) << i;
  EXPECT_EQ(Set().filled, 1u);
  EXPECT_EQ(Set().started, 1u);
}

TEST_F(SetupRecordFillTest, CandidatesAreDrawnOnlyWhenTwoOrMoreAreAvailable) {
  LoadDefinitions({{kFillDefinition, FourParticipants()}});
  // 0 and 20 never enter the list; 31 is allowed but not available.
  Candidates({{0, 1}, {20, 1}, {30, 1}, {31, 0}, {32, 1}, {33, 1}});
  guest::StackFrame frame;
  const u32 list = frame.Alloc(sizeof(IdList));
  Rec().id = kFillDefinition;
  SetupRecordSet::CollectCandidates(set_, list);
  const IdList& collected = *guest::View<IdList>(list);
  ASSERT_EQ(collected.count, 4);
  EXPECT_EQ(collected.ids[1], 31u);
  EXPECT_EQ(collected.flags[1], 0u);

  // The draw is list[r mod n] over the three available ones.
  SeedRandom(1234);
  const u32 r = GenerateRandomUInt32();
  SeedRandom(1234);
  Fill();
  const u32 available[] = {30, 32, 33};
  EXPECT_EQ(Rec().chosenId, available[r % 3]);

  Candidates({{30, 1}, {31, 0}});
  Fill();
  EXPECT_EQ(Rec().chosenId, kFillDefaultChosen);  // a single candidate is not taken
}

TEST_F(SetupRecordFillTest, APreparedSetKeepsItsChoiceAndEntriesButRefreshesTheRest) {
  LoadDefinitions({{kFillDefinition, FourParticipants()}});
  Fill();
  Rec().chosenId = 31;
  Entry(0).id = 150;
  Entry(2).present = 1;
  Set().prepared = 1;
  Rec().primaryCount = 0;
  SlotSetupAt(setup_)->defaultValues[1] = 5;
  Fill();
  EXPECT_EQ(Rec().chosenId, 31u);
  EXPECT_EQ(Entry(0).id, 150u);
  EXPECT_EQ(Entry(2).present, 1u);
  EXPECT_EQ(Rec().primaryCount, 3);
  EXPECT_EQ(Rec().tableValues[1], 88);
}

TEST_F(SetupRecordFillTest, TheBlockComesFromTheCallerOrFromTheSavedParameters) {
  LoadDefinitions({{kFillDefinition, FourParticipants()}});
  for (u32 b = 0; b < kSetupBlockSize; ++b) guest::Store8(kFillBlockSource + b, static_cast<u8>(200 + b % 50));
  Fill(kFillBlockSource);
  EXPECT_EQ(std::memcmp(Rec().block, guest::HostAddress(kFillBlockSource), kSetupBlockSize), 0);

  for (u32 b = 0; b < kSetupBlockSize; ++b) SaveDataB->settings[b] = static_cast<u8>(b);
  const u8 saved[7] = {70, 71, 72, 73, 74, 75, 76};
  std::memcpy(SaveDataB->presetEntries[kFillDefinition], saved, sizeof(saved));
  Fill();
  for (u32 b = 0; b < kSetupBlockSize; ++b) {
    u32 expected = b;
    if (b <= 2) expected = 70 + b;
    if (b >= 21 && b <= 24) expected = 73 + (b - 21);
    EXPECT_EQ(Rec().block[b], expected) << b;
  }
}

TEST_F(SetupRecordFillTest, AChosenCandidateMustBeListedAndAvailableUnlessAnyIsAccepted) {
  LoadDefinitions({{kFillDefinition, FourParticipants()}});
  Candidates({{30, 1}, {31, 0}});
  Fill();
  SetupRecordSet::ChooseCandidate(set_, 40, 1);  // not a candidate
  EXPECT_EQ(Rec().chosenId, kFillDefaultChosen);
  SetupRecordSet::ChooseCandidate(set_, 31, 0);
  EXPECT_EQ(Rec().chosenId, kFillDefaultChosen);
  SetupRecordSet::ChooseCandidate(set_, 31, 1);
  EXPECT_EQ(Rec().chosenId, 31u);
  SetupRecordSet::ChooseCandidate(set_, 30, 0);
  EXPECT_EQ(Rec().chosenId, 30u);

  Fill(0, 1);  // locked
  SetupRecordSet::ChooseCandidate(set_, 31, 1);
  EXPECT_EQ(Rec().chosenId, kFillDefaultChosen);
}

TEST_F(SetupRecordFillTest, NoCandidateIsChosenBeforeAFill) {
  Candidates({{30, 1}});
  SetupRecordSet::ChooseCandidate(set_, 30, 1);
  EXPECT_EQ(Rec().chosenId, 0u);
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

TEST_F(SetupRecordFillTest, OnlyTheDefaultModeIgnoresChoices) {
  LoadDefinitions({{kFillDefinition, FourParticipants(2)}});
  Candidates({{kFillDefaultChosen, 1}, {31, 1}});
  Fill();
  EXPECT_EQ(Rec().chosenId, kFillDefaultChosen);
  SetupRecordSet::ChooseCandidate(set_, kFillDefaultChosen, 1);
  Rec().chosenId = 3;
  SetupRecordSet::ChooseCandidate(set_, kFillDefaultChosen, 1);
  EXPECT_EQ(Rec().chosenId, 3u);
}

TEST_F(SetupRecordFillTest, ParticipantCountsBeyondSixAreClamped) {
  PresetFields preset = FourParticipants();
  preset.value16 = 9;
  LoadDefinitions({{kFillDefinition, preset}});
  Fill();
  EXPECT_EQ(Rec().primaryCount + Rec().secondaryCount, 6);
  preset.value16 = 0xFFFF;  // -1
  LoadDefinitions({{kFillDefinition, preset}});
  Fill();
  EXPECT_EQ(Rec().primaryCount, 0);
  EXPECT_EQ(Rec().secondaryCount, 0);
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

}  // namespace
}  // namespace game
