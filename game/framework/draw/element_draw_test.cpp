#include "game/framework/draw/element_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "game/framework/data/layout_data.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/render_state_block.h"
#include "game/render/stages/render_context.h"
#include "runtime/logging/logging.h"
#include "testing/log_capture.h"

namespace game {
namespace {

using draw_testing::Box;
using draw_testing::Quad;
using Words = std::vector<std::vector<u32>>;

constexpr u32 kQuadType = 1;
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

class ElementListTest : public draw_testing::ElementDrawTest {
 protected:
  // Type 0: the top group (group 0) of `n` quads of type 1.
  u32 QuadTable(s32 n) { return MakeTable({{0, kSlotKindTopGroup, 0}, {kQuadType, kSlotKindQuad}}, {n}); }
  void Draw(u32 table, s32 filter = -1, s32 layer = 0) {
    Clear();
    DrawElementList(table, filter, 0, layer);
  }
};

TEST_F(ElementListTest, StatesAreSavedSetAndRestoredInTheirOrder) {
  const u32 r = Block();
  const u32 context = GetRenderContext();
  // States other than the ones a list draw sets, so that every set and every restore records.
  SetRenderState1(r, 0);
  SetRenderState2(r, 0);
  SetRenderState4(r, 3);
  SetRenderState5(r, 7);
  SetRenderStatePair(r, 0, 1);
  struct Case {
    const char* name;
    s32 filter;
  };
  for (const Case& c : {Case{"all groups", -1}, Case{"filter past the count", 2}, Case{"filter far past", 99}}) {
    const u32 table = QuadTable(0);
    Draw(table, c.filter);
    // Blend enable 60, alpha test 96, alpha function 104 (code 1: 7), reference 100, then the
    // filters of sampler 0 (mode 2: 1); restored in the same order.
    const Words expected = {{3, 60, 1}, {3, 96, 1}, {3, 104, 7}, {3, 100, 0}, {4, 0, 16, 1}, {4, 0, 20, 1},
                            {4, 0, 24, 1}, {3, 60, 0}, {3, 96, 0}, {3, 104, 3}, {3, 100, 7}, {4, 0, 16, 0},
                            {4, 0, 20, 0}, {4, 0, 24, 0}};
    EXPECT_EQ(StateCommands(), expected) << c.name;
    const RenderContext* rc = guest::View<RenderContext>(context);
    EXPECT_EQ((std::vector<u32>{rc->blendEnable, rc->alphaTestEnable, rc->alphaFunction, rc->alphaReference,
                                rc->pixelFilter[0]}),
              (std::vector<u32>{0, 0, 3, 7, 1}))
        << c.name;
  }
}

TEST_F(ElementListTest, AnUnbuiltListRecordsNothing) {
  const u32 table = QuadTable(1);
  Place(Rec(table, 0), 1, 100, 50, 40, 20);
  // Layout data that has not arrived yet: nothing is built, drawn or set.
  const u32 data = OperatorNew(sizeof(Layout2DData));
  std::memset(guest::HostAddress(data), 0, sizeof(Layout2DData));
  Tab(table)->layoutData = data;
  SetRenderState1(Block(), 0);
  Draw(table);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(Tab(table)->listBuilt, 0u);
}

TEST_F(ElementListTest, QuadRecordsItsCornersAndColourIntegers) {
  const u32 table = QuadTable(1);
  Place(Rec(table, 0), 1, 100, 50, 40, 20);
  BuildElementDrawList(table, 0, 0);
  const f32 colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  for (u32 i = 0; i < 4; ++i) Rec(table, 0)->colour[i] = colour[i];
  Draw(table);
  EXPECT_EQ(Colours(), (std::vector<std::vector<s32>>{{255, 127, 63, 255}}));
  EXPECT_EQ(ReplayQuads(), (std::vector<Quad>{Box(80, 40, 120, 60)}));
}

TEST_F(ElementListTest, ColourIntegersAreScaledTruncatedAndSaturated) {
  struct Case {
    const char* name;
    f32 red;
    f32 alphaOverride;
    std::vector<std::vector<s32>> colours;
  };
  const std::vector<Case> cases = {
      {"computed alpha", 1.0f, -1.0f, {{255, 255, 255, 255}}},
      {"override alpha", 1.0f, 0.5f, {{255, 255, 255, 127}}},
      {"override 0.0 draws nothing", 1.0f, 0.0f, {}},
      {"channel above full", 2.0f, -1.0f, {{510, 255, 255, 255}}},
      {"NaN channel", kNaN, -1.0f, {{INT_MIN, 255, 255, 255}}},
      {"NaN override is not drawn", 1.0f, kNaN, {}},
  };
  for (const Case& c : cases) {
    const u32 table = QuadTable(1);
    Place(Rec(table, 0), 1, 100, 50, 40, 20);
    BuildElementDrawList(table, 0, 0);
    Rec(table, 0)->colour[0] = c.red;
    Rec(table, 0)->alphaOverride = c.alphaOverride;
    Draw(table);
    EXPECT_EQ(Colours(), c.colours) << c.name;
  }
}

TEST_F(ElementListTest, HiddenQuadTypeAndHiddenSlotsNeverDraw) {
  const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}, {kHiddenQuadTypeId, kSlotKindQuad}, {5, kSlotKindQuad}}, {3});
  Place(Rec(table, 0), 1, 10, 10, 4, 4);
  Place(Rec(table, 1), 2, 20, 20, 4, 4);
  Place(Rec(table, 2), 2, 30, 30, 4, 4);
  BuildElementDrawList(table, 0, 0);
  Rec(table, 2)->hidden = 1;
  Draw(table);
  EXPECT_EQ(ReplayQuads(), (std::vector<Quad>{Box(18, 18, 22, 22)}));
}

TEST_F(ElementListTest, LayersAndTypeFilterChooseWhatIsDrawn) {
  // Two top groups (types 0 and 2), each one quad; the second group's quad is on layer 3.
  const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}, {kQuadType, kSlotKindQuad}, {0, kSlotKindTopGroup, 1}},
                              {1, 1});
  Place(Rec(table, 0), 1, 10, 10, 4, 4);
  Place(Rec(table, 1), 1, 30, 30, 4, 4);
  Rec(table, 1)->layer = 3;
  struct Case {
    const char* name;
    s32 filter, layer;
    std::vector<Quad> quads;
  };
  const std::vector<Case> cases = {
      {"layer 0 pass", -1, 0, {Box(8, 8, 12, 12)}},
      {"layer 3 pass", -1, 3, {Box(8, 8, 12, 12), Box(28, 28, 32, 32)}},
      {"layer 2 pass", -1, 2, {Box(8, 8, 12, 12)}},
      {"second group only", 2, 3, {Box(28, 28, 32, 32)}},
      {"filter on a quad type", 1, 3, {}},
  };
  for (const Case& c : cases) {
    Draw(table, c.filter, c.layer);
    EXPECT_EQ(ReplayQuads(), c.quads) << c.name;
  }
}

// Top group (type 0, group 0): an instance (record 0) of group type 2 (group 1), then a quad. Group
// 1: an instance (record 2) of group type 3 (group 2). Group 2: one quad (record 3).
class GroupWalkTest : public ElementListTest {
 protected:
  void SetUp() override {
    ElementListTest::SetUp();
    table_ = MakeTable({{0, kSlotKindTopGroup, 0},
                        {kQuadType, kSlotKindQuad},
                        {20, kSlotKindGroup, 1},
                        {30, kSlotKindGroupCopy, 2}},
                       {2, 1, 1});
    Place(Rec(table_, 0), 2, 0, 0, 0, 0);
    Place(Rec(table_, 1), 1, 200, 200, 10, 10);
    Place(Rec(table_, 2), 3, 0, 0, 0, 0);
    Place(Rec(table_, 3), 1, 100, 100, 10, 10);
    BuildElementDrawList(table_, 0, 0);
  }
  u32 table_ = 0;
};

TEST_F(GroupWalkTest, TintsMultiplyInsideAndComeBackAfter) {
  Ty(table_, 2)->tint[3] = 0.5f;
  Ty(table_, 3)->tint[3] = 0.5f;
  Draw(table_);
  // Inner quad at 0.25, the top group's own quad at 1.0.
  EXPECT_EQ(Colours(), (std::vector<std::vector<s32>>{{255, 255, 255, 63}, {255, 255, 255, 255}}));
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(Tab(table_)->drawTint[i], 1.0f);
}

TEST_F(GroupWalkTest, AlternateAlphaModeIsNotPoppedAndResetsEachDraw) {
  Ty(table_, 3)->altAlphaMode = 1;
  Ty(table_, 3)->alphaScale = 0.5f;
  Draw(table_);
  EXPECT_EQ(Tab(table_)->altAlphaMode, 1u);
  EXPECT_EQ(Tab(table_)->altAlpha, 1.0f);
  Ty(table_, 3)->altAlphaMode = 0;
  Draw(table_);
  EXPECT_EQ(Tab(table_)->altAlphaMode, 0u);
}

TEST_F(GroupWalkTest, HiddenGroupDrawsNothingIncludingNestedInstances) {
  Ty(table_, 2)->hidden = 1;
  Draw(table_);
  EXPECT_EQ(ReplayQuads(), (std::vector<Quad>{Box(195, 195, 205, 205)}));
}

TEST_F(GroupWalkTest, InstancesMoveScaleAndAnchorTheirChildren) {
  struct Case {
    const char* name;
    u32 instancePlacement;
    u32 childPlacement;
    Quad quad;
  };
  // The kind-10 instance (record 2) at (20, 10), 40 x 20. Anchored on it (placement 4), a child of
  // placement 1 moves right by 20 and up by 10, any other placement left by 20 and up by 10, and 4
  // not at all.
  const std::vector<Case> cases = {
      {"not anchored", 0, 0, Box(115, 105, 125, 115)},
      {"anchored, child 0", 4, 0, Box(95, 95, 105, 105)},
      {"anchored, child 1", 4, 1, Box(135, 95, 145, 105)},
      {"anchored, child 4", 4, 4, Box(115, 105, 125, 115)},
  };
  for (const Case& c : cases) {
    SlotRecord* instance = Rec(table_, 2);
    instance->positionX = 20;
    instance->positionY = 10;
    instance->width = 40;
    instance->height = 20;
    instance->placementMode = c.instancePlacement;
    Rec(table_, 3)->placementMode = c.childPlacement;
    Draw(table_);
    const auto quads = ReplayQuads();
    ASSERT_EQ(quads.size(), 2u) << c.name;
    EXPECT_EQ(quads[0], c.quad) << c.name;
    EXPECT_EQ(Tab(table_)->instanceRecord, 0u);
  }
}

TEST_F(GroupWalkTest, RunningScaleScalesPositionAndSizeButNeverOffsetsOrDepth) {
  Rec(table_, 3)->offset[0] = 5.0f;
  Rec(table_, 3)->offset[1] = 5.0f;
  Rec(table_, 3)->positionZ = 0.5f;
  struct Case {
    f32 scale;
    Quad quad;
  };
  // (100 x s + 5, 100 x s + 5), a 10 x 10 quad scaled to 10s x 10s.
  std::vector<std::string> depths;
  for (const Case& c : {Case{1.0f, Box(100, 100, 110, 110)}, Case{2.0f, Box(195, 195, 215, 215)}}) {
    Rec(table_, 2)->scaleX = c.scale;
    Rec(table_, 2)->scaleY = c.scale;
    Draw(table_);
    const auto quads = ReplayQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0], c.quad) << c.scale;
    const std::string vertex = Events("DrawVertices")[0].Detail("vertex 0");
    depths.push_back(vertex.substr(vertex.rfind(',')));
  }
  EXPECT_EQ(depths[0], depths[1]);
}

TEST_F(ElementListTest, CyclicGroupsStopAtTheDepthLimitAndAreReportedOnce) {
  // Group type 1 (group 1) holds an instance of itself and a quad.
  const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}, {10, kSlotKindGroup, 1}, {kQuadType, kSlotKindQuad}}, {1, 2});
  Place(Rec(table, 0), 1, 0, 0, 0, 0);
  Place(Rec(table, 1), 1, 0, 0, 0, 0);
  Place(Rec(table, 2), 2, 10, 10, 4, 4);
  testing_support::LogCapture log;
  Draw(table);
  Draw(table);
  EXPECT_EQ(ReplayQuads().size(), 2 * (kMaxGroupDepth - 1));
  u32 reports = 0;
  for (const std::string& m : log.Messages("framework")) reports += m.find("not drawn") != std::string::npos ? 1 : 0;
  EXPECT_EQ(reports, 1u);
}

}  // namespace
}  // namespace game
