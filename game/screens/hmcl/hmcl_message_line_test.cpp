#include "game/screens/hmcl/hmcl_message_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/hmcl/hmcl_test_support.h"

namespace game {
namespace {

class HmclMessageLineTest : public hmcl_testing::HmclTest {
 protected:
  void SetUp() override {
    HmclTest::SetUp();
    PlantTextHolder();
    PlantSharedLayout();
    BindLayoutFont();
    line_ = OperatorNew(sizeof(HmclMessageLine));
    HmclMessageLine::Construct(line_, 4, 84);
  }
  void TearDown() override {
    HmclMessageLine::Destruct(line_);
    HmclTest::TearDown();
  }
  HmclMessageLine* M() const { return HmclMessageLineAt(line_); }
  s32 State(u32 k) const { return M()->entries[k].state; }
  std::string Current() const { return M()->currentText; }
  std::string Pending() const { return M()->pendingText; }
  SlotRecord* TextSlot() const { return Rec(layout_, kMessageTextSlot); }
  // Frames until neither entry fades (at most two seconds).
  void Settle() {
    for (u32 i = 0; i < 120; ++i) {
      const auto fading = [this](u32 k) { return State(k) == kTextEntryFadingIn || State(k) == kTextEntryFadingOut; };
      if (!fading(0) && !fading(1)) return;
      Frame();
    }
  }
  void Show(const char* text) {
    HmclMessageLine::SetText(line_, Text(text), 0);
    Settle();
  }
  u32 line_ = 0;
};

TEST_F(HmclMessageLineTest, ATextFadesInWithItsFrameAndGoesToTheTextSlot) {
  HmclMessageLine::SetText(line_, Text("Hello"), 0);
  EXPECT_EQ(M()->base.request, 1) << "the first text switches the line on";
  EXPECT_EQ(State(0), kTextEntryFadingIn);
  EXPECT_EQ(State(1), kTextEntryFadingIn);
  EXPECT_EQ(Current(), "Hello");
  EXPECT_EQ(TextSlot()->text, line_ + offsetof(HmclMessageLine, currentText));
  EXPECT_EQ(TextSlot()->numberMode, 0u);
  EXPECT_EQ(M()->entries[1].fade.parameters.duration, M()->entries[0].fade.parameters.duration)
      << "the text fades with its frame";
  Settle();
  EXPECT_EQ(State(0), kTextEntryShown);
  EXPECT_EQ(State(1), kTextEntryShown);
}

TEST_F(HmclMessageLineTest, TheTextOnShowAgainOnlyDropsThePendingText) {
  Show("One");
  HmclMessageLine::SetText(line_, Text("Two"), 0);
  EXPECT_EQ(Pending(), "Two");
  HmclMessageLine::SetText(line_, Text("One"), 0);
  EXPECT_EQ(Pending(), "");
  EXPECT_EQ(State(1), kTextEntryFadingOut) << "the fade out already under way goes on";

  Settle();
  HmclMessageLine::SetText(line_, 0, 0);
  EXPECT_EQ(State(1), kTextEntryHidden) << "no text while none is on show changes nothing";
  EXPECT_EQ(State(0), kTextEntryShown);
}

TEST_F(HmclMessageLineTest, ANewTextCrossFadesAndAThirdReplacesThePendingOne) {
  Show("One");
  HmclMessageLine::SetText(line_, Text("Two"), 0);
  EXPECT_EQ(State(1), kTextEntryFadingOut);
  EXPECT_EQ(State(0), kTextEntryFadingIn) << "the frame stays";
  EXPECT_EQ(M()->entries[0].fade.parameters.value, 255.0f);
  EXPECT_EQ(Current(), "One");
  EXPECT_EQ(Pending(), "Two");
  HmclMessageLine::SetText(line_, Text("Three"), 0);
  EXPECT_EQ(Pending(), "Three");
  EXPECT_EQ(Current(), "One");

  for (u32 i = 0; i < 120 && State(1) == kTextEntryFadingOut; ++i) Frame();
  EXPECT_EQ(Current(), "Three");
  EXPECT_EQ(Pending(), "");
  EXPECT_EQ(State(1), kTextEntryFadingIn);
  Settle();
  EXPECT_EQ(State(1), kTextEntryShown);
  EXPECT_EQ(State(0), kTextEntryShown);
}

TEST_F(HmclMessageLineTest, ATextWhileTheEntryWaitsForItsRearmIsNotTaken) {
  Show("One");
  M()->entries[1].state = kTextEntryShowRequested;
  HmclMessageLine::SetText(line_, Text("Two"), 0);
  EXPECT_EQ(Current(), "One");
  EXPECT_EQ(Pending(), "");
}

TEST_F(HmclMessageLineTest, NoTextHidesTheTextAndKeepsTheFrameHideAllHidesBoth) {
  Show("One");
  HmclMessageLine::ClearText(line_, 0);
  EXPECT_EQ(State(1), kTextEntryFadingOut);
  EXPECT_EQ(State(0), kTextEntryShown);
  Settle();
  EXPECT_EQ(State(1), kTextEntryHidden);
  EXPECT_EQ(Current(), "") << "faded out without a pending text";

  Show("Two");
  HmclMessageLine::SetText(line_, Text("Three"), 0);
  HmclMessageLine::HideAll(line_);
  EXPECT_EQ(Pending(), "");
  EXPECT_EQ(State(0), kTextEntryFadingOut);
  EXPECT_EQ(State(1), kTextEntryFadingOut);
  Settle();
  EXPECT_EQ(State(0), kTextEntryHidden);
  EXPECT_EQ(State(1), kTextEntryHidden);
}

TEST_F(HmclMessageLineTest, ImmediateModeShowsAtOnceAndKeepsTheFadeTimes) {
  const f32 frameTime = M()->entries[0].fadeTime;
  const f32 textTime = M()->entries[1].fadeTime;
  HmclMessageLine::SetText(line_, Text("Now"), 1);
  EXPECT_EQ(State(0), kTextEntryShown);
  EXPECT_EQ(State(1), kTextEntryShown);
  EXPECT_EQ(Current(), "Now");
  EXPECT_EQ(M()->entries[0].fadeTime, frameTime);
  EXPECT_EQ(M()->entries[1].fadeTime, textTime);
  EXPECT_GT(textTime, 0.0f);
}

TEST_F(HmclMessageLineTest, WithoutTheSharedLayoutAShowWaitsAndNothingIsWritten) {
  *LayoutSlotOwnerInstance = 0;
  TextSlot()->text = 0;
  HmclMessageLine::SetText(line_, Text("Hello"), 0);
  EXPECT_EQ(State(0), kTextEntryShowRequested);
  EXPECT_EQ(State(1), kTextEntryShowRequested);
  EXPECT_EQ(TextSlot()->text, 0u);
  Frame(3);
  EXPECT_EQ(State(1), kTextEntryShowRequested);
}

TEST_F(HmclMessageLineTest, ANarrowTextNeverScrollsAWideOneScrollsAfterTheDelay) {
  Show("Short");
  EXPECT_EQ(M()->tickerState, kTickerStill);
  EXPECT_EQ(TextSlot()->positionX, 160.0f);
  Frame(600);
  EXPECT_EQ(TextSlot()->positionX, 160.0f);

  Show(std::string(10, 'W').c_str());  // 1,000 wide from 160: past the visible width
  EXPECT_EQ(M()->tickerState, kTickerWaiting);
  EXPECT_FLOAT_EQ(M()->textWidth, 1000.0f);
  Frame(60);
  EXPECT_EQ(TextSlot()->positionX, 160.0f) << "still waiting";
  Frame(121);
  EXPECT_EQ(M()->tickerState, kTickerScrolling);
  EXPECT_LT(TextSlot()->positionX, 160.0f);
}

TEST_F(HmclMessageLineTest, DrawingSetsTheSlotAlphasFromTheStatesAndDrawsTheLineElement) {
  PlantSubObjectOwner();
  Show("Hi");
  HmclMessageLine::ClearText(line_, 0);
  Frame(3);
  ASSERT_EQ(State(1), kTextEntryFadingOut);
  const f32 fading = M()->entries[1].fade.parameters.value;
  Clear();
  guest::CallVirtual<void>(line_ + HmclElement::kDrawPartOffset, RegisteredObjectSecondary::kDrawSlot);
  EXPECT_FLOAT_EQ(Rec(layout_, kMessageFrameSlot)->tint[3], 1.0f);
  EXPECT_FLOAT_EQ(Rec(layout_, kMessageTextSlot)->tint[3], fading / 255.0f);
  const auto colours = Colours();
  ASSERT_FALSE(colours.empty()) << "element 366 was drawn";
  EXPECT_EQ(colours[0][3], 255) << "the frame at full opacity";

  Settle();
  HmclMessageLine::HideAll(line_);
  Settle();
  guest::CallVirtual<void>(line_ + HmclElement::kDrawPartOffset, RegisteredObjectSecondary::kDrawSlot);
  EXPECT_EQ(Rec(layout_, kMessageFrameSlot)->tint[3], 0.0f);

  Clear();
  *GlobalSubObjectOwnerInstance = 0;
  HmclMessageLine::SetText(line_, Text("Again"), 1);
  guest::CallVirtual<void>(line_ + HmclElement::kDrawPartOffset, RegisteredObjectSecondary::kDrawSlot);
  EXPECT_TRUE(Colours().empty()) << "nothing is drawn without the sub-object owner";
}

}  // namespace
}  // namespace game
