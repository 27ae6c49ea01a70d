#include "game/entity/state_parameters.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/allocation.h"
#include "game/core/game_heap_fixture.h"
#include "runtime/memory/guest_memory.h"

namespace game {
namespace {

class StateParametersTest : public testing_support::GameHeapTest {
 protected:
  void SetUp() override {
    GameHeapTest::SetUp();
    block_ = OperatorNew(sizeof(StateParameterBlock));
  }
  StateParameterBlock& Block() const { return *guest::View<StateParameterBlock>(block_); }
  void Clear() const { std::memset(static_cast<void*>(&Block()), 0, sizeof(StateParameterBlock)); }
  // The one word that changed after writing through `index` into a cleared block, or -1.
  s32 WordWrittenBy(u32 index) const {
    Clear();
    SetStateParameter(block_, index, 0xC0FFEE);
    s32 written = -1;
    for (u32 w = 0; w < kStateParameterWordCount; ++w) {
      if (Block().words[w] == 0) continue;
      EXPECT_EQ(written, -1) << "index " << index << " wrote more than one word";
      written = static_cast<s32>(w);
    }
    return written;
  }

  u32 block_ = 0;
};

TEST_F(StateParametersTest, EachIndexWritesItsWord) {
  for (u32 index = 0; index <= 9; ++index) EXPECT_EQ(WordWrittenBy(index), static_cast<s32>(index));
  for (u32 index = 13; index <= 28; ++index) {
    EXPECT_EQ(WordWrittenBy(index), index == 18 ? 27 : static_cast<s32>(index) - 2) << index;
  }
  EXPECT_EQ(WordWrittenBy(29), 27);
  EXPECT_EQ(WordWrittenBy(30), 28);
  EXPECT_EQ(WordWrittenBy(31), 29);
  EXPECT_EQ(WordWrittenBy(38), 31);
  EXPECT_EQ(WordWrittenBy(39), 32);
  for (u32 index = 40; index <= 63; ++index) EXPECT_EQ(WordWrittenBy(index), static_cast<s32>(index) - 7);
  for (u32 index = 66; index <= 75; ++index) EXPECT_EQ(WordWrittenBy(index), static_cast<s32>(index) - 7);
  for (u32 index = 80; index <= 82; ++index) EXPECT_EQ(WordWrittenBy(index), static_cast<s32>(index) - 7);
  for (u32 index : {32u, 33u, 34u, 35u, 36u, 37u, 76u, 77u, 78u, 79u, 83u, 1000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(WordWrittenBy(index), -1) << index;
  }
  EXPECT_EQ(Block().words[kStateParameterModeWord], 0u);
}

TEST_F(StateParametersTest, ModeIndicesReplaceTheModeWord) {
  Clear();
  SetStateParameter(block_, 11, 9);
  EXPECT_EQ(Block().words[10], 2u);
  SetStateParameter(block_, 10, 7);
  EXPECT_EQ(Block().words[10], 1u);
  SetStateParameter(block_, 12, 1);
  EXPECT_EQ(Block().words[10], 4u);
  SetStateParameter(block_, 12, 0);
  EXPECT_EQ(Block().words[10], 0u);
}

TEST_F(StateParametersTest, AFirstOneBecomesFiveOrFourteen) {
  struct Case {
    u32 index, word, before, value, after;
  };
  const Case cases[] = {
      {64, 57, 0, 1, 5},  {64, 57, 3, 1, 1},  {64, 57, 0, 2, 2}, {64, 57, 0, 0, 0},
      {65, 58, 0, 1, 14}, {65, 58, 14, 1, 1}, {65, 58, 0, 7, 7},
  };
  for (const Case& c : cases) {
    Clear();
    Block().words[c.word] = c.before;
    SetStateParameter(block_, c.index, c.value);
    EXPECT_EQ(Block().words[c.word], c.after) << c.index << " on " << c.before << " with " << c.value;
  }
}

TEST_F(StateParametersTest, SingleWordSettersStoreTheirWord) {
  using Setter = void (*)(u32, u32);
  const std::pair<Setter, u32> setters[] = {
      {SetParameterWord13, 13}, {SetParameterWord17, 17}, {SetParameterWord20, 20}, {SetParameterWord22, 22},
      {SetParameterWord27, 27}, {SetParameterWord36, 36}, {SetParameterWord39, 39}, {SetParameterWord40, 40},
      {SetParameterWord41, 41}, {SetParameterWord45, 45}, {SetParameterWord48, 48},
  };
  for (const auto& [setter, word] : setters) {
    Clear();
    setter(block_, 0xFFFFFFFF);
    for (u32 w = 0; w < kStateParameterWordCount; ++w) EXPECT_EQ(Block().words[w], w == word ? 0xFFFFFFFFu : 0u);
  }
}

}  // namespace
}  // namespace game
