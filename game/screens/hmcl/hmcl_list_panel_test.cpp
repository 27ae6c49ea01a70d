#include "game/screens/hmcl/hmcl_list_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/hmcl/hmcl_test_support.h"
#include "game/screens/hmcl_definition_stores.h"
#include "testing/log_capture.h"

namespace game {
namespace {

// Texts of known widths: W is 100 wide, i 1, every other letter 10.
constexpr u32 kWideLabel = 1000;      // 400
constexpr u32 kKey69 = 1001;          // 60 + 9
constexpr u32 kKey68 = 1002;          // 60 + 8
constexpr u32 kShortText = 1003;      // 10

class HmclListPanelTest : public hmcl_testing::HmclTest {
 protected:
  void SetUp() override {
    HmclTest::SetUp();
    PlantTextHolder();
    std::vector<sample_data::StringSpec> strings = {{static_cast<s32>(kWideLabel), "WWWW"},
                                                    {static_cast<s32>(kKey69), "AAAAAAiiiiiiiii"},
                                                    {static_cast<s32>(kKey68), "AAAAAAiiiiiiii"},
                                                    {static_cast<s32>(kShortText), "A"},
                                                    {static_cast<s32>(kListDefaultTitleText), "Controls"}};
    for (u16 id : {kHintIconPad, kHintIconA, kHintIconB, kHintIconX, kHintIconY, kHintIconShoulders, kHintIconStart,
                   kHintMove, kHintSelect, kHintBack, kHintDetails, kHintType, kHintDelete, kHintChange, kHintDone}) {
      strings.push_back({id, "T" + std::to_string(id)});
    }
    PlantStrings(strings);
    panel_ = OperatorNew(sizeof(HmclListPanel));
    HmclListPanel::Construct(panel_, 4, 85);
  }
  void TearDown() override {
    HmclListPanel::Destruct(panel_);
    HmclTest::TearDown();
  }
  HmclListPanel* P() const { return HmclListPanelAt(panel_); }
  std::string Label(u32 row) const { return P()->rowLabels[row]; }
  std::string Key(u32 row) const { return P()->rowKeys[row]; }
  static ListDefinition& Definition(u16 value) {
    for (ListDefinition& d : ListDefinitions->entries) {
      if (d.value == value) return d;
    }
    ADD_FAILURE() << "no definition " << value;
    return ListDefinitions->entries[0];
  }
  u32 panel_ = 0;
};

TEST_F(HmclListPanelTest, AnItem469WideTakesTwoRowsAnd468One) {
  HmclListPanel::AddRow(panel_, kWideLabel, kKey69);
  EXPECT_EQ(P()->base.rowCount, 2);
  EXPECT_EQ(P()->rowKinds[0], kListRowFirstOfTwo);
  EXPECT_EQ(P()->rowKinds[1], kListRowSecondOfTwo);
  EXPECT_EQ(Label(1), "WWWW");
  EXPECT_EQ(Key(1), "AAAAAAiiiiiiiii");
  EXPECT_EQ(P()->widestRow, kListClearedWidestRow) << "the second row is 1 wide";

  HmclListPanel::AddRow(panel_, kWideLabel, kKey68);
  EXPECT_EQ(P()->base.rowCount, 3);
  EXPECT_EQ(P()->rowKinds[2], kListRowSingle);
  EXPECT_EQ(P()->widestRow, 468);
}

TEST_F(HmclListPanelTest, TheEightRowsAreAllAndAWideItemInTheLastKeepsOneRow) {
  for (u32 i = 0; i < 7; ++i) HmclListPanel::AddRow(panel_, kShortText, kShortText);
  HmclListPanel::AddRow(panel_, kWideLabel, kKey69);
  EXPECT_EQ(P()->base.rowCount, 8);
  EXPECT_EQ(P()->rowKinds[7], kListRowSingle);
  HmclListPanel::AddRow(panel_, kShortText, kShortText);
  EXPECT_EQ(P()->base.rowCount, 8);
}

TEST_F(HmclListPanelTest, AValueWithoutADefinitionEmptiesThePanelAndWarnsOnce) {
  testing_support::LogCapture log;
  ResetHmclDefinitionWarnings();
  P()->base.targetValue = 2;
  HmclListPanel::ApplyTarget(panel_);
  ASSERT_EQ(P()->base.rowCount, 4);
  for (s32 value : {77, -5, 70002}) {
    P()->base.targetValue = value;
    HmclListPanel::ApplyTarget(panel_);
    EXPECT_EQ(P()->base.rowCount, 0) << value;
    EXPECT_EQ(P()->base.currentValue, value);
  }
  const auto messages = log.Messages("framework");
  ASSERT_EQ(messages.size(), 1u) << "logged once";
  EXPECT_NE(messages[0].find("list panel: no definition for value 77"), std::string::npos) << messages[0];
  ResetHmclDefinitionWarnings();
}

TEST_F(HmclListPanelTest, MoreThanFourRowsTakeTheSecondVariantAndAMissingIdSkipsItsRow) {
  P()->base.targetValue = 2;
  HmclListPanel::ApplyTarget(panel_);
  EXPECT_EQ(P()->base.rowCount, 4);
  EXPECT_EQ(P()->layoutVariant, 0);
  EXPECT_EQ(P()->animationStyle, kListStyleWidthSlide) << "the definition's style";

  P()->base.targetValue = 3;
  HmclListPanel::ApplyTarget(panel_);
  EXPECT_EQ(P()->base.rowCount, 6);
  EXPECT_EQ(P()->layoutVariant, 1);

  Definition(2).rows[1][0] = kHmclNoText;
  P()->base.targetValue = 2;
  HmclListPanel::ApplyTarget(panel_);
  EXPECT_EQ(P()->base.rowCount, 3);
  EXPECT_EQ(Label(1), "T" + std::to_string(kHintBack)) << "no gap is left";
}

TEST_F(HmclListPanelTest, TheDefaultTitleIsText24999AndItsWidthIsKept) {
  P()->base.targetValue = 2;
  HmclListPanel::ApplyTarget(panel_);
  EXPECT_EQ(P()->titleId, 80) << "\"Controls\": eight letters";
  Definition(2).title = 12;
  HmclListPanel::ApplyTarget(panel_);
  EXPECT_EQ(P()->titleId, 12);
}

TEST_F(HmclListPanelTest, APanelThatIsNotEnabledSwapsItsContentAtOnce) {
  HmclElement::SetValueNow(panel_, 2, 1);
  EXPECT_EQ(P()->base.rowCount, 4);
  HmclElement::SetValue(panel_, 3, 0);
  EXPECT_EQ(P()->base.currentValue, 3);
  EXPECT_EQ(P()->base.rowCount, 6);
  EXPECT_EQ(P()->base.phase, kHmclPhaseSteady);
  EXPECT_EQ(P()->layoutPhase, 0);
}

TEST_F(HmclListPanelTest, ShowingFadesTheRowsSlidesThePanelAndRunsTheLayoutTransition) {
  HmclElement::SetValueNow(panel_, 2, 1);
  HmclElement::SetRequest(panel_, 1);
  EXPECT_EQ(P()->layoutPhase, kHmclPhaseShowing);
  EXPECT_EQ(P()->base.phase, kHmclPhaseShowing);
  EXPECT_EQ(P()->layoutTween.parameters.to, 255.0f);
  const f32 travel = static_cast<f32>(kListSlideWidth - P()->widestRow);
  EXPECT_EQ(P()->slideTween.parameters.from, travel > 64.0f ? travel : 64.0f);
  EXPECT_EQ(P()->slideTween.parameters.to, 0.0f);
  Frame(30);
  EXPECT_EQ(P()->base.phase, kHmclPhaseSteady);

  EXPECT_EQ(P()->base.requestPending, 0) << "the request has been taken up";

  HmclElement::SetRequest(panel_, 0);
  EXPECT_EQ(P()->layoutPhase, kHmclPhaseHiding);
  EXPECT_EQ(P()->layoutTween.parameters.to, 0.0f);
  Frame(30);
  EXPECT_EQ(P()->base.requestPending, 0);
  EXPECT_EQ(P()->base.phase, kHmclPhaseSteady) << "hidden, not shown again";
  EXPECT_EQ(HmclElement::IsEnabled(panel_), 0u);
}

TEST_F(HmclListPanelTest, APanelWithoutAnimationStyleStillFinishesItsTransitions) {
  HmclElement::SetRequest(panel_, 1);
  EXPECT_EQ(P()->animationStyle, kListStyleNone);
  EXPECT_EQ(P()->layoutTween.parameters.to, 1.0f) << "the layout runs to the default scale";
  Frame(30);
  EXPECT_EQ(P()->base.phase, kHmclPhaseSteady);
}

}  // namespace
}  // namespace game
