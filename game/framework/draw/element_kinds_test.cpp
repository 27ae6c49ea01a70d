// The kind routines that need no layout data: scissor rectangles, images on a node of their own,
// composite cells and their cell objects.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

#include "game/framework/draw/composite_cell.h"
#include "game/framework/draw/element_draw.h"
#include "game/framework/draw/element_draw_test_support.h"
#include "game/framework/draw/element_values.h"
#include "game/framework/slots/scissor_rect.h"
#include "game/framework/slots/startup_input.h"
#include "game/render/render_node.h"
#include "game/render/render_node_classes.h"
#include "game/system/global_table.h"
#include "runtime/cpu/call.h"

namespace game {
namespace {

using draw_testing::Box;
using draw_testing::Quad;
using Words = std::vector<std::vector<u32>>;

constexpr f32 kPi = std::numbers::pi_v<f32>;

u32 W(s32 v) { return static_cast<u32>(v); }

class ScissorTest : public draw_testing::ElementDrawTest {};

TEST_F(ScissorTest, RectanglesAreMappedClampedAndNeverReordered) {
  struct Case {
    const char* name;
    bool transform;
    u32 flags;  // scale and offset flags of the transform
    s32 x, y, w, h;
    std::vector<u32> rect;
  };
  const std::vector<Case> cases = {
      {"identity", false, 0, 10, 20, 100, 50, {10, 20, 110, 70}},
      {"off the left", false, 0, -30, 5, 100, 10, {0, 5, 70, 15}},
      {"past both ends", false, 0, 100, -1, 2000, 800, {100, 0, 1280, 720}},
      {"negative width", false, 0, 50, 0, -20, 10, {50, 0, 30, 10}},
      {"offset then scale", true, 1, 10, 20, 100, 50, {40, 25, 240, 75}},
      {"flags off", true, 0, 10, 20, 100, 50, {10, 20, 110, 70}},
  };
  for (const Case& c : cases) {
    u32 record = 0;
    if (c.transform) {
      record = ScreenTransform::Construct(OperatorNew(sizeof(ScreenTransform)));
      ScreenTransform* t = guest::View<ScreenTransform>(record);
      t->scaleX = 2.0f;
      t->offsetX = 10.0f;
      t->offsetY = 5.0f;
      t->scaleFlag = c.flags;
      t->offsetFlag = c.flags;
    }
    Clear();
    SetScissorRect(0, c.x, c.y, c.w, c.h);
    std::vector<u32> rect = {64};
    rect.insert(rect.end(), c.rect.begin(), c.rect.end());
    EXPECT_EQ(StateCommands(), (Words{{3, 236, 1}, rect})) << c.name;
    if (record != 0) ScreenTransform::Destruct(record);
  }
  Clear();
  DisableScissor(0);
  EXPECT_EQ(StateCommands(), (Words{{3, 236, 0}}));
}

TEST_F(ScissorTest, SlotsSizePlaceAndSwitchTheScissor) {
  struct Case {
    const char* name;
    f32 x, y, w, h, scaleX;
    u32 placement;
    std::vector<u32> rect;
  };
  const std::vector<Case> cases = {
      {"plain", 10, 20, 100, 50, 1.0f, 0, {10, 20, 110, 70}},
      {"scaled width truncated", 0, 0, 10.9f, 10, 1.5f, 0, {0, 0, 16, 10}},
      {"no size outside a group", 5, 5, 0, -3, 1.0f, 0, {5, 5, 6, 6}},
      {"placement 1 moves a whole width", 50, 0, 20, 10, 1.0f, 1, {30, 0, 50, 10}},
      {"placement 4 moves half of both", 50, 40, 20, 10, 1.0f, 4, {40, 35, 60, 45}},
  };
  CreateScissorMarker();
  for (const Case& c : cases) {
    // A scissor slot, a quad, then the switch-off slot.
    const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}, {12, kSlotKindScissor}, {1, kSlotKindQuad},
                                 {kScissorOffTypeId, kSlotKindScissor}},
                                {3});
    Place(Rec(table, 0), 1, c.x, c.y, c.w, c.h);
    Rec(table, 0)->scaleX = c.scaleX;
    Rec(table, 0)->placementMode = c.placement;
    Place(Rec(table, 1), 2, 30, 30, 4, 4);
    Place(Rec(table, 2), 3, 0, 0, 0, 0);
    Clear();
    DrawElementList(table, -1, 0, 0);
    Words states;
    for (const auto& s : StateCommands()) {
      if ((s[0] == 3 && s[1] == 236) || s[0] == 64) states.push_back(s);
    }
    std::vector<u32> rect = {64};
    rect.insert(rect.end(), c.rect.begin(), c.rect.end());
    EXPECT_EQ(states, (Words{{3, 236, 1}, rect, {3, 236, 0}})) << c.name;
  }
  // Replayed: the test switched on, the rectangle, the quad, the test off.
  Replay();
  std::vector<std::string> order;
  for (const auto& frame : Frames()) {
    for (const auto& e : frame.events) {
      if (e.name == "SetScissor" || e.name == "DrawVertices") order.push_back(e.name);
      if (e.name == "SetRenderState" && e.Arg("state") == "236") order.push_back("scissor " + e.Arg("value"));
    }
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ((std::vector<std::string>(order.end() - 4, order.end())),
            (std::vector<std::string>{"scissor 1", "SetScissor", "DrawVertices", "scissor 0"}));
}

TEST_F(ScissorTest, WithoutTheMarkerScissorSlotsDoNothing) {
  const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}, {12, kSlotKindScissor}, {kScissorOffTypeId, kSlotKindScissor}},
                              {2});
  Place(Rec(table, 0), 1, 10, 20, 100, 50);
  Place(Rec(table, 1), 2, 0, 0, 0, 0);
  DrawElementList(table, -1, 0, 0);
  Clear();
  DrawElementList(table, -1, 0, 0);
  for (const auto& s : StateCommands()) EXPECT_FALSE(s[0] == 64 || (s[0] == 3 && s[1] == 236));
}

// Images on a node of their own: a filtered node on a 64 x 64 texture.
class ImageElementTest : public draw_testing::ElementDrawTest {
 protected:
  void SetUp() override {
    ElementDrawTest::SetUp();
    node_ = RenderObjectC::ConstructWithResource(OperatorNew(sizeof(RenderObjectC)), Texture(64, 64, 64, 64));
    table_ = MakeTable({{0, kSlotKindTopGroup, 0}, {3, kSlotKindImage}}, {1});
    Place(Rec(table_, 0), 1, 10, 10, 0, 0);
    BuildElementDrawList(table_, 0, 0);
    Rec(table_, 0)->imageNode = node_;
  }
  RenderStateBase* N() const { return guest::View<RenderStateBase>(node_); }
  void Draw() {
    Clear();
    DrawElementList(table_, -1, 0, 0);
  }
  u32 node_ = 0;
  u32 table_ = 0;
};

TEST_F(ImageElementTest, MirroringByVersionTurnsTheNode) {
  struct Case {
    const char* name;
    s32 version;
    f32 bits;
    s8 mirror;
    f32 aboutX, aboutY;  // the node's angles: vertical mirroring turns about x
  };
  const std::vector<Case> cases = {
      {"bits 24: both", 1, 24.0f, 0, kPi, kPi},      {"bits 8.5: horizontal", 1, 8.5f, 0, 0, kPi},
      {"bits 16: vertical", 1, 16.0f, 3, kPi, 0},    {"bits 4: none", 1, 4.0f, 3, 0, 0},
      {"mirror 3: both", 2, 24.0f, 3, kPi, kPi},    {"mirror 1: horizontal", 2, 0, 1, 0, kPi},
      {"mirror 2: vertical", 2, 0, 2, kPi, 0},       {"mirror 4: none", 2, 8.0f, 4, 0, 0},
  };
  for (const Case& c : cases) {
    Tab(table_)->version = c.version;
    Rec(table_, 0)->mirrorBits = c.bits;
    Rec(table_, 0)->mirror = c.mirror;
    Draw();
    EXPECT_EQ(N()->angles[0], c.aboutX) << c.name;
    EXPECT_EQ(N()->angles[1], c.aboutY) << c.name;
  }
}

TEST_F(ImageElementTest, SourceRectangleAndSizeHoldOnlyWhileTheSlotDraws) {
  Tab(table_)->version = 2;
  const u32 rect[4] = {16, 0, 16, 16};
  for (u32 i = 0; i < 4; ++i) Rec(table_, 0)->sourceRect[i] = rect[i];
  Rec(table_, 0)->height = 20;
  Draw();
  const auto quads = ReplayQuads();
  // Placed top-left at (10, 10): the node's own width, the slot's height.
  EXPECT_EQ(quads, (std::vector<Quad>{Box(10, 10, 74, 30)}));
  const auto draw = Events("DrawVertices").at(0);
  EXPECT_NE(draw.Detail("vertex 0").find("texcoord0=(0.25,0)"), std::string::npos) << draw.Detail("vertex 0");
  EXPECT_NE(draw.Detail("vertex 2").find("texcoord0=(0.5,0.25)"), std::string::npos) << draw.Detail("vertex 2");
  EXPECT_EQ((std::vector<f32>{N()->textureRect[0], N()->textureRect[1], N()->textureRect[2], N()->textureRect[3],
                              N()->size[0], N()->size[1]}),
            (std::vector<f32>{0, 0, 1, 1, 64, 64}));
  // Four zero words leave the rectangle alone.
  for (u32 i = 0; i < 4; ++i) Rec(table_, 0)->sourceRect[i] = 0;
  N()->textureRect[0] = 0.125f;
  Draw();
  Replay();
  EXPECT_NE(Events("DrawVertices").at(0).Detail("vertex 0").find("texcoord0=(0.125,0)"), std::string::npos);
}

TEST_F(ImageElementTest, MirroredPlacementFourTurnsWithoutMoving) {
  Rec(table_, 0)->placementMode = 4;
  Draw();
  const f32 x = N()->position[0], y = N()->position[1];
  Rec(table_, 0)->mirrorBits = 8.0f;
  Draw();
  EXPECT_EQ(N()->position[0], x);
  EXPECT_EQ(N()->position[1], y);
  EXPECT_EQ(N()->angles[1], kPi);
  // Other placements move a mirrored picture by its scaled width.
  Rec(table_, 0)->placementMode = 0;
  Draw();
  EXPECT_EQ(N()->position[0], 10.0f + 64.0f);
}

// Composite cell objects over one cell whose parts are plain nodes 10 x 10, except where a case
// says otherwise.
class CellObjectTest : public draw_testing::ElementDrawTest {
 protected:
  void SetUp() override {
    ElementDrawTest::SetUp();
    cells_ = OperatorNewArray(kSharedCells * sizeof(CompositeCell));
    for (u32 i = 0; i < kSharedCells; ++i) {
      CompositeCell* c = Cell(i);
      for (u32 k = 0; k < kCellParts; ++k) {
        c->partWidth[k] = 10.0f;
        c->partHeight[k] = 10.0f;
        c->partSource[k] = kCellPartPlain;
      }
    }
    handles_ = OperatorNewArray(2 * sizeof(Handle));
    std::memcpy(guest::HostAddress(handles_), guest::HostAddress(Texture(32, 32, 32, 32)), sizeof(Handle));
    std::memcpy(guest::HostAddress(handles_ + 8), guest::HostAddress(Texture(16, 16, 16, 16)), sizeof(Handle));
    // Entry 0 of the global table: the outer parts' colour.
    const u32 entries = OperatorNewArray(16);
    const u32 words[4] = {10, 20, 30, 255};
    for (u32 i = 0; i < 4; ++i) guest::Store32(entries + 4 * i, words[i]);
    SetGlobalTable(entries, 1);
  }
  void TearDown() override {
    SetGlobalTable(0, 0);
    ElementDrawTest::TearDown();
  }
  CompositeCell* Cell(u32 i) const { return guest::View<CompositeCell>(cells_ + i * sizeof(CompositeCell)); }
  u32 Make(s32 cell = 0) {
    const u32 o = OperatorNew(sizeof(CompositeCellObject));
    return CompositeCellObject::Construct(o, cell, handles_, 2, cells_, kSharedCells);
  }
  static CompositeCellObject* O(u32 o) { return guest::View<CompositeCellObject>(o); }
  static RenderStateBase* Part(u32 o, u32 k) { return guest::View<RenderStateBase>(O(o)->parts[k]); }
  u32 cells_ = 0;
  u32 handles_ = 0;
};

TEST_F(CellObjectTest, PartsComeFromTheirSourcesAndNothingIndexesPastTheHandles) {
  const s32 sources[kCellParts] = {kCellPartNone, kCellPartPlain, 0, 1, 2, -3, 100, kCellPartPlain, kCellPartNone};
  for (u32 k = 0; k < kCellParts; ++k) {
    Cell(0)->partSource[k] = sources[k];
    Cell(0)->partWidth[k] = static_cast<f32>(k + 1);
  }
  const u32 o = Make(0);
  const u32 classes[kCellParts] = {0, NamedRenderResourceTable.address(), RenderObjectCTable.address(),
                                   RenderObjectCTable.address(), 0, 0, 0, NamedRenderResourceTable.address(), 0};
  for (u32 k = 0; k < kCellParts; ++k) {
    const u32 part = O(o)->parts[k];
    EXPECT_EQ(part != 0 ? static_cast<u32>(guest::View<RenderStateBase>(part)->classTable) : 0u, classes[k]) << k;
  }
  // A plain part takes the cell's size; a resource part keeps its image's.
  EXPECT_EQ(Part(o, 1)->size[0], 2.0f);
  EXPECT_EQ(Part(o, 3)->size[0], 16.0f);
  EXPECT_EQ(O(o)->partWidth[3], 4.0f);
  EXPECT_EQ(O(o)->alpha, 256);
  EXPECT_EQ(O(o)->globalEntryB[2], 30);
  guest::CallVirtual<void>(o, CompositeCellObject::kDeletingDestructor, 1u);
  // Past the cell count: no parts at all.
  const u32 past = Make(6);
  for (u32 k = 0; k < kCellParts; ++k) EXPECT_EQ(O(past)->parts[k], 0u);
}

TEST_F(CellObjectTest, DrawPlacesStretchesAndColoursTheNineParts) {
  struct Case {
    const char* name;
    u32 alignment, mirrored;
    f32 width, height;
    s32 alpha;
    // Part 0, part 1 and part 4: x, y, scale x, scale y.
    std::vector<f32> top, edge, centre;
    s32 outerAlpha, centreAlpha;
  };
  // Size 100 x 60 at (200, 100): middles 80 x 40.
  const std::vector<Case> cases = {
      {"centred", 0, 0, 100, 60, 256, {155, 75, 1, 1}, {200, 75, 8, 1}, {200, 100, 8, 4}, 255, 128},
      {"alignment 2", 2, 0, 100, 60, 256, {105, 105, 1, 1}, {150, 105, 8, 1}, {150, 130, 8, 4}, 255, 128},
      {"too narrow: no middle", 0, 0, 10, 60, 256, {195, 75, 1, 1}, {200, 75, 0, 1}, {200, 100, 0, 4}, 255, 128},
      {"alpha 0 still placed", 0, 0, 100, 60, 0, {155, 75, 1, 1}, {200, 75, 8, 1}, {200, 100, 8, 4}, 0, 0},
  };
  for (const Case& c : cases) {
    const u32 o = Make(0);
    CompositeCellObject* obj = O(o);
    obj->position[0] = 200;
    obj->position[1] = 100;
    obj->alignment = c.alignment;
    obj->mirrored = c.mirrored;
    obj->size[0] = c.width;
    obj->size[1] = c.height;
    obj->alpha = c.alpha;
    for (u32 i = 0; i < 4; ++i) obj->globalEntryB[i] = static_cast<s32>((i + 4) * 10);
    obj->globalEntryB[3] = 128;
    CompositeCellObject::Draw(o);
    auto values = [&](u32 k) {
      return std::vector<f32>{Part(o, k)->position[0], Part(o, k)->position[1], Part(o, k)->scale[0],
                              Part(o, k)->scale[1]};
    };
    EXPECT_EQ(values(0), c.top) << c.name;
    EXPECT_EQ(values(1), c.edge) << c.name;
    EXPECT_EQ(values(4), c.centre) << c.name;
    EXPECT_EQ((std::vector<s32>{Part(o, 0)->colour[0], Part(o, 0)->colour[3], Part(o, 4)->colour[0],
                                Part(o, 4)->colour[3]}),
              (std::vector<s32>{10, c.outerAlpha, 40, c.centreAlpha}))
        << c.name;
  }
}

TEST_F(CellObjectTest, MirroredDrawShowsTheOtherColumnTurned) {
  Cell(0)->partWidth[2] = 20.0f;
  const u32 o = Make(0);
  O(o)->position[0] = 200;
  O(o)->position[1] = 100;
  O(o)->size[0] = 100;
  O(o)->size[1] = 60;
  O(o)->mirrored = 1;
  CompositeCellObject::Draw(o);
  // Grid position 0 shows part 2 with part 2's width: 200 - (20 + 80) / 2; position 4 part 4.
  EXPECT_EQ(Part(o, 2)->position[0], 150.0f);
  EXPECT_EQ(Part(o, 2)->angles[1], kPi);
  EXPECT_EQ(Part(o, 0)->position[0], 245.0f);
  EXPECT_EQ(Part(o, 4)->position[0], 200.0f);
  EXPECT_EQ(Part(o, 4)->angles[1], kPi);
}

TEST_F(CellObjectTest, ListWritesTheSlotIntoItsCellObject) {
  // A kind-8 slot of cell 1 (type id 8001) inside a kind-9 instance scaled by 2 at (50, 0).
  const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}, {20, kSlotKindGroup, 1}, {8001, kSlotKindSharedCell}}, {1, 1});
  Place(Rec(table, 0), 1, 50, 0, 0, 0);
  Rec(table, 0)->scaleX = 2.0f;
  Place(Rec(table, 1), 2, 10, 20, 30, 40);
  Tab(table)->compositeCellMode = 1;
  BuildElementDrawList(table, 0, 0);
  EXPECT_EQ(Tab(table)->ownsCompositeCells, 1u);
  struct Case {
    u32 placement;
    u32 alignment;
  };
  for (const Case& c : {Case{1, 2}, Case{4, 0}, Case{0, 1}, Case{3, 1}}) {
    Rec(table, 1)->placementMode = c.placement;
    DrawElementList(table, -1, 0, 0);
    const CompositeCellObject* o = O(Tab(table)->cellObjects[1]);
    EXPECT_EQ(o->alignment, c.alignment) << c.placement;
    // The running offset, not the running scale, reaches the point; the scale reaches `scale`.
    EXPECT_EQ((std::vector<f32>{o->position[0], o->position[1], o->scale[0], o->scale[1], o->size[0], o->size[1]}),
              (std::vector<f32>{60, 20, 2, 1, 30, 40}))
        << c.placement;
  }
  const u32 before = Tab(table)->cellObjects[0];
  O(before)->alignment = 3;
  BuildElementDrawList(table, 0, 1);
  for (u32 i = 0; i < kSharedCells; ++i) EXPECT_NE(Tab(table)->cellObjects[i], 0u);
  EXPECT_EQ(O(Tab(table)->cellObjects[0])->alignment, 0u);
  // A missing object answers 0 and writes nothing.
  guest::CallVirtual<void>(Tab(table)->cellObjects[2], CompositeCellObject::kDeletingDestructor, 1u);
  Tab(table)->cellObjects[2] = 0;
  EXPECT_EQ(DrawCellObjectElement(table, RecAddress(table, 1), 2), 0u);
  EXPECT_EQ(DrawCellObjectElement(table, RecAddress(table, 1), 1), 1u);
  Rec(table, 1)->alphaOverride = 0.0f;
  O(Tab(table)->cellObjects[1])->alignment = 7;
  EXPECT_EQ(DrawCellObjectElement(table, RecAddress(table, 1), 1), 1u);
  EXPECT_EQ(O(Tab(table)->cellObjects[1])->alignment, 7u);
}

TEST_F(CellObjectTest, SharedCellsComeFromTheSourceTable) {
  const u32 source = MakeTable({{0, kSlotKindTopGroup, 0}}, {0});
  Tab(source)->compositeCells = cells_;
  Tab(source)->compositeCellMode = 1;
  const u32 table = MakeTable({{0, kSlotKindTopGroup, 0}}, {0});
  Tab(table)->sourceTable = source;
  BuildElementDrawList(table, 0, 0);
  EXPECT_EQ(Tab(table)->compositeCells, cells_);
  EXPECT_EQ(Tab(table)->ownsCompositeCells, 0u);
  EXPECT_EQ(Tab(table)->compositeCellMode, 1u);
  // A table of its own gets six fresh cells numbering the parts 0 to 53.
  const u32 own = MakeTable({{0, kSlotKindTopGroup, 0}}, {0});
  BuildElementDrawList(own, 0, 0);
  ASSERT_NE(Tab(own)->compositeCells, 0u);
  const CompositeCell* last = guest::View<CompositeCell>(Tab(own)->compositeCells + 5 * sizeof(CompositeCell));
  EXPECT_EQ(last->partSource[8], 53);
  EXPECT_EQ(last->partWidth[8], *CellDefaultSize);
}

}  // namespace
}  // namespace game
