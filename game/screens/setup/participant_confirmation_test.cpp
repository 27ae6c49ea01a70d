#include <gtest/gtest.h>

#include "game/entity/tables/item_id_table.h"
#include "game/entity/tables/record_table_test_support.h"
#include "game/screens/setup/setup_record_set.h"
#include "game/screens/setup/setup_record_test_support.h"
#include "game/screens/setup/sorted_id_lists.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

using setup_record_testing::kListAddress;

constexpr u32 kConfirmDefinition = 8;

class ParticipantConfirmationTest : public setup_record_testing::SetupRecordTest {
 protected:
  void SetUp() override {
    SetupRecordTest::SetUp();
    // Two primaries and two secondaries; ids 150 and 151 share group 3, 152 is of group 4.
    LoadDefinitions({{kConfirmDefinition, Definition({{0, 0}, {1, 0}, {0, 2}, {1, 2}})}});
    SetupRecordSet::FillRecord(set_, kConfirmDefinition, 0, 0);
    BuiltIn(150, 10, 3);
    BuiltIn(151, 11, 3);
    BuiltIn(152, 12, 4);
  }
  void TearDown() override {
    *ItemIdTable = 0;
    SetupRecordTest::TearDown();
  }
  void Pick(u32 i, u32 id, u32 selected = 1) {
    SetupRecordSet::SetEntryId(set_, i, id);
    SetupRecordSet::SetEntrySelected(set_, i, selected);
  }
  // Makes item 71 available from the start.
  static void GiveSharedGroupItem() {
    using namespace record_table_testing;
    const Bytes entries = ItemEntryBlock(ItemEntries(88, {{71, 8}}));
    LoadItemIdEntries(Place(kBlockAddress, entries), static_cast<u32>(entries.size()));
  }
  IdList& Allowed() {
    Set().allowedList = kListAddress;
    return *guest::View<IdList>(kListAddress);
  }
};

TEST_F(ParticipantConfirmationTest, OutsideExclusiveModeAnUnselectedEntryIsNotChecked) {
  Pick(0, 150, 0);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryNotChecked);
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 0), kEntryNotChecked);
  EXPECT_EQ(Entry(0).confirmed, 0u);
  Pick(0, kNoParticipantId);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryNotChecked);
}

TEST_F(ParticipantConfirmationTest, TwoPrimariesOfOneGroupConflictUnlessItem71IsAvailable) {
  Pick(0, 150);
  Pick(1, 151);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 1), kEntryFree);  // the first is not confirmed yet
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 0), kEntryFree);
  EXPECT_EQ(Entry(0).confirmed, 1u);
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 1), kEntryConflict);
  EXPECT_EQ(Entry(1).confirmed, 0u);
  Pick(1, 152);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 1), kEntryFree);

  Pick(1, 151);
  GiveSharedGroupItem();
  ASSERT_EQ(IsItemIdAvailable(71, 1), 1u);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 1), kEntryFree);
}

TEST_F(ParticipantConfirmationTest, SecondariesConflictByGroupOrByEqualIdsWithoutRecords) {
  GiveSharedGroupItem();  // only secondaries can conflict now
  Pick(2, 200);  // no record
  Entry(2).present = 1;
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 2), kEntryFree);
  Pick(0, 200);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryConflict);
  Pick(3, 150);
  Entry(3).present = 1;
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 3), kEntryFree);
  Pick(0, 151);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryConflict);
  // A secondary that does not take part does not count.
  Entry(3).present = 0;
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryFree);
}

TEST_F(ParticipantConfirmationTest, ExclusiveModeChecksTheAllowedListAndTheStack) {
  Set().exclusiveMode = 1;
  Pick(0, 150, 0);  // selection does not matter here
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryFree);  // no list is an empty one
  IdList& allowed = Allowed();
  allowed.count = 2;
  allowed.ids[0] = 152;
  allowed.flags[0] = 1;
  allowed.ids[1] = 150;
  allowed.flags[1] = 0;
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryConflict);  // listed with flag 0, empty stack
  Pick(1, 151, 0);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 1), kEntryFree);  // absent from the list
  Pick(0, kNoParticipantId, 0);
  EXPECT_EQ(SetupRecordSet::CheckEntry(set_, 0), kEntryFree);
}

TEST_F(ParticipantConfirmationTest, ExclusiveConfirmationsStackUpAndPopFromTheTop) {
  Set().exclusiveMode = 1;
  Pick(0, 150, 0);
  Pick(1, 152, 0);
  Pick(2, 151, 0);
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 0), kEntryFree);
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 1), kEntryFree);
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 2), kEntryConflict);  // group of 150 on the stack
  Entry(0).valueA = 5;
  SetupRecordSet::UnconfirmEntry(set_, 0);  // pops 152 all the same
  EXPECT_EQ(Set().confirmedCount, 1);
  EXPECT_EQ(SetupRecordSet::GetConfirmedId(set_, 0), 150u);
  EXPECT_EQ(SetupRecordSet::GetConfirmedId(set_, 1), 512u);
  EXPECT_EQ(Entry(0).confirmed, 0u);
  EXPECT_EQ(Entry(0).valueA, 0u);
}

TEST_F(ParticipantConfirmationTest, AFullStackRefusesAPushAndAnEmptyOneAPop) {
  Set().exclusiveMode = 1;
  Set().confirmedCount = 30;
  for (auto& id : Set().confirmedIds) id = kNoParticipantId;
  Pick(0, 152, 0);
  EXPECT_EQ(SetupRecordSet::ConfirmEntry(set_, 0), kEntryNotChecked);
  EXPECT_EQ(Set().confirmedCount, 30);
  EXPECT_EQ(Entry(0).confirmed, 0u);

  Set().confirmedCount = 0;
  SetupRecordSet::UnconfirmEntry(set_, 0);
  EXPECT_EQ(Set().confirmedCount, 0);
  EXPECT_EQ(SetupRecordSet::GetConfirmedId(set_, 0), kNoParticipantId);
  EXPECT_GE(capture_.Messages("framework").size(), 2u);
}

}  // namespace
}  // namespace game
