#include <gtest/gtest.h>

#include <cstring>

#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/table_services/ten_level_table.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

GUEST_GLOBAL(TuningList, RatingTestKindList, guest::kDataSegment);
GUEST_GLOBAL(u8[12 * 4], RatingTestKinds, guest::kDataSegment);
GUEST_GLOBAL(TenLevelTable, RatingTestTable, guest::kDataSegment);

class LevelRatingTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    testing_support::PlantTestTables();
    // Kinds 0..3 with the values 0, 50, -100, 7.
    const s16 values[] = {0, 50, -100, 7};
    for (u32 k = 0; k < 4; ++k) guest::Store16(RatingTestKinds.address() + 12 * k + 4, static_cast<u16>(values[k]));
    RatingTestKindList->count = 4;
    RatingTestKindList->records = RatingTestKinds.address();
    testing_support::PlantedTuningTables->list16 = RatingTestKindList.address();
    table_ = RatingTestTable.address();
    InitTenLevelTable(table_);
  }
  TenLevelTable& T() { return *guest::View<TenLevelTable>(table_); }

  u32 table_ = 0;
};

TEST_F(LevelRatingTest, TheWeightedSumSquaredAndRounded) {
  T().totals.f0 = 100.0f;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 100);  // (0.1 x 100)^2
  // Grade 10 of field 9 doubles field 0's share: (0.1 x 200)^2.
  T().totals.f6to11[3] = 10;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 400);
  // Field 4 counts with the grades of fields 5 and 8; field 1 with field 2's and field 10's.
  T().totals.f6to11[3] = 0;
  T().totals.f4 = 10.0f;
  T().totals.f5 = 10;
  T().totals.f6to11[2] = 10;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 196);  // (0.1 x (100 + 40))^2
  // Level 10's kind adds its value: kind 1, 50.
  T().levels[10].f19to21[2] = 1;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 361);  // (0.1 x 190)^2
  T().totals.f1 = 5.0f;
  T().totals.f3 = 5.0f;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 400);  // (0.1 x 200)^2
}

TEST_F(LevelRatingTest, RatingsStayWithinTheirRange) {
  T().totals.f0 = 5000.0f;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 99999);
  T().totals.f0 = 3.0f;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0) << "0.09 rounds to 0";
  T().totals.f0 = 0.0f;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0);
  *LevelRatingFactor = -1.0f;
  T().totals.f0 = 100.0f;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0) << "a negative result";
}

TEST_F(LevelRatingTest, NoKindValueNoRating) {
  T().totals.f0 = 100.0f;
  T().levels[10].f19to21[2] = 4;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0) << "past the kinds";
  T().levels[10].f19to21[2] = -1;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0);
  T().levels[10].f19to21[2] = 0;
  testing_support::PlantedTuningTables->list16 = 0;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0);
  testing_support::PlantedTuningTables->list16 = RatingTestKindList.address();
  *TuningTablesInstance = 0;
  EXPECT_EQ(EvaluateRecordFloatFormula(table_), 0);
}

}  // namespace
}  // namespace game
