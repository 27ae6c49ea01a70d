#include "console/graphics/gpu_work_builder.h"

#include "console/graphics/test_support.h"

namespace console::graphics::test {
namespace {

class GpuWorkBuilderTest : public GraphicsTest {};

TEST_F(GpuWorkBuilderTest, ElementsReachTheHostAsTheValuesWritten) {
  struct Case {
    ElementType type;
    std::vector<u8> bytes;
    std::vector<f32> expected;
  } cases[] = {
      {ElementType::kFloat2, {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}, {1.0f, -2.0f}},
      {ElementType::kHalf2, {0x3C, 0x00, 0xC0, 0x00}, {1.0f, -2.0f}},
      {ElementType::kHalf4, {0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0, 0}, {1.0f, -2.0f, 0.5f, 0.0f}},
      {ElementType::kUByte4, {1, 2, 3, 255}, {1, 2, 3, 255}},
      {ElementType::kColour, {0x80, 0xFF, 0x00, 0x33}, {1.0f, 0.0f, 0.2f, 128 / 255.0f}},
  };
  for (const Case& c : cases) {
    const u32 at = PutBytes(c.bytes);
    f32 out[4] = {};
    ConvertElement(static_cast<u32>(c.type), at, out);
    ASSERT_EQ(ElementComponents(static_cast<u32>(c.type)), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6) << ElementTypeName(static_cast<u32>(c.type)) << i;
  }
  // A packed normal (0.5, -0.5, 1.0): x in the low ten bits.
  const u32 x = 256, y = static_cast<u32>(-255) & 0x3FF, z = 511;
  const u32 at = Put({x | y << 10 | z << 20});
  f32 out[3] = {};
  ConvertElement(static_cast<u32>(ElementType::kPackedNormal), at, out);
  EXPECT_NEAR(out[0], 0.5f, 0.002f);
  EXPECT_NEAR(out[1], -0.5f, 0.002f);
  EXPECT_NEAR(out[2], 1.0f, 1e-6);
  EXPECT_EQ(ElementComponents(99), 0u);
}

TEST_F(GpuWorkBuilderTest, VerticesConvertPerStreamAndAnUnknownTypeConvertsNothing) {
  // Two streams: positions (float2, stride 8) and colours (stride 4), vertices 1 and 0 in that order.
  const u32 positions = PutFloats({1, 2, 3, 4});
  const u32 colours = Put({0xFF0000FF, 0x80FF0000});
  std::array<u32, kStreamCount> base{}, stride{};
  base[0] = positions;
  stride[0] = 8;
  base[1] = colours;
  stride[1] = 4;
  const std::vector<VertexElement> elements = {{0, 0, 2, 0, 0, 0}, {1, 0, 8, 0, 10, 0}};
  std::vector<zix::system::GpuAttribute> out;
  ASSERT_TRUE(ConvertVertices(elements, base, stride, {1, 0}, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].values, (std::vector<f32>{3, 4, 1, 2}));
  EXPECT_EQ(out[1].usage, 10u);
  EXPECT_EQ(out[1].values, (std::vector<f32>{1, 0, 0, 128 / 255.0f, 0, 0, 1, 1}));
  const std::vector<VertexElement> unknown = {{0, 0, 2, 0, 0, 0}, {0, 8, 42, 0, 5, 0}};
  EXPECT_FALSE(ConvertVertices(unknown, base, stride, {0}, &out));
}

TEST_F(GpuWorkBuilderTest, TexturePixelsAreRgbaRowsAndRefuseOthers) {
  const u32 t = CreateTextureResource(2, 1, 1, 1, 0, kFormatArgb8, 0, 0);
  ResourceInfo info{};
  ASSERT_TRUE(DescribeResource(t, &info));
  guest::Store32(info.storage, 0x80112233);
  guest::Store32(info.storage + 4, 0xFF445566);
  EXPECT_EQ(TexturePixels(t), (std::vector<u8>{0x11, 0x22, 0x33, 0x80, 0x44, 0x55, 0x66, 0xFF}));
  const u64 before = ImageOf(t).generation;
  GfxResource::ForwardPageAddresses(t);
  EXPECT_NE(ImageOf(t).generation, before);
  GfxTexture::ReleaseData(t);
  EXPECT_TRUE(TexturePixels(t).empty());
  const u32 vb = CreateVertexBufferResource(64, 0, 0);
  EXPECT_TRUE(TexturePixels(vb).empty());
  EXPECT_EQ(ImageOf(vb).id, 0u);
  EXPECT_TRUE(TexturePixels(0x12345678).empty());
  GfxResource_Release(vb);
  GfxResource_Release(t);
}

}  // namespace
}  // namespace console::graphics::test
