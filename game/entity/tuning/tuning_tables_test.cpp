#include "game/entity/tuning/tuning_tables.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "game/entity/table_services/table_services_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class TuningTablesTest : public testing_support::ConsoleMemoryTest {};

TEST_F(TuningTablesTest, AbsentTablesHaveNoRowColumnTableAndNoGrades) {
  EXPECT_EQ(GetTuningRowColumnTable(), 0u);
  EXPECT_EQ(FindEntryAtOrAbove80(*TuningTablesInstance, 50), 0u);
  testing_support::PlantTestTables();
  EXPECT_EQ(GetTuningRowColumnTable(), testing_support::TestTuningTables() + 0x6A0);
  // Present but never loaded: table11 is missing.
  EXPECT_EQ(FindEntryAtOrAbove80(testing_support::TestTuningTables(), 50), 0u);
}

TEST_F(TuningTablesTest, GradeRecordsAreFoundByClampedThreshold) {
  testing_support::PlantTestTables();
  const u32 tables = testing_support::TestTuningTables();
  const u32 records = testing_support::PlantTuningTable(offsetof(TuningTables, table11), 0, 3, 80);
  testing_support::PutS32(records, 10);
  testing_support::PutS32(records + 80, 40);
  testing_support::PutS32(records + 160, 100);
  struct Case {
    s32 level;
    s32 record;  // -1: none
  } cases[] = {{41, 2}, {101, 2}, {150, 2}, {40, 1}, {-3, 0}, {0, 0}, {11, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(FindEntryAtOrAbove80(tables, c.level), records + 80 * static_cast<u32>(c.record)) << c.level;
  }
  testing_support::PutS32(records + 160, 60);
  EXPECT_EQ(FindEntryAtOrAbove80(tables, 61), 0u);
  testing_support::PlantTuningTable(offsetof(TuningTables, table11), 0, 0, 80);
  EXPECT_EQ(FindEntryAtOrAbove80(tables, 0), 0u);
}

TEST_F(TuningTablesTest, LevelRowsAreOneBased) {
  testing_support::PlantTestTables();
  const u32 tables = testing_support::TestTuningTables();
  const u32 rows = testing_support::PlantTuningTable(offsetof(TuningTables, table10), 0, 4, 40);
  struct Case {
    s32 index;
    u32 row;
  } cases[] = {{0, 0}, {1, 0}, {-5, 0}, {3, 2}, {4, 3}};
  for (const Case& c : cases) EXPECT_EQ(GetOneBasedEntry40(tables, c.index), rows + 40 * c.row) << c.index;
}

}  // namespace
}  // namespace game
