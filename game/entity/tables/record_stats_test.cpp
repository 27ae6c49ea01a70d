#include "game/entity/tables/record_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/entity/table_services/table_services_test_support.h"
#include "game/entity/table_services/ten_level_table.h"
#include "game/entity/tables/id_records.h"
#include "game/save/progress_model.h"
#include "runtime/image/image_data.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

using testing_support::FillTestColumn;
using testing_support::PutS16;
using testing_support::PutS32;

constexpr u32 kBuiltInId = 120;
constexpr u32 kTemplate = 4;
constexpr u32 kSlotId = 3;

GUEST_GLOBAL(char[64], RecordStatsTestText, guest::kDataSegment);

class RecordStatsTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    text_ = RecordStatsTestText.address();
    (*IdRecordMap)[kBuiltInId] = kTemplate;
    for (auto& item : SaveTemplateBlock->items[kTemplate]) item = {{0xFFFF}, {0xFFFF}, {0}, {0}};
    InitSlotArray11(guest::AddressOf(SaveDataA->slots[kSlotId].entries));
  }

  // The tuning tables with one record in column 1 (key 7) and one in column 2 (key 9); the
  // built-in record names both, save slot 3 names column 1's through progress item 20.
  void PlantRecords() {
    testing_support::PlantTestTables();
    const u32 first = FillTestColumn(0, 1, {7});
    PutS16(first + 0, 50);    // field 0
    PutS16(first + 2, 20);    // field 1
    PutS16(first + 30, 12);   // field 18
    PutS32(first + 36, 345);  // field 19
    const u32 second = FillTestColumn(0, 2, {9});
    PutS16(second + 8, 3);    // field 5
    PutS16(second + 30, 1);   // field 18
    SaveTemplateBlock->items[kTemplate][0] = {{1}, {7}, {0}, {0}};
    SaveTemplateBlock->items[kTemplate][1] = {{2}, {9}, {0}, {0}};
    SaveDataA->body.items[20] = {{1}, {7}, {0}, {0}};
    SaveDataA->slots[kSlotId].entries[0].itemId = 20;
  }
  IdRecord& BuiltIn() { return *guest::View<IdRecord>(GetIdRecord(kBuiltInId)); }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(guest::HostAddress(text_))); }

  u32 text_ = 0;
};

TEST_F(RecordStatsTest, WithoutTheTuningTablesEveryStatIsZero) {
  BuiltIn().stat11Value = 180;
  for (u32 stat = 0; stat < 16; ++stat) {
    EXPECT_EQ(GetIdRecordStat(kBuiltInId, stat), 0.0f) << stat;
    EXPECT_EQ(GetIdRecordStatInt(kSlotId, stat), 0) << stat;
    EXPECT_EQ(GetSlotRecordStat(GetIdRecord(kBuiltInId), kBuiltInId, stat), 0.0f) << stat;
    EXPECT_EQ(GetSlotRecordStatInt(0, 5, stat), 0) << stat;
  }
}

TEST_F(RecordStatsTest, StatsReadTheEvaluatedTotals) {
  PlantRecords();
  BuiltIn().stat11Value = -180;
  struct Case {
    u32 stat;
    f32 value;
  } cases[] = {{0, 50.0f}, {1, 20.0f}, {9, 3.0f}, {11, -180.0f}, {12, 13.0f}, {13, 345.0f}, {14, 0.0f}, {99, 0.0f}};
  for (const Case& c : cases) EXPECT_EQ(GetIdRecordStat(kBuiltInId, c.stat), c.value) << c.stat;
  EXPECT_EQ(GetIdRecordStatInt(kBuiltInId, 12), 13);
  // The same record given directly with its own entries: only column 1 through the slot layout.
  SaveSlot& edited = SaveDataA->slots[6];
  InitSlotArray11(guest::AddressOf(edited.entries));
  edited.entries[1].item.key = 7;
  edited.entries[2].item.key = 0x77;  // a key the grid does not hold reads the cell's first record
  EXPECT_EQ(GetSlotRecordStat(guest::AddressOf(&edited), kBuiltInId, 0), 50.0f);
  EXPECT_EQ(GetSlotRecordStat(guest::AddressOf(&edited), kBuiltInId, 9), 3.0f);
  // A save slot reads the items its entries name.
  EXPECT_EQ(GetIdRecordStat(kSlotId, 0), 50.0f);
  EXPECT_EQ(GetIdRecordStat(kSlotId, 9), 3.0f) << "column 2 unnamed: its cell's first record";
  guest::View<IdRecord>(GetIdRecord(kSlotId))->stat11Value = 175;
  EXPECT_EQ(GetIdRecordStatInt(kSlotId, 11), 175);
}

TEST_F(RecordStatsTest, TextsOfTheStats) {
  PlantRecords();
  const auto format = [&](s32 v, u32 id, u32 record, u32 stat, u32 useReal, f32 x) {
    std::memset(guest::HostAddress(text_), 'x', 64);
    EXPECT_EQ(FormatStatText(v, id, record, stat, text_, 32, useReal, x), 1u);
    EXPECT_EQ(guest::Load8(text_ + 31), 0u) << "the capacity is cleared";
    return Text();
  };
  EXPECT_EQ(format(0, kBuiltInId, 0, 14, 1, 0.0f), "0");
  EXPECT_EQ(format(0, kBuiltInId, 0, 15, 0, 0.0f), "0");
  EXPECT_EQ(format(42, kBuiltInId, 0, 3, 0, 42.7f), "42");
  EXPECT_EQ(format(42, kBuiltInId, 0, 3, 1, 42.0f), "42");
  EXPECT_EQ(format(2, kBuiltInId, 0, 12, 1, 2.5f), "2.5");
  EXPECT_EQ(format(2, kBuiltInId, 0, 12, 0, 2.5f), "2");
  // Stat 13 by the record's form: a number with digit groups, a text, or nothing.
  EXPECT_EQ(format(12345, kBuiltInId, 0, 13, 0, 0.0f), "12,345");
  BuiltIn().stat13Form = 2;
  EXPECT_EQ(format(12345, kBuiltInId, 0, 13, 0, 0.0f), "");
  SaveSlot& edited = SaveDataA->slots[6];
  EXPECT_EQ(format(7, kBuiltInId, guest::AddressOf(&edited), 13, 0, 0.0f), "7") << "the given record's form";
  BuiltIn().stat13Form = 1;
  EXPECT_EQ(format(7, kBuiltInId, 0, 13, 0, 0.0f), "") << "no string table, no text";
  // Stat 11: a save slot's measure in metres shown in feet and inches; a built-in record's parts.
  EXPECT_EQ(format(180, kSlotId, 0, 11, 1, 180.0f), "5'10 3/4\"");
  BuiltIn().stat11Whole = 6;
  BuiltIn().stat11Part = 1;
  BuiltIn().stat11Quarters = 2;
  EXPECT_EQ(format(0, kBuiltInId, 0, 11, 1, 0.0f), "6'1 1/2\"");
  EXPECT_EQ(format(0, 121, 0, 11, 1, 0.0f), "") << "a built-in id without record";
  // A null text answers 0.
  EXPECT_EQ(FormatStatText(1, kBuiltInId, 0, 3, 0, 32, 0, 1.0f), 0u);
}

TEST_F(RecordStatsTest, TheWrappersFormatTheComputedStat) {
  PlantRecords();
  EXPECT_EQ(FormatIdRecordStatReal(kBuiltInId, 0, text_, 16), 1u);
  EXPECT_EQ(Text(), "50");
  EXPECT_EQ(FormatIdRecordStatInteger(kBuiltInId, 12, text_, 16), 1u);
  EXPECT_EQ(Text(), "13");
  EXPECT_EQ(FormatSlotRecordStatReal(GetIdRecord(kBuiltInId), kBuiltInId, 12, text_, 16), 1u);
  EXPECT_EQ(Text(), "13.0");
  EXPECT_EQ(FormatSlotRecordStatInteger(GetIdRecord(kBuiltInId), kBuiltInId, 20, text_, 16), 1u);
  EXPECT_EQ(Text(), "0");
}

}  // namespace
}  // namespace game
