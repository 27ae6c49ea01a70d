// Render nodes recorded on this thread, replayed into the device and drawn by the OpenGL backend
// with the host programs of the effect manifest: the picture read back from the back buffer.
// Skipped without a display; ctest runs them under Xvfb.
#include <SDL2/SDL.h>

#include "testing/gl_library_pin.h"

#include "console/graphics/device.h"
#include "console/graphics/resource.h"
#include "runtime/cpu/call.h"
#include "game/render/render_node_test_support.h"
#include "game/render/render_object96.h"
#include "game/render/renderer.h"
#include "runtime/system/gl_graphics_backend.h"
#include "tools/render_quads_scene.h"

namespace game {
namespace {

class RenderQuadsGlTest : public render_testing::RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    std::string error;
    SDL_Window* window = zix::system::GlGraphicsBackend::CreateHiddenWindow(&error);
    if (window == nullptr) GTEST_SKIP() << error;
    gl_ = std::make_shared<zix::system::GlGraphicsBackend>(window, /*owns_window=*/true);
    if (!gl_->MakeContext(&error)) GTEST_SKIP() << error;
    testing_support::PinLoadedLibraries();
    ASSERT_TRUE(console::graphics::SetDeviceBackend(Renderer::GetDevice(renderer_), gl_));
    render_quads::LoadHostQuadEffects();
  }
  void TearDown() override {
    if (gl_) console::graphics::SetDeviceBackend(Renderer::GetDevice(renderer_), trace_);
    gl_.reset();
    RenderNodeTest::TearDown();
  }

  static u32 Place(u32 node, f32 x, f32 y, f32 w, f32 h) {
    guest::View<RenderStateBase>(node)->size[0] = w;
    guest::View<RenderStateBase>(node)->size[1] = h;
    guest::CallVirtual<void>(node, kNodeSlotPlaceTopLeft, Vector(x, y, 0, 1));
    return node;
  }

  // A pixel of the back buffer as 0xRRGGBBAA.
  u32 Pixel(u32 x, u32 y) {
    u32 w = 0, h = 0;
    const u32 back = console::graphics::GfxDevice::GetBackBuffer(Renderer::GetDevice(renderer_));
    console::graphics::GfxResource_Release(back);
    const std::vector<u8> rgba = gl_->ReadImage(back, &w, &h);
    if (x >= w || y >= h) return 0xDEADDEAD;
    const u8* p = &rgba[(y * w + x) * 4];
    return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  }

  static u32 SolidTexture(u32 argb) { return render_quads::SolidColourTexture(argb); }

  std::shared_ptr<zix::system::GlGraphicsBackend> gl_;
};

int Channel(u32 rgba, u32 index) { return static_cast<int>((rgba >> (24 - 8 * index)) & 0xFF); }

TEST_F(RenderQuadsGlTest, PlainAndCornerColourNodesShowTheirColoursAtTheirCentres) {
  const u32 device = Renderer::GetDevice(renderer_);
  console::graphics::GfxDevice::Clear(device, 0, 0, 0x3F, 0xFF000000, 1.0f, 0, 0);
  const u32 plain = Place(NamedRenderResource::Construct(OperatorNew(sizeof(NamedRenderResource))), 10, 20, 100, 50);
  SetColourRGB(plain, 255, 128, 0);
  const u32 corner =
      Place(GradientRenderResource::Construct(OperatorNew(sizeof(GradientRenderResource))), 200, 20, 100, 50);
  for (u32 k = 0; k < 4; ++k) SetCornerColourRGBA(corner, k, 0, 0, 255, 255);
  DrawRenderItem(plain);
  DrawRenderItemAlt(corner);
  Replay();
  const u32 a = Pixel(60, 45), b = Pixel(250, 45), outside = Pixel(150, 45);
  EXPECT_NEAR(Channel(a, 0), 255, 2);
  EXPECT_NEAR(Channel(a, 1), 128, 2);
  EXPECT_NEAR(Channel(a, 2), 0, 2);
  EXPECT_NEAR(Channel(b, 0), 0, 2);
  EXPECT_NEAR(Channel(b, 2), 255, 2);
  EXPECT_EQ(outside, 0x000000FFu);
}

// The textured kinds: three and four textures multiplied, and a filtered and a blurred node with
// neither tint nor blur, which draw their source.
TEST_F(RenderQuadsGlTest, TexturedNodesShowTheirTexturesAtTheirCentres) {
  const u32 device = Renderer::GetDevice(renderer_);
  console::graphics::GfxDevice::Clear(device, 0, 0, 0x3F, 0xFF000000, 1.0f, 0, 0);
  const u32 three = Place(RenderStateF::Construct(OperatorNew(sizeof(RenderStateF))), 10, 10, 60, 40);
  const u32 three_textures[3] = {SolidTexture(0xFFFFFFFF), SolidTexture(0xFF808080), SolidTexture(0xFFFF00FF)};
  for (u32 i = 0; i < 3; ++i) std::memcpy(guest::HostAddress(three + 0x120 + 8 * i), guest::HostAddress(three_textures[i]), 8);
  const u32 four = Place(RenderStateG::Construct(OperatorNew(sizeof(RenderStateG))), 100, 10, 60, 40);
  const u32 four_textures[4] = {SolidTexture(0xFFFFFFFF), SolidTexture(0xFFFFFFFF), SolidTexture(0xFF00FF00),
                                SolidTexture(0xFF808080)};
  for (u32 i = 0; i < 4; ++i) std::memcpy(guest::HostAddress(four + 0x120 + 8 * i), guest::HostAddress(four_textures[i]), 8);
  const u32 filtered = Place(RenderObjectC::ConstructWithResource(OperatorNew(sizeof(RenderObjectC)),
                                                                  SolidTexture(0xFF0000FF)),
                             10, 70, 60, 40);
  const u32 blurred = Place(GradientTextureObject::Construct(OperatorNew(sizeof(GradientTextureObject))), 100, 70, 60, 40);
  std::memcpy(guest::HostAddress(blurred + offsetof(RenderStateE, source)), guest::HostAddress(SolidTexture(0xFFFFFF00)), 8);
  DrawThreeTextureItem(three);
  DrawFourTextureItem(four);
  DrawRenderItemVirtual(filtered);
  DrawBlurredItem(blurred);
  Replay();
  struct Expect {
    u32 x, y;
    int r, g, b;
  } expected[] = {{40, 30, 128, 0, 128}, {130, 30, 0, 128, 0}, {40, 90, 0, 0, 255}, {130, 90, 255, 255, 0}};
  for (const Expect& e : expected) {
    const u32 p = Pixel(e.x, e.y);
    EXPECT_NEAR(Channel(p, 0), e.r, 2) << e.x << "," << e.y;
    EXPECT_NEAR(Channel(p, 1), e.g, 2) << e.x << "," << e.y;
    EXPECT_NEAR(Channel(p, 2), e.b, 2) << e.x << "," << e.y;
  }
}

}  // namespace
}  // namespace game
