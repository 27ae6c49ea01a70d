#include "game/framework/setup/build_record_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/framework/setup/setup_test_support.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

class BuildRecordTableTest : public setup_testing::SetupTest {
 protected:
  // A 752-byte record in the stack frame with its bytes counting up from `seed`.
  static u32 PatternRecord(guest::StackFrame& frame, u8 seed) {
    const u32 record = frame.Alloc(sizeof(SaveSlot));
    for (u32 i = 0; i < sizeof(SaveSlot); ++i) guest::Store8(record + i, static_cast<u8>(seed + i));
    return record;
  }
  static std::vector<u8> Bytes(u32 address, u32 count) {
    const u8* p = guest::HostAddress(address);
    return std::vector<u8>(p, p + count);
  }
};

TEST_F(BuildRecordTableTest, ANewTableHoldsNineZeroRecords) {
  for (u32 i = 0; i < kBuildRecordCount; ++i) {
    ASSERT_NE(GetBuildRecord(table_, i), 0u);
    EXPECT_EQ(Bytes(GetBuildRecord(table_, i), sizeof(BuildRecord)), std::vector<u8>(sizeof(BuildRecord), 0)) << i;
  }
  EXPECT_EQ(GetBuildRecordPartIds(table_, 2), GetBuildRecord(table_, 2) + 420);
  Build(4)->record.rosterId = 6;
  EXPECT_EQ(GetBuildRecordSourceId(table_, 4), 6u);
}

TEST_F(BuildRecordTableTest, AMissingTableOrRecordAnswersZero) {
  EXPECT_EQ(GetBuildRecord(table_, 9), 0u);
  EXPECT_EQ(GetBuildRecord(0, 0), 0u);
  BuildRecordTable::Release(table_);
  EXPECT_EQ(guest::View<BuildRecordTable>(table_)->records, 0u);
  EXPECT_EQ(GetBuildRecord(table_, 0), 0u);
  EXPECT_EQ(GetBuildRecordPartIds(table_, 0), 0u);
  EXPECT_EQ(GetBuildRecordSourceId(table_, 0), 0u);
  EXPECT_EQ(BuildSlotRecord(table_, 0, 3, 0), 1u) << "nothing to fill, nothing written";
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

TEST_F(BuildRecordTableTest, ValueBytesBecomeStepsAndTheRatingIsTheUnconvertedOnes) {
  guest::StackFrame frame;
  const u32 source = PatternRecord(frame, 1);
  const u8 values[8] = {100, 99, 50, 4, 0, 255, 5, 96};
  std::memcpy(guest::HostAddress(source), values, 8);
  EXPECT_EQ(BuildSlotRecord(table_, 2, 0, source), 1u);
  const u8 expected[8] = {19, 19, 10, 0, 0, 19, 1, 19};
  EXPECT_EQ(Bytes(GetBuildRecord(table_, 2), 8), std::vector<u8>(expected, expected + 8));
  EXPECT_EQ(Bytes(GetBuildRecord(table_, 2) + 8, sizeof(SaveSlot) - 8), Bytes(source + 8, sizeof(SaveSlot) - 8));
  // (100 + 99 + 50 + 4 + 0 + 255 + 5) / 7 is 73: rating 74; the converted bytes would rate 10.
  EXPECT_EQ(Build(2)->rating, 74u);
  EXPECT_EQ(Build(2)->rating, ComputeBuildRating(source));
}

TEST_F(BuildRecordTableTest, ARecordReferenceWinsOverTheSourceId) {
  guest::StackFrame frame;
  const u32 source = PatternRecord(frame, 40);
  const u32 out = frame.Alloc(sizeof(BuildRecord));
  const u32 descriptor = frame.Alloc(sizeof(BuildSource));
  *guest::View<BuildSource>(descriptor) = BuildSource{{3}, {source}};
  EXPECT_EQ(FillBuildRecord(out, descriptor), 1u);
  EXPECT_EQ(Bytes(out, sizeof(SaveSlot)), Bytes(source, sizeof(SaveSlot)));
}

TEST_F(BuildRecordTableTest, ASaveSlotIsCopiedWhole) {
  const u32 slot = GetSaveDataSlot(3);
  for (u32 i = 0; i < sizeof(SaveSlot); ++i) guest::Store8(slot + i, static_cast<u8>(i * 7));
  guest::StackFrame frame;
  const u32 out = frame.Alloc(sizeof(BuildRecord));
  const u32 descriptor = frame.Alloc(sizeof(BuildSource));
  *guest::View<BuildSource>(descriptor) = BuildSource{{3}, {0}};
  FillBuildRecord(out, descriptor);
  EXPECT_EQ(Bytes(out, sizeof(SaveSlot)), Bytes(slot, sizeof(SaveSlot)));
  EXPECT_EQ(guest::View<BuildRecord>(out)->rating, ComputeBuildRating(slot));
}

TEST_F(BuildRecordTableTest, ARosterIdCopiesItsRecordAndPartBlockOnly) {
  MakeRosterRecord(12, 4, 0xA5, 0x5C, {10, 20, 30, 40, 50, 60, 70, 80}, 3);
  guest::StackFrame frame;
  const u32 out = frame.Alloc(sizeof(BuildRecord));
  std::memset(guest::HostAddress(out), 0xEE, sizeof(BuildRecord));
  const u32 descriptor = frame.Alloc(sizeof(BuildSource));
  *guest::View<BuildSource>(descriptor) = BuildSource{{12}, {0}};
  FillBuildRecord(out, descriptor);
  EXPECT_EQ(Bytes(out, 420), Bytes(guest::AddressOf(SaveTemplateBlock->firstParts[4]), 420));
  EXPECT_EQ(Bytes(out + 420, 132), std::vector<u8>(132, 0x5C));
  EXPECT_EQ(Bytes(out + 552, 200), std::vector<u8>(200, 0)) << "the entries at 640 stay zero";
  EXPECT_EQ(guest::View<BuildRecord>(out)->rating, 41u);  // 280 / 7 + 1
}

TEST_F(BuildRecordTableTest, ARosterIdWithoutARecordLeavesTheRecordZero) {
  guest::StackFrame frame;
  const u32 out = frame.Alloc(sizeof(BuildRecord));
  std::memset(guest::HostAddress(out), 0xEE, sizeof(BuildRecord));
  const u32 descriptor = frame.Alloc(sizeof(BuildSource));
  for (u32 id : {50u, 225u, 0xFFFFFFFFu}) {
    *guest::View<BuildSource>(descriptor) = BuildSource{{id}, {0}};
    FillBuildRecord(out, descriptor);
    EXPECT_EQ(Bytes(out, sizeof(SaveSlot)), std::vector<u8>(sizeof(SaveSlot), 0)) << id;
    EXPECT_EQ(guest::View<BuildRecord>(out)->rating, 1u);
  }
  EXPECT_FALSE(capture_.Messages("framework").empty());
}

}  // namespace
}  // namespace game
