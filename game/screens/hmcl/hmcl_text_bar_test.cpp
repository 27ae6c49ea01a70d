#include "game/screens/hmcl/hmcl_text_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/draw/text_element.h"
#include "game/render/text_label.h"
#include "game/screens/hmcl/hmcl_test_support.h"
#include "game/screens/hmcl_definition_stores.h"
#include "testing/log_capture.h"

namespace game {
namespace {

class HmclTextBarTest : public hmcl_testing::HmclTest {
 protected:
  void SetUp() override {
    HmclTest::SetUp();
    PlantTextHolder();
    PlantStrings({{kHintIconA, "A"}, {kHintSelect, "Select"}, {kHintIconB, "B"}, {kHintBack, "Back"}});
    bar_ = OperatorNew(sizeof(HmclTextBar));
    HmclTextBar::Construct(bar_, 4, 85);
  }
  void TearDown() override {
    HmclTextBar::Destruct(bar_);
    HmclTest::TearDown();
  }
  HmclTextBar* B() const { return HmclTextBarAt(bar_); }
  std::string Segment(u32 k) const { return std::string(B()->segments[k], strnlen(B()->segments[k], kBarSegmentSize)); }
  // The definition of `value` in the bar's data.
  static BarDefinition& Definition(u16 value) {
    for (BarDefinition& d : HintDefinitions->entries) {
      if (d.value == value) return d;
    }
    ADD_FAILURE() << "no definition " << value;
    return HintDefinitions->entries[0];
  }
  void Apply(s32 value) {
    B()->base.targetValue = value;
    HmclTextBar::ApplyTarget(bar_);
  }
  u32 bar_ = 0;
  testing_support::LogCapture log_;
};

TEST_F(HmclTextBarTest, ConstructionWantsTheBarOnScreenAndPublishesALoadedStore) {
  EXPECT_EQ(B()->base.request, 1);
  EXPECT_EQ(B()->centred, 1);
  EXPECT_EQ(B()->spacing, kBarDefaultSpacing);
  const u32 store = *HintDefinitionStoreInstance;
  ASSERT_NE(store, 0u);
  EXPECT_EQ(guest::View<HmclDefinitionStore>(store)->loaded, 1u);
}

TEST_F(HmclTextBarTest, ADefinitionsSegmentsHoldTheirTextsOneAfterTheOther) {
  Apply(2);
  EXPECT_EQ(B()->base.currentValue, 2);
  EXPECT_EQ(B()->base.rowCount, 2);
  EXPECT_EQ(Segment(0), "ASelect");
  EXPECT_EQ(Segment(1), "BBack");

  Definition(2).texts[1][1] = kHmclNoText;
  Apply(2);
  EXPECT_EQ(Segment(1), "B") << "a missing text leaves the other";
}

TEST_F(HmclTextBarTest, ValuesZeroAndOneAndUndefinedValuesClearTheBar) {
  Apply(2);
  Apply(1);
  EXPECT_EQ(B()->base.rowCount, 0);
  EXPECT_EQ(Segment(0), "");
  Apply(0);
  EXPECT_EQ(B()->base.rowCount, 0);
  EXPECT_TRUE(log_.Messages("framework").empty()) << "0 and 1 look nothing up";

  ResetHmclDefinitionWarnings();
  Apply(2);
  Apply(77);
  EXPECT_EQ(B()->base.rowCount, 0);
  EXPECT_EQ(B()->base.currentValue, 77);
  Apply(-5);
  Apply(70002);  // beyond a definition's 16-bit key: no key 2 is read
  EXPECT_EQ(B()->base.rowCount, 0);
  Apply(2);
  EXPECT_EQ(B()->base.rowCount, 2) << "a defined value after them fills the bar again";
  auto messages = log_.Messages("framework");
  ASSERT_EQ(messages.size(), 1u) << "logged once";
  EXPECT_NE(messages[0].find("text bar: no definition for value 77"), std::string::npos) << messages[0];
  ResetHmclDefinitionWarnings();
  Apply(-5);
  messages = log_.Messages("framework");
  ASSERT_EQ(messages.size(), 2u) << "once more after the reset";
  EXPECT_NE(messages[1].find("value -5"), std::string::npos) << messages[1];
  ResetHmclDefinitionWarnings();
}

TEST_F(HmclTextBarTest, TheSpacingIsAddedOncePerNewSegmentAndTheRowStaysCentred) {
  EXPECT_EQ(HmclTextBar::AppendToSegment(bar_, Text("AA"), 0), 1u);
  EXPECT_EQ(B()->totalWidth, 20.0f) << "no spacing before the first segment";
  EXPECT_EQ(B()->segmentX[0], 630.0f);
  HmclTextBar::AppendToSegment(bar_, Text("A"), 0);
  EXPECT_EQ(B()->totalWidth, 30.0f);
  HmclTextBar::AppendToSegment(bar_, Text("AAA"), 1);
  EXPECT_EQ(B()->totalWidth, 30.0f + 30.0f + 32.0f);
  EXPECT_EQ(B()->base.rowCount, 2);
  EXPECT_EQ(B()->segmentX[0], 640.0f - 46.0f);
  EXPECT_EQ(B()->segmentX[1], 640.0f - 46.0f + 30.0f + 32.0f);
  EXPECT_EQ(Segment(0), "AAA");
}

TEST_F(HmclTextBarTest, NoTextOrASegmentPastTheFifthAppendsNothing) {
  HmclTextBar::AppendToSegment(bar_, Text("AA"), 0);
  EXPECT_EQ(HmclTextBar::AppendToSegment(bar_, Text("AA"), 5), 0u);
  EXPECT_EQ(HmclTextBar::AppendToSegment(bar_, Text("AA"), -1), 0u);
  EXPECT_EQ(HmclTextBar::AppendToSegment(bar_, 0, 1), 0u);
  EXPECT_EQ(B()->totalWidth, 20.0f);
  EXPECT_EQ(B()->base.rowCount, 1);
}

TEST_F(HmclTextBarTest, ALongTextStopsWithinTheSegmentsLimit) {
  HmclTextBar::AppendToSegment(bar_, Text(std::string(100, 'A')), 0);
  EXPECT_EQ(Segment(0).size(), 100u);
  HmclTextBar::AppendToSegment(bar_, Text(std::string(100, 'b')), 0);
  EXPECT_EQ(Segment(0).size(), static_cast<size_t>(kBarSegmentTextLimit));
  EXPECT_EQ(Segment(0), std::string(100, 'A') + std::string(42, 'b'));
  HmclTextBar::AppendToSegment(bar_, Text("cc"), 0);
  EXPECT_EQ(Segment(0).size(), static_cast<size_t>(kBarSegmentTextLimit));
  EXPECT_EQ(B()->segments[1][0], 0) << "nothing ran into the next segment";
}

TEST_F(HmclTextBarTest, ThePhaseReportsOpeningBeforeClosing) {
  B()->framePhase = 1;
  B()->base.phase = 2;
  EXPECT_EQ(HmclTextBar::GetPhase(bar_), 1);
  B()->framePhase = 2;
  B()->base.phase = 0;
  EXPECT_EQ(HmclTextBar::GetPhase(bar_), 2);
  B()->framePhase = 0;
  EXPECT_EQ(HmclTextBar::GetPhase(bar_), 0);
}

TEST_F(HmclTextBarTest, ARequestOffClosesTheFrameAndSwitchesTheBarOffWhenDone) {
  HmclElement::SetValue(bar_, 2, 0);
  Frame(30);
  EXPECT_EQ(HmclTextBar::GetPhase(bar_), 0);
  HmclElement::SetRequest(bar_, 0);
  EXPECT_EQ(B()->framePhase, 2);
  EXPECT_EQ(B()->base.phase, 2);
  Frame(30);
  EXPECT_EQ(HmclElement::IsEnabled(bar_), 0u);
  EXPECT_EQ(B()->framePhase, 0);

  HmclElement::SetRequest(bar_, 1);
  EXPECT_EQ(B()->framePhase, 1) << "the frame opens again";
  Frame(30);
  EXPECT_EQ(B()->base.requestPending, 0);
  EXPECT_EQ(B()->base.request, 1);
}

TEST_F(HmclTextBarTest, ANewValueFadesTheSegmentsAndLeavesTheFrameOpen) {
  HmclElement::SetValue(bar_, 2, 0);
  Frame(30);
  HmclTextBar::ForceSteady(bar_, 1);
  HmclElement::SetValue(bar_, 102, 0);
  EXPECT_EQ(B()->framePhase, 0);
  EXPECT_EQ(B()->base.phase, 2);
  Frame(30);
  EXPECT_EQ(B()->base.currentValue, 102);
  EXPECT_EQ(Segment(0), "BBack");

  HmclElement::SetValue(bar_, 0, 0);
  EXPECT_EQ(B()->framePhase, 2) << "the frame closes on the way to no value";
  Frame(30);
  EXPECT_EQ(B()->base.currentValue, 0);
  EXPECT_EQ(B()->framePhase, 0);
}

TEST_F(HmclTextBarTest, DrawingPutsElement205BackToFullAndDrawsElement365ThenTheSegments) {
  PlantSharedLayout();
  PlantSubObjectOwner();
  HmclElement::SetValue(bar_, 2, 0);
  Frame(30);
  Ty(layout_, kBarFrameFadeElement)->alphaScale = 0.25f;
  Clear();
  guest::CallVirtual<void>(bar_ + HmclElement::kDrawPartOffset, RegisteredObjectSecondary::kDrawSlot);
  EXPECT_EQ(Ty(layout_, kBarFrameFadeElement)->alphaScale, 1.0f);
  const auto colours = Colours();
  ASSERT_EQ(colours.size(), 1u + 7u + 5u) << "the frame, then one quad per letter of ASelect and BBack";
  EXPECT_EQ(colours[0], (std::vector<s32>{255, 255, 255, 255}));
  EXPECT_EQ(guest::View<TextLabel>(HostRecord())->narrowText, SlotEmptyText.address())
      << "the record keeps no pointer into the bar";

  *GlobalSubObjectOwnerInstance = 0;
  Clear();
  guest::CallVirtual<void>(bar_ + HmclElement::kDrawPartOffset, RegisteredObjectSecondary::kDrawSlot);
  EXPECT_TRUE(Colours().empty());
}

}  // namespace
}  // namespace game
