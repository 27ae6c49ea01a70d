#include "console/graphics/resource.h"

#include <gtest/gtest.h>

#include "console/graphics/formats.h"
#include "console/graphics/test_support.h"
#include "console/sysapi/physical_memory.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace console::graphics {
namespace {

using ResourceTest = test::GraphicsTest;
using test::Element;

TEST_F(ResourceTest, TexturesAreLinearWithPitchRoundedTo256AndStorageFourKibAligned) {
  struct Case {
    u32 width, height, format, pitch, rows;
  };
  for (const Case& c : {Case{2, 2, kFormatArgb8, 256, 2}, Case{64, 8, kFormatArgb8, 256, 8},
                        Case{65, 3, kFormatArgb8, 512, 3}, Case{100, 100, kFormatBlock8, 256, 25},
                        Case{256, 16, kFormatBlock16, 1024, 4}, Case{5, 5, kFormatBlock16, 256, 2}}) {
    const u32 texture = CreateTextureResource(c.width, c.height, 1, 1, 0, c.format, 0, 3);
    ASSERT_NE(texture, 0u) << c.width;
    ResourceInfo info{};
    ASSERT_TRUE(DescribeResource(texture, &info));
    EXPECT_EQ(info.pitch, c.pitch) << c.width << "x" << c.height;
    EXPECT_EQ(info.storage % 4096, 0u);
    EXPECT_EQ(info.storage_size, c.pitch * c.rows);
    EXPECT_EQ(info.storage & 0xE0000000, 0xA0000000u) << "storage is physical memory";
    const u32 out = 0x00200000;
    EXPECT_EQ(GfxTexture::LockRect(texture, 0, out, 0, 0), 0u);
    EXPECT_EQ(guest::Load32(out), c.pitch);
    EXPECT_EQ(guest::Load32(out + 4), info.storage);
    EXPECT_EQ(GfxResource_Release(texture), 0u);
  }
}

TEST_F(ResourceTest, MipLevelsCubeFacesAndVolumeSlicesFollowEachOther) {
  const u32 texture = CreateTextureResource(8, 4, 1, 0, 0, kFormatArgb8, 0, 3);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(texture, &info));
  EXPECT_EQ(info.levels, 4u);  // 8x4, 4x2, 2x1, 1x1
  LevelLayout level{};
  ASSERT_TRUE(TextureLevel(texture, 0, 3, &level));
  EXPECT_EQ(level.width, 1u);
  EXPECT_EQ(level.offset, 256u * (4 + 2 + 1));
  EXPECT_FALSE(TextureLevel(texture, 0, 4, &level));

  const u32 cube = CreateCubeTextureResource(4, 1, 0, kFormatArgb8);
  ASSERT_TRUE(TextureLevel(cube, 5, 0, &level));
  EXPECT_EQ(level.offset, 5u * 256 * 4);
  EXPECT_FALSE(TextureLevel(cube, 6, 0, &level));

  const u32 volume = CreateVolumeTextureResource(4, 4, 3, 1, 0, kFormatArgb8);
  ASSERT_TRUE(TextureLevel(volume, 2, 0, &level));
  EXPECT_EQ(level.offset, 2u * 256 * 4);
}

TEST_F(ResourceTest, RefusesUnknownFormatsZeroAndOversizedEdges) {
  testing_support::LogCapture log;
  EXPECT_EQ(CreateTextureResource(4, 4, 1, 1, 0, 0x12345678, 0, 3), 0u);
  EXPECT_EQ(CreateTextureResource(0, 4, 1, 1, 0, kFormatArgb8, 0, 3), 0u);
  EXPECT_EQ(CreateTextureResource(8193, 1, 1, 1, 0, kFormatArgb8, 0, 3), 0u);
  EXPECT_EQ(CreateBufferResource(65536, 65536, kFormatArgb8, 0, 0), 0u);
  EXPECT_EQ(CreateVertexBufferResource(0, 0, 0), 0u);
  EXPECT_GE(log.Messages("gfx").size(), 5u);
}

TEST_F(ResourceTest, SurfacesLieInTileMemoryAndTakeNoPhysicalMemory) {
  testing_support::LogCapture log;
  // All of physical memory is taken: a texture cannot be had, a render surface still can.
  const u32 all = sysapi::XPhysicalAlloc(0x2000'0000, 0xFFFF'FFFF, 0, 0);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(CreateTextureResource(16, 16, 1, 1, 0, kFormatArgb8, 0, 3), 0u);
  for (const u32 format : {kFormatArgb8, kFormatDepthStencil}) {
    const u32 surface = CreateBufferResource(1280, 720, format, 0, 0);
    ASSERT_NE(surface, 0u) << format;
    ResourceInfo info{};
    ASSERT_TRUE(DescribeResource(surface, &info));
    EXPECT_EQ(info.kind, ResourceKind::kSurface);
    EXPECT_EQ(info.storage, 0u);
    // Its size still tells callers how many tiles it covers.
    EXPECT_EQ(info.storage_size, 1280u * 4 * 720);
    EXPECT_EQ(info.pitch, 1280u * 4);
    EXPECT_EQ(GfxTexture::LockRect(surface, 0, 0x00200000, 0, 0), 0x8876086Cu);
    EXPECT_EQ(GfxResource_Release(surface), 0u);
    EXPECT_FALSE(IsLiveResource(surface, ResourceKind::kSurface));
  }
  sysapi::XPhysicalFree(all);
}

TEST_F(ResourceTest, CountsAreExactAndTheLastReleaseFreesTheStorage) {
  const u32 buffer = CreateVertexBufferResource(100, 0, 0);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(buffer, &info));
  const u32 storage = info.storage;
  EXPECT_NE(sysapi::XPhysicalSize(storage), 0u);
  EXPECT_EQ(info.ref_count, 1u);
  EXPECT_EQ(GfxResource_AddRef(buffer), 2u);
  EXPECT_EQ(guest::View<GfxResourceHeader>(buffer)->refCount, 2u);
  EXPECT_EQ(GfxResource_Release(buffer), 1u);
  EXPECT_EQ(sysapi::XPhysicalSize(storage), 4096u) << "still alive";
  EXPECT_EQ(GfxResource_Release(buffer), 0u);
  EXPECT_EQ(sysapi::XPhysicalSize(storage), 0u);
  EXPECT_FALSE(DescribeResource(buffer, &info));

  testing_support::LogCapture log;
  EXPECT_EQ(GfxResource_Release(buffer), 0u) << "dead";
  EXPECT_EQ(GfxResource_Release(0), 0u);
  EXPECT_EQ(GfxResource_Release(0x00300000), 0u) << "never a resource";
  EXPECT_EQ(log.Messages("gfx").size(), 3u);
}

TEST_F(ResourceTest, BufferLocksStayInsideTheBuffer) {
  const u32 vb = CreateVertexBufferResource(64, 0, 0);
  const u32 ib = CreateIndexBufferResource(32, 0, 1, 0);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(vb, &info));
  EXPECT_EQ(VertexBuffer_Lock(vb, 0, 0, 0), info.storage);
  EXPECT_EQ(VertexBuffer_Lock(vb, 16, 48, 0), info.storage + 16);
  VertexBuffer_Unlock(vb);
  testing_support::LogCapture log;
  EXPECT_EQ(VertexBuffer_Lock(vb, 16, 49, 0), 0u);
  EXPECT_EQ(VertexBuffer_Lock(vb, 65, 0, 0), 0u);
  EXPECT_EQ(VertexBuffer_Lock(vb, 0xFFFFFFF0, 0x20, 0), 0u) << "no wrap-around";
  EXPECT_EQ(IndexBuffer_Lock(vb, 0, 0, 0), 0u) << "not an index buffer";
  EXPECT_NE(IndexBuffer_Lock(ib, 0, 32, 0), 0u);
  EXPECT_EQ(log.Messages("gfx").size(), 4u);
}

TEST_F(ResourceTest, LockRectWithARectangleAndAfterReleaseData) {
  const u32 texture = CreateTextureResource(16, 16, 1, 1, 0, kFormatBlock8, 0, 3);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(texture, &info));
  const u32 out = PutBytes(std::vector<u8>(8));
  const u32 rect = Put({4, 8, 12, 16});
  EXPECT_EQ(GfxTexture::LockRect(texture, 0, out, rect, 0), 0u);
  EXPECT_EQ(guest::Load32(out + 4), info.storage + 2 * 256 + 1 * 8);
  testing_support::LogCapture log;
  EXPECT_NE(GfxTexture::LockRect(texture, 0, out, Put({0, 0, 17, 4}), 0), 0u);
  EXPECT_NE(GfxTexture::LockRect(texture, 1, out, 0, 0), 0u);
  GfxResource::ForwardPageAddresses(texture);
  GfxTexture::ReleaseData(texture);
  EXPECT_EQ(sysapi::XPhysicalSize(info.storage), 0u);
  EXPECT_NE(GfxTexture::LockRect(texture, 0, out, 0, 0), 0u);
  EXPECT_EQ(GfxResource_Release(texture), 0u);
}

TEST_F(ResourceTest, DeclarationsNeedTheEndMarkerWithinSixteenAndKnownTypes) {
  std::vector<Element> fifteen(15, Element{0, 0, static_cast<u32>(ElementType::kFloat1), 5, 0});
  const u32 ok = CreateVertexDeclaration(PutElements(fifteen));
  ASSERT_NE(ok, 0u);
  EXPECT_EQ(DeclarationElements(ok).size(), 15u);

  testing_support::LogCapture log;
  std::vector<Element> sixteen(16, Element{0, 0, static_cast<u32>(ElementType::kFloat1), 5, 0});
  EXPECT_EQ(CreateVertexDeclaration(PutElements(sixteen)), 0u) << "end marker is the 17th";
  EXPECT_EQ(CreateVertexDeclaration(PutElements({{0, 0, 3, 0, 0}}, false)), 0u) << "no end marker at all";
  EXPECT_EQ(CreateVertexDeclaration(PutElements({{0, 0, 3, 0, 0}, {0, 12, 0x77, 10, 0}})), 0u) << "unknown type";
  EXPECT_EQ(CreateVertexDeclaration(PutElements({{0, 0, 0, 0, 0}})), 0u) << "type 0";
  EXPECT_EQ(CreateVertexDeclaration(0), 0u);
  EXPECT_EQ(log.Messages("gfx").size(), 5u);

  const u32 all = CreateVertexDeclaration(PutElements({{0, 0, 1, 0, 0},
                                                       {0, 4, 2, 0, 0},
                                                       {0, 12, 3, 0, 0},
                                                       {0, 24, 4, 0, 0},
                                                       {1, 0, 5, 5, 0},
                                                       {1, 4, 6, 5, 1},
                                                       {1, 12, 7, 2, 0},
                                                       {1, 16, 8, 10, 0},
                                                       {1, 20, 9, 3, 0}}));
  ASSERT_NE(all, 0u);
  EXPECT_EQ(DeclarationStreamSize(all, 0), 40u);
  EXPECT_EQ(DeclarationStreamSize(all, 1), 24u);
}

}  // namespace
}  // namespace console::graphics
