#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "game/core/allocation.h"
#include "game/render/display_modes.h"
#include "game/render/engine_slot_test_support.h"
#include "game/render/render_slots.h"
#include "game/render/render_test_support.h"
#include "game/render/render_view.h"
#include "game/render/scene_node.h"
#include "game/system/job_manager.h"
#include "game/system/thread.h"
#include "runtime/cpu/call.h"
#include "runtime/cpu/stack_frame.h"

namespace game {
namespace {

using render_testing::AsSlot;

class RenderViewTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
  }
  void TearDown() override {
    SetThreadRenderSlotB(0);
    RenderTest::TearDown();
  }

  static u32 NewView() { return RenderView::Construct(OperatorNew(sizeof(RenderView))); }
  static u32 NewNode() { return SceneNode::Construct(OperatorNew(sizeof(SceneNode))); }
  static std::vector<f32> Row(const Matrix44& m, u32 r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }
  static void SetTranslation(u32 node, f32 x, f32 y, f32 z) {
    Matrix44& m = guest::View<SceneNode>(node)->local;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
  }
  // Links `child` at the front of `parent`'s children.
  static void Link(u32 parent, u32 child) {
    guest::View<SceneNode>(child)->parent = parent;
    guest::View<SceneNode>(child)->nextSibling = static_cast<u32>(guest::View<SceneNode>(parent)->firstChild);
    guest::View<SceneNode>(parent)->firstChild = child;
  }
  Renderer* R() const { return guest::View<Renderer>(renderer_); }

  u32 renderer_ = 0;
};

TEST_F(RenderViewTest, ANewViewHasItsDefaultsAndTheRenderersViewport) {
  const u32 view = NewView();
  const RenderView* v = guest::View<RenderView>(view);
  EXPECT_EQ(v->node.classTable, RenderViewTable.address());
  EXPECT_EQ(v->node.attachmentIndex, -1);
  EXPECT_EQ((std::vector<s32>{v->viewport[0], v->viewport[1], v->viewport[2], v->viewport[3]}),
            (std::vector<s32>{0, 0, 1280, 720}));
  EXPECT_EQ(static_cast<f32>(v->nearDistance), 1.0f);
  EXPECT_EQ(static_cast<f32>(v->farDistance), static_cast<f32>(*DefaultFarDistance));
  EXPECT_EQ(Row(v->viewProjection, 3), (std::vector<f32>{0, 0, 0, 1}));
  EXPECT_EQ((std::vector<f32>{v->scale[0], v->scale[1], v->scale[2], v->scale[3]}), (std::vector<f32>{1, 1, 1, 0}));
  EXPECT_EQ((std::vector<f32>{v->forward[0], v->forward[1], v->forward[2], v->forward[3]}),
            (std::vector<f32>{0, 0, 0, 1}));
}

TEST_F(RenderViewTest, TheProjectionDistanceTakesTheLargerSideOfTheViewport) {
  const u32 view = NewView();
  const f32 k = *ViewAngleFactor;
  const f32 fov = 1.2f;
  RenderView::SetFieldOfView(view, fov);
  const f32 cot = std::cos(k * fov) / std::sin(k * fov);
  struct Case {
    s32 width, height, dim;
  };
  for (const Case& c : {Case{640, 480, 640}, Case{480, 640, 640}, Case{500, 500, 500}, Case{-5, 300, 300}}) {
    RenderView::SetViewport(view, 0, 0, c.width, c.height);
    EXPECT_FLOAT_EQ(guest::View<RenderView>(view)->projectionDistance, k * static_cast<f32>(c.dim) * cot) << c.width;
  }
}

TEST_F(RenderViewTest, ThePerspectiveMatrixIsLeftHanded) {
  guest::StackFrame frame;
  const u32 matrix = frame.Alloc(64);
  BuildPerspectiveMatrix(matrix, 1.0f, 2.0f, 2.0f, 10.0f);
  const Matrix44& m = *guest::View<Matrix44>(matrix);
  const f32 y = std::cos(0.5f) / std::sin(0.5f);
  EXPECT_FLOAT_EQ(m.m[0][0], y / 2.0f);
  EXPECT_FLOAT_EQ(m.m[1][1], y);
  EXPECT_FLOAT_EQ(m.m[2][2], 10.0f / 8.0f);
  EXPECT_EQ(static_cast<f32>(m.m[2][3]), 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -20.0f / 8.0f);
  EXPECT_EQ(static_cast<f32>(m.m[3][3]), 0.0f);
  EXPECT_EQ(static_cast<f32>(m.m[0][1]), 0.0f);
}

TEST_F(RenderViewTest, PointsOnTheViewAxisProjectToTheScreenCentreAtAnyDepth) {
  const u32 view = NewView();
  SetTranslation(view, 5.0f, -2.0f, 3.0f);
  RenderView::Update(view);
  // On the axis at several depths, one above it and one to its right.
  const u32 source = OperatorNew(5 * 16), destination = OperatorNew(5 * 16);
  const f32 points[5][4] = {{5, -2, 13, 1}, {5, -2, 53, 1}, {5, -2, 1003, 1}, {5, 2, 13, 1}, {9, -2, 13, 1}};
  for (u32 i = 0; i < 5; ++i) {
    for (u32 c = 0; c < 4; ++c) guest::StoreF32(source + 16 * i + 4 * c, points[i][c]);
  }
  RenderView::ProjectPoints(view, destination, source, 5);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(guest::LoadF32(destination + 16 * i), 640.0f) << i;
    EXPECT_FLOAT_EQ(guest::LoadF32(destination + 16 * i + 4), 360.0f) << i;
  }
  const f32 above = guest::LoadF32(destination + 48 + 4), right = guest::LoadF32(destination + 64);
  // The projection's y row carries the axis factor's sign.
  EXPECT_EQ(above < 360.0f, static_cast<f32>(*ViewAxisFactor) > 0.0f);
  EXPECT_GT(right, 640.0f);
  // A count of 0 or less writes nothing.
  std::memset(guest::HostAddress(destination), 0xAB, 16);
  RenderView::ProjectPoints(view, destination, source, 0);
  RenderView::ProjectPoints(view, destination, source, -3);
  EXPECT_EQ(guest::Load32(destination), 0xABABABABu);
}

TEST_F(RenderViewTest, AnyAspectSelectorButZeroIsTheWideOneAndEveryUpdateBuildsAfresh) {
  const u32 view = NewView();
  const RenderView* v = guest::View<RenderView>(view);
  DisplayRecordData->aspectSelector = 0;
  RenderView::Update(view);
  const std::vector<f32> standard = Row(v->projection, 0);
  DisplayRecordData->aspectSelector = 1;
  RenderView::Update(view);
  const std::vector<f32> wide = Row(v->projection, 0);
  const std::vector<f32> wideY = Row(v->projection, 1);
  EXPECT_FLOAT_EQ(standard[0] / wide[0], (16.0f / 9.0f) / (4.0f / 3.0f));
  DisplayRecordData->aspectSelector = 2;
  RenderView::Update(view);
  RenderView::Update(view);
  EXPECT_EQ(Row(v->projection, 0), wide);
  EXPECT_EQ(Row(v->projection, 1), wideY);
}

TEST_F(RenderViewTest, OrientationGivesYawPitchAndTheUpsideDownOffset) {
  const u32 view = NewView();
  RenderView* v = guest::View<RenderView>(view);
  // Turned about y by a quarter turn: the forward axis is world x.
  Matrix44::SetRotationY(guest::AddressOf(&v->node.local), 0.5f);
  RenderView::Update(view);
  EXPECT_NEAR(static_cast<f32>(v->yaw), std::atan2(static_cast<f32>(v->node.world.m[2][0]),
                                                   static_cast<f32>(v->node.world.m[2][2])), 1e-6);
  EXPECT_NEAR(static_cast<f32>(v->forward[0]), static_cast<f32>(v->node.world.m[2][0]), 1e-6);
  EXPECT_NEAR(static_cast<f32>(v->pitch), 0.0f, 1e-6);
  // Tilted: pitch is minus the arc sine of the forward axis' y.
  Matrix44::SetRotationX(guest::AddressOf(&v->node.local), 0.3f);
  RenderView::Update(view);
  const f32 c = v->node.world.m[2][1];
  EXPECT_NEAR(static_cast<f32>(v->pitch), -std::asin(c), 1e-6);
  // Upside down: r + the offset.
  Matrix44::SetRotationX(guest::AddressOf(&v->node.local), 2.8f);
  RenderView::Update(view);
  ASSERT_LT(static_cast<f32>(v->node.world.m[1][1]), 0.0f);
  EXPECT_NEAR(static_cast<f32>(v->pitch), std::asin(static_cast<f32>(v->node.world.m[2][1])) +
                                              static_cast<f32>(*PitchUpsideDownOffset), 1e-5);
  // A forward axis out of the arc sine's range.
  v->node.world.m[2][1] = 1.5f;
  RenderView::UpdateOrientation(view);
  EXPECT_EQ(static_cast<f32>(v->pitch), static_cast<f32>(*PitchOutOfRange));
}

TEST_F(RenderViewTest, SlotTransformsFollowTheViewUnlessTheSlotIsLocked) {
  const u32 view = NewView();
  SetTranslation(view, 1, 2, 3);
  RenderView::Update(view);
  const RenderView* v = guest::View<RenderView>(view);
  // A locked slot: neither call changes anything, not even the renderer's current view.
  SetThreadRenderSlotB(1);
  SetThreadSlotTransform(0, view);
  UpdateThreadSlotTransform(renderer_, view);
  EXPECT_EQ(GetThreadRenderSlotA(), 0u);
  EXPECT_EQ(R()->currentView, 0u);
  SetThreadRenderSlotB(0);

  UpdateThreadSlotTransform(renderer_, view);
  EXPECT_EQ(GetThreadRenderSlotA(), view);
  EXPECT_EQ(R()->currentView, view);
  const Matrix44& slot = *guest::View<Matrix44>(GetThreadRenderSlot());
  for (u32 r = 0; r < 4; ++r) {
    EXPECT_EQ(Row(slot, r), Row(v->viewProjection, r)) << r;
    EXPECT_EQ(Row(R()->viewProjection, r), Row(v->viewProjection, r)) << r;
  }
  // View 0 clears the slot's view and keeps its matrix.
  SetThreadSlotTransform(0, 0);
  EXPECT_EQ(GetThreadRenderSlotA(), 0u);
  EXPECT_EQ(Row(slot, 3), Row(v->viewProjection, 3));
  EXPECT_EQ(&slot, &ThreadRenderSlotMatrices->entries[0]);
}

TEST_F(RenderViewTest, EachSlotHasItsOwnEntriesAndAThreadWithoutAWorkerUsesSlotZero) {
  SetThreadRenderWord(5);
  SetThreadSlotValue(6);
  SetThreadSlotTagWord(7);
  {
    AsSlot slot(1);
    EXPECT_EQ(GetThreadRenderWord(), 0u);
    SetThreadRenderWord(15);
    SetThreadSlotValue(16);
    SetThreadRenderSlotB(1);
    EXPECT_EQ(GetThreadRenderSlot(), guest::AddressOf(&ThreadRenderSlotMatrices->entries[1]));
    SetThreadRenderSlotB(0);
  }
  EXPECT_EQ(GetThreadRenderWord(), 5u);
  EXPECT_EQ(GetThreadSlotValue(), 6u);
  EXPECT_EQ(ThreadSlotTagWords->entries[0], 7u);
  EXPECT_EQ(ThreadRenderWords->entries[1], 15u);
  EXPECT_EQ(ThreadSlotValues->entries[1], 16u);
  // A slot past the tables finds nothing.
  AsSlot far(2);
  SetThreadRenderWord(99);
  EXPECT_EQ(GetThreadRenderWord(), 0u);
  EXPECT_EQ(GetThreadRenderSlot(), 0u);
  guest::StackFrame frame;
  SetThreadRenderSlot(0, frame.Alloc(64));
}

TEST_F(RenderViewTest, DestroyingAViewLeavesOnlyTheCallingSlotWithoutIt) {
  const u32 view = NewView();
  RenderView::Update(view);
  {
    AsSlot slot(1);
    UpdateThreadSlotTransform(renderer_, view);
  }
  UpdateThreadSlotTransform(renderer_, view);
  {
    // Slot 1 destroys it: slot 1 and the renderer lose it; slot 0 keeps it.
    AsSlot slot(1);
    guest::CallVirtual<void>(view, 0, 0u);
    EXPECT_EQ(GetThreadRenderSlotA(), 0u);
  }
  EXPECT_EQ(R()->currentView, 0u);
  EXPECT_EQ(GetThreadRenderSlotA(), view);
  // A view current nowhere leaves everything as it was.
  const u32 other = NewView();
  RenderView::Destruct(other);
  EXPECT_EQ(GetThreadRenderSlotA(), view);
}

TEST_F(RenderViewTest, TheOnScreenTestCountsTheMarginAndNoNumberAsOnScreen) {
  // The identity view-projection: the point itself, w = 1.
  Matrix44::SetIdentity(renderer_ + offsetof(Renderer, viewProjection));
  guest::StackFrame frame;
  const u32 point = frame.Alloc(16);
  struct Case {
    f32 x, y;
    u32 onScreen;
  };
  // A coordinate that is no number makes every projected coordinate none.
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  for (const Case& c : {Case{0.5f, 0.5f, 1}, Case{0.8f, 0.0f, 1}, Case{-0.8f, -0.8f, 1}, Case{0.81f, 0.0f, 0},
                        Case{0.0f, -0.81f, 0}, Case{nan, 0.0f, 1}, Case{nan, 5.0f, 1}}) {
    guest::StoreF32(point, c.x);
    guest::StoreF32(point + 4, c.y);
    guest::StoreF32(point + 8, 0.0f);
    EXPECT_EQ(Renderer::IsPointOnScreen(renderer_, point, 0.8f), c.onScreen) << c.x << "," << c.y;
  }
}

TEST_F(RenderViewTest, SceneNodesComputeWorldMatricesAndLeaveNoLinkBehindWhenDestroyed) {
  const u32 root = NewNode();
  SetTranslation(root, 1, 2, 3);
  SceneNode::UpdateWorldMatrix(root);
  EXPECT_EQ(Row(guest::View<SceneNode>(root)->world, 3), (std::vector<f32>{1, 2, 3, 1}));
  const u32 a = NewNode(), b = NewNode(), c = NewNode();
  Link(root, c);
  Link(root, b);
  Link(root, a);
  SetTranslation(b, 10, 0, 0);
  SceneNode::UpdateChildren(root);
  EXPECT_EQ(Row(guest::View<SceneNode>(b)->world, 3), (std::vector<f32>{11, 2, 3, 1}));
  // The middle child goes: the list is first, third.
  SceneNode::DeletingDestructor(b, 0);
  EXPECT_EQ(guest::View<SceneNode>(root)->firstChild, a);
  EXPECT_EQ(guest::View<SceneNode>(a)->nextSibling, c);
  EXPECT_EQ(guest::View<SceneNode>(b)->parent, 0u);
  // The parent goes: its children become roots.
  const u32 d = NewNode();
  Link(root, d);
  SceneNode::Destruct(root);
  for (u32 child : {a, c, d}) {
    EXPECT_EQ(guest::View<SceneNode>(child)->parent, 0u);
    EXPECT_EQ(guest::View<SceneNode>(child)->nextSibling, 0u);
  }
  EXPECT_EQ(guest::View<SceneNode>(root)->firstChild, 0u);
}

// The on-screen test runs on other threads while the view's owner installs views.
class RenderSlotThreadsTest : public RenderViewTest {};

TEST_F(RenderSlotThreadsTest, TheOnScreenTestReadsTheMatrixWhileAnotherThreadInstallsViews) {
  const u32 near = NewView(), far = NewView();
  RenderView::Update(near);
  SetTranslation(far, 0, 0, -100);
  RenderView::Update(far);
  const u32 point = OperatorNew(16);
  guest::StoreF32(point + 8, 50.0f);
  std::atomic<bool> done{false};
  std::atomic<u32> seen{0};
  std::thread reader([&] {
    while (!done.load()) seen += Renderer::IsPointOnScreen(renderer_, point, 1.0f);
  });
  for (int i = 0; i < 2000; ++i) UpdateThreadSlotTransform(renderer_, (i & 1) != 0 ? near : far);
  done = true;
  reader.join();
  EXPECT_EQ(R()->currentView, near);
  EXPECT_EQ(Renderer::IsPointOnScreen(renderer_, point, 1.0f), 1u);
}

}  // namespace
}  // namespace game
