#include "game/framework/setup/slot_setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/entity/tables/preset_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/framework/setup/setup_test_support.h"
#include "game/render/startup/record_index_map.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

constexpr u32 kSetupId = 1;
constexpr u32 kDefaultSelection = 77;

class SlotSetupTest : public setup_testing::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The preset table; preset 1 names groups and values for its members, and its auxiliary
    // record holds 0x10 + i in byte i (its choice, byte 2, not fixed by the record).
    using namespace record_table_testing;
    PresetFields preset;
    for (u32 j = 0; j < kPresetPairCount; ++j) {
      preset.pairs[j][0] = static_cast<u8>(10 + j);
      preset.pairs[j][1] = static_cast<u8>(-1 - static_cast<s32>(j));
    }
    preset.conditionValue = kDefaultSelection;
    const Bytes records = PresetRecordBlock({{kSetupId, preset}});
    LoadPresetRecords(Place(kBlockAddress, records), static_cast<u32>(records.size()));
    Bytes aux = PresetAuxBlock({});
    for (u32 b = 0; b < kPresetAuxRecordSize; ++b) aux[8 + kSetupId * kPresetAuxRecordSize + b] = static_cast<u8>(0x10 + b);
    LoadPresetAuxRecords(Place(kBlockAddress, aux), static_cast<u32>(aux.size()));
    ASSERT_NE(*PresetTablePtr, 0u);
    // The player's settings in block B: byte i holds i, and the 22 bytes after them 200 + i.
    for (u32 i = 0; i < kSettingsRecordSize; ++i) SaveDataB->settings[i] = static_cast<u8>(i);
    for (u32 i = 0; i < kExtraParamsSize; ++i) SaveDataB->extraParams[i] = static_cast<u8>(200 + i);
    // Save slot 3's style byte.
    guest::View<SaveSlot>(GetSaveDataSlot(3))->styleByte = 9;
  }
  void TearDown() override {
    *PresetTablePtr = 0;
    *SlotList12Instance = 0;
    SetupTest::TearDown();
  }
  static const EntryRecord& Entry(u32 i) { return S()->entries[i].record; }
  static void ExpectSides(const EntryRecord& r, u8 a, u8 b, u8 c, u8 d) {
    EXPECT_EQ(r.byteA, a);
    EXPECT_EQ(r.byteB, b);
    EXPECT_EQ(r.byteC, c);
    EXPECT_EQ(r.byteD, d);
  }
  // A fresh set-up of record 1 from the player's settings.
  void FromRecord() { SetupSlotFromRecord(setup_, kSetupId, 0); }
};

TEST_F(SlotSetupTest, ConstructionDefaults) {
  EXPECT_EQ(S()->state, 0u);
  EXPECT_EQ(S()->kindWord, 12u);
  EXPECT_EQ(S()->leadRecord.id, kEntryRecordNoId);
  EXPECT_EQ(S()->pairRecords[1].byteE, 6u);
  for (u32 i = 0; i < kSlotSetupEntryCount; ++i) {
    EXPECT_EQ(S()->entries[i].record.id, kEntryRecordNoId);
    EXPECT_EQ(S()->entries[i].build.entries[10].itemId, 0xFFFFu);
    EXPECT_EQ(S()->entries[i].build.entries[10].item.key, 0xFFFFu);
    EXPECT_EQ(S()->entries[i].build.valueBytes[0], 0u);
  }
  EXPECT_EQ(S()->roster.rosterSetupId, 135u);
  EXPECT_EQ(S()->roster.rosterIndex, -1);
  EXPECT_EQ(S()->roster.entries[7].entryId, 512u);
}

TEST_F(SlotSetupTest, SetupFromARecordTakesTheSettingsAndResetsEverything) {
  SetupSlotEntry(setup_, 4, 3, 0, 0, 0, 0);
  S()->roster.published = 1;
  FromRecord();
  EXPECT_EQ(S()->state, 1u);
  EXPECT_EQ(S()->setupId, kSetupId);
  EXPECT_EQ(S()->params[0], 0x10u);
  EXPECT_EQ(S()->params[63], 0x10u + 63);
  EXPECT_EQ(S()->params[2], 1u) << "the choice: 1, as the player's settings byte 0 is 0";
  EXPECT_EQ(S()->settings[54], 54u);
  EXPECT_EQ(S()->extraParams[21], 221u);
  EXPECT_EQ(S()->selectionWord, kDefaultSelection);
  EXPECT_EQ(S()->leadInfoOn, 1u);
  EXPECT_EQ(S()->leadInfo[3], 255u);
  EXPECT_EQ(S()->markByte, 255u);
  EXPECT_EQ(S()->ruleWord, 1u);
  EXPECT_EQ(S()->switches[3], 1u);
  EXPECT_EQ(S()->defaultValues[2], 102) << "settings byte 23 of the defaults";
  EXPECT_EQ(S()->leadId, 225u);
  EXPECT_EQ(S()->pairIds[1], 225u);
  EXPECT_EQ(S()->entries[4].rosterId, 512u);
  EXPECT_EQ(S()->entries[4].entryFlag, 1u);
  for (u32 j = 0; j < 6; ++j) {
    EXPECT_EQ(Entry(j).byteG, 10u + j) << "groupByte of member " << j;
    EXPECT_EQ(static_cast<s32>(static_cast<u32>(Entry(j).wordA)), -1 - static_cast<s32>(j))
        << "entryValue, sign-extended";
  }
  EXPECT_EQ(Entry(6).byteG, 0u);
  EXPECT_EQ(S()->roster.published, 0u);

  // An explicit source replaces the player's settings.
  guest::StackFrame frame;
  const u32 source = frame.Alloc(kSettingsRecordSize);
  std::memset(guest::HostAddress(source), 0x33, kSettingsRecordSize);
  SetupSlotFromRecord(setup_, 0, source);
  EXPECT_EQ(S()->settings[10], 0x33u);
  EXPECT_EQ(S()->selectionWord, 0u);
}

TEST_F(SlotSetupTest, EntriesTakeTheirMembersSides) {
  FromRecord();
  SetupSlotEntry(setup_, 5, 3, 2, 1, 2, 1);
  const EntryRecord& r = Entry(5);
  EXPECT_EQ(S()->entries[5].rosterId, 3u);
  ExpectSides(r, 56, 62, 37, 40);
  EXPECT_EQ(r.byteE, 2u);
  EXPECT_EQ(r.byteF, 0u);
  EXPECT_EQ(r.id, 310u) << "a save slot's resource: 100 x 3 + 10 x 1";
  EXPECT_EQ(r.byteH, 9u) << "style mode 2 takes the record's style byte";

  SetupSlotEntry(setup_, 6, 3, -1, 0, 5, 0);
  ExpectSides(Entry(6), 0, 0, 2, 0);
  EXPECT_EQ(Entry(6).byteF, 1u);
  EXPECT_EQ(Entry(6).byteH, 5u) << "other style modes store their low byte";

  // A member past the settings' arrays leaves the sides as they were.
  SetupSlotEntry(setup_, 7, 3, 40, 0, 0, 0);
  ExpectSides(Entry(7), 0, 0, 2, 0);
  EXPECT_EQ(Entry(7).byteE, 6u);
}

TEST_F(SlotSetupTest, IdNoneEmptiesTheEntry) {
  FromRecord();
  guest::StackFrame frame;
  const u32 build = frame.Alloc(sizeof(SaveSlot));
  std::memset(guest::HostAddress(build), 0x42, sizeof(SaveSlot));
  SetupSlotEntry(setup_, 2, 3, 1, 0, 2, 0);
  SlotSetup::SetEntryBuild(setup_, 2, build);
  EXPECT_EQ(S()->entries[2].hasBuild, 1u);
  EXPECT_EQ(S()->entries[2].build.valueBytes[3], 0x42u);
  SetupSlotEntry(setup_, 2, 225, 1, 3, 7, 1);
  EXPECT_EQ(S()->entries[2].rosterId, 512u);
  EXPECT_EQ(S()->entries[2].hasBuild, 0u);
  EXPECT_EQ(S()->entries[2].build.valueBytes[3], 0u);
  EXPECT_EQ(Entry(2).id, kEntryRecordNoId);
  // An id above 224 keeps the id but a default record.
  SetupSlotEntry(setup_, 2, 300, 1, 3, 7, 1);
  EXPECT_EQ(S()->entries[2].rosterId, 300u);
  EXPECT_EQ(Entry(2).id, kEntryRecordNoId);
}

TEST_F(SlotSetupTest, OutOfRangeIndicesDoNothing) {
  FromRecord();
  const std::vector<u8> before(guest::HostAddress(setup_), guest::HostAddress(setup_) + sizeof(SlotSetup));
  SetupSlotEntry(setup_, 30, 3, 0, 0, 0, 0);
  SetupSlotEntry(setup_, 0xFFFFFFFF, 3, 0, 0, 0, 0);
  SetEntryGroupByte(setup_, 30, 1);
  SetEntryExtraByte(setup_, 31, 1);
  SlotSetup::SetEntryValue(setup_, 100, 1);
  SlotSetup::SetEntryBuild(setup_, 30, setup_);
  SlotSetup::SetDefaultValue(setup_, 4, 9);
  EXPECT_EQ(SlotSetup::GetDefaultValue(setup_, 4), 0);
  const std::vector<u8> after(guest::HostAddress(setup_), guest::HostAddress(setup_) + sizeof(SlotSetup));
  EXPECT_EQ(before, after);
  EXPECT_GE(capture_.Messages("framework").size(), 7u);
  SlotSetup::SetDefaultValue(setup_, 3, -9);
  EXPECT_EQ(SlotSetup::GetDefaultValue(setup_, 3), -9);
}

TEST_F(SlotSetupTest, SelectionTwentyTakesTheDefault) {
  FromRecord();
  SetSetupSelection(setup_, 20);
  EXPECT_EQ(S()->selectionWord, kDefaultSelection);
  SetSetupSelection(setup_, 21);
  EXPECT_EQ(S()->selectionWord, 21u);
  EXPECT_EQ(S()->leadId, 225u);
}

TEST_F(SlotSetupTest, LeadAndPairRecords) {
  FromRecord();
  MakeRosterRecord(12, 2, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, 4);
  SlotSetup::SetLeadRecord(setup_, 12);
  EXPECT_EQ(S()->leadRecord.wordA, 1u);
  EXPECT_EQ(S()->leadRecord.id, 1200u);
  EXPECT_EQ(S()->leadRecord.byteH, 4u);
  EXPECT_EQ(S()->leadRecord.byteF, 1u);
  ExpectSides(S()->leadRecord, 0, 0, 2, 0);
  SlotSetup::SetLeadRecord(setup_, 226);
  EXPECT_EQ(S()->leadRecord.wordA, 0u);
  EXPECT_EQ(S()->leadRecord.id, kEntryRecordNoId);

  S()->commitWord = 5;
  SlotSetup::SetPairRecords(setup_, 3, 225);
  EXPECT_EQ(S()->commitWord, 0u);
  EXPECT_EQ(S()->pairRecords[0].wordA, 4u);
  EXPECT_EQ(S()->pairRecords[0].byteE, 0u);
  EXPECT_EQ(S()->pairRecords[0].byteF, 0u);
  ExpectSides(S()->pairRecords[0], 54, 60, 37, 38);
  EXPECT_EQ(S()->pairRecords[1].wordA, 0u);
  SlotSetup::ClearPairRecords(setup_);
  EXPECT_EQ(S()->pairRecords[0].id, kEntryRecordNoId);
}

TEST_F(SlotSetupTest, MarksTouchOnlyTheFirstSixUsedEntries) {
  FromRecord();
  SessionRoster& roster = S()->roster;
  const s32 groups[8] = {1, 2, 1, 9, -1, 1, 1, 2};
  for (u32 k = 0; k < 8; ++k) {
    roster.entries[k].entryId = k == 2 ? 512 : k;
    roster.entries[k].groupId = groups[k];
  }
  SlotSetup::MarkRosterGroups(setup_, 1);
  const u32 expected[8] = {1, 2, 0, 2, 2, 1, 0, 0};
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(roster.entries[k].mark, expected[k]) << k;
  EXPECT_EQ(roster.marks[1].mark, 1u);
  EXPECT_EQ(roster.marks[2].mark, 2u);
  for (u32 m : {0u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(roster.marks[m].mark, 0u) << m;
  SlotSetup::MarkRosterAll(setup_);
  EXPECT_EQ(roster.entries[3].mark, 3u);
  EXPECT_EQ(roster.entries[2].mark, 0u);
  EXPECT_EQ(roster.marks[1].mark, 3u);
  EXPECT_EQ(SlotSetup::GetRoster(setup_), guest::AddressOf(&roster));
}

}  // namespace
}  // namespace game
