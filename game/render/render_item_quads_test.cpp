#include "game/render/render_item_quads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/render/render_node_test_support.h"
#include "game/render/renderer.h"
#include "game/render/standard_render_targets.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {
u32 spyCalls = 0;
}  // namespace

// Stands in for a class's transform slot: runs the real pass, then moves the first corner's z and
// the bottom-right corner's x.
void SpyTransformCorners(u32 node, u32 corners) {
  ++spyCalls;
  TransformCorners(node, corners);
  guest::StoreF32(corners + 8, 999.0f);
  guest::StoreF32(corners + 48, guest::LoadF32(corners + 48) + 1000.0f);
}
GUEST_FUNCTION_AUTO(SpyTransformCorners);

namespace {

namespace gfx = console::graphics;
using render_testing::RecordedCommand;
using IdList = std::vector<u32>;

constexpr u32 kStateCull = 56;
constexpr u32 kStateBlendEnable = 60;

class RenderItemQuadTest : public render_testing::RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    LoadQuadEffects();
    spyCalls = 0;
  }
  void TearDown() override {
    *IntermediateTargetInstance = 0;
    RenderNodeTest::TearDown();
  }

  // A node placed top-left at (x, y, layer) with the given size.
  static u32 Place(u32 node, f32 x = 10, f32 y = 20, f32 z = 0, f32 w = 100, f32 h = 50) {
    guest::View<RenderStateBase>(node)->size[0] = w;
    guest::View<RenderStateBase>(node)->size[1] = h;
    guest::CallVirtual<void>(node, kNodeSlotPlaceTopLeft, Vector(x, y, z, 1));
    return node;
  }
  static u32 Named() { return Place(NamedRenderResource::Construct(OperatorNew(sizeof(NamedRenderResource)))); }
  static u32 Gradient() {
    const u32 node = Place(GradientRenderResource::Construct(OperatorNew(sizeof(GradientRenderResource))));
    // Corner k gets (k, 10k, 100k, 255).
    for (u32 k = 0; k < 4; ++k) SetCornerColourRGBA(node, k, static_cast<s32>(k), static_cast<s32>(10 * k),
                                                    static_cast<s32>(100 * k), 255);
    return node;
  }
  u32 Multi(u32 count) {
    const u32 node = count == 3 ? RenderStateF::Construct(OperatorNew(sizeof(RenderStateF)))
                                : RenderStateG::Construct(OperatorNew(sizeof(RenderStateG)));
    Place(node);
    for (u32 i = 0; i < count; ++i) {
      std::memcpy(guest::HostAddress(node + 0x120 + 8 * i), guest::HostAddress(Texture(64, 64, 64, 64)), 8);
    }
    return node;
  }
  // A filtered (RenderObjectC) or blurred (GradientTextureObject) node on a source of the size.
  u32 Tinted(bool blurred, s32 sourceWidth = 100, s32 sourceHeight = 40) {
    const u32 source = Texture(sourceWidth, sourceHeight, sourceWidth, sourceHeight);
    u32 node;
    if (blurred) {
      node = GradientTextureObject::Construct(OperatorNew(sizeof(GradientTextureObject)));
      std::memcpy(guest::HostAddress(node + offsetof(RenderStateE, source)), guest::HostAddress(source), 8);
    } else {
      node = RenderObjectC::ConstructWithResource(OperatorNew(sizeof(RenderObjectC)), source);
    }
    return Place(node);
  }
  static void Blur(u32 node, u8 tintA, u8 tintB, u8 mode, u8 axis, u8 directional, u8 angle = 0, f32 step = 1.0f) {
    RenderStateBase* s = guest::View<RenderStateBase>(node);
    s->tintA = tintA;
    s->tintB = tintB;
    s->blurMode = mode;
    s->axisRadius = axis;
    s->directionalRadius = directional;
    s->blurAngle = angle;
    s->stepLength = step;
  }
  // The intermediate target: a colour surface and a texture object of the render-object table.
  u32 MakeTarget(s32 width = 256, s32 height = 128) {
    const u32 target = OperatorNew(sizeof(IntermediateTarget));
    IntermediateTarget* t = guest::View<IntermediateTarget>(target);
    t->width = width;
    t->height = height;
    t->surface = gfx::CreateBufferResource(static_cast<u32>(width), static_cast<u32>(height),
                                           StandardRenderTargets::kColourFormat, 0, 0);
    t->savedSurface = 0;
    const u32 object = CreateRenderObject96();
    guest::StackFrame frame;
    const u32 description = frame.Alloc(24);
    const u32 words[6] = {1, static_cast<u32>(width), static_cast<u32>(height), StandardRenderTargets::kColourFormat,
                          0, 0};
    for (u32 i = 0; i < 6; ++i) guest::Store32(description + 4 * i, words[i]);
    guest::CallVirtual<void>(object, 3, description);
    Handle::BindObject(target + offsetof(IntermediateTarget, texture), object);
    *IntermediateTargetInstance = target;
    return target;
  }

  const Renderer* R() const { return guest::View<Renderer>(renderer_); }
  f32 ScaleX() const { return 2.0f / static_cast<f32>(static_cast<u32>(R()->backBufferWidth)); }
  f32 ScaleY() const { return 2.0f / static_cast<f32>(static_cast<u32>(R()->backBufferHeight)); }

  std::vector<RecordedCommand> Of(u32 id) const {
    std::vector<RecordedCommand> out;
    for (const auto& c : Commands()) {
      if (c.id == id) out.push_back(c);
    }
    return out;
  }
  // Command 3s for one state, as values in order.
  std::vector<u32> StateValues(u32 state) const {
    std::vector<u32> out;
    for (const auto& c : Of(3)) {
      if (c.W(0) == state) out.push_back(c.W(1));
    }
    return out;
  }
  static std::string TechniqueOf(const RecordedCommand& eight) { return guest::View<const char>(eight.W(4)); }
  // Vertex k of command 18, as floats.
  static std::vector<f32> Vertex(const RecordedCommand& c, u32 k) {
    const u32 stride = c.W(2);
    std::vector<f32> v;
    for (u32 i = 0; i < stride / 4; ++i) v.push_back(c.F(4 + (stride / 4) * k + i));
    return v;
  }
  // The replayed frame as "Name k=v ..." lines, vertex detail lines included.
  std::vector<std::string> Golden() const {
    std::vector<std::string> out;
    for (const auto& frame : Frames()) {
      for (const auto& e : frame.events) {
        std::string line = e.name;
        for (const auto& [k, v] : e.args) line += " " + k + "=" + v;
        out.push_back(line);
        for (const auto& [k, v] : e.detail) {
          if (k.rfind("vertex", 0) == 0 || k.rfind("rect", 0) == 0 || k == "point") out.push_back("  " + k + ": " + v);
        }
      }
    }
    return out;
  }
  void UseSpy(u32 node) {
    const u32 table = OperatorNew(4 * kNodeSlotCount);
    std::memcpy(guest::HostAddress(table), guest::HostAddress(guest::View<RenderStateBase>(node)->classTable),
                4 * kNodeSlotCount);
    guest::Store32(table + 4 * kNodeSlotTransformCorners, guest::FunctionAddress(&SpyTransformCorners));
    guest::View<RenderStateBase>(node)->classTable = table;
  }
};

TEST_F(RenderItemQuadTest, PlainAndCornerColourQuadsRecordAndReplayAsGolden) {
  struct Case {
    const char* name;
    std::function<u32()> make;
    void (*draw)(u32);
    u32 stride;
    const char* technique;
    std::vector<std::string> vertices;
  };
  // Quad (10, 20)..(110, 70) at layer 0: depth 1.
  const std::vector<Case> cases = {
      {"plain", Named, DrawRenderItem, 12, "PlainQuad",
       {"  vertex 0: position0=(10,20,1)", "  vertex 1: position0=(110,20,1)", "  vertex 2: position0=(110,70,1)",
        "  vertex 3: position0=(10,70,1)"}},
      // Colours of corners 0, 2, 3 and 1 in vertex order.
      {"corner colour", Gradient, DrawRenderItemAlt, 28, "GradientQuad",
       {"  vertex 0: position0=(10,20,1) colour0=(0,0,0,1)",
        "  vertex 1: position0=(110,20,1) colour0=(0.007843138,0.078431375,0.7843138,1)",
        "  vertex 2: position0=(110,70,1) colour0=(0.011764707,0.11764707,1.1764706,1)",
        "  vertex 3: position0=(10,70,1) colour0=(0.003921569,0.039215688,0.3921569,1)"}},
  };
  for (const Case& c : cases) {
    const u32 node = c.make();
    Clear();
    c.draw(node);
    ASSERT_EQ(DrawIds(), (IdList{8, 19, 19, 5, 18, 9})) << c.name;
    const auto eight = Of(8)[0];
    EXPECT_EQ(TechniqueOf(eight), c.technique);
    EXPECT_EQ(eight.W(3), 0u);  // pass 0
    const auto nineteen = Of(19);
    EXPECT_EQ(nineteen[0].W(0), 0u);
    EXPECT_EQ((std::vector<f32>{nineteen[0].F(4), nineteen[0].F(5), nineteen[0].F(6), nineteen[0].F(7)}),
              (std::vector<f32>{ScaleX(), ScaleY(), 0, 0}));
    EXPECT_EQ(nineteen[1].W(0), 1u);
    EXPECT_EQ(nineteen[1].F(4), 1.0f);  // 255 x 1/255
    const auto eighteen = Of(18)[0];
    EXPECT_EQ((std::vector<u32>{eighteen.W(0), eighteen.W(1), eighteen.W(2)}), (std::vector<u32>{13, 4, c.stride}));
    Replay();
    std::vector<std::string> expected = {
        "SetRenderState state=60 value=1",
        "SetVertexShader program=none",
        "SetPixelShader program=none",
        "SetVertexFloatConstants count=1 first=0 mask=0x8000000000000000",
        "SetVertexFloatConstants count=1 first=1 mask=0x8000000000000000",
        // (the parser keeps the first element of the declaration's text)
        "SetVertexDeclaration declaration=s0+0:float3:position0",
        "DrawVertices stride=" + std::to_string(c.stride) + " type=13 vertices=4"};
    expected.insert(expected.end(), c.vertices.begin(), c.vertices.end());
    expected.push_back("SetRenderState state=56 value=0");
    // Blending was switched on by the first quad only.
    if (std::string(c.name) != "plain") expected.erase(expected.begin());
    EXPECT_EQ(Golden(), expected) << c.name;
  }
}

TEST_F(RenderItemQuadTest, MultiTextureQuadsBindEverySamplerAndClearItAfterwards) {
  for (u32 n : {3u, 4u}) {
    const u32 node = Multi(n);
    guest::View<RenderStateBase>(node)->textureRect[2] = 0.5f;
    Clear();
    (n == 3 ? DrawThreeTextureItem : DrawFourTextureItem)(node);
    IdList expected = {8, 19, 19, 5};
    for (u32 i = 0; i < n; ++i) expected.push_back(34);
    expected.insert(expected.end(), {18, 9});
    for (u32 i = 0; i < n; ++i) expected.push_back(35);
    ASSERT_EQ(DrawIds(), expected) << n;
    EXPECT_EQ(TechniqueOf(Of(8)[0]), n == 3 ? "ThreeTexture" : "FourTexture");
    const auto bound = Of(34);
    const auto cleared = Of(35);
    for (u32 i = 0; i < n; ++i) {
      EXPECT_EQ(bound[i].W(0), guest::View<Handle>(node + 0x120 + 8 * i)->id);
      EXPECT_NE(bound[i].W(1), 0u);
      EXPECT_EQ(bound[i].W(2), i);  // sampler
      EXPECT_EQ(cleared[i].W(0), 0u);
      EXPECT_EQ(cleared[i].W(1), i);
    }
    const auto eighteen = Of(18)[0];
    EXPECT_EQ(eighteen.W(2), 20u);
    EXPECT_EQ(Vertex(eighteen, 0), (std::vector<f32>{10, 20, 1, 0, 0}));
    EXPECT_EQ(Vertex(eighteen, 1), (std::vector<f32>{110, 20, 1, 0.5f, 0}));
    EXPECT_EQ(Vertex(eighteen, 2), (std::vector<f32>{110, 70, 1, 0.5f, 1}));
    EXPECT_EQ(Vertex(eighteen, 3), (std::vector<f32>{10, 70, 1, 0, 1}));
    // Blending and the alpha test on, samplers addressed with the node's mode; culling as it was.
    Replay();
    size_t draws = 0;
    for (const auto& line : Golden()) draws += line.rfind("DrawVertices stride=20 type=13 vertices=4", 0) == 0;
    EXPECT_EQ(draws, 1u);
  }
}

TEST_F(RenderItemQuadTest, DepthComesFromTheLayerAndIsClamped) {
  struct Case {
    f32 layer, z;
  };
  // D = 1/256.
  for (const Case& c : std::vector<Case>{{0, 1}, {128, 0.5f}, {256, 0}, {300, 0}, {-10, 1}, {64.9f, 0.75f}}) {
    const u32 node = Place(NamedRenderResource::Construct(OperatorNew(sizeof(NamedRenderResource))), 0, 0, c.layer);
    Clear();
    DrawRenderItem(node);
    const auto eighteen = Of(18)[0];
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Vertex(eighteen, k)[2], c.z) << c.layer;
  }
}

TEST_F(RenderItemQuadTest, TargetsChangedTurnsBlendingOffWithoutABlendMode) {
  const u32 node = Named();
  guest::View<RenderItemBase>(node)->blendMode = 2;
  DrawRenderItem(node);
  EXPECT_EQ(StateValues(kStateBlendEnable), (std::vector<u32>{1}));
  EXPECT_FALSE(StateValues(80).empty());  // the blend mode's states
  Clear();
  guest::View<RenderItemBase>(node)->blendMode = 3;
  guest::View<Renderer>(renderer_)->targetsChanged = 1;
  DrawRenderItem(node);
  EXPECT_EQ(StateValues(kStateBlendEnable), (std::vector<u32>{0}));
  EXPECT_TRUE(StateValues(80).empty());
  EXPECT_TRUE(StateValues(72).empty());
  EXPECT_TRUE(StateValues(76).empty());
  EXPECT_EQ(GetRenderState3(Block()), 2u);
  guest::View<Renderer>(renderer_)->targetsChanged = 0;
}

TEST_F(RenderItemQuadTest, EntryPointsSkipInvisibleNodesOnlyWhereTheyShould) {
  MakeTarget();
  struct Case {
    const char* name;
    std::function<u32()> make;
    void (*draw)(u32);
    bool skips;
  };
  const std::vector<Case> cases = {
      {"DrawRenderItem", Named, DrawRenderItem, true},
      {"DrawRenderItemVirtual", [&] { return Tinted(false); }, DrawRenderItemVirtual, true},
      {"DrawRenderItemAlt", Gradient, DrawRenderItemAlt, false},
      {"DrawBlurredItem", [&] { return Tinted(true); }, DrawBlurredItem, false},
      {"DrawThreeTextureItem", [&] { return Multi(3); }, DrawThreeTextureItem, false},
      {"DrawFourTextureItem", [&] { return Multi(4); }, DrawFourTextureItem, false},
  };
  for (const Case& c : cases) {
    const u32 node = c.make();
    UseSpy(node);
    guest::View<RenderStateBase>(node)->colour[3] = 0;
    spyCalls = 0;
    Clear();
    c.draw(node);
    if (c.skips) {
      EXPECT_TRUE(Commands().empty()) << c.name;
      EXPECT_EQ(spyCalls, 0u) << c.name;
      continue;
    }
    EXPECT_EQ(spyCalls, 1u) << c.name;
    ASSERT_EQ(Of(18).size(), 1u) << c.name;
    // The slot's z for the first corner does not reach the routine; its other changes do.
    const auto eighteen = Of(18)[0];
    EXPECT_EQ(Vertex(eighteen, 0)[2], 1.0f) << c.name;
    EXPECT_EQ(Vertex(eighteen, 2)[0], 1110.0f) << c.name;  // bottom-right x moved by 1000
  }
}

TEST_F(RenderItemQuadTest, SecondPrepareRunsTheScaleAdjustment) {
  for (u32 second : {0u, 1u}) {
    const u32 node = Named();
    guest::View<RenderStateBase>(node)->scale[0] = 2.0f;
    guest::View<RenderStateBase>(node)->scale[1] = 2.0f;
    SetSecondPrepare(node, second);
    Clear();
    DrawRenderItem(node);
    // Top-left at (10, 20), size (100, 50) scaled twice: moved back by (-100, -50) when adjusted.
    const auto v = Vertex(Of(18)[0], 2);
    EXPECT_EQ(v[0], second ? 110.0f : 210.0f);
    EXPECT_EQ(v[1], second ? 70.0f : 120.0f);
  }
}

TEST_F(RenderItemQuadTest, StaleHandlesRecordNothingAndCullingEndsAsItWas) {
  const u32 r = Block();
  SetRenderState8(r, 1);
  // Any one of the textures stale: nothing at all, culling untouched.
  for (u32 n : {3u, 4u}) {
    for (u32 stale = 0; stale < n; ++stale) {
      const u32 node = Multi(n);
      Handle::Destroy(node + 0x120 + 8 * stale);
      Clear();
      (n == 3 ? DrawThreeTextureItem : DrawFourTextureItem)(node);
      EXPECT_TRUE(Commands().empty()) << n << " " << stale;
      EXPECT_EQ(GetRenderState8(r), 1u);
    }
  }
  // A stale effect of the plain quad: no pass, and culling is switched back on.
  const u32 node = Named();
  guest::Store32(node + offsetof(NamedRenderResource, effect), 0x00FF0001);
  Clear();
  DrawRenderItem(node);
  EXPECT_EQ(DrawIds(), IdList{});
  EXPECT_EQ(StateValues(kStateCull), (std::vector<u32>{0, 6}));
  EXPECT_EQ(GetRenderState8(r), 1u);
  // A stale declaration of the filtered pass: 0, none of 8, 5, 26, 19, culling back on.
  const u32 c = Tinted(false);
  Blur(c, 0, 3, 0, 0, 0);
  guest::Store32(c + offsetof(RenderObjectC, vertexDeclaration), 0x00FF0001);
  Clear();
  EXPECT_EQ(RenderObjectC::BeginEffectPass(c), 0u);
  EXPECT_EQ(DrawIds(), IdList{});
  EXPECT_EQ(GetRenderState8(r), 1u);
  SetRenderState8(r, 0);
}

TEST_F(RenderItemQuadTest, CullingIsSwitchedOffOnlyWhenItWasOnAndAlwaysRestored) {
  const u32 r = Block();
  for (u32 on : {0u, 1u}) {
    SetRenderState8(r, on);
    const u32 node = Multi(3);
    Clear();
    DrawThreeTextureItem(node);
    const auto commands = Commands();
    std::vector<std::pair<u32, u32>> order;  // (position, value) of culling commands; 8 and 9 marked
    u32 eight = 0, nine = 0;
    for (u32 i = 0; i < commands.size(); ++i) {
      if (commands[i].id == 8) eight = i;
      if (commands[i].id == 9) nine = i;
      if (commands[i].id == 3 && commands[i].W(0) == kStateCull) order.emplace_back(i, commands[i].W(1));
    }
    if (on) {
      ASSERT_EQ(order.size(), 2u);
      EXPECT_LT(order[0].first, eight);
      EXPECT_EQ(order[0].second, 0u);
      EXPECT_GT(order[1].first, nine);
      EXPECT_NE(order[1].second, 0u);
    } else {
      ASSERT_EQ(order.size(), 1u);  // no switch-off first, the restore at the end
      EXPECT_GT(order[0].first, nine);
      EXPECT_EQ(order[0].second, 0u);
    }
    EXPECT_EQ(GetRenderState8(r), on);
  }
  SetRenderState8(r, 0);
}

TEST_F(RenderItemQuadTest, VariantsChooseTheirTechniquesForBothRoutines) {
  MakeTarget();
  struct Case {
    u8 tintA, tintB, mode, axis, directional;
    u32 number;  // technique number 1-6
  };
  const std::vector<Case> cases = {
      {0, 0, 1, 9, 0, 1},  // variant 2
      {1, 0, 1, 9, 0, 2},  // 3
      {0, 5, 2, 0, 9, 3},  // 5
      {0, 0, 2, 0, 9, 4},  // 4
      {0, 7, 0, 9, 9, 5},  // 1
      {0, 0, 0, 9, 9, 6},  // 0
      {0, 0, 1, 0, 9, 6},  // axis blur of radius 0: none
      {4, 0, 2, 9, 0, 5},  // directional of radius 0: tint alone
      {0, 0, 3, 9, 9, 6},  // an unknown mode
  };
  const char* blurred[] = {"BlurAxis", "BlurAxisTint", "BlurDirTint", "BlurDir", "BlurTint", "BlurPlain"};
  const char* filtered[] = {"FilterAxis",    "FilterAxisTint", "FilterDirTint",
                            "FilterDir",     "FilterTint",     "FilterPlain"};
  for (bool isBlurred : {true, false}) {
    for (const Case& c : cases) {
      const u32 node = Tinted(isBlurred);
      Blur(node, c.tintA, c.tintB, c.mode, c.axis, c.directional);
      Clear();
      (isBlurred ? DrawBlurredItem : DrawRenderItemVirtual)(node);
      const auto eights = Of(8);
      ASSERT_FALSE(eights.empty());
      const u32 passes = c.number <= 2 ? 2 : 1;
      EXPECT_EQ(eights.size(), passes) << isBlurred << c.number;
      for (const auto& e : eights) {
        EXPECT_EQ(TechniqueOf(e), (isBlurred ? blurred : filtered)[c.number - 1]) << isBlurred << c.number;
      }
      // Kernel with a blur bit, tint with the tint bit.
      bool kernel = false, tint = false;
      for (const auto& p : Of(26)) {
        kernel |= p.W(0) == 3 && p.W(1) == 8;
        tint |= p.W(0) == 2 && p.W(1) == 1;
      }
      EXPECT_EQ(kernel, c.number <= 4) << c.number;
      EXPECT_EQ(tint, c.tintA != 0 || c.tintB != 0) << c.number;
    }
  }
}

TEST_F(RenderItemQuadTest, AxisBlurFallsBackToOnePassWithoutItsTargetOrBeyondTheRectangle) {
  struct Case {
    const char* name;
    bool target, killTexture;
    f32 uMax;
    bool blurred;
    u32 passes;
  };
  const std::vector<Case> cases = {
      {"no target", false, false, 1.0f, true, 1},
      {"no target, filtered", false, false, 1.0f, false, 1},
      {"rectangle beyond 1", true, false, 1.5f, true, 1},
      {"filtered ignores the rectangle", true, false, 1.5f, false, 2},
      {"dead target texture", true, true, 1.0f, true, 1},
  };
  for (const Case& c : cases) {
    *IntermediateTargetInstance = 0;
    if (c.target) {
      const u32 target = MakeTarget();
      if (c.killTexture) Handle::Destroy(target + offsetof(IntermediateTarget, texture));
    }
    const u32 node = Tinted(c.blurred);
    guest::View<RenderStateBase>(node)->textureRect[2] = c.uMax;
    Blur(node, 2, 0, 1, 50, 0);
    Clear();
    (c.blurred ? DrawBlurredItem : DrawRenderItemVirtual)(node);
    EXPECT_EQ(Of(8).size(), c.passes) << c.name;
    EXPECT_EQ(Of(52).size(), c.passes - 1) << c.name;
    bool kernel = false;
    for (const auto& p : Of(26)) kernel |= p.W(0) == 3;
    EXPECT_EQ(kernel, c.passes == 2) << c.name;
    EXPECT_EQ(TechniqueOf(Of(8)[0]), c.passes == 2 ? (c.blurred ? "BlurAxisTint" : "FilterAxisTint")
                                                   : (c.blurred ? "BlurTint" : "FilterTint"))
        << c.name;
  }
}

TEST_F(RenderItemQuadTest, TwoPassSequenceRecordsAndReplaysWithItsRectangleAlive) {
  const u32 target = MakeTarget(112, 128);
  // Source widths 100, 104 and 200: clear widths 120, 120 and (target) 112; heights 40 -> 56.
  struct Case {
    s32 sourceWidth;
    s32 right;
  };
  const std::vector<Case> cases = {{100, 112}, {104, 112}, {200, 112}};
  std::vector<u32> nodes;
  for (bool blurred : {true, false}) {
    const u32 node = Tinted(blurred, 100, 40);
    Blur(node, 0, 0, 1, 30, 0);
    Clear();
    (blurred ? DrawBlurredItem : DrawRenderItemVirtual)(node);
    const IdList ids = DrawIds();
    EXPECT_EQ(ids, (IdList{19, 26, 5, 34, 37, 36, 19, 8, 52, 18, 9, 53, 36, 49, 19, 8, 34, 18, 9})) << blurred;
    const auto eighteens = Of(18);
    const u32 stride = blurred ? 36 : 20;
    ASSERT_EQ(eighteens.size(), 2u);
    EXPECT_EQ(eighteens[0].W(2), stride);
    EXPECT_EQ(eighteens[1].W(2), stride);
    // First pass: (0, 0)..(w, h) with the source's coordinates; then the screen quad samples the
    // target's used part.
    EXPECT_EQ(Vertex(eighteens[0], 2)[0], 100.0f);
    EXPECT_EQ(Vertex(eighteens[0], 2)[1], 40.0f);
    EXPECT_EQ(Vertex(eighteens[1], 2)[3], 100.0f / 112.0f);
    EXPECT_EQ(Vertex(eighteens[1], 2)[4], 40.0f / 128.0f);
    EXPECT_EQ(Vertex(eighteens[1], 0)[0], 10.0f);
    if (blurred) {
      EXPECT_EQ(Vertex(eighteens[0], 1)[5], 1.0f);  // white in the first pass
    }
    // The passes: 0 into the target, 1 to the screen; the 49 names the saved word.
    const auto eights = Of(8);
    EXPECT_EQ(eights[0].W(3), 0u);
    EXPECT_EQ(eights[1].W(3), 1u);
    const u32 saved = target + offsetof(IntermediateTarget, savedSurface);
    EXPECT_EQ(Of(49)[0].W(0), saved);
    EXPECT_EQ(Of(37)[0].W(1), saved);
    const auto scale = Of(19);
    EXPECT_EQ(scale[1].F(4), 2.0f / 112.0f);  // the target's size for the first pass
    EXPECT_EQ(scale[2].F(4), ScaleX());
    nodes.push_back(node);
  }
  // Clear widths: the same frame's other draws do not disturb what an earlier one handed over.
  for (const Case& c : cases) {
    const u32 node = Tinted(true, c.sourceWidth, 40);
    Blur(node, 0, 0, 1, 30, 0);
    DrawBlurredItem(node);
  }
  Replay();
  std::vector<std::string> rects;
  for (const auto& line : Golden()) {
    if (line.rfind("  rect", 0) == 0) rects.push_back(line);
  }
  // Every clear and resolve of the five draws: right edge min(w + 16 rounded up to 8, 112), bottom 56.
  std::vector<std::string> expected;
  for (u32 i = 0; i < 5; ++i) {
    expected.push_back("  rect 0: 0,0,112,56");
    expected.push_back("  rect: 0,0,112,56");
  }
  EXPECT_EQ(rects, expected);
  // The earlier colour target went into the saved word with a reference, and 49 dropped it.
  EXPECT_EQ(guest::Load32(target + offsetof(IntermediateTarget, savedSurface)), 0u);
}

TEST_F(RenderItemQuadTest, ClearEdgesRoundUpAndStopAtTheTarget) {
  MakeTarget(256, 256);
  struct Case {
    s32 width;
    s32 right;
  };
  for (const Case& c : std::vector<Case>{{100, 120}, {104, 120}, {105, 128}, {0, 16}, {250, 256}}) {
    const u32 node = Tinted(false, c.width == 0 ? 1 : c.width, 40);
    guest::View<RenderStateBase>(node)->textureRect[2] = c.width == 0 ? 0.0f : 1.0f;
    Blur(node, 0, 0, 1, 30, 0);
    Clear();
    DrawRenderItemVirtual(node);
    const u32 rect = Of(52)[0].W(1);
    EXPECT_EQ(static_cast<s32>(guest::Load32(rect + 8)), c.right) << c.width;
    EXPECT_EQ(static_cast<s32>(guest::Load32(rect + 12)), 56) << c.width;
    EXPECT_EQ(Of(53)[0].W(1), rect);
  }
}

TEST_F(RenderItemQuadTest, KernelsNormaliseWithOffCentreTapsCountedTwice) {
  const u32 target = MakeTarget(256, 128);
  struct Case {
    u8 mode, radius, angle;
    f32 step;
  };
  for (const Case& c : std::vector<Case>{{1, 255, 0, 1.0f}, {1, 40, 0, 1.0f}, {2, 255, 0, 1.5f}, {2, 100, 64, 1.0f}}) {
    const u32 node = Tinted(true, 100, 40);
    Blur(node, 0, 0, c.mode, c.mode == 1 ? c.radius : 0, c.mode == 2 ? c.radius : 0, c.angle, c.step);
    Clear();
    DrawBlurredItem(node);
    RecordedCommand kernel{};
    for (const auto& p : Of(26)) {
      if (p.W(0) == 3) kernel = p;
    }
    ASSERT_EQ(kernel.W(1), 8u);
    const f32 sigma = 3.0f * (static_cast<f32>(c.radius) * (1.0f / 255.0f));
    const f32 q = 1.0f / (sigma * sigma);
    f32 w[8], sum = 0;
    for (u32 i = 0; i < 8; ++i) {
      w[i] = std::exp(-0.5f * (static_cast<f32>(i * i) * q));
      sum = i == 0 ? w[0] : std::fma(w[i], 2.0f, sum);
    }
    f32 total = 0;
    for (u32 i = 0; i < 8; ++i) {
      const f32 x = kernel.F(4 + 4 * i), y = kernel.F(5 + 4 * i), weight = kernel.F(7 + 4 * i);
      EXPECT_EQ(weight, w[i] * (1.0f / sum)) << i;
      EXPECT_EQ(kernel.F(6 + 4 * i), 0.0f);
      total += i == 0 ? weight : 2.0f * weight;
      const f32 t = static_cast<f32>(i) * 2.0f;
      if (c.mode == 1) {
        EXPECT_EQ(x, t * (1.0f / 100.0f)) << i;
        EXPECT_EQ(y, t * (1.0f / 128.0f)) << i;  // in texels of the target
      } else if (c.angle == 0) {
        EXPECT_EQ(y, 0.0f) << i;
        EXPECT_EQ(x, (c.step * t) * (1.0f / 100.0f)) << i;
      } else {
        // A quarter turn: along -y.
        EXPECT_NEAR(x, 0.0f, 1e-6f) << i;
        EXPECT_FLOAT_EQ(y, -(c.step * t) * (1.0f / 40.0f)) << i;
      }
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
  }
  (void)target;
}

TEST_F(RenderItemQuadTest, BeginEffectPassOpensTheFilteredPassAndEndEffectPassClosesIt) {
  const u32 r = Block();
  SetRenderState8(r, 1);
  const u32 node = Tinted(false);
  Blur(node, 0, 3, 0, 0, 0);
  Clear();
  EXPECT_EQ(RenderObjectC::BeginEffectPass(node), 1u);
  EXPECT_EQ(DrawIds(), (IdList{8, 26, 5, 19}));
  EXPECT_EQ(TechniqueOf(Of(8)[0]), "FilterTint");
  const auto tint = Of(26)[0];
  EXPECT_EQ(tint.W(0), 2u);
  EXPECT_EQ((std::vector<f32>{tint.F(4), tint.F(5), tint.F(6), tint.F(7)}),
            (std::vector<f32>{0.0f, 0.0f, 3.0f * (1.0f / 255.0f), 0.0f}));
  EXPECT_EQ(guest::View<RenderStateB>(node)->savedCulling, 1u);
  EXPECT_EQ(GetRenderState8(r), 0u);
  Clear();
  guest::CallVirtual<void>(node, kNodeSlotEndEffectPass);
  EXPECT_EQ(Ids(), (IdList{9, 3}));
  EXPECT_EQ(GetRenderState8(r), 1u);

  Blur(node, 0, 0, 0, 0, 0);
  Clear();
  EXPECT_EQ(guest::CallVirtual<u32>(node, kNodeSlotBeginEffectPass), 1u);
  EXPECT_EQ(DrawIds(), (IdList{8, 5, 19}));
  EXPECT_EQ(TechniqueOf(Of(8)[0]), "FilterPlain");
  SetRenderState8(r, 0);
}

TEST_F(RenderItemQuadTest, ResolveRecordsLastTwoFramesAndRunOutIntoOnePass) {
  MakeTarget();
  const u32 queue = *RenderCommandQueueInstance;
  auto draw = [&] {
    const u32 node = Tinted(true);
    Blur(node, 0, 0, 1, 30, 0);
    DrawBlurredItem(node);
  };
  for (u32 i = 0; i < kBlurResolveRecordsPerFrame + 1; ++i) draw();
  EXPECT_EQ(Of(52).size(), kBlurResolveRecordsPerFrame);  // the last one in one pass
  std::vector<u32> frameOne;
  for (const auto& c : Of(52)) frameOne.push_back(c.W(1));
  // The next frame takes the other bank; the one after that reuses the first.
  guest::View<RenderCommandQueue>(queue)->frameCounter += 1;
  Clear();
  draw();
  const u32 second = Of(52)[0].W(1);
  EXPECT_EQ(std::find(frameOne.begin(), frameOne.end(), second), frameOne.end());
  guest::View<RenderCommandQueue>(queue)->frameCounter += 1;
  Clear();
  draw();
  EXPECT_EQ(Of(52)[0].W(1), frameOne[0]);
}

TEST_F(RenderItemQuadTest, TexturedQuadOfTheRenderStagesRecordsBindConstantAndVertices) {
  const u32 node = Multi(4);
  guest::View<RenderStateBase>(node)->layer = 0;
  const u32 corners = OperatorNew(sizeof(CornerRecord));
  ComputeItemCorners(node, corners);
  TransformCorners(node, corners);
  Clear();
  DrawTexturedQuad(node, corners, node + offsetof(RenderStateBase, colour));
  EXPECT_EQ(Ids(), (IdList{34, 19, 18}));
  EXPECT_EQ(Of(34)[0].W(2), 0u);
  EXPECT_EQ(Of(19)[0].W(0), 1u);
  EXPECT_EQ(Vertex(Of(18)[0], 1), (std::vector<f32>{110, 20, 1, 1, 0}));
  Handle::Destroy(node + 0x120);
  Clear();
  DrawTexturedQuad(node, corners, node + offsetof(RenderStateBase, colour));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(RenderItemQuadTest, FilteredTwoPassAndThreeTextureQuadsReplayAsGolden) {
  MakeTarget(112, 128);
  const u32 node = Tinted(false, 100, 40);
  Blur(node, 0, 0, 1, 30, 0);
  DrawRenderItemVirtual(node);
  DrawThreeTextureItem(Multi(3));
  Replay();
  // Resource addresses differ from run to run: only their descriptions are compared.
  std::vector<std::string> lines;
  for (std::string line : Golden()) {
    for (size_t at = line.find("0x"); at != std::string::npos; at = line.find("0x", at + 1)) {
      if (at + 10 < line.size() && line[at + 10] == '(' &&
          line.find_first_not_of("0123456789abcdef", at + 2) == at + 10) {
        line.erase(at, 10);
      }
    }
    lines.push_back(line);
  }
  const std::vector<std::string> expected = {
      // The filtered quad: sampler 0 addressed, colour, kernel, declaration, source bound.
      "SetSamplerState sampler=0 state=0 value=2",
      "SetSamplerState sampler=0 state=4 value=2",
      "SetVertexFloatConstants count=1 first=1 mask=0x8000000000000000",
      "SetPixelFloatConstants count=8 first=3 mask=0xe000000000000000",
      "SetVertexDeclaration declaration=s0+0:float3:position0",
      "SetTexture sampler=0 texture=0",
      // First pass into the intermediate target, depth off, its used part cleared.
      "SetRegisterShadow index=0 surface=(112x128,0x18280186)",
      "SetVertexFloatConstants count=1 first=0 mask=0x8000000000000000",
      "SetVertexShader program=none",
      "SetPixelShader program=none",
      "SetRenderState state=48 value=0",
      "SetRenderState state=40 value=0",
      "Clear colour=0x00000000 count=1 depth=1 flags=0x01 stencil=0",
      "  rect 0: 0,0,112,56",
      "DrawVertices stride=20 type=13 vertices=4",
      "  vertex 0: position0=(0,0,1) texcoord0=(0,0)",
      "  vertex 1: position0=(100,0,1) texcoord0=(1,0)",
      "  vertex 2: position0=(100,40,1) texcoord0=(1,1)",
      "  vertex 3: position0=(0,40,1) texcoord0=(0,1)",
      // Resolved into the target's texture, the earlier target back, second pass to the screen.
      "Resolve depth=0 flags=0x0 level=0 slice=0 source=(112x128,0x18280186) stencil=0 "
      "texture=(112x128,0x18280186)",
      "  rect: 0,0,112,56",
      "  point: 0,0",
      "SetRegisterShadow index=0 surface=0",
      "SetVertexFloatConstants count=1 first=0 mask=0x8000000000000000",
      "SetVertexShader program=none",
      "SetPixelShader program=none",
      "SetTexture sampler=0 texture=(112x128,0x18280186)",
      "SetRenderState state=60 value=1",
      "SetRenderState state=96 value=1",
      "DrawVertices stride=20 type=13 vertices=4",
      "  vertex 0: position0=(10,20,1) texcoord0=(0,0)",
      "  vertex 1: position0=(110,20,1) texcoord0=(0.89285713,0)",
      "  vertex 2: position0=(110,70,1) texcoord0=(0.89285713,0.3125)",
      "  vertex 3: position0=(10,70,1) texcoord0=(0,0.3125)",
      "SetRenderState state=56 value=0",
      // The three-texture quad: samplers 1 and 2 addressed, the pass, constants, textures, the
      // quad, culling, the samplers cleared.
      "SetSamplerState sampler=1 state=0 value=2",
      "SetSamplerState sampler=1 state=4 value=2",
      "SetSamplerState sampler=2 state=0 value=2",
      "SetSamplerState sampler=2 state=4 value=2",
      "SetVertexShader program=none",
      "SetPixelShader program=none",
      "SetVertexFloatConstants count=1 first=0 mask=0x8000000000000000",
      "SetVertexFloatConstants count=1 first=1 mask=0x8000000000000000",
      "SetVertexDeclaration declaration=s0+0:float3:position0",
      "SetTexture sampler=0 texture=0",
      "SetTexture sampler=1 texture=0",
      "SetTexture sampler=2 texture=0",
      "DrawVertices stride=20 type=13 vertices=4",
      "  vertex 0: position0=(10,20,1) texcoord0=(0,0)",
      "  vertex 1: position0=(110,20,1) texcoord0=(1,0)",
      "  vertex 2: position0=(110,70,1) texcoord0=(1,1)",
      "  vertex 3: position0=(10,70,1) texcoord0=(0,1)",
      "SetRenderState state=56 value=0",
      "SetTexture sampler=0 texture=0",
      "SetTexture sampler=1 texture=0",
      "SetTexture sampler=2 texture=0",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace game
