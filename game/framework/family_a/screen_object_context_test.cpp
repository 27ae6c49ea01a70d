#include "game/framework/family_a/screen_object_context.h"

#include <gtest/gtest.h>

#include "game/framework/family_a/family_a_test_support.h"

namespace game {
namespace {

class ScreenObjectContextTest : public family_a_testing::FamilyAScreenTest {
 protected:
  u32 IconAt(u32 index) const { return context_ + offsetof(ScreenObjectContext, icons) + index * sizeof(RenderObjectC); }
};

TEST_F(ScreenObjectContextTest, ScreenMemoryKeepsItsRangeAndResetsColumnsSevenAndEightToMinusOne) {
  for (s32 row = 0; row < kScreenMemoryRows; ++row) {
    for (s32 column = 0; column < kScreenMemoryColumns; ++column) {
      EXPECT_EQ(Memory(row, column), column == 7 || column == 8 ? -1 : 0) << row << "," << column;
    }
  }
  SetMemory(27, 10, 5);
  EXPECT_EQ(Memory(27, 10), 5);
  for (const auto& [row, column] : std::vector<std::pair<s32, s32>>{{28, 0}, {0, 11}, {-1, 0}, {0, -1}}) {
    SetMemory(row, column, 9);
    EXPECT_EQ(Memory(row, column), 0) << row << "," << column;
  }
  // Out-of-range stores changed nothing in range.
  s32 sum = 0;
  for (s32 row = 0; row < kScreenMemoryRows; ++row) {
    for (s32 column = 0; column < kScreenMemoryColumns; ++column) sum += Memory(row, column);
  }
  EXPECT_EQ(sum, 5 - 2 * kScreenMemoryRows);
  ScreenObjectContext::ResetScreenMemory(context_);
  EXPECT_EQ(Memory(27, 10), 0);
  EXPECT_EQ(Memory(27, 8), -1);
}

TEST_F(ScreenObjectContextTest, SelectionWordsHaveTheirDefaultsAndGoBackAsABlockOfEleven) {
  const SelectionRecord defaults = Selection();
  EXPECT_EQ(std::vector<s32>(defaults.words, defaults.words + 11),
            (std::vector<s32>{0, 0, 0, 0, 0, 0, 3, -1, 0, 0, 0}));
  Ctx()->stateWords[11] = 77;
  SelectionRecord r = Selection();
  r.words[SelectionRecord::kCategory] = 4;
  r.words[SelectionRecord::kInventorySortMode] = 2;
  ScreenObjectContext::WriteSelection(context_, r);
  EXPECT_EQ(Ctx()->stateWords[0], 4);
  EXPECT_EQ(Ctx()->stateWords[9], 2);
  EXPECT_EQ(Ctx()->stateWords[11], 77);  // the twelfth word is not part of the block
}

TEST_F(ScreenObjectContextTest, IconLookUpsByKindAndLevel) {
  struct Case {
    s32 kind;
    s32 icon;  // -1: none
  };
  for (const Case& c : {Case{1, 0}, Case{7, 6}, Case{8, 7}, Case{9, 7}, Case{10, 7}, Case{0, -1}, Case{11, -1}}) {
    EXPECT_EQ(ScreenObjectContext::GetIconByKind(context_, c.kind), c.icon < 0 ? 0u : IconAt(c.icon)) << c.kind;
  }
  EXPECT_EQ(ScreenObjectContext::GetIconByLevel(context_, 0), IconAt(48));
  EXPECT_EQ(ScreenObjectContext::GetIconByLevel(context_, 4), IconAt(52));
  EXPECT_EQ(ScreenObjectContext::GetIconByLevel(context_, 5), 0u);
  EXPECT_EQ(ScreenObjectContext::GetIconByLevel(context_, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(ScreenObjectContext::GetSpecialIcon(context_, 0), IconAt(47));
  EXPECT_EQ(ScreenObjectContext::GetSpecialIcon(context_, 1), 0u);
  // Without the table service's item table no item has an icon.
  EXPECT_EQ(ScreenObjectContext::GetIconForItem(context_, 7, 3), 0u);
}

TEST_F(ScreenObjectContextTest, TheSingletonAccessorsReadAndWriteTheContextAndAnswerZeroWithoutIt) {
  SetValueA(1);
  SetValueB(2);
  SetEndFlag(3);
  SetSelection(6);
  EXPECT_EQ((std::vector<u32>{GetValueA(), GetValueB(), GetEndFlag(), Ctx()->selection}),
            (std::vector<u32>{1, 2, 3, 6}));
  *ScreenObjectContextInstance = 0;
  SetValueA(9);
  EXPECT_EQ(GetValueA() + GetValueB() + GetEndFlag(), 0u);
  *ScreenObjectContextInstance = context_;
  EXPECT_EQ(GetValueA(), 1u);
}

}  // namespace
}  // namespace game
