#include "game/entity/tables/unlock_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/record_table116.h"
#include "game/entity/table_services/row_column_table.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/content_records_test_support.h"
#include "game/entity/tables/grid_table.h"
#include "game/save/progress_model.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(RecordTable116, UnlockTestRecordTable, guest::kDataSegment);
GUEST_GLOBAL(TableRecord116[3], UnlockTestRecords, guest::kDataSegment);

using UnlockStateTest = testing_support::ConsoleMemoryTest;

TEST_F(UnlockStateTest, CatalogueRecordsAreContentBackedByTheServiceOrTheirOwnMark) {
  EXPECT_EQ(CatalogueRecordContentId(1, 42), 2100042u);
  EXPECT_EQ(CatalogueRecordContentId(2, 7), 2200007u);
  // Record 30 marks itself; record 31 does not.
  (*UnlockTestRecords)[0].key = 30;
  (*UnlockTestRecords)[0].contentBacked = 1;
  (*UnlockTestRecords)[1].key = 31;
  UnlockTestRecordTable->count = 2;
  UnlockTestRecordTable->records = UnlockTestRecords.address();
  *RecordTable116Ptr = UnlockTestRecordTable.address();
  struct Case {
    u32 group, key, backed, ready;
  };
  // Without a content service only the mark counts, and nothing is ready.
  for (const Case& c : {Case{1, 30, 1, 0}, Case{1, 31, 0, 0}, Case{2, 99, 0, 0}}) {
    EXPECT_EQ(IsCatalogueRecordContentBacked(c.group, c.key), c.backed) << c.key;
    EXPECT_EQ(IsCatalogueRecordContentReady(c.group, c.key), c.ready) << c.key;
  }
  testing_support::PlantContentRecords({{5, 2100031, 2}, {5, 2200030, 1}, {3, 2100099, 2}});
  for (const Case& c : {Case{1, 31, 1, 1}, Case{2, 30, 1, 0}, Case{1, 30, 1, 0}, Case{1, 99, 0, 0}}) {
    EXPECT_EQ(IsCatalogueRecordContentBacked(c.group, c.key), c.backed) << c.group << "/" << c.key;
    EXPECT_EQ(IsCatalogueRecordContentReady(c.group, c.key), c.ready) << c.group << "/" << c.key;
  }
}

RowColumnRecord& GridRecord(u32 records, u32 k) {
  return *guest::View<RowColumnRecord>(records + k * kRowColumnRecordSize);
}

SaveDataBody& Progress() { return *guest::View<SaveDataBody>(GetSaveDataBody()); }

class GridUnlockTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    testing_support::PlantTestTables();
    records_ = testing_support::FillTestColumn(0, 3, {10, 11, 12});
  }
  u32 records_ = 0;
};

TEST_F(GridUnlockTest, RequirementsAreMetByCountdownsAndProgressLevels) {
  // Key 10: code 3 (the countdown of level 2), levels 0 and 1 only.
  GridRecord(records_, 0).requirementCode = 3;
  GridRecord(records_, 0).requirementLevels[1] = 1;
  // Key 11: level 5 is 5.
  GridRecord(records_, 1).requirementLevels[4] = 5;
  // Key 12: a code naming no level.
  GridRecord(records_, 2).requirementCode = 17;
  Progress().countdowns[2] = 4;
  Progress().progressValues[4].value = 5;
  EXPECT_EQ(AreGridRequirementsMet(3, 10), 0u);
  EXPECT_EQ(IsGridFirstRequirementMet(3, 10), 0u);
  EXPECT_EQ(AreGridRequirementsTrivial(3, 10), 0u);
  Progress().countdowns[2] = 0;
  Progress().progressValues[1].value = 1;
  EXPECT_EQ(AreGridRequirementsMet(3, 10), 1u);
  EXPECT_EQ(AreGridRequirementsMet(3, 11), 1u);
  Progress().progressValues[4].value = 4;
  EXPECT_EQ(AreGridRequirementsMet(3, 11), 0u);
  EXPECT_EQ(IsGridFirstRequirementMet(3, 11), 1u);
  EXPECT_EQ(AreGridRequirementsMet(3, 12), 0u);
  struct Case {
    u32 requirement, key, trivial;
  } cases[] = {{0, 10, 0}, {2, 10, 1}, {5, 11, 0}, {4, 11, 1}, {0, 11, 1}, {6, 11, 0}, {0, 12, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsGridRequirementTrivial(c.requirement, 3, c.key), c.trivial) << c.requirement;
  EXPECT_EQ(AreGridRequirementsTrivial(3, 11), 0u);
  // Code 0 and levels of 0 or 1 are trivial.
  GridRecord(records_, 2).requirementCode = 0;
  GridRecord(records_, 2).requirementLevels[3] = 1;
  EXPECT_EQ(AreGridRequirementsTrivial(3, 12), 1u);
  // A column without records meets nothing and has nothing trivial.
  EXPECT_EQ(AreGridRequirementsMet(4, 10), 0u);
  EXPECT_EQ(IsGridRequirementTrivial(1, 4, 10), 0u);
  EXPECT_EQ(AreGridRequirementsTrivial(4, 10), 0u);
}

TEST_F(GridUnlockTest, FlagsLiveInTheSavedByteOfTheItemsIndex) {
  SetGridItemFlags(3, 12, kUnlockedFlag);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][2], kUnlockedFlag);
  EXPECT_EQ(SaveDataB->saveNeeded, 1u);
  EXPECT_EQ(HasGridItemFlags(3, 12, kUnlockedFlag | kNoticeShownFlag), 1u);
  EXPECT_EQ(HasGridItemFlags(3, 12, kNoticeShownFlag), 0u);
  // A key the cell does not hold works on index 0's byte.
  SetGridItemFlags(3, 99, kNoticeShownFlag);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][0], kNoticeShownFlag);
  EXPECT_EQ(HasGridItemFlags(3, 10, kNoticeShownFlag), 1u);
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  guest::Store32(out, 77);
  for (u32 column : {0u, 11u}) {
    EXPECT_EQ(GetGridItemSavePosition(out, out + 4, column, 10), 0u);
    EXPECT_EQ(HasGridItemFlags(column, 10, 0xFF), 0u);
  }
  EXPECT_EQ(guest::Load32(out), 77u);
  ASSERT_EQ(GetGridItemSavePosition(out, out + 4, 3, 11), 1u);
  EXPECT_EQ(guest::Load32(out), 2u);
  EXPECT_EQ(guest::Load32(out + 4), 1u);
}

TEST_F(GridUnlockTest, ContentBackedItemsAnswerTheirContentAndAreNeverWritten) {
  GridRecord(records_, 1).contentBacked = 1;
  EXPECT_EQ(GridItemContentId(3, 11), 1030011u);
  EXPECT_EQ(IsGridItemContentBacked(3, 11), 1u);
  EXPECT_EQ(HasGridItemFlags(3, 11, 0xFF), 0u);
  EXPECT_EQ(IsGridItemEligible(3, 11), 0u);
  SaveDataB->saveNeeded = 0;
  SetGridItemFlags(3, 11, kUnlockedFlag);
  EXPECT_EQ(SaveDataB->gridItemFlags[2][1], 0u);
  EXPECT_EQ(SaveDataB->saveNeeded, 0u);
  // Ready content answers 1 whatever the mask; an entry of the service backs key 12 too.
  testing_support::PlantContentRecords({{5, 1030011, 2}, {5, 1030012, 1}});
  EXPECT_EQ(HasGridItemFlags(3, 11, 0), 1u);
  EXPECT_EQ(IsGridItemEligible(3, 11), 1u);
  EXPECT_EQ(IsGridItemContentBacked(3, 12), 1u);
  EXPECT_EQ(IsGridItemContentReady(3, 12), 0u);
  EXPECT_EQ(IsGridItemEligible(3, 10), 1u);
}

TEST_F(UnlockStateTest, CatalogueRecordsUnlockByGroupPosition) {
  auto& records = *UnlockTestRecords;
  for (u32 i = 0; i < 3; ++i) {
    records[i].key = static_cast<u16>(40 + i);
    records[i].group = 2;
  }
  records[1].requirementLevels[0] = 3;
  records[2].requirementCode = 1;
  UnlockTestRecordTable->count = 3;
  UnlockTestRecordTable->records = UnlockTestRecords.address();
  *RecordTable116Ptr = UnlockTestRecordTable.address();
  Progress().progressValues[0].value = 2;
  Progress().countdowns[0] = 1;
  EXPECT_EQ(AreCatalogueRequirementsMet(40), 1u);
  EXPECT_EQ(AreCatalogueRequirementsMet(41), 0u);
  EXPECT_EQ(AreCatalogueRequirementsTrivial(41), 0u);
  EXPECT_EQ(IsCatalogueRequirementTrivial(1, 41), 0u);
  EXPECT_EQ(IsCatalogueRequirementTrivial(2, 41), 1u);
  EXPECT_EQ(IsCatalogueFirstRequirementMet(42), 0u);
  EXPECT_EQ(IsCatalogueRecordEligible(2, 42), 0u);
  EXPECT_EQ(IsCatalogueRecordEligible(2, 41), 1u);
  EXPECT_EQ(AreCatalogueRequirementsMet(99), 0u);

  SetCatalogueRecordFlags(2, 41, kUnlockedFlag | kRequirementsTrivialFlag);
  EXPECT_EQ(SaveDataB->catalogueFlags[1][1], kUnlockedFlag | kRequirementsTrivialFlag);
  EXPECT_EQ(SaveDataB->saveNeeded, 1u);
  EXPECT_EQ(HasCatalogueRecordFlags(2, 41, kRequirementsTrivialFlag), 1u);
  EXPECT_EQ(HasCatalogueRecordFlags(2, 40, 0xFF), 0u);
  // Group 3 has no bytes; a key outside the group's listing neither.
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  EXPECT_EQ(GetCatalogueSavePosition(out, out + 4, 3, 41), 0u);
  EXPECT_EQ(guest::Load32(out), 0xFFFFFFFFu);
  EXPECT_EQ(GetCatalogueSavePosition(out, out + 4, 1, 41), 0u);
  EXPECT_EQ(guest::Load32(out), 0u);
  SetCatalogueRecordFlags(3, 41, kNoticeShownFlag);
  EXPECT_EQ(HasCatalogueRecordFlags(3, 41, 0xFF), 0u);
}

TEST_F(UnlockStateTest, CataloguePositionsPast100HaveNoSavedByte) {
  constexpr u32 kRecords = 101;
  std::vector<u8> bytes(kRecords * kTableRecord116Size, 0);
  for (u32 i = 0; i < kRecords; ++i) {
    bytes[i * kTableRecord116Size + 1] = static_cast<u8>(i);
    bytes[i * kTableRecord116Size + 95] = 1;  // group 1
  }
  const u32 at = 0x4000'0000;
  guest::WriteBytes(at, bytes.data(), bytes.size());
  UnlockTestRecordTable->count = kRecords;
  UnlockTestRecordTable->records = at;
  *RecordTable116Ptr = UnlockTestRecordTable.address();
  guest::StackFrame frame;
  const u32 out = frame.Alloc(8);
  EXPECT_EQ(GetCatalogueSavePosition(out, out + 4, 1, 99), 1u);
  EXPECT_EQ(guest::Load32(out + 4), 99u);
  EXPECT_EQ(GetCatalogueSavePosition(out, out + 4, 1, 100), 0u);
  SetCatalogueRecordFlags(1, 100, kUnlockedFlag);
  EXPECT_EQ(SaveDataB->catalogueFlags[1][0], 0u);
  EXPECT_EQ(SaveDataB->saveNeeded, 0u);
}

}  // namespace
}  // namespace game
