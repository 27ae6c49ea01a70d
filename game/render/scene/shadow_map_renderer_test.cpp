#include "game/render/scene/shadow_map_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "console/gfxutil/matrix_multiply.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "game/app/mode_kind.h"
#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/object_registry.h"
#include "game/render/locked_word_queue.h"
#include "game/render/render_node_test_support.h"
#include "game/render/render_slots.h"
#include "game/render/render_state_block.h"
#include "game/render/render_thread_work_queue.h"
#include "game/render/scene/shadow_map_constants.h"
#include "game/render/scene/vtable_only_base.h"
#include "game/render/scene_render_state.h"
#include "game/render/stages/line_strip.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"

namespace game {

namespace {
// What the caster objects saw: their category and render state 9 while they drew.
std::vector<std::pair<u32, u32>> casterDraws;
}  // namespace

// A caster: a second-table object whose draw notes its category.
void ShadowTestCasterDraw(u32 object) {
  casterDraws.emplace_back(guest::View<RegisteredObjectSecondary>(object)->category,
                           GetStencilEnable(*RenderStateBlockInstance));
}
void ShadowTestCasterDelete(u32 object, u32 flags) { RegisteredObjectSecondary::DeletingDestructor(object, flags); }
GUEST_FUNCTION_AUTO(ShadowTestCasterDraw);
GUEST_FUNCTION_AUTO(ShadowTestCasterDelete);
GUEST_CLASS_TABLE(ShadowTestCasterTable, {ShadowTestCasterDelete, ShadowTestCasterDraw});

namespace {

using render_testing::RecordedCommand;
using CommandIds = std::vector<u32>;

constexpr u32 kTable1Category = 22;
constexpr u32 kTable2Category = 0;
constexpr u32 kBlack = 0xFF000000;

const CommandIds kStandardPass = {37, 40, 36, 39, 52, 53, 36, 39, 52};
const CommandIds kTrapezoidPass = {37, 40, 36, 39, 52, 53, 36, 39};

class ShadowMapRendererTest : public render_testing::RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    CreateObjectRegistry(32);
    ConfigureObjectRegistry(31, 48, 16, 16, 4);
    workQueue_ = RenderThreadWorkQueue::Construct(OperatorNew(sizeof(RenderThreadWorkQueue)));
    releaseQueue_ = LockedWordQueue::Construct(OperatorNew(sizeof(LockedWordQueue)));
    state_ = SceneRenderState::Construct(OperatorNew(sizeof(SceneRenderState)));
    *SceneRenderStateInstance = state_;
    casterDraws.clear();
  }
  void TearDown() override {
    casterDraws.clear();
    SetThreadRenderSlotB(0);
    SetThreadSlotTransform(0, 0);
    SetThreadRenderWord(0);
    DestroyObjectRegistry();
    RenderNodeTest::TearDown();
  }

  static u32 Make() {
    return ShadowMapRenderer::Construct(OperatorNew(sizeof(ShadowMapRenderer)), kTable1Category, kTable2Category);
  }
  // The render thread's drain of its work queue.
  void DrainWorkQueue() const { RenderThreadWorkQueue::RunEndOfPassCalls(workQueue_); }
  u32 Ready() {
    const u32 renderer = Make();
    DrainWorkQueue();
    Clear();
    return renderer;
  }
  static ShadowMapRenderer* R(u32 renderer) { return guest::View<ShadowMapRenderer>(renderer); }
  SceneRenderState* S() const { return guest::View<SceneRenderState>(state_); }
  static u32 Caster(u32 category) {
    const u32 object = OperatorNew(sizeof(RegisteredObjectSecondary));
    RegisteredObjectSecondary::Construct(object, category, 1);
    guest::View<RegisteredObjectSecondary>(object)->classTable = ShadowTestCasterTable.address();
    return object;
  }
  static std::vector<u32> CasterCategories() {
    std::vector<u32> categories;
    for (const auto& [category, state] : casterDraws) categories.push_back(category);
    return categories;
  }
  CommandIds IdsOf(u32 id) const {
    CommandIds found;
    for (const RecordedCommand& c : Commands()) {
      if (c.id == id) found.push_back(c.id);
    }
    return found;
  }
  std::vector<RecordedCommand> Named(u32 id) const {
    std::vector<RecordedCommand> found;
    for (const RecordedCommand& c : Commands()) {
      if (c.id == id) found.push_back(c);
    }
    return found;
  }
  static CommandIds Concat(std::initializer_list<CommandIds> parts) {
    CommandIds all;
    for (const CommandIds& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
  static u32 FreeBytes() {
    guest::StackFrame frame;
    const u32 statistics = frame.Alloc(sizeof(HeapStatistics));
    GetHeapStatistics(0, statistics);
    return guest::View<HeapStatistics>(statistics)->notAllocatedBytes;
  }

  u32 workQueue_ = 0;
  u32 releaseQueue_ = 0;
  u32 state_ = 0;
};

TEST_F(ShadowMapRendererTest, ConstructionRegistersPublishesAndWaitsForItsTargets) {
  SetThreadRenderWord(1);
  const u32 renderer = Make();
  EXPECT_EQ(*ShadowMapRendererInstance, renderer);
  EXPECT_EQ(guest::Load32(renderer), ShadowMapRendererTable.address());
  EXPECT_EQ(R(renderer)->secondary.active, 0u) << "created inactive";
  EXPECT_EQ(R(renderer)->primary.active, 1u);
  EXPECT_EQ(GetThreadRenderWord(), 0u);
  EXPECT_EQ(R(renderer)->mode, 1u);
  EXPECT_EQ(R(renderer)->mapWidth, 1024u);
  EXPECT_EQ(R(renderer)->nearOffset, -500);
  EXPECT_EQ(R(renderer)->farOffset, 500);

  // Until the render thread has made the targets, neither pass does anything.
  S()->contexts[0].frameFlags = 5;
  R(renderer)->mode = 0;
  ShadowMapRenderer::Update(renderer);
  ShadowMapRenderer::Draw(renderer);
  EXPECT_EQ(S()->contexts[0].frameFlags, 5u);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(R(renderer)->standardMapTexture, 0u);

  // The registry's passes reach it through its second and third class tables.
  std::thread renderThread([this] { DrainWorkQueue(); });
  renderThread.join();
  EXPECT_EQ(R(renderer)->resourcesReady, 1u);
  for (u32 i = 0; i < ShadowMapRenderer::kTargetCount; ++i) {
    EXPECT_NE(guest::Load32(renderer + offsetof(ShadowMapRenderer, standardMapTexture) + 4 * i), 0u) << i;
  }
  console::graphics::ResourceInfo info{};
  ASSERT_TRUE(console::graphics::DescribeResource(R(renderer)->standardMapTexture, &info));
  EXPECT_EQ(info.format, console::graphics::kFormatFloat32);
  ASSERT_TRUE(console::graphics::DescribeResource(R(renderer)->diagramTexture, &info));
  EXPECT_EQ(info.format, console::graphics::kFormatArgb8);
  EXPECT_EQ(info.width, 1024u);

  R(renderer)->secondary.active = 1;
  UpdateObjectRegistry();
  EXPECT_EQ(S()->shadowMode, 0u) << "the first table's update ran";
  EXPECT_EQ(S()->contexts[0].frameFlags, 0u);
  DrawRegistryCategory(kTable2Category);
  EXPECT_EQ(DrawIds(), kStandardPass) << "the second table's draw ran";
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, DepthSurfacesStartAfterTheColourSurface) {
  EXPECT_EQ(ShadowMapDepthTile(1024, 1024), 832u);
  EXPECT_EQ(ShadowMapDepthTile(512, 512), 224u);  // 560 x 512 x 4 / 5120
  EXPECT_EQ(ShadowMapDepthTile(1, 1), 1u);
}

TEST_F(ShadowMapRendererTest, AFailedTargetIsLeftZeroAndItsPassSkipped) {
  const u32 renderer = Make();
  R(renderer)->mapWidth = 9000;  // larger than any texture the graphics runtime makes
  DrainWorkQueue();
  Clear();
  EXPECT_EQ(R(renderer)->resourcesReady, 1u);
  EXPECT_EQ(R(renderer)->standardMapTexture, 0u);
  EXPECT_EQ(R(renderer)->standardColourSurface, 0u);
  EXPECT_EQ(R(renderer)->trapezoidDepthSurface, 0u);
  EXPECT_NE(R(renderer)->diagramTexture, 0u);
  R(renderer)->mode = 0;
  ShadowMapRenderer::Draw(renderer);
  EXPECT_TRUE(Commands().empty()) << "no null target is bound";
  R(renderer)->mode = 1;
  R(renderer)->diagramEnabled = 1;
  ShadowMapRenderer::Draw(renderer);
  EXPECT_FALSE(IdsOf(18).empty()) << "the diagram's own targets exist";
  for (const RecordedCommand& c : Named(36)) {
    EXPECT_NE(c.W(1), renderer + offsetof(ShadowMapRenderer, standardColourSurface));
    EXPECT_NE(c.W(1), renderer + offsetof(ShadowMapRenderer, trapezoidColourSurface));
  }
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TheModeChoosesThePasses) {
  const u32 renderer = Ready();
  struct Case {
    u32 mode, diagram;
    CommandIds expected;
  };
  CommandIds diagram = {37, 40, 36, 39, 52};
  for (u32 i = 0; i < 21; ++i) diagram.insert(diagram.end(), {19, 18});
  diagram.insert(diagram.end(), {53, 36, 39, 52});
  const Case cases[] = {
      {0, 0, kStandardPass},
      {0, 1, kStandardPass},
      {1, 0, kTrapezoidPass},
      {1, 1, Concat({kStandardPass, diagram, kTrapezoidPass})},
      {2, 1, {}},
      {7, 0, {}},
  };
  for (const Case& c : cases) {
    R(renderer)->mode = c.mode;
    R(renderer)->diagramEnabled = c.diagram;
    Clear();
    ShadowMapRenderer::Draw(renderer);
    EXPECT_EQ(DrawIds(), c.expected) << "mode " << c.mode << " diagram " << c.diagram;
  }
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, APassBindsItsTargetsCopiesThemAndPublishes) {
  const u32 renderer = Ready();
  R(renderer)->mode = 0;
  ShadowMapRenderer::Update(renderer);
  ShadowMapRenderer::Draw(renderer);
  const auto c = Commands();
  std::vector<RecordedCommand> pass;
  for (const auto& command : c) {
    if (command.id != 3 && command.id != 4) pass.push_back(command);
  }
  ASSERT_EQ(pass.size(), kStandardPass.size());
  EXPECT_EQ(pass[0].W(1), renderer + offsetof(ShadowMapRenderer, savedColourSurface));
  EXPECT_EQ(pass[1].W(0), renderer + offsetof(ShadowMapRenderer, savedDepthSurface));
  EXPECT_EQ(pass[2].W(1), renderer + offsetof(ShadowMapRenderer, standardColourSurface));
  EXPECT_EQ(pass[3].W(0), renderer + offsetof(ShadowMapRenderer, standardDepthSurface));
  EXPECT_EQ(pass[4].W(2), 63u);
  EXPECT_EQ(pass[4].W(3), kBlack);
  EXPECT_EQ(pass[4].F(4), 1.0f);
  EXPECT_EQ(pass[5].W(0), 0u) << "resolve source 0 copies the colour";
  EXPECT_EQ(pass[5].W(2), R(renderer)->standardMapTexture);
  EXPECT_EQ(pass[6].W(1), renderer + offsetof(ShadowMapRenderer, savedColourSurface));
  EXPECT_EQ(pass[8].W(3), kBlack);

  EXPECT_EQ(S()->standardShadowMap, R(renderer)->standardMapTexture);
  EXPECT_EQ(S()->shadowReceiverParameter, static_cast<f32>(*kDefaultReceiverParameter));
  EXPECT_EQ(S()->contexts[0].shadowCasterParameter, static_cast<f32>(*kDefaultCasterParameter));
  EXPECT_EQ(std::memcmp(&S()->shadowLightMatrix, &R(renderer)->lightViewMatrix, sizeof(Matrix44)), 0);
  EXPECT_EQ(S()->lightNearDistance, 500.0f);
  EXPECT_EQ(S()->lightFarDistance, 1500.0f);
  // The caster matrix is the light view's view-projection.
  guest::StackFrame frame;
  const u32 product = frame.Alloc(sizeof(Matrix44));
  console::gfxutil::MatrixMultiply(product, renderer + offsetof(ShadowMapRenderer, lightViewMatrix),
                                   renderer + offsetof(ShadowMapRenderer, lightProjectionMatrix));
  EXPECT_EQ(std::memcmp(&S()->shadowCasterMatrix, guest::HostAddress(product), sizeof(Matrix44)), 0);

  // The trapezoidal pass: its own targets, a white clear, no clear after the rebind, the size.
  R(renderer)->mode = 1;
  S()->shadowMapWidth = 0.0f;
  Clear();
  ShadowMapRenderer::Draw(renderer);
  const auto clears = Named(52);
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].W(3), 0xFFFFFFFFu);
  EXPECT_EQ(Named(36)[0].W(1), renderer + offsetof(ShadowMapRenderer, trapezoidColourSurface));
  EXPECT_EQ(S()->trapezoidShadowMap, R(renderer)->trapezoidMapTexture);
  EXPECT_EQ(S()->shadowMapWidth, 1024.0f);
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TheResolveSourceSelectsTheCopy) {
  const u32 renderer = Ready();
  R(renderer)->mode = 0;
  for (auto [source, flags] : {std::pair{0u, 0u}, std::pair{1u, 4u}, std::pair{2u, 99u}, std::pair{7u, 99u}}) {
    R(renderer)->resolveSource = source;
    S()->standardShadowMap = 0;
    Clear();
    ShadowMapRenderer::Draw(renderer);
    const auto copies = Named(53);
    if (flags == 99) {
      EXPECT_TRUE(copies.empty()) << source;
      EXPECT_EQ(IdsOf(52).size(), 2u) << "still drawn";
    } else {
      ASSERT_EQ(copies.size(), 1u) << source;
      EXPECT_EQ(copies[0].W(0), flags);
    }
    EXPECT_EQ(S()->standardShadowMap, R(renderer)->standardMapTexture) << "published either way";
  }
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, HeldReferencesAreReleasedOnlyWhenThereAreAny) {
  const u32 renderer = Ready();
  R(renderer)->mode = 0;
  ShadowMapRenderer::Draw(renderer);
  EXPECT_TRUE(IdsOf(49).empty());
  R(renderer)->savedColourSurface = 0x1234;
  Clear();
  ShadowMapRenderer::Draw(renderer);
  ASSERT_EQ(Named(49).size(), 1u);
  EXPECT_EQ(Named(49)[0].W(0), renderer + offsetof(ShadowMapRenderer, savedColourSurface));
  R(renderer)->savedDepthSurface = 0x5678;
  Clear();
  ShadowMapRenderer::Draw(renderer);
  EXPECT_EQ(Named(49).size(), 2u);
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, APassPutsBackTheThreadsViewLockAndStates) {
  const u32 renderer = Ready();
  const u32 view = RenderView::Construct(OperatorNew(sizeof(RenderView)));
  const u32 block = Block();
  for (u32 mode : {0u, 1u}) {
    for (u32 lock : {0u, 1u}) {
      SetThreadRenderSlotB(0);
      SetThreadSlotTransform(0, view);
      SetThreadRenderSlotB(lock);
      SetRenderState8(block, 0);
      SetRenderState1(block, 1);
      R(renderer)->mode = mode;
      R(renderer)->contextStateSwitch = 1;
      ShadowMapRenderer::Draw(renderer);
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " lock " << lock);
      EXPECT_EQ(GetThreadRenderSlotB(), lock);
      EXPECT_EQ(GetThreadRenderSlotA(), view);
      EXPECT_EQ(GetRenderState8(block), 0u);
      EXPECT_EQ(GetStencilEnable(block), 0u);
      EXPECT_EQ(GetRenderState1(block), mode == 0 ? 1u : 0u) << "the trapezoidal pass leaves state 1 at 0";
    }
  }
  SetThreadRenderSlotB(0);
  RenderView::Delete(view, 1);
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TheCasterCategoriesFollowTheSetAndTheModeKind) {
  const u32 renderer = Ready();
  for (u32 category : {3u, 13u, 19u, 22u, 23u, 24u, 25u, 34u, 20u}) Caster(category);
  struct Case {
    u32 set, modeKind;
    std::vector<u32> expected;
  };
  const Case cases[] = {
      {0, kStartupModeKind, {3, 22, 23, 24, 13, 19, 25}},
      {0, 7, {3, 22, 23, 24, 13, 19, 25, 34}},
      {1, kStartupModeKind, {13, 19}},
      {1, 5, {13, 19, 34}},
      {2, kStartupModeKind, {13, 19, 25}},
  };
  const u32 savedKind = *CurrentModeKind;
  for (const Case& c : cases) {
    *CurrentModeKind = c.modeKind;
    R(renderer)->categorySet = c.set;
    casterDraws.clear();
    ShadowMapRenderer::DrawCasterCategories(renderer);
    EXPECT_EQ(CasterCategories(), c.expected) << "set " << c.set << " mode kind " << c.modeKind;
  }
  *CurrentModeKind = savedKind;
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TheContextSwitchMarksTheCharacterCategories) {
  const u32 renderer = Ready();
  for (u32 category : {3u, 13u, 25u}) Caster(category);
  const u32 block = Block();
  R(renderer)->contextStateSwitch = 0;
  Clear();
  ShadowMapRenderer::DrawCasterCategories(renderer);
  EXPECT_EQ(casterDraws, (std::vector<std::pair<u32, u32>>{{3, 0}, {13, 0}, {25, 0}}));
  EXPECT_TRUE(Commands().empty()) << "render state 9 untouched, nothing recorded";

  casterDraws.clear();
  R(renderer)->contextStateSwitch = 1;
  SetThreadRenderSlotB(0);
  ShadowMapRenderer::DrawCasterCategories(renderer);
  EXPECT_EQ(casterDraws, (std::vector<std::pair<u32, u32>>{{3, 0}, {13, 2}, {25, 1}}));
  EXPECT_EQ(GetStencilEnable(block), 1u);
  EXPECT_EQ(GetThreadRenderSlotB(), 1u) << "the switch leaves the lock set";
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, ModeTwoOnlyResetsTheFrameFlags) {
  const u32 renderer = Ready();
  R(renderer)->mode = 2;
  S()->contexts[0].frameFlags = 3;
  S()->contexts[1].frameFlags = 4;
  S()->shadowMode = 9;
  R(renderer)->trapezoidMatrix.m[0][1] = 5.0f;
  ShadowMapRenderer::Update(renderer);
  EXPECT_EQ(S()->contexts[0].frameFlags, 0u);
  EXPECT_EQ(S()->contexts[1].frameFlags, 0u);
  EXPECT_EQ(S()->shadowMode, 9u);
  EXPECT_EQ(R(renderer)->trapezoidMatrix.m[0][1], 5.0f);
  ShadowMapRenderer::Draw(renderer);
  EXPECT_TRUE(Commands().empty());
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TheLightFollowsTheAnglesAndTurnsWithTheCamera) {
  const u32 renderer = Ready();
  ShadowMapRenderer::ComputeLightView(renderer);
  const maths::Float4 alone = maths::LoadFloat4(renderer + offsetof(ShadowMapRenderer, lightDirection));
  EXPECT_LT(alone[1], 0.0f) << "the default light shines downwards";

  // A camera turned by a quarter turn about the vertical axis turns the light with it.
  const u32 camera = RenderView::Construct(OperatorNew(sizeof(RenderView)));
  Matrix44::SetRotationY(camera + offsetof(RenderView, viewMatrix), -1.5707964f);
  RenderView::UpdateMatrices(camera);
  guest::View<Renderer>(renderer_)->currentView = camera;
  ShadowMapRenderer::ComputeLightView(renderer);
  const maths::Float4 turned = maths::LoadFloat4(renderer + offsetof(ShadowMapRenderer, lightDirection));
  EXPECT_NEAR(turned[1], alone[1], 1e-5f);
  EXPECT_NEAR(turned[0] * turned[0] + turned[2] * turned[2], alone[0] * alone[0] + alone[2] * alone[2], 1e-5f);
  EXPECT_NEAR(turned[0] * alone[0] + turned[2] * alone[2], 0.0f, 1e-5f) << "a quarter turn";

  // Bit 0 clear: the angles alone.
  R(renderer)->lightFlags = 0;
  ShadowMapRenderer::ComputeLightView(renderer);
  const maths::Float4 fixed = maths::LoadFloat4(renderer + offsetof(ShadowMapRenderer, lightDirection));
  for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(fixed[k], alone[k], 1e-6f);

  // The light's view looks along the direction: the direction maps onto the view's +z axis.
  guest::StackFrame frame;
  const u32 d = frame.Alloc(16);
  maths::StoreFloat4(d, {fixed[0], fixed[1], fixed[2], 0.0f});
  TransformVector4InPlace(d, renderer + offsetof(ShadowMapRenderer, lightViewMatrix));
  EXPECT_NEAR(guest::LoadF32(d), 0.0f, 1e-5f);
  EXPECT_NEAR(guest::LoadF32(d + 4), 0.0f, 1e-5f);
  EXPECT_NEAR(guest::LoadF32(d + 8), 1.0f, 1e-5f);
  guest::View<Renderer>(renderer_)->currentView = 0;
  RenderView::Delete(camera, 1);
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, UpdatePublishesTheModeAndTheTrapezoidMatrix) {
  const u32 renderer = Ready();
  const u32 camera = RenderView::Construct(OperatorNew(sizeof(RenderView)));
  RenderView::UpdateMatrices(camera);
  guest::View<Renderer>(renderer_)->currentView = camera;
  R(renderer)->mode = 1;
  ShadowMapRenderer::Update(renderer);
  EXPECT_EQ(S()->shadowMode, 1u);
  EXPECT_EQ(S()->shadowMapHeight, 1024.0f);
  EXPECT_EQ(std::memcmp(&S()->sceneMatrix, &R(renderer)->trapezoidMatrix, sizeof(Matrix44)), 0);
  for (const Vector4& m : R(renderer)->mappedCorners) EXPECT_NEAR(std::fabs(m.x / m.w), 1.0f, 1e-3f);
  R(renderer)->mode = 0;
  ShadowMapRenderer::Update(renderer);
  EXPECT_EQ(S()->shadowMode, 0u);
  EXPECT_EQ(S()->sceneMatrix.m[0][0], 1.0f);
  EXPECT_EQ(S()->sceneMatrix.m[3][1], 0.0f) << "mode 0 publishes the identity";
  guest::View<Renderer>(renderer_)->currentView = 0;
  RenderView::Delete(camera, 1);
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TheDiagramDrawsTheConstructionAndLeavesCullingOn) {
  const u32 renderer = Ready();
  const u32 block = Block();
  SetRenderState8(block, 0);
  for (u32 k = 0; k < 4; ++k) {
    R(renderer)->trapezoid[k].x = static_cast<f32>(k);
    R(renderer)->trapezoid[k].w = 1.0f;
  }
  Clear();
  ShadowMapRenderer::RenderTrapezoidDiagram(renderer);
  EXPECT_EQ(GetRenderState8(block), 1u);
  const auto strips = Named(18);
  ASSERT_EQ(strips.size(), 21u);
  // Strip 15 is the trapezoid's first edge, corners 0 and 1, in its colour.
  const RecordedCommand& edge = strips[14];
  EXPECT_EQ(edge.W(0), kLineStripPrimitive);
  EXPECT_EQ(edge.W(1), 2u);
  EXPECT_EQ(edge.F(4 + 0), 0.0f);
  EXPECT_EQ(edge.F(4 + 5), 1.0f);
  EXPECT_EQ(edge.W(4 + 4), kDiagramTrapezoidColours[0]);
  // The two axes, from 1 to the search floor.
  const RecordedCommand& axis = strips[20];
  EXPECT_EQ(axis.F(4 + 0), 1.0f);
  EXPECT_EQ(axis.F(4 + 5), static_cast<f32>(*kSearchFloor));
  EXPECT_EQ(axis.W(4 + 4), kDiagramAxisColour);
  const auto copy = Named(53);
  ASSERT_EQ(copy.size(), 1u);
  EXPECT_EQ(copy[0].W(2), R(renderer)->diagramTexture);
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

TEST_F(ShadowMapRendererTest, TeardownHandsTheTargetsToTheReleaseLists) {
  const LockedWordQueue* q = guest::View<LockedWordQueue>(releaseQueue_);
  // Never made: nine zero words.
  u32 renderer = Make();
  S()->standardShadowMap = 7;
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
  EXPECT_EQ(*ShadowMapRendererInstance, 0u);
  EXPECT_EQ(S()->standardShadowMap, 0u) << "the scene state's map words are cleared";
  EXPECT_EQ(q->listCount[2], 3u);
  EXPECT_EQ(q->listCount[8], 6u);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(q->lists[2][i], 0u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(q->lists[8][i], 0u);
  LockedWordQueue::ReleaseSingleLists(releaseQueue_);

  // Made: the words themselves, in order, and the registry no longer holds the renderer.
  renderer = Ready();
  const ShadowMapRenderer made = *R(renderer);
  *SceneRenderStateInstance = 0;
  S()->trapezoidShadowMap = 9;
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
  EXPECT_EQ(S()->trapezoidShadowMap, 9u) << "no scene state: nothing cleared";
  EXPECT_EQ(q->lists[8][0], made.standardDepthSurface);
  EXPECT_EQ(q->lists[2][0], made.standardMapTexture);
  EXPECT_EQ(q->lists[8][1], made.standardColourSurface);
  EXPECT_EQ(q->lists[2][1], made.diagramTexture);
  EXPECT_EQ(q->lists[2][2], made.trapezoidMapTexture);
  EXPECT_EQ(q->lists[8][5], made.trapezoidDepthSurface);
  UpdateObjectRegistry();
  DrawRegistryCategory(kTable2Category);
  EXPECT_TRUE(Commands().empty());
  LockedWordQueue::ReleaseSingleLists(releaseQueue_);
}

TEST_F(ShadowMapRendererTest, DeletingWithFlagsZeroKeepsTheMemory) {
  const u32 renderer = Make();
  const u32 before = FreeBytes();
  ShadowMapRenderer::DeletingDestructor(renderer, 0);
  EXPECT_EQ(FreeBytes(), before);
  EXPECT_EQ(guest::Load32(renderer), VtableOnlyBaseTable.address());
  FreeHeapBlock(renderer, 1);
  EXPECT_GT(FreeBytes(), before);
  // Through the second part's table entry: the part's address goes back to the renderer.
  const u32 other = Make();
  guest::CallVirtual<void>(other + ShadowMapRenderer::kSecondaryOffset, 0, 1u);
  EXPECT_EQ(*ShadowMapRendererInstance, 0u);
  LockedWordQueue::ReleaseSingleLists(releaseQueue_);
}

TEST_F(ShadowMapRendererTest, SetActiveSwitchesTheDrawAndTheThreadsRenderWord) {
  const u32 renderer = Ready();
  ShadowMapRenderer::SetActive(renderer, 1);
  EXPECT_EQ(R(renderer)->secondary.active, 1u);
  EXPECT_EQ(GetThreadRenderWord(), 1u);
  ShadowMapRenderer::SetActive(renderer, 0);
  EXPECT_EQ(R(renderer)->secondary.active, 0u);
  EXPECT_EQ(GetThreadRenderWord(), 0u);
  DrawRegistryCategory(kTable2Category);
  EXPECT_TRUE(Commands().empty()) << "an inactive renderer is not drawn";
  ShadowMapRenderer::DeletingDestructor(renderer, 1);
}

}  // namespace
}  // namespace game
