// The OpenGL backend fed by the device: pictures read back from the targets, compared with what
// the CPU expects. Skipped without a display; ctest runs them under Xvfb.
#include <SDL2/SDL.h>

#include "testing/gl_library_pin.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "console/gfxutil/texture_loader.h"
#include "console/graphics/gpu_work_builder.h"
#include "console/graphics/test_support.h"
#include "runtime/system/gl_graphics_backend.h"
#include "testing/image_builder.h"

namespace console::graphics::test {
namespace {

using zix::system::GlGraphicsBackend;

constexpr u32 kWidth = 128, kHeight = 64;
constexpr u32 kUsagePosition = 0, kUsageTexcoord = 5, kUsageColour = 10;

class GlDrawTest : public GraphicsTest {
 public:
  void SetUp() override {
    GraphicsTest::SetUp();
    std::string error;
    window_ = GlGraphicsBackend::CreateHiddenWindow(&error);
    if (window_ == nullptr) GTEST_SKIP() << error;
    gl_ = std::make_shared<GlGraphicsBackend>(window_);
    if (!gl_->MakeContext(&error)) GTEST_SKIP() << error;
    testing_support::PinLoadedLibraries();
    previous_ = zix::system::SetActiveGraphicsBackend(gl_);
    device_ = MakeDevice(kWidth, kHeight);
    target_ = GfxDevice::GetBackBuffer(device_);
    GfxResource_Release(target_);
  }
  void TearDown() override {
    if (gl_) zix::system::SetActiveGraphicsBackend(previous_);
    gl_.reset();
    if (window_ != nullptr) {
      SDL_DestroyWindow(window_);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GraphicsTest::TearDown();
  }

  // A pixel of image `id` as 0xRRGGBBAA.
  u32 Pixel(u32 id, u32 x, u32 y) {
    u32 w = 0, h = 0;
    const std::vector<u8> rgba = gl_->ReadImage(id, &w, &h);
    EXPECT_LT(x, w);
    EXPECT_LT(y, h);
    if (x >= w || y >= h) return 0;
    const u8* p = &rgba[(y * w + x) * 4];
    return static_cast<u32>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  }

  void Clear(u32 argb) { GfxDevice::Clear(device_, 0, 0, 0x3F, argb, 1.0f, 0, 0); }

  // A quad list of screen-space corners (x0, y0)-(x1, y1) at depth z, with texture coordinates.
  void Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const char* program, std::array<f32, 4> colour) {
    const u32 decl = CreateVertexDeclaration(PutElements({{0, 0, 3, kUsagePosition, 0}, {0, 12, 2, kUsageTexcoord, 0}}));
    const u32 vb = CreateVertexBufferResource(4 * 20, 0, 0);
    const u32 at = VertexBuffer_Lock(vb, 0, 0, 0);
    const f32 v[4][5] = {{x0, y0, z, 0, 0}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1}, {x0, y1, z, 0, 1}};
    for (u32 i = 0; i < 20; ++i) guest::StoreF32(at + 4 * i, v[i / 5][i % 5]);
    VertexBuffer_Unlock(vb);
    const u32 ib = CreateIndexBufferResource(8, 0, 1, 0);
    const u32 ia = IndexBuffer_Lock(ib, 0, 0, 0);
    for (u32 i = 0; i < 4; ++i) guest::Store16(ia + 2 * i, static_cast<u16>(i));
    IndexBuffer_Unlock(ib);
    GfxDevice::SetVertexDeclaration(device_, decl);
    GfxDevice::SetStreamSource(device_, 0, vb, 0, 20);
    GfxDevice::SetIndices(device_, ib);
    const u32 name = PutText(program);
    GfxDevice::SetVertexShader(device_, PutText("screen"));
    GfxDevice::SetPixelShader(device_, name);
    const u32 c = PutFloats({2.0f / kWidth, 2.0f / kHeight, 0, 0, colour[0], colour[1], colour[2], colour[3]});
    GfxDevice::SetVertexFloatConstants(device_, 0, c, 2, FloatConstantDirtyMask(0, 2));
    GfxDevice::DrawIndexedVertices(device_, kPrimitiveQuadList, 0, 0, 4);
    GfxResource_Release(vb);
    GfxResource_Release(ib);
    GfxResource_Release(decl);
  }

  void PixelConstants(u32 first, const std::vector<float>& values) {
    const u32 at = PutFloats(values);
    const u32 count = static_cast<u32>(values.size() / 4);
    GfxDevice::SetPixelFloatConstants(device_, first, at, count, FloatConstantDirtyMask(first, count));
  }

  // A 32 x 32 texture, black but for `line` (a column when `vertical`, else a row) in white.
  u32 LineTexture(u32 line, bool vertical) {
    const u32 t = CreateTextureResource(32, 32, 1, 1, 0, kFormatArgb8, 0, 0);
    const u32 out = Alloc(8);
    EXPECT_EQ(GfxTexture::LockRect(t, 0, out, 0, 0), 0u);
    const u32 pitch = guest::Load32(out), data = guest::Load32(out + 4);
    for (u32 y = 0; y < 32; ++y)
      for (u32 x = 0; x < 32; ++x) guest::Store32(data + y * pitch + x * 4, (vertical ? x : y) == line ? 0xFFFFFFFF : 0xFF000000);
    GfxResource::ForwardPageAddresses(t);
    return t;
  }

  // A 2 x 2 texture decoded from a PNG file in console memory, as the game loads its images.
  u32 TextureFromPng2x2(const std::array<u32, 4>& argb) {
    const std::vector<u8> png = gfxutil::testdata::MakePng(2, 2, {argb.begin(), argb.end()});
    const u32 data = PutBytes(png);
    const u32 out = Put({0});
    const u32 status = gfxutil::CreateTextureFromFileInMemory(
        device_, data, static_cast<u32>(png.size()), gfxutil::kDefaultValue, gfxutil::kDefaultValue, 1, 0,
        gfxutil::kDefaultValue, 0, gfxutil::kDefaultValue, gfxutil::kDefaultValue, 0, 0, 0, out);
    EXPECT_LT(status, 0x80000000u) << std::hex << status;
    return guest::Load32(out);
  }

  u32 Texture2x2(const std::array<u32, 4>& argb) {
    const u32 t = CreateTextureResource(2, 2, 1, 1, 0, kFormatArgb8, 0, 0);
    const u32 out = Alloc(8);
    EXPECT_EQ(GfxTexture::LockRect(t, 0, out, 0, 0), 0u);
    const u32 pitch = guest::Load32(out), data = guest::Load32(out + 4);
    for (u32 i = 0; i < 4; ++i) guest::Store32(data + (i / 2) * pitch + (i % 2) * 4, argb[i]);
    GfxResource::ForwardPageAddresses(t);
    return t;
  }

  SDL_Window* window_ = nullptr;
  std::shared_ptr<GlGraphicsBackend> gl_;
  std::shared_ptr<zix::system::GraphicsBackend> previous_;
  u32 device_ = 0, target_ = 0;
};

// Within 2/255 per channel.
MATCHER_P(NearColour, expected, "") {
  for (u32 shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((arg >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - b) > 2) return false;
  }
  return true;
}

TEST_F(GlDrawTest, PlainQuadCoversExactlyItsPixelCorners) {
  Clear(0xFF000000);
  Quad(10, 20, 74, 52, 0.5f, "plain", {1.0f, 0.5f, 0.25f, 1.0f});
  EXPECT_THAT(Pixel(target_, 10, 20), NearColour(0xFF8040FFu));
  EXPECT_THAT(Pixel(target_, 73, 51), NearColour(0xFF8040FFu));
  EXPECT_THAT(Pixel(target_, 9, 20), NearColour(0x000000FFu));
  EXPECT_THAT(Pixel(target_, 74, 51), NearColour(0x000000FFu));
  EXPECT_THAT(Pixel(target_, 10, 19), NearColour(0x000000FFu));
  EXPECT_THAT(Pixel(target_, 10, 52), NearColour(0x000000FFu));
}

TEST_F(GlDrawTest, BlendFactorsOverAGreyTarget) {
  struct Case {
    u32 source, destination, operation;
    u32 expected;  // red channel of (0.8 over 0.5) with alpha 0.5
  } cases[] = {
      {1, 0, 0, 204},    // one, zero
      {6, 7, 0, 166},    // source alpha, inverse source alpha: 0.4 + 0.25
      {1, 1, 0, 255},    // additive, saturated
      {1, 1, 4, 0},      // reverse subtract: 0.5 - 0.8 clamps to 0
      {0, 1, 0, 128},    // zero, one: unchanged
      // The game's blend modes 0-4 (operation, source, destination of its render context):
      {6, 7, 0, 166},  // 0 alpha blend: 0.4 + 0.502 x 0.5
      {6, 1, 0, 230},  // 1 additive: 0.4 + 0.502
      {6, 1, 4, 26},   // 2 subtractive: 0.502 - 0.4
      {0, 4, 0, 102},  // 3 multiply: 0.502 x 0.8
      {9, 0, 0, 102},  // 4 inverse: 0.8 x (1 - 0.502)
  };
  for (const Case& c : cases) {
    Clear(0xFF808080);
    GfxDevice::SetRenderState(device_, kRenderStateBlendEnable, 1);
    GfxDevice::SetRenderState(device_, kRenderStateSourceBlend, c.source);
    GfxDevice::SetRenderState(device_, kRenderStateDestinationBlend, c.destination);
    GfxDevice::SetRenderState(device_, kRenderStateBlendOperation, c.operation);
    Quad(0, 0, kWidth, kHeight, 0.5f, "plain", {0.8f, 0.8f, 0.8f, 0.5f});
    EXPECT_NEAR(static_cast<int>(Pixel(target_, 5, 5) >> 24), static_cast<int>(c.expected), 2)
        << c.source << "," << c.destination << "," << c.operation;
  }
}

TEST_F(GlDrawTest, TexturedQuadSamplesTheTextureTimesTheColour) {
  Clear(0xFF000000);
  const u32 t = TextureFromPng2x2({0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
  ASSERT_NE(t, 0u);
  GfxDevice::SetTexture(device_, 0, t);
  GfxDevice::SetSamplerState(device_, 0, kSamplerMagFilter, 0);
  GfxDevice::SetSamplerState(device_, 0, kSamplerMinFilter, 0);
  Quad(0, 0, 64, 64, 0.5f, "textured", {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_THAT(Pixel(target_, 10, 10), NearColour(0xFF0000FFu));
  EXPECT_THAT(Pixel(target_, 50, 10), NearColour(0x00FF00FFu));
  EXPECT_THAT(Pixel(target_, 10, 50), NearColour(0x0000FFFFu));
  EXPECT_THAT(Pixel(target_, 50, 50), NearColour(0xFFFFFFFFu));
  // A change of the texture's storage reaches the picture after ForwardPageAddresses.
  const u32 out = Alloc(8);
  ASSERT_EQ(GfxTexture::LockRect(t, 0, out, 0, 0), 0u);
  guest::Store32(guest::Load32(out + 4), 0xFF00FFFF);
  GfxResource::ForwardPageAddresses(t);
  Quad(0, 0, 64, 64, 0.5f, "textured", {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_THAT(Pixel(target_, 10, 10), NearColour(0x00FFFFFFu));
  GfxDevice::SetTexture(device_, 0, 0);
  GfxResource_Release(t);
}

TEST_F(GlDrawTest, ThreeTexturesMultiply) {
  Clear(0xFF000000);
  const u32 a = Texture2x2({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  const u32 b = Texture2x2({0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080});
  const u32 c = Texture2x2({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
  GfxDevice::SetTexture(device_, 0, a);
  GfxDevice::SetTexture(device_, 1, b);
  GfxDevice::SetTexture(device_, 2, c);
  Quad(0, 0, 64, 64, 0.5f, "textured", {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_THAT(Pixel(target_, 30, 30), NearColour(0x800000FFu));
  for (u32 s = 0; s < 3; ++s) GfxDevice::SetTexture(device_, s, 0);
  for (u32 t : {a, b, c}) GfxResource_Release(t);
}

TEST_F(GlDrawTest, ScissorLimitsTheDraw) {
  Clear(0xFF000000);
  const u32 command = Put({0, 0, 0, 0, 20, 10, 40, 30});
  GfxDevice::ExecuteRecord(device_, command);
  // The rectangle alone clips nothing until the scissor test is on.
  Quad(0, 0, kWidth, kHeight, 0.5f, "plain", {0, 0, 1, 1});
  EXPECT_THAT(Pixel(target_, 19, 10), NearColour(0x0000FFFFu));
  GfxDevice::SetRenderState(device_, kRenderStateScissorTestEnable, 1);
  Quad(0, 0, kWidth, kHeight, 0.5f, "plain", {1, 1, 1, 1});
  EXPECT_THAT(Pixel(target_, 20, 10), NearColour(0xFFFFFFFFu));
  EXPECT_THAT(Pixel(target_, 39, 29), NearColour(0xFFFFFFFFu));
  EXPECT_THAT(Pixel(target_, 19, 10), NearColour(0x0000FFFFu));
  EXPECT_THAT(Pixel(target_, 40, 29), NearColour(0x0000FFFFu));
  GfxDevice::SetRenderState(device_, kRenderStateScissorTestEnable, 0);
}

TEST_F(GlDrawTest, DepthTestKeepsTheNearerLayer) {
  const u32 depth = CreateBufferResource(kWidth, kHeight, kFormatDepthStencil, 0, 0);
  GfxDevice::SetBoundSurface(device_, depth);
  Clear(0xFF000000);
  Quad(0, 0, 64, 64, 0.25f, "plain", {1, 0, 0, 1});  // near
  Quad(0, 0, 128, 64, 0.75f, "plain", {0, 1, 0, 1});  // far: only where nothing nearer is
  EXPECT_THAT(Pixel(target_, 10, 10), NearColour(0xFF0000FFu));
  EXPECT_THAT(Pixel(target_, 100, 10), NearColour(0x00FF00FFu));
  GfxDevice::SetBoundSurface(device_, 0);
  GfxResource_Release(depth);
}

TEST_F(GlDrawTest, ResolveIntoATextureThenDrawIt) {
  Clear(0xFF000000);
  Quad(0, 0, 64, 64, 0.5f, "plain", {0, 0, 1, 1});
  const u32 t = CreateTextureResource(kWidth, kHeight, 1, 1, 0, kFormatArgb8, 0, 0);
  GfxDevice::ForwardCall(device_, 0, 0, t, 0, 0, 0, 0, 1.0f, 0, 0);
  Clear(0xFF000000);
  GfxDevice::SetTexture(device_, 0, t);
  // Drawn shifted by 64 pixels: the blue half of the copy lands on the right half.
  Quad(64, 0, 192, 64, 0.5f, "textured", {1, 1, 1, 1});
  EXPECT_THAT(Pixel(target_, 100, 30), NearColour(0x0000FFFFu));
  EXPECT_THAT(Pixel(target_, 30, 30), NearColour(0x000000FFu));
  GfxDevice::SetTexture(device_, 0, 0);
  GfxResource_Release(t);
}

TEST_F(GlDrawTest, ReleasedTexturesAndTargetsGiveTheirObjectsBack) {
  // All made before any is released, so that no address is reused while the backend still
  // holds the copy of the resource it had.
  constexpr u32 kCount = 1000;
  const size_t before = gl_->HeldImageObjects();
  std::vector<std::pair<u32, u32>> pairs;  // render target, texture
  for (u32 i = 0; i < kCount; ++i) {
    pairs.emplace_back(CreateBufferResource(16, 16, kFormatArgb8, 0, 0),
                       CreateTextureResource(16, 16, 1, 1, 0, kFormatArgb8, 0, 0));
    ASSERT_NE(pairs.back().first, 0u);
    ASSERT_NE(pairs.back().second, 0u);
  }
  for (const auto& [target, texture] : pairs) {
    GfxDevice::SetRegisterShadow(device_, 0, target);
    Clear(0xFF00FF00);
    GfxDevice::ForwardCall(device_, 0, 0, texture, 0, 0, 0, 0, 1.0f, 0, 0);
  }
  GfxDevice::SetRegisterShadow(device_, 0, 0);
  // Each pair: the target's texture and framebuffer, and the texture the copy went into.
  EXPECT_EQ(gl_->HeldImageObjects(), before + 3 * kCount);
  EXPECT_THAT(Pixel(pairs.back().second, 8, 8), NearColour(0x00FF00FFu));
  for (const auto& [target, texture] : pairs) {
    GfxResource_Release(texture);
    GfxResource_Release(target);
  }
  EXPECT_EQ(gl_->HeldImageObjects(), before);
  // The back buffer, which lives on, still draws.
  Clear(0xFF0000FF);
  EXPECT_THAT(Pixel(target_, 5, 5), NearColour(0x0000FFFFu));
}

TEST_F(GlDrawTest, CornerColoursTimesTheConstant) {
  Clear(0xFF000000);
  const u32 decl = CreateVertexDeclaration(PutElements({{0, 0, 3, kUsagePosition, 0}, {0, 12, 8, kUsageColour, 0}}));
  const u32 vb = CreateVertexBufferResource(4 * 16, 0, 0);
  const u32 at = VertexBuffer_Lock(vb, 0, 0, 0);
  const f32 xy[4][2] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}};
  const u32 colours[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};  // red top, blue bottom
  for (u32 v = 0; v < 4; ++v) {
    guest::StoreF32(at + v * 16, xy[v][0]);
    guest::StoreF32(at + v * 16 + 4, xy[v][1]);
    guest::StoreF32(at + v * 16 + 8, 0.5f);
    guest::Store32(at + v * 16 + 12, colours[v]);
  }
  VertexBuffer_Unlock(vb);
  const u32 ib = CreateIndexBufferResource(8, 0, 1, 0);
  const u32 ia = IndexBuffer_Lock(ib, 0, 0, 0);
  for (u32 i = 0; i < 4; ++i) guest::Store16(ia + 2 * i, static_cast<u16>(i));
  IndexBuffer_Unlock(ib);
  GfxDevice::SetVertexDeclaration(device_, decl);
  GfxDevice::SetStreamSource(device_, 0, vb, 0, 16);
  GfxDevice::SetIndices(device_, ib);
  const u32 name = PutText("corner");
  GfxDevice::SetPixelShader(device_, name);
  const u32 c = PutFloats({2.0f / kWidth, 2.0f / kHeight, 0, 0, 1.0f, 1.0f, 1.0f, 0.5f});
  GfxDevice::SetVertexFloatConstants(device_, 0, c, 2, FloatConstantDirtyMask(0, 2));
  GfxDevice::DrawIndexedVertices(device_, kPrimitiveQuadList, 0, 0, 4);
  EXPECT_THAT(Pixel(target_, 32, 0), NearColour(0xFF000080u));
  EXPECT_THAT(Pixel(target_, 32, 63), NearColour(0x0000FF80u));
  GfxResource_Release(vb);
  GfxResource_Release(ib);
  GfxResource_Release(decl);
}

TEST_F(GlDrawTest, TintsTowardsGreyAndDarker) {
  const u32 t = Texture2x2({0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000});
  GfxDevice::SetTexture(device_, 0, t);
  struct Case {
    f32 grey, dark;
  } cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    Clear(0xFF000000);
    PixelConstants(2, {0.0f, c.grey, c.dark, 0.0f});
    Quad(0, 0, 64, 64, 0.5f, "tint", {1, 1, 1, 1});
    const f32 grey = 0.299f;
    const f32 r = ((1 - c.grey) * 1.0f + c.grey * grey) * (1 - c.dark);
    const f32 g = (c.grey * grey) * (1 - c.dark);
    const u32 expected = static_cast<u32>(std::lround(r * 255)) << 24 | static_cast<u32>(std::lround(g * 255)) << 16 |
                         static_cast<u32>(std::lround(g * 255)) << 8 | 0xFF;
    EXPECT_THAT(Pixel(target_, 30, 30), NearColour(expected)) << c.grey << " " << c.dark;
  }
  GfxDevice::SetTexture(device_, 0, 0);
  GfxResource_Release(t);
}

// Eight taps of a Gaussian over radius 4 texels along `direction` (unit, texels), the off-centre
// weights counting their mirror taps, normalised to 1; the expected brightness `k` texels off a
// one-texel line.
struct Kernel {
  std::vector<float> constants;
  std::array<f32, 8> weight{};
  explicit Kernel(f32 dx, f32 dy) {
    f32 sum = 0;
    for (u32 i = 0; i < 8; ++i) {
      weight[i] = std::exp(-0.5f * (i * i) / (1.5f * 1.5f)) * (i == 0 ? 1.0f : 2.0f);
      sum += weight[i];
    }
    for (u32 i = 0; i < 8; ++i) {
      weight[i] /= sum;
      constants.insert(constants.end(), {dx * i / 32.0f, dy * i / 32.0f, 0.0f, weight[i]});
    }
  }
  f32 At(u32 k) const { return k == 0 ? weight[0] : (k < 8 ? weight[k] * 0.5f : 0.0f); }
};

TEST_F(GlDrawTest, AxisBlurSpreadsALineAlongEachPassAxis) {
  struct Case {
    const char* program;
    bool vertical_line;
  } cases[] = {{"blur_x", true}, {"blur_y", false}};
  for (const Case& c : cases) {
    const u32 t = LineTexture(16, c.vertical_line);
    GfxDevice::SetTexture(device_, 0, t);
    GfxDevice::SetSamplerState(device_, 0, kSamplerMagFilter, 0);
    GfxDevice::SetSamplerState(device_, 0, kSamplerMinFilter, 0);
    GfxDevice::SetSamplerState(device_, 0, kSamplerAddressU, 2);
    GfxDevice::SetSamplerState(device_, 0, kSamplerAddressV, 2);
    const Kernel kernel(c.vertical_line ? 1.0f : 0.0f, c.vertical_line ? 0.0f : 1.0f);
    PixelConstants(3, kernel.constants);
    Clear(0xFF000000);
    Quad(0, 0, 32, 32, 0.5f, c.program, {1, 1, 1, 1});
    for (u32 k = 0; k < 9; ++k) {
      const u32 x = c.vertical_line ? 16 + k : 5, y = c.vertical_line ? 5 : 16 + k;
      const int expected = static_cast<int>(std::lround(kernel.At(k) * 255));
      EXPECT_NEAR(static_cast<int>(Pixel(target_, x, y) >> 24), expected, 2) << c.program << " k=" << k;
    }
    // Across the other axis nothing spreads.
    const u32 x = c.vertical_line ? 16 : 5, y = c.vertical_line ? 5 : 16;
    EXPECT_NEAR(static_cast<int>(Pixel(target_, c.vertical_line ? x : x + 1, c.vertical_line ? y + 1 : y) >> 24),
                static_cast<int>(std::lround(kernel.At(0) * 255)), 2);
    GfxDevice::SetTexture(device_, 0, 0);
    GfxResource_Release(t);
  }
}

TEST_F(GlDrawTest, DirectionalBlurAtAngle64RunsAlongY) {
  // A byte angle of 64 is a quarter turn: the taps step along y only.
  const f32 angle = 64 * 2.0f * 3.14159265f / 256.0f;
  const Kernel kernel(std::cos(angle), std::sin(angle));
  const u32 t = LineTexture(16, false);
  GfxDevice::SetTexture(device_, 0, t);
  GfxDevice::SetSamplerState(device_, 0, kSamplerMagFilter, 0);
  GfxDevice::SetSamplerState(device_, 0, kSamplerMinFilter, 0);
  GfxDevice::SetSamplerState(device_, 0, kSamplerAddressV, 2);
  PixelConstants(3, kernel.constants);
  Clear(0xFF000000);
  Quad(0, 0, 32, 32, 0.5f, "blur_dir", {1, 1, 1, 1});
  for (u32 k = 0; k < 9; ++k) {
    EXPECT_NEAR(static_cast<int>(Pixel(target_, 7, 16 + k) >> 24), static_cast<int>(std::lround(kernel.At(k) * 255)),
                2) << k;
  }
  GfxDevice::SetTexture(device_, 0, 0);
  GfxResource_Release(t);
}

TEST_F(GlDrawTest, UnknownProgramsDrawThroughTheFallback) {
  // Position times registers 0-3 (an identity here puts clip space straight through), the vertex
  // colour (white when the declaration has none) times texture 0 (white when none is bound).
  Clear(0xFF000000);
  const u32 decl = CreateVertexDeclaration(PutElements({{0, 0, 3, kUsagePosition, 0}}));
  const u32 vb = CreateVertexBufferResource(4 * 12, 0, 0);
  const u32 at = VertexBuffer_Lock(vb, 0, 0, 0);
  const f32 v[4][3] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {0, -1, 0.5f}, {-1, -1, 0.5f}};  // the left half
  for (u32 i = 0; i < 12; ++i) guest::StoreF32(at + 4 * i, v[i / 3][i % 3]);
  VertexBuffer_Unlock(vb);
  const u32 ib = CreateIndexBufferResource(8, 0, 1, 0);
  const u32 ia = IndexBuffer_Lock(ib, 0, 0, 0);
  for (u32 i = 0; i < 4; ++i) guest::Store16(ia + 2 * i, static_cast<u16>(i));
  IndexBuffer_Unlock(ib);
  GfxDevice::SetVertexDeclaration(device_, decl);
  GfxDevice::SetStreamSource(device_, 0, vb, 0, 12);
  GfxDevice::SetIndices(device_, ib);
  GfxDevice::SetPixelShader(device_, PutText("not a host program"));
  const u32 c = PutFloats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  GfxDevice::SetVertexFloatConstants(device_, 0, c, 4, FloatConstantDirtyMask(0, 4));
  GfxDevice::DrawIndexedVertices(device_, kPrimitiveQuadList, 0, 0, 4);
  EXPECT_THAT(Pixel(target_, 10, 10), NearColour(0xFFFFFFFFu));
  EXPECT_THAT(Pixel(target_, 100, 10), NearColour(0x000000FFu));
  GfxResource_Release(vb);
  GfxResource_Release(ib);
  GfxResource_Release(decl);
}

TEST_F(GlDrawTest, ADrawPastItsBuffersIsRefusedBeforeAnyPixelChanges) {
  Clear(0xFF000000);
  const u32 decl = CreateVertexDeclaration(PutElements({{0, 0, 3, kUsagePosition, 0}}));
  const u32 vb = CreateVertexBufferResource(4 * 12, 0, 0);
  const u32 at = VertexBuffer_Lock(vb, 0, 0, 0);
  const f32 v[4][3] = {{0, 0, 0.5f}, {64, 0, 0.5f}, {64, 64, 0.5f}, {0, 64, 0.5f}};
  for (u32 i = 0; i < 12; ++i) guest::StoreF32(at + 4 * i, v[i / 3][i % 3]);
  VertexBuffer_Unlock(vb);
  const u32 ib = CreateIndexBufferResource(8, 0, 1, 0);
  const u32 ia = IndexBuffer_Lock(ib, 0, 0, 0);
  const u16 indices[4] = {0, 1, 2, 40};  // vertex 40 lies past the 4 the buffer holds
  for (u32 i = 0; i < 4; ++i) guest::Store16(ia + 2 * i, indices[i]);
  IndexBuffer_Unlock(ib);
  GfxDevice::SetVertexDeclaration(device_, decl);
  GfxDevice::SetStreamSource(device_, 0, vb, 0, 12);
  GfxDevice::SetIndices(device_, ib);
  GfxDevice::SetPixelShader(device_, PutText("plain"));
  const u32 c = PutFloats({2.0f / kWidth, 2.0f / kHeight, 0, 0, 1, 1, 1, 1});
  GfxDevice::SetVertexFloatConstants(device_, 0, c, 2, FloatConstantDirtyMask(0, 2));
  GfxDevice::DrawIndexedVertices(device_, kPrimitiveQuadList, 0, 0, 4);  // past the vertices
  GfxDevice::DrawIndexedVertices(device_, kPrimitiveQuadList, 0, 2, 4);  // past the indices
  EXPECT_THAT(Pixel(target_, 20, 20), NearColour(0x000000FFu));
  // A texture whose data was released draws as a blank texture, never from freed storage.
  const u32 t = Texture2x2({0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  GfxTexture::ReleaseData(t);
  GfxDevice::SetTexture(device_, 0, t);
  Quad(0, 0, 64, 64, 0.5f, "textured", {1, 1, 1, 1});
  EXPECT_THAT(Pixel(target_, 20, 20) & 0xFFFFFF00u, NearColour(0u));
  GfxDevice::SetTexture(device_, 0, 0);
  GfxResource_Release(t);
  GfxResource_Release(vb);
  GfxResource_Release(ib);
  GfxResource_Release(decl);
}

TEST_F(GlDrawTest, BlockCompressedTexturesUploadAndDraw) {
  struct Case {
    u32 format;
    std::vector<u8> block;
    u32 expected;
  } cases[] = {
      // Two 5:6:5 end colours (little-endian), every index 0: pure red.
      {kFormatBlock8, {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0}, 0xFF0000FFu},
      // Alpha ends 255 and 0 with every index 0, then pure green.
      {kFormatBlock16, {0xFF, 0x00, 0, 0, 0, 0, 0, 0, 0xE0, 0x07, 0x00, 0x00, 0, 0, 0, 0}, 0x00FF00FFu},
  };
  for (const Case& c : cases) {
    const u32 t = CreateTextureResource(4, 4, 1, 1, 0, c.format, 0, 0);
    ASSERT_NE(t, 0u);
    const u32 out = Alloc(8);
    ASSERT_EQ(GfxTexture::LockRect(t, 0, out, 0, 0), 0u);
    guest::WriteBytes(guest::Load32(out + 4), c.block.data(), c.block.size());
    GfxResource::ForwardPageAddresses(t);
    GfxDevice::SetTexture(device_, 0, t);
    Clear(0xFF000000);
    Quad(0, 0, 64, 64, 0.5f, "textured", {1, 1, 1, 1});
    EXPECT_THAT(Pixel(target_, 30, 30), NearColour(c.expected)) << std::hex << c.format;
    GfxDevice::SetTexture(device_, 0, 0);
    GfxResource_Release(t);
  }
}

TEST_F(GlDrawTest, TheGammaRampAppliesAtPresent) {
  // A ramp that turns every channel around: entry i = (255 - i) x 257.
  std::vector<u8> ramp;
  for (u32 k = 0; k < 3; ++k)
    for (u32 i = 0; i < 256; ++i) {
      const u32 v = (255 - i) * 257;
      ramp.push_back(static_cast<u8>(v >> 8));
      ramp.push_back(static_cast<u8>(v));
    }
  GfxDevice::SetGammaRamp(device_, 0, PutBytes(ramp));
  Clear(0xFF336699);
  GfxDevice::Present(device_);
  const auto frame = gl_->LatestFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->rgba[0], 255 - 0x33);
  EXPECT_EQ(frame->rgba[1], 255 - 0x66);
  EXPECT_EQ(frame->rgba[2], 255 - 0x99);
  // The target itself is untouched: the ramp belongs to the output.
  EXPECT_THAT(Pixel(target_, 0, 0), NearColour(0x336699FFu));
}

TEST_F(GlDrawTest, PresentHandsTheFrameOver) {
  EXPECT_EQ(gl_->LatestFrame(), nullptr);
  Clear(0xFF336699);
  GfxDevice::Present(device_);
  const auto frame = gl_->LatestFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->width, kWidth);
  ASSERT_EQ(frame->height, kHeight);
  EXPECT_EQ(frame->rgba[0], 0x33);
  EXPECT_EQ(frame->rgba[1], 0x66);
  EXPECT_EQ(frame->rgba[2], 0x99);
}

}  // namespace
}  // namespace console::graphics::test
