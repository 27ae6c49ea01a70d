#include "game/entity/tables/unlock_state.h"

#include <gtest/gtest.h>

#include "game/core/record_table116.h"
#include "game/entity/tables/content_records_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(RecordTable116, UnlockTestRecordTable, guest::kDataSegment);
GUEST_GLOBAL(TableRecord116[2], UnlockTestRecords, guest::kDataSegment);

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

}  // namespace
}  // namespace game
