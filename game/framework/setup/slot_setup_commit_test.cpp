#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/framework/setup/setup_test_support.h"
#include "game/framework/setup/slot_setup.h"
#include "game/render/startup/record_index_map.h"
#include "game/screens/game_memory_setup.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

class SlotSetupCommitTest : public setup_testing::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    SetupSlotFromRecord(setup_, 0, 0);
  }
  void TearDown() override {
    *SlotList12Instance = 0;
    SetupTest::TearDown();
  }
  static GlobalGameRecord* G() { return guest::View<GlobalGameRecord>(GetGlobalGameRecord()); }
  static BlankRecord* Area() { return reinterpret_cast<BlankRecord*>(G()->sessionArea); }
  // Every build record filled with `byte`, to see which the commit rewrites.
  void MarkBuilds(u8 byte) {
    for (u32 i = 0; i < kBuildRecordCount; ++i) {
      std::memset(guest::HostAddress(GetBuildRecord(table_, i)), byte, sizeof(BuildRecord));
    }
  }
  // The roster is published only for set-up parameters whose first word is 2.
  void PublishableParams() {
    S()->params[0] = 0;
    S()->params[1] = 0;
    S()->params[2] = 0;
    S()->params[3] = 2;
  }
};

TEST_F(SlotSetupCommitTest, TheRuleFlagClearsOnlyWhenAllThreeConditionsHold) {
  for (u32 bits = 0; bits < 8; ++bits) {
    S()->ruleWord = (bits & 1) != 0 ? 1 : 0;
    S()->params[2] = (bits & 2) != 0 ? 3 : 0;
    S()->settings[1] = (bits & 4) != 0 ? 1 : 2;
    FinishSlotSetup(setup_);
    EXPECT_EQ(G()->ruleFlag, bits == 7 ? 0u : 1u) << bits;
  }
}

TEST_F(SlotSetupCommitTest, TheGlobalRecordTakesTheSetUp) {
  S()->params[9] = 0x99;
  S()->settings[75] = 0x75;
  S()->extraParams[21] = 0x21;
  S()->selectionWord = 0x12345678;
  S()->commitWord = 0x1FF;
  S()->valueA = 7;
  S()->valueB = 8;
  S()->switches[2] = 0;
  S()->switches[3] = 42;
  S()->markWord = 0x301;
  S()->markByte = 0x44;
  S()->leadInfo[0] = 1;
  S()->leadInfo[1] = 2;
  S()->kindWord = 13;
  G()->resetByteA = G()->resetByteB = G()->resetByteC = G()->resetByteD = 9;
  std::memset(G()->sessionArea, 0x6B, sizeof(G()->sessionArea));
  FinishSlotSetup(setup_);
  EXPECT_EQ(G()->setupParams[9], 0x99u);
  EXPECT_EQ(G()->optionRecord[75], 0x75u);
  EXPECT_EQ(guest::Load8(GetGlobalGameRecord() + kGlobalSetupExtraOffset + 21), 0x21u);
  EXPECT_EQ(G()->setupSelection, 0x12345678u);
  EXPECT_EQ(G()->commitFlag, 0xFFu);
  EXPECT_EQ(S()->commitWord, 1u);
  EXPECT_EQ(G()->setupValueA, 7u);
  EXPECT_EQ(G()->setupValueB, 8u);
  EXPECT_EQ(std::vector<u8>(G()->switchFlags, G()->switchFlags + 4), (std::vector<u8>{1, 1, 0, 1}));
  EXPECT_EQ(G()->markLow, 1u);
  EXPECT_EQ(G()->setupMarkByte, 0x44u);
  EXPECT_EQ(G()->modeCode, 13u);
  EXPECT_EQ(G()->resetByteA + G()->resetByteB + G()->resetByteC + G()->resetByteD, 0);
  EXPECT_EQ(Area()->word0, 0u);
  EXPECT_EQ(Area()->marks[0], 0xFFu);
  EXPECT_EQ(Area()->data[0], 0u);
  EXPECT_EQ(S()->state, 2u);
  // The game object table's header kind (0 on a new instance) is listed: the lead info is copied.
  EXPECT_EQ(G()->leadInfoFlag, 1u);
  EXPECT_EQ(G()->leadInfoCopy[0], 1u);
  EXPECT_EQ(G()->leadInfoCopy[1], 2u);

  guest::View<GameObjectTable>(GetGameObjectTable())->header[1] = 5;
  FinishSlotSetup(setup_);
  EXPECT_EQ(G()->leadInfoFlag, 0u);
  EXPECT_EQ(G()->leadInfoCopy[0], 255u);
  EXPECT_EQ(G()->leadInfoCopy[1], 255u);
  guest::View<GameObjectTable>(GetGameObjectTable())->header[1] = 13;
  S()->leadInfoOn = 0;
  FinishSlotSetup(setup_);
  EXPECT_EQ(G()->leadInfoFlag, 0u);
}

TEST_F(SlotSetupCommitTest, EntryRecordsAndTheLeadRecordGoToTheGameInstance) {
  SetupSlotEntry(setup_, 4, 3, 1, 0, 0, 0);
  Instance(31)->wordA = 99;
  FinishSlotSetup(setup_);
  for (s32 i = 0; i < 33; ++i) EXPECT_EQ(Instance(i)->byteK, static_cast<u8>(i)) << "recordIndex " << i;
  EXPECT_EQ(Instance(4)->id, 300u);
  EXPECT_EQ(S()->entries[4].record.byteK, 4u);
  EXPECT_EQ(Instance(30)->id, kEntryRecordNoId);
  EXPECT_EQ(Instance(30)->byteE, 6u);
  EXPECT_EQ(Instance(31)->wordA, 0u) << "records 31 and 32 keep their defaults";
  for (s32 i = 0; i < 33; ++i) {
    EXPECT_EQ(std::memcmp(guest::HostAddress(GetGameInstanceRecordCopy(i)), Instance(i), sizeof(EntryRecord)), 0) << i;
  }
  // The block of six records is reset.
  const SlotSetupRecord* block = guest::View<SlotSetupRecord>(GetGameInstanceResetBlock());
  EXPECT_EQ(block->players[5].ids[0], kNoRecordId);
}

TEST_F(SlotSetupCommitTest, ParticipantsGetTheirBuildRecords) {
  MakeRosterRecord(12, 1, 0, 0x77, {50, 50, 50, 50, 50, 50, 50, 50}, 0);
  SetupSlotEntry(setup_, 0, 12, 0, 0, 2, 1);
  SetEntryExtraByte(setup_, 0, 0);
  SetupSlotEntry(setup_, 1, 12, 0, 0, 2, 1);
  SetEntryExtraByte(setup_, 1, 0);
  // Slot 3 with an explicit build.
  guest::StackFrame frame;
  const u32 build = frame.Alloc(sizeof(SaveSlot));
  std::memset(guest::HostAddress(build), 30, sizeof(SaveSlot));
  SetupSlotEntry(setup_, 3, 3, 0, 0, 0, 0);
  SlotSetup::SetEntryBuild(setup_, 3, build);
  MarkBuilds(0xCD);
  FinishSlotSetup(setup_);
  for (u32 k : {0u, 1u}) {
    EXPECT_EQ(Build(k)->record.valueBytes[7], 10u) << k;
    EXPECT_EQ(Build(k)->record.partIds[0], 0x7777u) << k;
    EXPECT_EQ(Build(k)->rating, 51u) << k;
  }
  EXPECT_EQ(Build(3)->record.valueBytes[0], 6u) << "from the explicit build";
  EXPECT_EQ(Build(3)->record.partIds[5], 0x1E1Eu);
  for (u32 k : {2u, 4u, 5u, 6u, 7u, 8u}) EXPECT_EQ(Build(k)->record.valueBytes[0], 0xCDu) << k;
}

TEST_F(SlotSetupCommitTest, SlotsSixToEightHoldNoParticipantAfterTheCommit) {
  // Records 30 to 32 are reset by the commit before the slots are built, whatever they held.
  MarkBuilds(0xCD);
  for (s32 r : {30, 31, 32}) Instance(r)->id = 300;
  CommitSlotSetup(setup_);
  for (u32 k : {6u, 7u, 8u}) EXPECT_EQ(Build(k)->record.valueBytes[0], 0xCDu) << k;
}

TEST_F(SlotSetupCommitTest, PublishingWithKindFourAndNoNamedEntryMarksEveryUsedEntry) {
  SetupSlotEntry(setup_, 0, 3, 0, 0, 0, 0);
  SetupSlotEntry(setup_, 2, 4, -1, 0, 0, 0);
  SetupSlotEntry(setup_, 7, 5, -1, 0, 0, 0);
  PublishableParams();
  FinishSlotSetup(setup_);
  Area()->word0 = 4;
  PublishSessionRoster(setup_);
  const SessionRoster& roster = S()->roster;
  EXPECT_EQ(roster.published, 1u);
  EXPECT_EQ(roster.rosterKind, 4u);
  EXPECT_EQ(roster.rosterIndex, 30);
  const u32 expectedIds[8] = {3, 512, 4, 512, 512, 512, 512, 512};
  const u32 expectedMarks[8] = {3, 0, 3, 0, 0, 0, 0, 0};
  for (u32 k = 0; k < 8; ++k) {
    EXPECT_EQ(roster.entries[k].entryId, expectedIds[k]) << k;
    EXPECT_EQ(roster.entries[k].mark, expectedMarks[k]) << k;
    EXPECT_EQ(roster.entries[k].namedFlag, 0u) << k;
  }
  // A second publication does nothing.
  Area()->word0 = 1;
  S()->entries[1].rosterId = 9;
  PublishSessionRoster(setup_);
  EXPECT_EQ(roster.rosterKind, 4u);
  EXPECT_EQ(roster.entries[1].entryId, 512u);
}

TEST_F(SlotSetupCommitTest, PublishingNeedsParameterWordTwo) {
  FinishSlotSetup(setup_);
  PublishSessionRoster(setup_);
  EXPECT_EQ(S()->roster.published, 0u);
}

TEST_F(SlotSetupCommitTest, PublishingMarksTheNamedSideAndSkipsIndicesOutOfRange) {
  // Slot indices map to themselves while the list's flag is set.
  guest::StackFrame frame;
  const u32 list = frame.Alloc(sizeof(SlotList12));
  std::memset(guest::HostAddress(list), 0, sizeof(SlotList12));
  guest::View<SlotList12>(list)->flag = 1;
  *SlotList12Instance = list;

  for (u32 i = 0; i < 4; ++i) {
    SetupSlotEntry(setup_, i, 3, static_cast<s32>(i), 2, 0, 0);
    SetEntryGroupByte(setup_, i, i % 2);
  }
  SetEntryGroupByte(setup_, 3, 0xF0);  // a group no session mark has (signed: -16)
  PublishableParams();
  FinishSlotSetup(setup_);
  Instance(1)->halfB = 0x4242;
  BlankRecord* area = Area();
  area->word0 = 2;
  area->marks[0] = 1;   // namedA
  area->marks[1] = 12;  // namedB: no roster entry
  for (u32 i = 0; i < 6 * kSessionStatBlockSize; ++i) area->data[i] = static_cast<u8>(i / kSessionStatBlockSize + 1);
  PublishSessionRoster(setup_);
  const SessionRoster& roster = S()->roster;
  // Record 1's group is 1: entries of group 1 are on its side.
  const u32 marks[4] = {2, 1, 2, 2};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(roster.entries[k].mark, marks[k]) << k;
  EXPECT_EQ(roster.marks[1].mark, 1u);
  EXPECT_EQ(roster.marks[0].mark, 2u);
  EXPECT_EQ(roster.entries[3].groupId, -16);
  EXPECT_EQ(roster.entries[1].namedFlag, 1u);
  EXPECT_EQ(roster.entries[1].resourceCode, 2u);
  EXPECT_EQ(roster.entries[1].memberIndex, 1);
  EXPECT_EQ(roster.entries[1].values[1], 0x4242u);
  EXPECT_EQ(roster.entries[1].stats[0], 2u);
  EXPECT_EQ(roster.entries[3].stats[51], 4u);

  // namedA outside the game instance's records: no marks at all.
  SetupSlotFromRecord(setup_, 0, 0);
  SetupSlotEntry(setup_, 0, 3, 0, 0, 0, 0);
  PublishableParams();
  FinishSlotSetup(setup_);
  Area()->word0 = 3;
  Area()->marks[0] = static_cast<u8>(-100);
  PublishSessionRoster(setup_);
  EXPECT_EQ(S()->roster.published, 1u);
  EXPECT_EQ(S()->roster.entries[0].mark, 0u);
  EXPECT_EQ(S()->roster.entries[0].namedFlag, 0u);
}

TEST_F(SlotSetupCommitTest, WithoutARecordMapEntriesKeepOnlyTheirIds) {
  SetupSlotEntry(setup_, 0, 3, 0, 2, 0, 0);
  PublishableParams();
  FinishSlotSetup(setup_);
  Area()->word0 = 10;
  Area()->marks[0] = 0;
  PublishSessionRoster(setup_);
  EXPECT_EQ(S()->roster.entries[0].entryId, 3u);
  EXPECT_EQ(S()->roster.entries[0].resourceCode, 0u);
  EXPECT_EQ(S()->roster.entries[0].groupId, -1);
  EXPECT_EQ(S()->roster.entries[0].mark, 0u) << "record -1 names no side";
  EXPECT_EQ(S()->roster.entries[0].namedFlag, 1u);
}

TEST_F(SlotSetupCommitTest, WithoutAGameInstanceOrBuildTableOnlyTheGlobalRecordIsWritten) {
  SetupSlotEntry(setup_, 0, 3, 0, 0, 0, 0);
  S()->params[9] = 0x5E;
  DestroyBuildRecordTable();
  FinishSlotSetup(setup_);
  EXPECT_EQ(G()->setupParams[9], 0x5Eu);
  EXPECT_EQ(Instance(0)->id, 300u) << "slot 0's build was asked for and refused without a table";
  DestroyGameInstance();
  S()->params[9] = 0x6F;
  FinishSlotSetup(setup_);
  EXPECT_EQ(G()->setupParams[9], 0x6Fu);
  EXPECT_EQ(S()->state, 2u);
  PublishableParams();
  FinishSlotSetup(setup_);
  Area()->word0 = 1;
  Area()->marks[0] = 0;
  PublishSessionRoster(setup_);
  EXPECT_EQ(S()->roster.entries[0].entryId, 3u);
  EXPECT_EQ(S()->roster.entries[0].mark, 0u);
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

}  // namespace
}  // namespace game
