#include "game/input/camera_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "game/core/allocation.h"
#include "game/entity/state_object.h"
#include "game/render/render_slots.h"
#include "game/render/render_test_support.h"
#include "game/render/scene_settings.h"

namespace game {
namespace {

class CameraViewTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
  }
  void TearDown() override {
    *SceneSettingsInstance = 0;
    RenderTest::TearDown();
  }

  static u32 NewCamera() { return CameraView::Construct(OperatorNew(sizeof(CameraView))); }

  // A plain view, made the thread's current one, whose camera looks along `forward` from `eye`.
  u32 CurrentView(const f32 (&forward)[3], const f32 (&eye)[3]) {
    const u32 view = RenderView::Construct(OperatorNew(sizeof(RenderView)));
    RenderView::Update(view);
    Matrix44& camera = guest::View<RenderView>(view)->camera;
    for (u32 c = 0; c < 3; ++c) {
      camera.m[2][c] = forward[c];
      camera.m[3][c] = eye[c];
    }
    camera.m[2][3] = 0.0f;
    camera.m[3][3] = 1.0f;
    UpdateThreadSlotTransform(renderer_, view);
    return view;
  }

  u32 renderer_ = 0;
};

TEST_F(CameraViewTest, WithoutACurrentViewTheCameraSitsOnTheAxisAndBecomesTheCurrentView) {
  ASSERT_EQ(GetThreadRenderSlotA(), 0u);
  const u32 camera = NewCamera();
  const CameraView* c = guest::View<CameraView>(camera);
  EXPECT_EQ(static_cast<u32>(c->view.node.classTable), CameraViewTable.address());
  const f32 position[4] = {0.0f, 0.0f, *CameraDefaultDistance, 1.0f};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<f32>(c->position[i]), position[i]) << i;
    EXPECT_EQ(static_cast<f32>(c->homePosition[i]), position[i]) << i;
    EXPECT_EQ(static_cast<f32>(c->anglesA[i]), 0.0f) << i;
    EXPECT_EQ(static_cast<f32>(c->anglesB[i]), 0.0f) << i;
  }
  EXPECT_EQ(static_cast<u32>(c->focus), 0u);
  EXPECT_EQ(GetThreadRenderSlotA(), camera);
  EXPECT_EQ(static_cast<u32>(guest::View<Renderer>(renderer_)->currentView), camera);
}

TEST_F(CameraViewTest, TheCameraStartsWhereTheCurrentViewLooks) {
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  const f32 s = std::sqrt(0.5f);
  // The last direction's horizontal length rounds differently unless z·z + x·x is one fused
  // multiply-add, and so does the pitch.
  const f32 x = 0x1.77d9b8p-3f, y = 0x1.21f6f6p-1f, z = 0x1.7238e6p-1f;
  struct Case {
    f32 forward[3];
    f32 pitch;  // anglesA.x
    f32 yaw;    // anglesA.y
  };
  const Case cases[] = {
      {{0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
      {{1.0f, 0.0f, 0.0f}, 0.0f, std::atan2(1.0f, 0.0f)},
      {{0.0f, s, s}, -kPi / 4.0f, 0.0f},
      {{x, y, z}, -0x1.4c751ap-1f, std::atan2(x, z)},
  };
  for (const Case& k : cases) {
    const u32 view = CurrentView(k.forward, {4.0f, 5.0f, 6.0f});
    const u32 camera = NewCamera();
    const CameraView* c = guest::View<CameraView>(camera);
    EXPECT_FLOAT_EQ(c->anglesA[0], k.pitch) << k.forward[0] << " " << k.forward[1] << " " << k.forward[2];
    EXPECT_FLOAT_EQ(c->anglesA[1], k.yaw) << k.forward[0];
    EXPECT_EQ(static_cast<f32>(c->anglesA[2]), 0.0f);
    const f32 eye[4] = {4.0f, 5.0f, 6.0f, 1.0f};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(static_cast<f32>(c->position[i]), eye[i]) << i;
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(static_cast<f32>(c->homeAnglesA[i]), static_cast<f32>(c->anglesA[i]));
    CameraView::Delete(camera, 1);
    RenderView::Delete(view, 1);
  }
  // The fused sum, exactly.
  const u32 view = CurrentView({x, y, z}, {0.0f, 0.0f, 0.0f});
  const u32 camera = NewCamera();
  EXPECT_EQ(static_cast<f32>(guest::View<CameraView>(camera)->anglesA[0]), -0x1.4c751ap-1f);
  CameraView::Delete(camera, 1);
  RenderView::Delete(view, 1);
}

TEST_F(CameraViewTest, UpdateViewInvertsThePlacementAndInstallsTheView) {
  const u32 camera = NewCamera();
  CameraView* c = guest::View<CameraView>(camera);
  const f32 p[3] = {1.0f, 2.0f, 3.0f};
  for (u32 i = 0; i < 3; ++i) c->position[i] = p[i];
  UpdateThreadSlotTransform(renderer_, 0);
  CameraView::UpdateView(camera);
  const Matrix44& v = c->view.viewMatrix;
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(static_cast<f32>(v.m[3][i]), -p[i]) << i;
    EXPECT_EQ(static_cast<f32>(v.m[i][i]), 1.0f) << i;
    // The camera placement is the inverse again.
    EXPECT_EQ(static_cast<f32>(c->view.camera.m[3][i]), p[i]) << i;
  }
  EXPECT_EQ(GetThreadRenderSlotA(), camera);

  // Yaw a quarter turn: the view looks along +x, and a point ahead of it lies on +z in view space.
  c->anglesA[1] = std::numbers::pi_v<f32> / 2.0f;
  CameraView::UpdateView(camera);
  EXPECT_NEAR(c->view.forward[0], 1.0f, 1e-6f);
  EXPECT_NEAR(c->view.forward[2], 0.0f, 1e-6f);
}

TEST_F(CameraViewTest, TheFocusWidensTheSceneDepthRange) {
  const u32 settings = OperatorNew(sizeof(SceneSettings));
  const u32 entity = OperatorNew(0x1B4);
  const u32 camera = NewCamera();  // at (0, 0, D) looking along +z
  CameraView* c = guest::View<CameraView>(camera);
  const f32 d0 = *CameraDefaultDistance, n0 = *CameraDefaultNear, f0 = *CameraDefaultFar, m = *CameraDepthMargin;
  constexpr f32 kUntouched = -7.0f;
  struct Case {
    const char* name;
    bool settings;
    u32 enable;
    bool focus;
    bool position;
    f32 depth;  // of the entity in front of the camera
    std::optional<f32> nearDistance, farDistance;
  };
  const Case cases[] = {
      {"between the defaults", true, 1, true, true, 50.0f, n0 - m, f0 + m},
      {"behind the camera", true, 1, true, true, -20.0f, n0 - m, f0 + m},
      {"beyond the far default", true, 1, true, true, f0 + 500.0f, n0 - m, f0 + 500.0f + m},
      {"nearer than the near default", true, 1, true, true, 0.25f, 0.25f - m, f0 + m},
      {"on the camera", true, 1, true, true, 0.0f, 0.0f - m, f0 + m},
      {"no scene settings", false, 1, true, true, 50.0f, {}, {}},
      {"range disabled", true, 0, true, true, 50.0f, {}, {}},
      {"no focus", true, 1, false, true, 50.0f, {}, {}},
      {"focus without a position", true, 1, true, false, 50.0f, {}, {}},
  };
  for (const Case& k : cases) {
    SceneSettings* s = guest::View<SceneSettings>(settings);
    s->depthRangeEnable = k.enable;
    s->nearDistance = kUntouched;
    s->farDistance = kUntouched;
    *SceneSettingsInstance = k.settings ? settings : 0;
    StateObject* e = guest::View<StateObject>(entity);
    e->location[0] = 0.0f;
    e->location[1] = 0.0f;
    e->location[2] = d0 + k.depth;
    e->location[3] = 1.0f;
    e->locationRef = k.position ? entity + 0x1A0 : 0;
    c->focus = k.focus ? entity : 0;
    CameraView::UpdateView(camera);
    EXPECT_EQ(static_cast<f32>(s->nearDistance), k.nearDistance.value_or(kUntouched)) << k.name;
    EXPECT_EQ(static_cast<f32>(s->farDistance), k.farDistance.value_or(kUntouched)) << k.name;
  }
}

TEST_F(CameraViewTest, DestroyingTheCurrentViewClearsItAndOnlyThen) {
  const u32 first = NewCamera();
  const u32 second = NewCamera();
  ASSERT_EQ(GetThreadRenderSlotA(), second);
  CameraView::Delete(first, 1);
  EXPECT_EQ(GetThreadRenderSlotA(), second);
  CameraView::Delete(second, 1);
  EXPECT_EQ(GetThreadRenderSlotA(), 0u);
  EXPECT_EQ(static_cast<u32>(guest::View<Renderer>(renderer_)->currentView), 0u);
}

}  // namespace
}  // namespace game
