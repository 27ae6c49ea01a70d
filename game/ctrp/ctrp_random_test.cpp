#include "game/ctrp/ctrp_random.h"

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/cpu/stack_frame.h"
#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"

namespace game {
namespace {

class CtrpRandomTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    word_ = frame_.Alloc(4);
  }
  void SetWord(u32 value) { guest::Store32(word_, value); }
  u32 Word() const { return guest::Load32(word_); }

  guest::StackFrame frame_;
  u32 word_ = 0;
};

TEST_F(CtrpRandomTest, ThePlainStepWrapsAndFeedsTheUnitAndSignedForms) {
  SetWord(0);
  const f32 unit = CtrpRandom::NextUnitFrom(word_);
  EXPECT_EQ(Word(), 893u);
  EXPECT_EQ(unit, static_cast<f32>(893.0 / 16777216.0));
  SetWord(0xFFFFFFFF);
  CtrpRandom::NextUnitFrom(word_);
  EXPECT_EQ(Word(), 0x80u);
  // The signed form steps once and spreads the same unit value over [-1, 1).
  SetWord(0);
  EXPECT_EQ(CtrpRandom::NextSignedFrom(word_), std::fma(unit, 2.0f, -1.0f));
  EXPECT_EQ(Word(), 893u);
  // The largest 24-bit state stays below 1.0 (and the signed form below +1.0).
  SetWord(0x802B2B2A);  // P of it is 0xFFFFFF
  EXPECT_LT(CtrpRandom::NextUnitFrom(word_), 1.0f);
  EXPECT_EQ(Word(), 0xFFFFFFu);
  SetWord(0x802B2B2A);
  EXPECT_LT(CtrpRandom::NextSignedFrom(word_), 1.0f);
}

TEST_F(CtrpRandomTest, TheDividedStepKeepsTheWholeQuotientAndGivesEvenValues) {
  SetWord(0);
  for (u32 expected : {8u, 70u, 544u, 4170u}) {
    EXPECT_EQ(CtrpRandom::NextIntFrom(word_), expected);
    EXPECT_EQ(Word(), expected);
  }
  for (int i = 0; i < 2000; ++i) {
    const u32 value = CtrpRandom::NextIntFrom(word_);
    ASSERT_EQ(value % 2, 0u);
    ASSERT_LT(value, 65535u);
  }
  EXPECT_GT(Word(), 0xFFFFu);  // the state itself grows far beyond 16 bits
}

TEST_F(CtrpRandomTest, TheScaledStepDividesTheSignedProductAndPinsItsTopToOne) {
  struct Case {
    u32 from;
    s32 multiplier, addend;
    u32 stored;
  };
  for (const Case& c : {Case{0, 300, 750, 7}, Case{1000, 300, 750, 3007},
                        // −1 × 300 + 750 = 450; a negative product gives a negative quotient,
                        // which the mask turns into a large state.
                        Case{0xFFFFFFFF, 300, 750, 4}, Case{0xFFFFFFFF, 300, -750, (0u - 10u) & 0xFFFFFF}}) {
    SetWord(c.from);
    CtrpRandom::NextScaledFrom(word_, c.multiplier, c.addend);
    EXPECT_EQ(Word(), c.stored) << c.from << " " << c.addend;
  }
  // A product of 0xFFFFFF × 100 lands on the top state: exactly 1.0.
  SetWord(1);
  EXPECT_EQ(CtrpRandom::NextScaledFrom(word_, 0, 0xFFFFFF * 100), 1.0f);
  EXPECT_EQ(Word(), 0xFFFFFFu);
  SetWord(1);
  EXPECT_EQ(CtrpRandom::NextScaledFrom(word_, 0, 0xFFFFFE * 100), 1.0f);  // +0x7FFFFF × scale
  SetWord(1);
  EXPECT_EQ(CtrpRandom::NextScaledFrom(word_, 0, 0), -1.0f);
}

TEST_F(CtrpRandomTest, TheProgramWideFormsInterleaveOnOneWord) {
  const u32 start = *CtrpRandom::state;
  const f32 first = CtrpRandom::NextSigned();
  const f32 secondAlone = CtrpRandom::NextSigned();
  *CtrpRandom::state = start;
  EXPECT_EQ(CtrpRandom::NextSigned(), first);
  CtrpRandom::NextInt();  // a divided step between them changes what the second signed call gives
  EXPECT_NE(CtrpRandom::NextSigned(), secondAlone);
  *CtrpRandom::state = 0;
  EXPECT_EQ(CtrpRandom::NextInt(), 8u);
  EXPECT_EQ(*CtrpRandom::state, 8u);
}

}  // namespace
}  // namespace game
