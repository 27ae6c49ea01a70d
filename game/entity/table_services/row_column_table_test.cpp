#include "game/entity/table_services/row_column_table.h"

#include <gtest/gtest.h>

#include "game/entity/table_services/table_services_test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class RowColumnFieldTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    testing_support::PlantTestTables();
    record_ = testing_support::FillTestColumn(0, 4, {30, 31});
    // Every byte of the first 40 set: 0xFF in the byte fields, so that sign matters.
    for (u32 i = 0; i < 40; ++i) guest::Store8(record_ + i, 0xFF);
    testing_support::PutS16(record_ + 12, -300);  // kind 7
    testing_support::PutS16(record_ + 30, 1234);  // kind 18
    testing_support::PutS32(record_ + 36, 123456789);  // kind 19
    guest::Store8(record_ + 35, 200);  // kind 23
  }
  u32 record_ = 0;
};

TEST_F(RowColumnFieldTest, EachKindReadsItsFieldWithItsSign) {
  const u32 table = testing_support::TestRowColumnTable();
  struct Case {
    u32 kind;
    s32 value;
  } cases[] = {{0, -1},  {2, -1},  {6, -1},  {7, -300}, {10, -1},        {11, 255}, {12, -1},
               {18, 1234}, {19, 123456789}, {20, 255}, {21, 255}, {23, 200}, {24, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(GetRowColumnEntryField(table, 0, 4, 30, c.kind), c.value) << c.kind;
  // No record: a column outside 0..10, an empty cell or no table.
  EXPECT_EQ(GetRowColumnEntryField(table, 0, 11, 30, 19), 0);
  EXPECT_EQ(GetRowColumnEntryField(table, 0, -1, 30, 19), 0);
  EXPECT_EQ(GetRowColumnEntryField(table, 0, 5, 30, 19), 0);
  EXPECT_EQ(GetRowColumnEntryField(0, 0, 4, 30, 19), 0);
  // A key the cell does not hold reads the cell's first record.
  EXPECT_EQ(GetRowColumnEntryField(table, 0, 4, 99, 19), 123456789);
}

}  // namespace
}  // namespace game
