#include "game/entity/assembler/part_codes.h"

#include <gtest/gtest.h>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/log_capture.h"

namespace game {
namespace {

GUEST_GLOBAL(be<u16>[10], PartLayoutTestRow, guest::kDataSegment);

class PartCodesTest : public testing_support::ConsoleMemoryTest {};

TEST_F(PartCodesTest, CodeGroupsCompareSignedWithTruncatingDivision) {
  struct Case {
    const char* what;
    u32 got, expected;
  } cases[] = {
      {"below 31 million", IsPartCodeBelow31Million(30999999), 1},
      {"at 31 million", IsPartCodeBelow31Million(31000000), 0},
      {"negative", IsPartCodeBelow31Million(-5), 1},
      {"blocks -1 and 0", SameCodeGroup(-1500000, -1), 0},
      {"block 0", SameCodeGroup(999999, 0), 1},
      {"block 1", SameCodeGroup(1999999, 1000000), 1},
      {"last four digits differ", SameCodeGroup10000(12345678, 12349999), 1},
      {"fifth digit differs", SameCodeGroup10000(12345678, 12355678), 0},
      {"composed", ComposeCode(5, 12, 34, 0), 123405},
      {"composed with extra", ComposeCode(1, 2, 3, 40000000), 40020301},
      {"no code", NoPartCode(), 99999999},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(PartCodesTest, KeepCodeGroupsSumsTheGroupsItKeeps) {
  struct Case {
    s32 code;
    u32 dropMillion, dropTenThousands, dropHundreds, dropUnits;
    s32 expected;
  } cases[] = {
      {12345678, 0, 0, 0, 0, 12345678},  {12345678, 1, 0, 0, 0, 345678},     {12345678, 0, 1, 1, 0, 12000078},
      {123456789, 0, 1, 1, 1, 123000000},  // the million group is not reduced
      {12345678, 1, 1, 1, 1, 0},         {-12345678, 1, 0, 0, 0, -345678},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeepCodeGroups(c.code, c.dropMillion, c.dropTenThousands, c.dropHundreds, c.dropUnits), c.expected)
        << c.code << " " << c.dropMillion << c.dropTenThousands << c.dropHundreds << c.dropUnits;
  }
}

TEST_F(PartCodesTest, PartCodesAreTheLastTwoWordsOfTheKindsRow) {
  for (u32 kind = 0; kind < kPartKindCount; ++kind) {
    for (u32 index = 0; index < 4; ++index) {
      EXPECT_EQ(GetPartCodeTableWord(kind, index), (*PartCodeTable)[4 * kind + index]) << kind << " " << index;
    }
    EXPECT_EQ(GetPartCode(kind, 0), GetPartCodeTableWord(kind, 2)) << kind;
    EXPECT_EQ(GetPartCode(kind, 1), GetPartCodeTableWord(kind, 3)) << kind;
    // Variants 2 and 3 would read the next row's limits.
    EXPECT_EQ(GetPartCode(kind, 2), kNoPartCode) << kind;
    EXPECT_EQ(GetPartCode(kind, 3), kNoPartCode) << kind;
  }
  EXPECT_EQ(GetPartCode(0, 0), kNoPartCode);  // no part
  EXPECT_EQ(GetPartCode(kPartKindCount, 0), kNoPartCode);
  EXPECT_EQ(GetPartCode(255, 1), kNoPartCode);
  EXPECT_EQ(GetPartCodeTableWord(1, 4), kNoPartCode);
  // Ours: item kind 0 is of the low block, item kind 1 of the high block.
  EXPECT_EQ(IsPartCodeBelow31Million(static_cast<s32>(GetPartCode(4, 0))), 1u);
  EXPECT_EQ(IsPartCodeBelow31Million(static_cast<s32>(GetPartCode(4, 1))), 0u);
}

TEST_F(PartCodesTest, KindTablesAnswerWithinTheirBounds) {
  EXPECT_EQ(IsCompositedColourKind(0), 0u);
  EXPECT_EQ(IsCompositedColourKind(1), 1u);
  EXPECT_EQ(IsCompositedColourKind(7), 1u);
  EXPECT_EQ(IsCompositedColourKind(8), 0u);
  for (u32 block = 0; block < kPartModelBlockCount; ++block) {
    const u32 kind = (*PartBlockKindTable)[block];
    EXPECT_EQ(IsPartKindOfBlock(kind, block), 1u) << block;
    EXPECT_EQ(IsPartKindOfBlock(kind + 1, block), 0u) << block;
  }
  EXPECT_EQ(IsPartKindOfBlock((*PartBlockKindTable)[0], kPartModelBlockCount), 0u);
}

TEST_F(PartCodesTest, LayoutRowsAreCopiedWholeAndARowOutsideTheTableGivesZeros) {
  guest::Global<be<u16>[10]>& out = PartLayoutTestRow;
  for (u32 i = 0; i < 10; ++i) (*out)[i] = 0xEEEE;
  CopyPartLayoutRow(5, out.address());
  for (u32 i = 0; i < kPartLayoutRowValues; ++i) EXPECT_EQ((*out)[i], (*PartLayoutTable)[5][i]) << i;
  EXPECT_EQ((*out)[8], 0xEEEEu);  // 16 bytes, no more
  testing_support::LogCapture log;
  CopyPartLayoutRow(kPartLayoutRowCount, out.address());
  for (u32 i = 0; i < kPartLayoutRowValues; ++i) EXPECT_EQ((*out)[i], 0u) << i;
  EXPECT_EQ((*out)[8], 0xEEEEu);
  EXPECT_EQ(log.Messages("entity").size(), 1u);
}

}  // namespace
}  // namespace game
