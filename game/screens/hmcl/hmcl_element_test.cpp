#include "game/screens/hmcl/hmcl_element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/hmcl/hmcl_test_support.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

// The element operations a probe element saw, in order.
std::vector<std::string>& ProbeCalls() {
  static std::vector<std::string> calls;
  return calls;
}
void HmclProbe_ApplyTarget(u32 element) {
  ProbeCalls().push_back("apply");
  HmclElement::ApplyTarget(element);
}
void HmclProbe_BeginTransition(u32 element, u32 show) {
  ProbeCalls().push_back(show != 0 ? "show" : "hide");
  HmclElement::BeginTransition(element, show);
}
GUEST_FUNCTION_AUTO(HmclProbe_ApplyTarget);
GUEST_FUNCTION_AUTO(HmclProbe_BeginTransition);
GUEST_CLASS_TABLE_DERIVED(HmclProbeElementTable, HmclElementTable, kHmclSlotCount,
                          {{kHmclSlotApplyTarget, HmclProbe_ApplyTarget},
                           {kHmclSlotBeginTransition, HmclProbe_BeginTransition}});

class HmclElementTest : public hmcl_testing::HmclTest {
 protected:
  void SetUp() override {
    HmclTest::SetUp();
    ProbeCalls().clear();
    element_ = OperatorNew(sizeof(HmclElement));
    HmclElement::Construct(element_, 2, 4, 85);
    E()->base.classTable = HmclProbeElementTable.address();
  }
  void TearDown() override {
    HmclElement::Destruct(element_);
    ProbeCalls().clear();
    HmclTest::TearDown();
  }
  HmclElement* E() const { return HmclElementAt(element_); }
  // The calls since the last look.
  static std::vector<std::string> Calls() {
    std::vector<std::string> calls = ProbeCalls();
    ProbeCalls().clear();
    return calls;
  }
  // Frames until the element is steady with every tween finished, at most two seconds of them.
  void Settle() {
    for (u32 i = 0; i < 120; ++i) {
      if (E()->phase == kHmclPhaseSteady && TweenTable::AllFinished(element_ + offsetof(HmclElement, tweens)) != 0) {
        return;
      }
      Frame();
    }
  }
  // The element wanted on screen and steady with `value` on show.
  void ShowSteady(s32 value) {
    E()->request = 1;
    HmclElement::SetValue(element_, value, 0);
    Settle();
    Calls();
  }
  u32 element_ = 0;
};

using CallList = std::vector<std::string>;

TEST_F(HmclElementTest, AValueWhileNothingShowsLoadsAtOnceWithoutAHide) {
  HmclElement::SetValue(element_, 5, 0);
  EXPECT_EQ(Calls(), (CallList{"apply", "show"}));
  EXPECT_EQ(E()->currentValue, 5);
  EXPECT_EQ(E()->targetValue, 5);
  EXPECT_EQ(E()->phase, kHmclPhaseShowing);
  Settle();
  EXPECT_EQ(E()->phase, kHmclPhaseSteady);
}

TEST_F(HmclElementTest, ANewValueHidesFirstAndTheValueOnShowTurnsTheChangeBack) {
  ShowSteady(5);
  HmclElement::SetValue(element_, 7, 0);
  EXPECT_EQ(Calls(), (CallList{"hide"}));
  EXPECT_EQ(E()->currentValue, 5);
  EXPECT_EQ(E()->targetValue, 7);
  HmclElement::SetValue(element_, 7, 0);
  EXPECT_TRUE(Calls().empty()) << "the target again changes nothing";

  HmclElement::SetValue(element_, 5, 0);
  EXPECT_EQ(Calls(), (CallList{"show"}));
  EXPECT_EQ(E()->targetValue, 5);
  Settle();
  EXPECT_EQ(E()->currentValue, 5) << "the change was cancelled";
  EXPECT_TRUE(Calls().empty());
}

TEST_F(HmclElementTest, TheHiddenContentIsSwappedOnceTheTweensFinish) {
  ShowSteady(5);
  HmclElement::SetValue(element_, 7, 0);
  Settle();
  EXPECT_EQ(Calls(), (CallList{"hide", "apply"}));
  EXPECT_EQ(E()->currentValue, 7);
  EXPECT_EQ(E()->phase, kHmclPhaseSteady);

  // A third value during a change swaps the one waiting first.
  HmclElement::SetValue(element_, 8, 0);
  HmclElement::SetValue(element_, 9, 0);
  EXPECT_EQ(Calls(), (CallList{"hide", "apply", "hide"}));
  EXPECT_EQ(E()->currentValue, 8);
  EXPECT_EQ(E()->targetValue, 9);
}

TEST_F(HmclElementTest, ARequestOfTheStoredValueStartsNothing) {
  HmclElement::SetRequest(element_, 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(E()->requestPending, 0);
  EXPECT_EQ(HmclElement::IsEnabled(element_), 0u);

  HmclElement::SetRequest(element_, 1);
  EXPECT_EQ(Calls(), (CallList{"show"}));
  EXPECT_EQ(E()->requestPending, 1);
  EXPECT_EQ(HmclElement::IsEnabled(element_), 1u);
  HmclElement::SetRequest(element_, 1);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(HmclElementTest, APendingRequestKeepsTheElementHiddenUntilItClears) {
  ShowSteady(5);
  HmclElement::SetRequest(element_, 0);
  HmclElement::SetValue(element_, 7, 0);
  Calls();
  Frame(60);
  EXPECT_EQ(E()->phase, kHmclPhaseHiding);
  EXPECT_EQ(E()->currentValue, 5) << "not swapped while the request is pending";
  EXPECT_TRUE(Calls().empty());

  E()->requestPending = 0;
  Frame();
  EXPECT_EQ(E()->currentValue, 7);
  EXPECT_EQ(E()->phase, kHmclPhaseShowing);
  EXPECT_EQ(Calls(), (CallList{"apply"}));
}

TEST_F(HmclElementTest, SetValueNowMakesTheTargetCurrent) {
  ShowSteady(5);
  HmclElement::SetValueNow(element_, 7, 1);
  EXPECT_EQ(E()->currentValue, 7);
  EXPECT_EQ(E()->targetValue, 7);
}

TEST_F(HmclElementTest, RowsFadeInOneAfterAnotherAndATurnStartsWhereTheyStand) {
  E()->rowCount = 2;
  E()->rowSpacing = 3;
  HmclElement::FadeRowsIn(element_, 12.0f);
  const Tween* t0 = &E()->tweens.tweens[0];
  const Tween* t1 = &E()->tweens.tweens[1];
  EXPECT_EQ(t1->parameters.delay, 3.0f);
  EXPECT_EQ(t0->parameters.to, 255.0f);
  Frame(6);
  const f32 reached = t0->parameters.value;
  EXPECT_GT(reached, 0.0f);
  EXPECT_LT(reached, 255.0f);

  HmclElement::FadeRowsOut(element_, 12.0f);
  EXPECT_EQ(E()->phase, kHmclPhaseHiding);
  EXPECT_EQ(t0->parameters.from, reached) << "the fade out starts where the rows stood";
  EXPECT_FLOAT_EQ(t0->parameters.duration, 12.0f * reached / 255.0f);
  EXPECT_EQ(t1->parameters.delay, 0.0f);
}

}  // namespace
}  // namespace game
