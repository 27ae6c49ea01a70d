#include "console/graphics/device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "console/graphics/test_support.h"
#include "console/sysapi/physical_memory.h"
#include "runtime/memory/guest_memory.h"
#include "testing/graphics_trace.h"
#include "testing/log_capture.h"

namespace console::graphics {
namespace {

using DeviceTest = test::GraphicsTest;
using test::Element;

TEST_F(DeviceTest, GetRegisterShadowAddsAReferenceAndTheLastReleaseFreesTheSurface) {
  const u32 device = MakeDevice();
  const u32 surface = CreateBufferResource(32, 16, kFormatArgb8, 0, 0);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(surface, &info));
  GfxDevice::SetRegisterShadow(device, 0, surface);
  EXPECT_EQ(GfxDevice::GetRegisterShadow(device, 0), surface);
  EXPECT_EQ(guest::View<GfxResourceHeader>(surface)->refCount, 2u);
  EXPECT_EQ(GfxResource_Release(surface), 1u);
  EXPECT_EQ(GfxResource_Release(surface), 0u);
  EXPECT_EQ(sysapi::XPhysicalSize(info.storage), 0u);
  EXPECT_EQ(GfxDevice::GetRegisterShadow(device, 1), 0u) << "nothing bound";

  const u32 depth = CreateBufferResource(32, 16, kFormatDepthStencil, 0, 0);
  GfxDevice::SetBoundSurface(device, depth);
  EXPECT_EQ(GfxDevice::GetBoundSurface(device), depth);
  EXPECT_EQ(GfxResource_Release(depth), 1u);
  const u32 back = GfxDevice::GetBackBuffer(device);
  ASSERT_TRUE(DescribeResource(back, &info));
  EXPECT_EQ(info.width, 64u);
  EXPECT_EQ(info.ref_count, 2u);
}

// Records the images it is told to forget.
class ForgettingBackend final : public zix::system::GraphicsBackend {
 public:
  void Submit(const zix::system::GraphicsEvent&) override {}
  void EndFrame() override {}
  void ForgetImage(uint32_t id) override { forgotten.push_back(id); }
  std::vector<uint32_t> forgotten;
};

TEST_F(DeviceTest, TheLastReleaseIsForgottenOnceByEachBackendADeviceDrawsThrough) {
  auto active = std::make_shared<ForgettingBackend>();
  auto own = std::make_shared<ForgettingBackend>();
  const auto previous = zix::system::SetActiveGraphicsBackend(active);
  MakeDevice();  // draws through the active backend
  MakeDevice();  // the same one
  ASSERT_TRUE(SetDeviceBackend(MakeDevice(), own));
  const u32 texture = CreateTextureResource(4, 4, 1, 1, 0, kFormatArgb8, 0, 0);
  GfxResource_AddRef(texture);
  EXPECT_EQ(GfxResource_Release(texture), 1u);
  EXPECT_TRUE(active->forgotten.empty()) << "still referenced";
  EXPECT_EQ(GfxResource_Release(texture), 0u);
  EXPECT_EQ(active->forgotten, std::vector<uint32_t>{texture});
  EXPECT_EQ(own->forgotten, std::vector<uint32_t>{texture});
  testing_support::LogCapture log;
  EXPECT_EQ(GfxResource_Release(texture), 0u) << "dead: refused";
  EXPECT_EQ(log.Messages("gfx").size(), 1u);
  EXPECT_EQ(active->forgotten.size(), 1u);
  zix::system::SetActiveGraphicsBackend(previous);
}

TEST_F(DeviceTest, AResolveReadsItsRectangleAndPointOnlyInsideTheAddressSpace) {
  const u32 device = MakeDevice();
  const u32 texture = CreateTextureResource(64, 32, 1, 1, 0, kFormatArgb8, 0, 0);
  GfxDevice::ForwardCall(device, 0, Put({1, 2, 30, 20}), texture, Put({4, 5}), 0, 0, 0, 1.0f, 0, 0);
  testing_support::LogCapture log;
  // The last 8 bytes of the space: the rectangle would run past it, the point just fits.
  guest::Store32(0xFFFFFFF8u, 6);
  guest::Store32(0xFFFFFFFCu, 7);
  GfxDevice::ForwardCall(device, 0, 0xFFFFFFF8u, texture, 0xFFFFFFF8u, 0, 0, 0, 1.0f, 0, 0);
  GfxDevice::ForwardCall(device, 0, 0xFFFFFFF4u, texture, 0xFFFFFFFCu, 0, 0, 0, 1.0f, 0, 0);
  EXPECT_EQ(log.Messages("gfx").size(), 3u);
  const auto resolves = testing_support::ParseGraphicsTrace(trace_->Text()).back().Named("Resolve");
  // Rectangle and point of each resolve; one left out is "".
  const std::vector<std::pair<std::string, std::string>> expected = {{"1,2,30,20", "4,5"}, {"", "6,7"}, {"", ""}};
  ASSERT_EQ(resolves.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(resolves[i].Detail("rect"), expected[i].first) << i;
    EXPECT_EQ(resolves[i].Detail("point"), expected[i].second) << i;
  }
  GfxResource_Release(texture);
}

TEST_F(DeviceTest, FloatConstantDirtyMasks) {
  struct Case {
    u32 first, count;
    u64 mask;
  };
  for (const Case& c : {Case{0, 1, 1ull << 63}, Case{4, 8, (1ull << 62) | (1ull << 61)},
                        Case{3, 2, (1ull << 63) | (1ull << 62)}, Case{0, 0, 0}, Case{256, 1, 0},
                        Case{300, 4, 0}, Case{252, 4, 1}, Case{252, 100, 1}, Case{0, 256, ~0ull},
                        Case{0, 1000, ~0ull}}) {
    EXPECT_EQ(FloatConstantDirtyMask(c.first, c.count), c.mask) << c.first << "," << c.count;
  }
}

TEST_F(DeviceTest, FloatConstantsStopAtRegister255AndCountZeroChangesNothing) {
  const u32 device = MakeDevice();
  std::vector<float> values;
  for (int i = 0; i < 8 * 4; ++i) values.push_back(static_cast<float>(i));
  const u32 source = PutFloats(values);
  GfxDevice::SetVertexFloatConstants(device, 4, source, 8, FloatConstantDirtyMask(4, 8));
  f32 reg[4];
  ASSERT_TRUE(GetVertexFloatConstant(device, 11, reg));
  EXPECT_EQ(reg[3], 31.0f);
  EXPECT_EQ(guest::View<GfxDeviceHeader>(device)->vertexFloatDirty, (1ull << 62) | (1ull << 61));

  GfxDevice::SetPixelFloatConstants(device, 254, source, 8, FloatConstantDirtyMask(254, 8));
  ASSERT_TRUE(GetPixelFloatConstant(device, 255, reg));
  EXPECT_EQ(reg[0], 4.0f);
  EXPECT_EQ(guest::View<GfxDeviceHeader>(device)->pixelFloatDirty, 1u);

  GfxDevice::SetPixelFloatConstants(device, 256, source, 4, 0);  // not there: ignored
  GfxDevice::SetPixelFloatConstants(device, 0, source, 0, 0);    // count 0: nothing
  ASSERT_TRUE(GetPixelFloatConstant(device, 0, reg));
  EXPECT_EQ(reg[0], 0.0f);
  EXPECT_EQ(guest::View<GfxDeviceHeader>(device)->pixelFloatDirty, 1u);
}

TEST_F(DeviceTest, BooleanConstantsTakeBitZeroOfEachWord) {
  const u32 device = MakeDevice();
  GfxDevice::SetVertexBooleanConstants(device, 3, Put({1, 2, 3, 0xFFFFFFFE}), 4);
  EXPECT_TRUE(GetVertexBooleanConstant(device, 3));
  EXPECT_FALSE(GetVertexBooleanConstant(device, 4)) << "a word of 2 is false";
  EXPECT_TRUE(GetVertexBooleanConstant(device, 5));
  EXPECT_FALSE(GetVertexBooleanConstant(device, 6));
  GfxDevice::SetPixelBooleanConstants(device, 255, Put({1, 1}), 2);
  EXPECT_TRUE(GetPixelBooleanConstant(device, 255));
}

// A triangle strip over four vertices {float3 position, colour} in one stream.
struct StripScene {
  u32 device, declaration, vb, ib;
};

StripScene MakeStrip(test::GraphicsTest& t, u32 device, u32 indices) {
  StripScene s{device, 0, 0, 0};
  s.declaration = CreateVertexDeclaration(t.PutElements({{0, 0, 3, 0, 0}, {0, 12, 8, 10, 0}}));
  s.vb = CreateVertexBufferResource(4 * 16, 0, 0);
  const u32 v = VertexBuffer_Lock(s.vb, 0, 0, 0);
  for (u32 i = 0; i < 4; ++i) {
    guest::StoreF32(v + i * 16, static_cast<float>(i & 1));
    guest::StoreF32(v + i * 16 + 4, static_cast<float>(i >> 1));
    guest::StoreF32(v + i * 16 + 8, 0.5f);
    guest::Store32(v + i * 16 + 12, 0xFF000000 | i);
  }
  VertexBuffer_Unlock(s.vb);
  s.ib = CreateIndexBufferResource(indices * 2, 0, 1, 0);
  const u32 p = IndexBuffer_Lock(s.ib, 0, 0, 0);
  for (u32 i = 0; i < indices; ++i) guest::Store16(p + i * 2, static_cast<u16>(i % 4));
  IndexBuffer_Unlock(s.ib);
  GfxDevice::SetVertexDeclaration(device, s.declaration);
  GfxDevice::SetStreamSource(device, 0, s.vb, 0, 16);
  GfxDevice::SetIndices(device, s.ib);
  return s;
}

TEST_F(DeviceTest, StripOfTwelvePrimitivesDrawsFourteenIndices) {
  const u32 device = MakeDevice();
  MakeStrip(*this, device, 14);
  EXPECT_EQ(IndexCountForPrimitives(kPrimitiveTriangleStrip, 12), 14u);
  EXPECT_EQ(IndexCountForPrimitives(kPrimitiveTriangleList, 2), 6u);
  EXPECT_EQ(IndexCountForPrimitives(kPrimitiveQuadList, 3), 12u);
  EXPECT_EQ(IndexCountForPrimitives(99, 3), 0u);
  GfxDevice::DrawIndexedVertices(device, 6, 0, 0, IndexCountForPrimitives(6, 12));
  const auto draws = testing_support::ParseGraphicsTrace(trace_->Text()).at(0).Named("DrawIndexedVertices");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Arg("indices"), "14");
  EXPECT_EQ(draws[0].Detail("indices"), "start=0 count=14 range=0..3");
}

TEST_F(DeviceTest, DrawsPastTheBoundBuffersAreRefused) {
  const u32 device = MakeDevice();
  const StripScene s = MakeStrip(*this, device, 6);
  testing_support::LogCapture log;
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0, 7);  // one index past the index buffer
  GfxDevice::DrawIndexedVertices(device, 4, 1, 0, 6);  // base vertex 1: vertex 4 past the vertex buffer
  GfxDevice::DrawIndexedVertices(device, 4, -1, 0, 6); // vertex -1
  GfxDevice::SetStreamSource(device, 0, s.vb, 16, 16); // offset moves the last vertex out
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0, 6);
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0xFFFFFFFF, 2);  // start wraps
  GfxDevice::DrawIndexedVertices(device, 5, 0, 0, 6);  // unknown primitive type
  GfxDevice::SetStreamSource(device, 0, 0, 0, 0);
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0, 3);  // no vertex buffer
  EXPECT_TRUE(testing_support::ParseGraphicsTrace(trace_->Text()).at(0).Named("DrawIndexedVertices").empty());
  EXPECT_EQ(log.Messages("gfx").size(), 7u);
  GfxDevice::SetStreamSource(device, 0, s.vb, 0, 16);
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0, 6);
  EXPECT_EQ(testing_support::ParseGraphicsTrace(trace_->Text()).at(0).Named("DrawIndexedVertices").size(), 1u);
}

TEST_F(DeviceTest, InlineQuadListIsDecodedThroughTheBoundDeclaration) {
  const u32 device = MakeDevice();
  const u32 declaration = CreateVertexDeclaration(PutElements({{0, 0, 3, 0, 0}, {0, 12, 5, 5, 0}, {0, 16, 8, 10, 0}}));
  GfxDevice::SetVertexDeclaration(device, declaration);
  const u32 p = GfxDevice::BeginVertices(device, 13, 4, 20);
  ASSERT_NE(p, 0u);
  for (u32 i = 0; i < 4; ++i) {
    guest::StoreF32(p + i * 20, static_cast<float>(i));
    guest::StoreF32(p + i * 20 + 4, 2.0f);
    guest::StoreF32(p + i * 20 + 8, -1.5f);
    guest::Store16(p + i * 20 + 12, 0x3C00);  // 1.0
    guest::Store16(p + i * 20 + 14, 0x3800);  // 0.5
    guest::Store32(p + i * 20 + 16, 0x80FF0000 + i);
  }
  GfxDevice::EndVertices(device);
  const auto draws = testing_support::ParseGraphicsTrace(trace_->Text()).at(0).Named("DrawVertices");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].Arg("type"), "13");
  EXPECT_EQ(draws[0].Arg("vertices"), "4");
  EXPECT_EQ(draws[0].Detail("declaration"), "s0+0:float3:position0 s0+12:half2:texcoord0 s0+16:colour:colour0");
  EXPECT_EQ(draws[0].Detail("vertex 0"), "position0=(0,2,-1.5) texcoord0=(1,0.5) colour0=0x80ff0000");
  EXPECT_EQ(draws[0].Detail("vertex 3"), "position0=(3,2,-1.5) texcoord0=(1,0.5) colour0=0x80ff0003");

  testing_support::LogCapture log;
  GfxDevice::EndVertices(device);  // nothing open
  EXPECT_EQ(GfxDevice::BeginVertices(device, 13, 0, 20), 0u);
  EXPECT_EQ(GfxDevice::BeginVertices(device, 99, 4, 20), 0u);
  EXPECT_NE(GfxDevice::BeginVertices(device, 13, 4, 12), 0u);
  EXPECT_EQ(GfxDevice::BeginVertices(device, 13, 4, 12), 0u) << "one is already open";
  GfxDevice::EndVertices(device);  // 12-byte vertices do not hold the 20-byte declaration: refused
  EXPECT_EQ(testing_support::ParseGraphicsTrace(trace_->Text()).at(0).Named("DrawVertices").size(), 1u);
  EXPECT_EQ(log.Messages("gfx").size(), 5u);
}

TEST_F(DeviceTest, ScriptedFrameGivesTheGoldenTrace) {
  const u32 device = MakeDevice();
  GfxDevice::Clear(device, 0, 0, 0x3F, 0xFF102030, 1.0f, 0, 0);
  const u32 declaration = CreateVertexDeclaration(PutElements({{0, 0, 2, 0, 0}, {0, 8, 8, 10, 0}}));
  GfxDevice::SetVertexDeclaration(device, declaration);
  const u32 vb = CreateVertexBufferResource(3 * 12, 0, 0);
  const u32 v = VertexBuffer_Lock(vb, 0, 0, 0);
  const float xy[3][2] = {{0, 0}, {1, 0}, {0, 1}};
  for (u32 i = 0; i < 3; ++i) {
    guest::StoreF32(v + i * 12, xy[i][0]);
    guest::StoreF32(v + i * 12 + 4, xy[i][1]);
    guest::Store32(v + i * 12 + 8, 0xFFFFFFFF);
  }
  VertexBuffer_Unlock(vb);
  const u32 ib = CreateIndexBufferResource(8, 0, 1, 0);
  const u32 ip = IndexBuffer_Lock(ib, 0, 0, 0);
  guest::Store16(ip, 0);
  guest::Store16(ip + 2, 1);
  guest::Store16(ip + 4, 2);
  GfxDevice::SetStreamSource(device, 0, vb, 0, 12);
  GfxDevice::SetIndices(device, ib);
  GfxDevice::SetVertexFloatConstants(device, 0, PutFloats({1, 0, 0, 0, 0, 1, 0, 0}), 2, FloatConstantDirtyMask(0, 2));
  GfxDevice::SetPixelFloatConstants(device, 5, PutFloats({0.5f, 0.25f, 0, 1}), 1, FloatConstantDirtyMask(5, 1));
  const u32 texture = CreateTextureResource(2, 2, 1, 1, 0, kFormatArgb8, 0, 3);
  const u32 rect = Alloc(8);
  GfxTexture::LockRect(texture, 0, rect, 0, 0);
  guest::Store32(guest::Load32(rect + 4), 0x11223344);
  GfxResource::ForwardPageAddresses(texture);
  GfxDevice::SetTexture(device, 0, texture);
  GfxDevice::SetVertexShader(device, PutText("ScreenVS"));
  GfxDevice::SetPixelShader(device, PutText("TexturedPS"));
  GfxDevice::SetRenderState(device, kRenderStateBlendEnable, 1);
  GfxDevice::SetRenderState(device, kRenderStateSourceBlend, 6);
  GfxDevice::SetRenderState(device, kRenderStateDestinationBlend, 7);
  GfxDevice::SetRenderState(device, kRenderStateCullMode, 0);
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0, 3);
  GfxDevice::Present(device);

  const std::string storage = fmt::format("{:#010x}", texture);
  const auto vbs = fmt::format("{:#010x}", vb);
  const auto ibs = fmt::format("{:#010x}", ib);
  const std::string expected =
      "frame 1\n"
      "  CreateDevice width=64 height=32\n"
      "  Clear count=0 flags=0x3f colour=0xff102030 depth=1 stencil=0\n"
      "    targets: colour=0 depth=0\n"
      "  SetVertexDeclaration declaration=s0+0:float2:position0 s0+8:colour:colour0\n"
      "  SetStreamSource stream=0 buffer=" + vbs + "(36x1,0x00000000) offset=0 stride=12\n"
      "  SetIndices buffer=" + ibs + "(8x1,0x00000001)\n"
      "  SetVertexFloatConstants first=0 count=2 mask=0x8000000000000000\n"
      "  SetPixelFloatConstants first=5 count=1 mask=0x4000000000000000\n"
      "  SetTexture sampler=0 texture=" + storage + "(2x2,0x18280186)\n"
      "  SetVertexShader program=\"ScreenVS\"\n"
      "  SetPixelShader program=\"TexturedPS\"\n"
      "  SetRenderState state=60 value=1\n"
      "  SetRenderState state=72 value=6\n"
      "  SetRenderState state=76 value=7\n"
      "  SetRenderState state=56 value=0\n"
      "  DrawIndexedVertices type=4 base=0 start=0 indices=3\n"
      "    declaration: s0+0:float2:position0 s0+8:colour:colour0\n"
      "    vertex 0: position0=(0,0) colour0=0xffffffff\n"
      "    vertex 1: position0=(1,0) colour0=0xffffffff\n"
      "    vertex 2: position0=(0,1) colour0=0xffffffff\n"
      "    indices: start=0 count=3 range=0..2\n"
      "    texture 0: " + storage + "(2x2,0x18280186) texel0=0x11223344\n"
      "    programs: vertex=\"ScreenVS\" pixel=\"TexturedPS\"\n"
      "    constants: v0+2 p5+1\n"
      "    blend: enable=1 op=0 source=6 destination=7\n"
      "    alpha: test=0 function=7 reference=0\n"
      "    depth: enable=1 write=1 function=3\n"
      "    cull: 0\n"
      "  Present\n";
  const auto frames = trace_->Frames();
  ASSERT_EQ(frames.size(), 1u) << trace_->Text();
  EXPECT_EQ(frames[0], expected);
}

TEST_F(DeviceTest, BlockCompressedTexturesAreDecodedForTheTrace) {
  const u32 device = MakeDevice();
  MakeStrip(*this, device, 3);
  const u32 bc8 = CreateTextureResource(8, 8, 1, 1, 0, kFormatBlock8, 0, 3);
  const u32 bc16 = CreateTextureResource(4, 4, 1, 1, 0, kFormatBlock16, 0, 3);
  const u32 rect = Alloc(8);
  GfxTexture::LockRect(bc8, 0, rect, 0, 0);
  // colour0 pure green (0x07E0), colour1 black; texel 0 takes index 0.
  guest::WriteBytes(guest::Load32(rect + 4), std::vector<u8>{0xE0, 0x07, 0, 0, 0, 0, 0, 0}.data(), 8);
  GfxTexture::LockRect(bc16, 0, rect, 0, 0);
  // alpha 0x80 for texel 0; colour0 pure blue.
  guest::WriteBytes(guest::Load32(rect + 4),
                    std::vector<u8>{0x80, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0, 0, 0, 0, 0, 0}.data(), 16);
  GfxDevice::SetTexture(device, 1, bc8);
  GfxDevice::SetTexture(device, 2, bc16);
  GfxDevice::DrawIndexedVertices(device, 4, 0, 0, 3);
  const auto draw = testing_support::ParseGraphicsTrace(trace_->Text()).at(0).Named("DrawIndexedVertices").at(0);
  EXPECT_EQ(draw.Detail("texture 1"), fmt::format("{:#010x}(8x8,0x1a200052) texel0=0xff00ff00", bc8));
  EXPECT_EQ(draw.Detail("texture 2"), fmt::format("{:#010x}(4x4,0x1a200054) texel0=0x800000ff", bc16));
}

TEST_F(DeviceTest, CallsFromAThreadThatDoesNotOwnTheDeviceAreLoggedOncePerOperation) {
  const u32 device = MakeDevice();
  testing_support::LogCapture log;
  std::thread other([&] {
    GfxDevice::SetRenderState(device, 40, 0);
    GfxDevice::SetRenderState(device, 48, 0);
    GfxDevice::Clear(device, 0, 0, 0x3F, 0, 1.0f, 0, 0);
  });
  other.join();
  EXPECT_EQ(log.Messages("gfx").size(), 2u);
  GfxDevice::ReleaseThreadOwnership(device);
  std::thread taker([&] {
    GfxDevice::AcquireThreadOwnership(device);
    GfxDevice::SetRenderState(device, 44, 2);
    GfxDevice::ReleaseThreadOwnership(device);
  });
  taker.join();
  EXPECT_EQ(log.Messages("gfx").size(), 2u);
  EXPECT_EQ(GfxDevice::GetRenderState(device, 44), 2u);
}

TEST_F(DeviceTest, PresentWaitsForTheNextBlankWhenPacingIsOn) {
  const u32 device = MakeDevice();
  SetPresentPacing(true);
  GfxDevice::SetPresentInterval(device, 2);
  const auto start = std::chrono::steady_clock::now();
  GfxDevice::Present(device);
  GfxDevice::Present(device);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  SetPresentPacing(false);
  // Two presents at interval 2 pass at least one full 1/30 s period.
  EXPECT_GE(elapsed, std::chrono::milliseconds(33));
  EXPECT_EQ(guest::View<GfxDeviceHeader>(device)->frameCount, 2u);
}

TEST_F(DeviceTest, ViewportScissorGammaAndSwap) {
  const u32 device = MakeDevice();
  const u32 viewport = Alloc(24);
  guest::Store32(viewport, 8);
  guest::Store32(viewport + 4, 4);
  guest::Store32(viewport + 8, 32);
  guest::Store32(viewport + 12, 16);
  guest::StoreF32(viewport + 16, 0.0f);
  guest::StoreF32(viewport + 20, 1.0f);
  GfxDevice::ApplyParameterBlock(device, viewport);
  DeviceViewport v{};
  ASSERT_TRUE(GetViewport(device, &v));
  EXPECT_EQ(v.x, 8u);
  EXPECT_EQ(v.height, 16u);
  const u32 command = Put({64, 0, 1, 0, 0, 10, 100, 12});
  GfxDevice::ExecuteRecord(device, command);
  s32 scissor[4];
  ASSERT_TRUE(GetScissor(device, scissor));
  EXPECT_EQ(scissor[0], 8);
  EXPECT_EQ(scissor[1], 10);
  EXPECT_EQ(scissor[2], 40) << "clipped to the viewport";
  EXPECT_EQ(scissor[3], 12);

  std::vector<u8> ramp(1536, 7);
  const u32 r = PutBytes(ramp);
  GfxDevice::SetGammaRamp(device, 2, r);
  GfxDevice::SetGammaRamp(device, 2, r);  // the same ramp: no change
  GfxDevice::BeginTiling(device, 0, 1, 0, 0, 1.0f, 0);
  GfxDevice::SetPredication(device, 3);
  GfxDevice::EndTiling(device, 0, 0, 0, 0, 1.0f, 0, 0);
  const u32 screen = CreateTextureResource(64, 32, 1, 1, 0, kFormatXrgb8, 0, 3);
  GfxDevice::Swap(device, screen, 0);
  const auto frames = testing_support::ParseGraphicsTrace(trace_->Text());
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].Named("SetGammaRamp").size(), 1u);
  const auto swaps = frames[0].Named("Swap");
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].Arg("gamma"), "applied");
  EXPECT_EQ(frames[0].Named("SetViewport").at(0).Arg("width"), "32");
}

TEST_F(DeviceTest, SamplerFetchResetsClearTheFilterFieldsAndMarkTheSlot) {
  const u32 device = MakeDevice();
  GfxDeviceHeader* h = guest::View<GfxDeviceHeader>(device);
  h->fetch[17][3] = 0xFFFFFFFF;
  h->fetchDirty = 0;
  GfxDevice::SetSamplerState(device, 17, kSamplerAddressU, 2);
  GfxDevice::SetSamplerState(device, 17, kSamplerMinFilter, 0);
  h->fetchDirty = 0;
  GfxDevice::ClearFetchFilterFields(device, 17);
  GfxDevice::ResetSamplerAddressing(device, 17, 1);
  GfxDevice::ResetSamplerFiltering(device, 17, 1);
  EXPECT_EQ(u32{h->fetch[17][3]}, 0xFFFFFFFFu & ~((7u << 18) | (7u << 13)));
  EXPECT_EQ(u64{h->fetchDirty}, 1ull << (31 - 17));
  EXPECT_EQ(GfxDevice::GetSamplerState(device, 17, kSamplerAddressU), 0u);
  EXPECT_EQ(GfxDevice::GetSamplerState(device, 17, kSamplerMinFilter), 1u);

  const u32 texture = CreateTextureResource(4, 4, 1, 1, 0, kFormatArgb8, 0, 3);
  h->fetchDirty = 0;
  GfxDevice::SetTexture(device, 3, texture);
  EXPECT_EQ(u64{h->fetchDirty}, 1ull << 28);
  EXPECT_EQ(GetBoundTexture(device, 3), texture);
  GfxDevice::UnbindAll(device);
  EXPECT_EQ(GetBoundTexture(device, 3), 0u);
}

TEST_F(DeviceTest, CreationWithoutAnOutWordFailsAndDeadDevicesAreRefused) {
  EXPECT_NE(GfxCreateDevice(0, 1, 0, 1, 0, 0), 0u);
  testing_support::LogCapture log;
  GfxDevice::Present(0x00400000);
  EXPECT_EQ(log.Messages("gfx").size(), 1u);
  const u32 device = MakeDevice(0, 0);  // a zero size takes the default
  const u32 back = GfxDevice::GetBackBuffer(device);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(back, &info));
  EXPECT_EQ(info.width, 1280u);
  EXPECT_EQ(info.height, 720u);
}

}  // namespace
}  // namespace console::graphics
