#include "game/entity/table_services/ten_level_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "game/entity/table_services/row_column_table.h"
#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/tables/grid_table.h"
#include "game/entity/tuning/tuning_tables.h"
#include "game/save/progress_model.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using testing_support::FillTestColumn;
using testing_support::PutF32;
using testing_support::PutS16;
using testing_support::PutS32;

GUEST_GLOBAL(TenLevelTable, LevelTestTable, guest::kDataSegment);
GUEST_GLOBAL(be<u32>[11], LevelTestKeys, guest::kDataSegment);

class TenLevelTableTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    testing_support::PlantTestTables();
    for (auto& k : *LevelTestKeys) k = 0xFFFFFFFF;
  }
  u32 Table() const { return LevelTestTable.address(); }
  u32 Keys() const { return LevelTestKeys.address(); }
  TenLevelTable& T() { return *LevelTestTable; }
  static u32 Level(u32 c) { return LevelTestTable.address() + c * sizeof(LevelValueRecord); }
  static u32 Totals() { return LevelTestTable.address() + offsetof(TenLevelTable, totals); }
  f32 Field(u32 c, u32 index) { return GetLevelValueField(Level(c), index); }
  f32 Total(u32 index) { return GetLevelValueField(Totals(), index); }
  static void SetField(u32 record, u32 index, f32 value) { PutF32(record + LevelValueFieldOffset(index), value); }
  static void SetInt(u32 record, u32 index, s32 value) { PutS32(record + LevelValueFieldOffset(index), value); }
  // Fills every byte of the 40 field bytes of a record with distinct values and returns the
  // value each field index should read.
  static std::vector<s32> FillRecordFields(u32 record) {
    // Field kind, offset, width (2 = s16, 1 = s8, -1 = u8, 4 = s32), value.
    struct F {
      u32 kind, offset;
      s32 width, value;
    };
    const F fields[] = {{0, 0, 2, 100},   {1, 2, 2, 101},  {3, 4, 2, 103},  {4, 6, 2, 104},  {5, 8, 2, 3},
                        {2, 10, 1, 2},    {6, 11, 1, 6},   {7, 12, 2, 7},   {8, 14, 1, 8},   {9, 15, 1, 9},
                        {10, 16, 1, 5},   {11, 17, -1, 3}, {12, 18, 2, 112}, {13, 20, 2, 113}, {14, 22, 2, 114},
                        {15, 24, 2, 115}, {16, 26, 2, 116}, {17, 28, 2, 117}, {18, 30, 2, 118}, {20, 32, -1, 4},
                        {21, 33, -1, 21}, {19, 36, 4, 1900}};
    std::vector<s32> expected(22, 0);
    for (const F& f : fields) {
      if (f.width == 2) PutS16(record + f.offset, static_cast<s16>(f.value));
      if (f.width == 1 || f.width == -1) guest::Store8(record + f.offset, static_cast<u8>(f.value));
      if (f.width == 4) PutS32(record + f.offset, f.value);
      expected[f.kind] = f.value;
    }
    return expected;
  }
};

TEST_F(TenLevelTableTest, TheLayoutKeepsTheRatioFieldsWhereReadersExpectThem) {
  // Ratio A reads the totals' words at +1016 / +1020 of the table, ratio B +1040 / +1032.
  EXPECT_EQ(offsetof(TenLevelTable, totals) + LevelValueFieldOffset(12), 1016u);
  EXPECT_EQ(offsetof(TenLevelTable, totals) + LevelValueFieldOffset(13), 1020u);
  EXPECT_EQ(offsetof(TenLevelTable, totals) + LevelValueFieldOffset(16), 1032u);
  EXPECT_EQ(offsetof(TenLevelTable, totals) + LevelValueFieldOffset(18), 1040u);
  // Field 2 is the sixth word; 5 the fifth.
  EXPECT_EQ(LevelValueFieldOffset(2), 20u);
  EXPECT_EQ(LevelValueFieldOffset(5), 16u);
}

TEST_F(TenLevelTableTest, FieldReadsConvertIntegersAndRefuseIndicesOutOfRange) {
  SetInt(Level(1), 2, -7);
  SetField(Level(1), 18, 2.5f);
  EXPECT_EQ(Field(1, 2), -7.0f);
  EXPECT_EQ(Field(1, 18), 2.5f);
  EXPECT_EQ(GetLevelValueField(Level(1), 22), 0.0f);
  EXPECT_EQ(GetLevelValueField(Level(1), 0xFFFFFFFF), 0.0f);
}

TEST_F(TenLevelTableTest, AddingRecordsWrapsIntegersAndRoundsFloats) {
  SetInt(Level(1), 5, std::numeric_limits<s32>::max());
  SetInt(Level(2), 5, 1);
  SetField(Level(1), 0, 1.5f);
  SetField(Level(2), 0, 2.25f);
  AddLevelValueRecord(Level(1), Level(2));
  EXPECT_EQ(static_cast<s32>(guest::Load32(Level(1) + LevelValueFieldOffset(5))), std::numeric_limits<s32>::min());
  EXPECT_EQ(Field(1, 0), 3.75f);
}

TEST_F(TenLevelTableTest, RatiosNeedAPositiveDivisor) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  struct Case {
    f32 numerator, divisor, ratio;
  } cases[] = {{3.0f, 2.0f, 1.5f}, {3.0f, 0.0f, 0.0f}, {3.0f, -1.0f, 0.0f}, {3.0f, nan, 0.0f}};
  for (const Case& c : cases) {
    SetField(Totals(), 12, c.numerator);
    SetField(Totals(), 13, c.divisor);
    SetField(Totals(), 18, c.numerator);
    SetField(Totals(), 16, c.divisor);
    EXPECT_EQ(GetTotalsRatio12Over13(Table()), c.ratio) << c.divisor;
    EXPECT_EQ(GetTotalsRatio18Over16(Table()), c.ratio) << c.divisor;
  }
}

TEST_F(TenLevelTableTest, EachColumnCopiesItsOwnFieldsOfTheRecord) {
  // Which field indices each column takes (the rest stay 0).
  const std::vector<std::vector<u32>> copied = {
      {},
      {0, 1, 4, 5, 7, 8, 10, 11, 12, 14, 15, 18, 19, 20},
      {2, 5, 7, 11, 12, 16, 18, 19, 20},
      {0, 4, 6, 7, 8, 9, 10, 11, 12, 18, 19, 20},
      {0, 3, 4, 6, 7, 11, 12, 18, 19, 20},
      {0, 3, 4, 6, 7, 11, 12, 18, 19, 20},
      {3, 6, 7, 11, 12, 18, 19, 20},
      {3, 6, 7, 11, 12, 18, 19, 20},
      {1, 2, 3, 5, 6, 8, 9, 10, 13, 14, 17, 18, 19, 20},
      {1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 18, 19, 20},
      {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19, 20, 21},
  };
  std::vector<s32> expected;
  for (u32 c = 1; c <= 10; ++c) {
    const u32 record = FillTestColumn(0, c, {static_cast<u16>(40 + c)});
    expected = FillRecordFields(record);
    (*LevelTestKeys)[c] = 40 + c;
  }
  EXPECT_EQ(FillTenLevelTable(testing_support::TestRowColumnTable(), Table(), Keys()), 1u);
  for (u32 c = 1; c <= 10; ++c) {
    for (u32 f = 0; f < 22; ++f) {
      bool takes = false;
      for (u32 k : copied[c]) takes = takes || k == f;
      EXPECT_EQ(Field(c, f), takes ? static_cast<f32>(expected[f]) : 0.0f) << "column " << c << " field " << f;
    }
  }
  // The totals add the ten columns (field 6 is the mean of the two group sums).
  EXPECT_EQ(Total(18), 10 * 118.0f);
  EXPECT_EQ(Total(19), 10 * 1900.0f);
  // Field 6 is 6 in six columns of each set: 36, clamped to 10, as is their mean.
  EXPECT_EQ(T().sumA, 10);
  EXPECT_EQ(Total(6), 10.0f);
}

TEST_F(TenLevelTableTest, GroupSumsAverageIntoTotalsAndAreClamped) {
  struct Case {
    s8 field6[11];
    s32 sumA, sumB, total6;
  } cases[] = {
      // Columns 3..10 each 1: both sums 6, the mean 6 (not the plain sum 8).
      {{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}, 6, 6, 6},
      // Only column 4 (set A) and 5 (set B) negative: -2 and -1 give -1, then all are raised to 1.
      {{0, 0, 0, 0, -2, -1, 0, 0, 0, 0, 0}, 1, 1, 1},
      // 0x80 is -128 in a level but the sums are clamped to 1..10.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -128}, 1, 1, 1},
  };
  for (const Case& k : cases) {
    for (u32 c = 1; c <= 10; ++c) {
      const u32 record = FillTestColumn(0, c, {7});
      guest::Store8(record + 11, static_cast<u8>(k.field6[c]));
      (*LevelTestKeys)[c] = 7;
    }
    FillTenLevelTable(testing_support::TestRowColumnTable(), Table(), Keys());
    EXPECT_EQ(T().sumA, k.sumA);
    EXPECT_EQ(T().sumB, k.sumB);
    EXPECT_EQ(Total(6), static_cast<f32>(k.total6));
  }
  // A negative level value itself is kept by the clamp.
  EXPECT_EQ(Field(10, 6), -128.0f);
}

TEST_F(TenLevelTableTest, TheClampBoundsTheGradesOfLevelsAndTotals) {
  const u32 record = FillTestColumn(0, 3, {7});
  guest::Store8(record + 17, 3);  // field 11 within 0..4
  (*LevelTestKeys)[3] = 7;
  const u32 record7 = FillTestColumn(0, 7, {8});
  guest::Store8(record7 + 17, 0x80);  // 128 in field 11: clamped to 4
  (*LevelTestKeys)[7] = 8;
  const u32 record10 = FillTestColumn(0, 10, {9});
  guest::Store8(record10 + 33, 51);    // field 21: clamped to 50
  guest::Store8(record10 + 16, 12);    // field 10: clamped to 10
  PutS32(record10 + 36, 1000000000);   // field 19: clamped to 999,999,900
  (*LevelTestKeys)[10] = 9;
  FillTenLevelTable(testing_support::TestRowColumnTable(), Table(), Keys());
  EXPECT_EQ(Field(3, 11), 3.0f);
  EXPECT_EQ(Field(7, 11), 4.0f);
  EXPECT_EQ(Field(10, 21), 50.0f);
  EXPECT_EQ(Field(10, 10), 10.0f);
  EXPECT_EQ(Field(10, 19), 999999900.0f);
  // The totals' grade fields 2, 5, 8, 9 and 10 are raised to 1; field 7 may be 0.
  EXPECT_EQ(Total(2), 1.0f);
  EXPECT_EQ(Total(7), 0.0f);
}

TEST_F(TenLevelTableTest, UnknownOrMissingKeysFallBackToTheFirstRecordOrNothing) {
  const u32 first = FillTestColumn(0, 1, {5, 6});
  PutS16(first + 30, 11);                               // record of key 5
  PutS16(first + kRowColumnRecordSize + 30, 22);        // record of key 6
  FillTestColumn(0, 2, {8}, /*withRecords=*/false);     // a grid item without a record
  (*LevelTestKeys)[1] = 6;
  FillTenLevelTable(testing_support::TestRowColumnTable(), Table(), Keys());
  EXPECT_EQ(Field(1, 18), 22.0f);
  (*LevelTestKeys)[1] = 0xFFFFFFFF;
  FillTenLevelTable(testing_support::TestRowColumnTable(), Table(), Keys());
  EXPECT_EQ(Field(1, 18), 11.0f);
  EXPECT_EQ(Field(2, 18), 0.0f);
  EXPECT_EQ(GetRowColumnEntry(testing_support::TestRowColumnTable(), 0, 1, 6), first + kRowColumnRecordSize);
  EXPECT_EQ(GetRowColumnEntry(testing_support::TestRowColumnTable(), 0, 1, 99), first);
  EXPECT_EQ(GetRowColumnEntry(testing_support::TestRowColumnTable(), 0, 2, 8), 0u);
  EXPECT_EQ(GetRowColumnEntry(testing_support::TestRowColumnTable(), 0, 11, 6), 0u);
  EXPECT_EQ(GetRowColumnEntry(testing_support::TestRowColumnTable(), 0, -1, 6), 0u);
  EXPECT_EQ(GetRowColumnEntry(0, 0, 1, 6), 0u);
}

class GradeBonusTest : public TenLevelTableTest {
 protected:
  void SetUp() override {
    TenLevelTableTest::SetUp();
    slot_ = GetSaveDataSlot(2);
    grades_ = testing_support::PlantTuningTable(offsetof(TuningTables, table11), 0, 3, 80);
    // Thresholds 10, 40 and 100: every grade 0..100 has a record.
    PutS32(grades_, 10);
    PutS32(grades_ + 80, 40);
    PutS32(grades_ + 160, 100);
    for (u32 c = 1; c <= 10; ++c) {
      SetField(Level(c), 0, 10.0f);
      SetField(Level(c), 1, 10.0f);
      SetField(Level(c), 3, 10.0f);
      SetField(Level(c), 4, 10.0f);
    }
  }
  void SetGrade(u32 column, u16 value) { guest::View<SaveSlot>(slot_)->entries[column].item.level = value; }
  u32 slot_ = 0;
  u32 grades_ = 0;
};

TEST_F(GradeBonusTest, OnlySaveSlotOwnersGetBonuses) {
  PutF32(grades_ + 20, 50.0f);
  std::vector<u8> before(sizeof(TenLevelTable));
  std::memcpy(before.data(), guest::HostAddress(Table()), before.size());
  EXPECT_EQ(EvaluateTenLevelTableStage2(0, Table(), slot_, 7), 1u);
  EXPECT_EQ(EvaluateTenLevelTableStage2(0, Table(), 0, 2), 1u);
  EXPECT_EQ(std::memcmp(before.data(), guest::HostAddress(Table()), before.size()), 0);
}

TEST_F(GradeBonusTest, GradeRecordsScaleTheirColumnsFields) {
  // Grade 5 (record 0): +50 % on level 1 field 0, -50 % on field 4.
  SetGrade(1, 5);
  PutF32(grades_ + 20, 50.0f);
  PutF32(grades_ + 24, -50.0f);
  // Grade 250 behaves as 100 (record 2): level 7 field 5 gains the truncated +1.9.
  SetGrade(2, 250);
  PutF32(grades_ + 160 + 60, 1.9f);
  // Grade 41 (record 2 as well): level 4 and level 5 read the same three percentages.
  SetGrade(4, 41);
  SetGrade(5, 41);
  PutF32(grades_ + 160 + 44, 10.0f);
  EXPECT_EQ(EvaluateTenLevelTableStage2(0, Table(), slot_, 2), 1u);
  EXPECT_EQ(Field(1, 0), 15.0f);
  EXPECT_EQ(Field(1, 4), 5.0f);
  EXPECT_EQ(Field(7, 5), 1.0f);
  EXPECT_EQ(Field(4, 3), 11.0f);
  EXPECT_EQ(Field(5, 3), 11.0f);
  // Field 3 of level 3 and the levels above 7 get nothing.
  EXPECT_EQ(Field(3, 3), 10.0f);
  EXPECT_EQ(Field(8, 0), 10.0f);
  // The totals of fields 0, 1, 3, 4 and 5 are summed again.
  EXPECT_EQ(Total(0), 105.0f);
  EXPECT_EQ(Total(3), 102.0f);
  EXPECT_EQ(Total(5), 1.0f);

  PutF32(grades_ + 160 + 60, -1.9f);
  SetInt(Level(7), 5, 0);
  EvaluateTenLevelTableStage2(0, Table(), slot_, 2);
  EXPECT_EQ(Field(7, 5), -1.0f);
}

TEST_F(GradeBonusTest, AGradeWithoutRecordGivesNoBonus) {
  PutS32(grades_ + 160, 60);  // the last threshold now stops below 100
  SetGrade(1, 80);
  PutF32(grades_ + 160 + 20, 50.0f);
  EvaluateTenLevelTableStage2(0, Table(), slot_, 2);
  EXPECT_EQ(Field(1, 0), 10.0f);
  *TuningTablesInstance = 0;  // without the tuning tables no grade has a record
  SetGrade(1, 50);
  EvaluateTenLevelTableStage2(0, Table(), slot_, 2);
  EXPECT_EQ(Field(1, 0), 10.0f);
}

TEST_F(TenLevelTableTest, StageThreeBalancesAndNeedsTheTuningTables) {
  SetField(Level(9), 3, 4.0f);
  SetField(Level(10), 3, 6.0f);  // s = 10 x 0.5 = 5
  SetField(Level(6), 3, 1.0f);
  SetField(Level(7), 3, 2.0f);
  SetField(Level(4), 3, 3.0f);
  SetField(Level(5), 3, 4.0f);
  SetField(Level(9), 4, 2.0f);
  SetField(Level(10), 4, 2.0f);  // v = 2 to levels 1, 3, 4, 5
  T().sumA = 4;
  T().sumB = 5;
  // Without the tuning tables: steps up to the multipliers run, no derived values, result 0.
  *TuningTablesInstance = 0;
  EXPECT_EQ(EvaluateTenLevelTableStage3(0, Table()), 0u);
  EXPECT_EQ(Field(5, 3), 11.0f);  // 0 + (5 + (2 + 4))
  EXPECT_EQ(Field(4, 3), 9.0f);   // 0 + (5 + (1 + 3))
  EXPECT_EQ(Field(6, 3), 0.0f);
  EXPECT_EQ(Field(7, 3), 0.0f);
  EXPECT_EQ(Total(3), 20.0f);
  EXPECT_EQ(Field(1, 4), 2.0f);
  EXPECT_EQ(Field(2, 4), 0.0f);
  EXPECT_EQ(T().derivedFloats[1], 0.0f);
  EXPECT_EQ(BuildAndEvaluateRecord(0, Table(), Keys(), 0, 7), 0u);
}

TEST_F(TenLevelTableTest, StageThreeRangesAndDerivedValues) {
  const u32 rangesA = testing_support::PlantTuningTable(offsetof(TuningTables, table17), 0, 2, 28);
  const u32 rangesB = testing_support::PlantTuningTable(offsetof(TuningTables, table18), 1, 0, 24);
  (void)rangesB;
  const u32 values = testing_support::PlantTuningTable(offsetof(TuningTables, table10), 2, 4, 40);
  for (u32 i = 0; i < 4; ++i) {
    for (u32 w = 0; w < 5; ++w) PutF32(values + i * 40 + w * 4, static_cast<f32>(10 * i + w));
  }
  // Range 0 covers ratios 0..0.5, range 1 1..2; a ratio of 3 is above both: the last applies.
  PutS32(rangesA + 0, 0);
  PutS32(rangesA + 4, 50);
  PutS32(rangesA + 28, 100);
  PutS32(rangesA + 32, 200);
  PutS32(rangesA + 28 + 8, 50);   // multiplier A 1.5
  PutS32(rangesA + 28 + 16, -9);  // to totals field 6 and both sums
  PutS32(rangesA + 28 + 24, 2);   // to totals field 8
  SetField(Totals(), 16, 2.0f);
  SetField(Totals(), 18, 6.0f);
  SetField(Totals(), 1, 4.0f);
  SetInt(Totals(), 8, 3);
  T().sumA = 4;
  T().sumB = 20;
  EXPECT_EQ(EvaluateTenLevelTableStage3(0, Table()), 1u);
  EXPECT_EQ(Total(1), 6.0f);  // x 1.5; the empty ratio-B table adds nothing
  EXPECT_EQ(Total(8), 5.0f);
  // Sums after the bonus: -5 (row 0) and 11 (clamped to the last index, 3, which reads row 2).
  EXPECT_EQ(T().derivedFloats[1], 0.0f);
  EXPECT_EQ(T().derivedFloats[2], 20.0f);
  EXPECT_EQ(T().derivedFloats[3], 10.0f);
  EXPECT_EQ(T().derivedInts[1], 3);
  EXPECT_EQ(T().sumA, 1);
  EXPECT_EQ(T().sumB, 10);
}

TEST_F(TenLevelTableTest, RecordRanksCompareThroughTheRankTable) {
  const u32 record = FillTestColumn(0, 1, {1});
  guest::Store8(record + 17, 3);
  (*RecordRankValues)[3] = 30;
  (*RecordRankValues)[4] = 40;
  (*RecordRankValues)[2] = 20;
  EXPECT_EQ(CompareRecordRank(record, 3), 0);
  EXPECT_EQ(CompareRecordRank(record, 4), -1);
  EXPECT_EQ(CompareRecordRank(record, 2), 1);
}

}  // namespace
}  // namespace game
