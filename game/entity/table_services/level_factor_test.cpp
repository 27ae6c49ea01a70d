#include "game/entity/table_services/level_factor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tuning/tuning_tables.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(RowColumnRecord, FactorTestRecord, guest::kDataSegment);
GUEST_GLOBAL(TuningList, FactorTestRows, guest::kDataSegment);
GUEST_GLOBAL(u8[64], FactorTestRowBytes, guest::kDataSegment);

class LevelFactorTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    testing_support::PlantTestTables();
    // Level-factor entries 100, 50, -40 for factor columns 0..2.
    const u32 entries = testing_support::PlantTuningTable(offsetof(TuningTables, table28), 0, 3, 4);
    testing_support::PutS32(entries, 100);
    testing_support::PutS32(entries + 4, 50);
    testing_support::PutS32(entries + 8, -40);
  }
  static u32 Record(u8 column, s32 base) {
    FactorTestRecord->factorColumn = column;
    FactorTestRecord->levelFactorBase = base;
    return FactorTestRecord.address();
  }
};

TEST_F(LevelFactorTest, TheFactorScalesTheBaseByItsColumnsEntry) {
  struct Case {
    u8 column;
    s32 base;
    f32 factor;
  } cases[] = {{0, 200, 2.0f}, {1, 200, 1.0f}, {2, 50, -0.2f}, {3, 200, 0.0f}, {255, 200, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(GetRecordLevelFactor(Record(c.column, c.base)), c.factor) << int(c.column);
  }
  *TuningTablesInstance = 0;
  EXPECT_EQ(GetRecordLevelFactor(Record(0, 200)), 0.0f);
}

TEST_F(LevelFactorTest, ScaledValuesRoundHalfAwayFromZeroAndSaturate) {
  struct Case {
    u8 column;
    s32 base, value, scaled;
  } cases[] = {
      {0, 250, 1, 3},          // 2.5
      {0, 250, -1, -3},        // -2.5
      {0, 200, 7, 14},
      {2, 50, 7, -1},          // -1.4
      {0, 200, 0, 0},
      {3, 200, 99, 0},         // no factor
      {0, 2000000000, 1000, std::numeric_limits<s32>::max()},
      {0, 2000000000, -1000, std::numeric_limits<s32>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleByLevelFactorRounded(Record(c.column, c.base), c.value), c.scaled) << c.base << " x " << c.value;
  }
}

TEST_F(LevelFactorTest, ThePercentageTakesTheColumnsFactorOfTheRowAndCapsAt100) {
  // Rows of 16 bytes; bytes 2..6 are the factors of columns 0..4.
  guest::Store8(FactorTestRowBytes.address() + 16 + 2 + 3, 4);
  guest::Store8(FactorTestRowBytes.address() + 16 + 2 + 1, static_cast<u8>(-2));
  guest::Store8(FactorTestRowBytes.address() + 16 + 2 + 5, 9);  // no column 5
  FactorTestRows->count = 2;
  FactorTestRows->records = FactorTestRowBytes.address();
  testing_support::PlantedTuningTables->list19 = FactorTestRows.address();
  struct Case {
    u8 column;
    s32 row, value, percent;
  } cases[] = {{3, 1, 30, 100}, {3, 1, 20, 80},  {1, 1, 30, -60}, {5, 1, 30, 0}, {3, 2, 30, 0},
               {3, -1, 30, 0},  {3, 1, 0, 0},    {3, 1, -5, 0},   {0, 1, 30, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetCappedFactorPercent(Record(c.column, 0), c.row, c.value), c.percent)
        << int(c.column) << " " << c.row << " " << c.value;
  }
  testing_support::PlantedTuningTables->list19 = 0;
  EXPECT_EQ(GetCappedFactorPercent(Record(3, 0), 1, 30), 0);
}

}  // namespace
}  // namespace game
