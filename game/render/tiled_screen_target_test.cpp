#include "game/render/tiled_screen_target.h"

#include <gtest/gtest.h>

#include "console/graphics/resource.h"
#include "game/core/allocation.h"
#include "game/render/render_test_support.h"

namespace game {
namespace {

namespace gfx = console::graphics;

class TiledScreenTargetTest : public render_testing::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    renderer_ = MakeRenderer();
    target_ = OperatorNew(sizeof(TiledScreenTarget));
    TiledScreenTarget::Init(target_, 0);
  }
  TiledScreenTarget* T() const { return guest::View<TiledScreenTarget>(target_); }
  u32 Config() const { return target_ + offsetof(TiledScreenTarget, config); }

  u32 renderer_ = 0;
  u32 target_ = 0;
};

TEST_F(TiledScreenTargetTest, AFreshTargetReleasesNothing) {
  TiledScreenTarget::ReleaseSurfaces(target_);
  EXPECT_EQ(T()->screenTexture, 0u);
  EXPECT_EQ(T()->colourSurface, 0u);
  EXPECT_EQ(T()->depthSurface, 0u);
  EXPECT_EQ(T()->beginEnabled, 0u);
  EXPECT_EQ(T()->resolveTexture, 0u);
  EXPECT_TRUE(Events("Resolve").empty());
}

TEST_F(TiledScreenTargetTest, ASizeOutsideTheTablesIsOneRectangleCoveringTheScreen) {
  TiledScreenTarget::ChooseConfig(target_, 800, 600, 0, 1, Config());
  EXPECT_EQ(T()->config.width, 800u);
  EXPECT_EQ(T()->config.height, 600u);
  EXPECT_EQ(T()->config.rectCount, 1u);
  EXPECT_EQ(T()->config.rects[0].right, 800);
  EXPECT_EQ(T()->config.rects[0].bottom, 600);
  guest::StackFrame frame;
  const u32 size = frame.Alloc(8);
  TiledScreenTarget::SurfaceSize(Config(), size, size + 4);
  EXPECT_EQ(guest::Load32(size), 800u);
  EXPECT_EQ(guest::Load32(size + 4), 600u);
  // A table entry is copied whole.
  TiledScreenTarget::ChooseConfig(target_, 1280, 720, 0, 0, Config());
  EXPECT_EQ(T()->config.rects[0].right, 1280);
}

TEST_F(TiledScreenTargetTest, TwoTilesRoundTheSurfaceUp) {
  TilingConfig* c = &T()->config;
  c->width = 1280;
  c->height = 720;
  c->multisample = 2;
  c->rectCount = 2;
  c->rects[0] = {be<s32>(0), be<s32>(0), be<s32>(1280), be<s32>(368)};
  c->rects[1] = {be<s32>(0), be<s32>(352), be<s32>(1280), be<s32>(720)};
  guest::StackFrame frame;
  const u32 size = frame.Alloc(8);
  TiledScreenTarget::SurfaceSize(Config(), size, size + 4);
  EXPECT_EQ(guest::Load32(size), 1280u);
  EXPECT_EQ(guest::Load32(size + 4), 384u);
}

TEST_F(TiledScreenTargetTest, PresentResolvesTheTilesFirstWhenTheyWereNot) {
  // The small mode, so that a second screen texture fits the test's graphics memory.
  Renderer::RequestMode(renderer_, 0);
  Renderer::Present(renderer_);
  trace_->ClearFrames();
  TiledScreenTarget::CreateScreenTexture(target_, renderer_);
  ASSERT_NE(T()->screenTexture, 0u);
  TiledScreenTarget::CreateSurfaces(target_, 0, 0, renderer_);
  const u32 resolveTexture = gfx::CreateTextureResource(16, 16, 1, 1, 0, 0x18280186, 0, 0);
  T()->beginEnabled = 1;
  T()->resolveTexture = resolveTexture;
  TiledScreenTarget::BeginFrame(target_);
  EXPECT_EQ(T()->frameBegun, 1u);
  ASSERT_EQ(Events("Clear").size(), 1u);
  EXPECT_EQ(Events("Clear")[0].Arg("colour"), "0xff000000");
  TiledScreenTarget::Present(target_);
  const auto resolves = Events("Resolve");
  ASSERT_EQ(resolves.size(), 2u);
  EXPECT_EQ(resolves[0].Arg("flags"), "0x14");  // the tile into the resolve texture
  EXPECT_EQ(resolves[1].Arg("flags"), "0x0");   // the frame into the screen texture
  EXPECT_EQ(Events("Swap").size(), 1u);
  EXPECT_EQ(T()->frameBegun, 0u);
  EXPECT_EQ(T()->tilesResolved, 0u);
  // A second present has no tiles to resolve.
  TiledScreenTarget::Present(target_);
  EXPECT_EQ(Events("Resolve").size(), 3u);
  EXPECT_EQ(Events("Swap").size(), 2u);
  // Without the surface word the target's begin does nothing.
  T()->beginEnabled = 0;
  TiledScreenTarget::BeginFrame(target_);
  EXPECT_EQ(Events("Clear").size(), 1u);
}

}  // namespace
}  // namespace game
