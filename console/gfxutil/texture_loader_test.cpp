#include "console/gfxutil/texture_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/image_builder.h"
#include "console/gfxutil/image_decode.h"
#include "console/graphics/formats.h"
#include "console/graphics/resource.h"
#include "console/graphics/test_support.h"
#include "runtime/memory/guest_memory.h"
#include "testing/log_capture.h"

namespace console::gfxutil {
namespace {

using graphics::test::GraphicsTest;

const std::vector<u32> kTexels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
constexpr u32 kUntouched = 0xDDDDDDDD;

class TextureLoaderTest : public GraphicsTest {
 public:
  struct Result {
    u32 status, texture, info0, info1;
  };
  Result Load2D(const std::vector<u8>& file, u32 width = kDefaultValue, u32 height = kDefaultValue,
                u32 levels = 1, u32 colour_key = 0) {
    const u32 data = PutBytes(file.empty() ? std::vector<u8>{0} : file);
    const u32 info = Put({kUntouched, kUntouched, kUntouched});
    const u32 out = Put({0xEEEEEEEE});
    const u32 status = CreateTextureFromFileInMemory(0, data, static_cast<u32>(file.size()), width, height, levels, 0,
                                                     kDefaultValue, 0, kDefaultValue, kDefaultValue, colour_key, info,
                                                     0, out);
    return {status, guest::Load32(out), guest::Load32(info), guest::Load32(info + 4)};
  }
  // Texel (x, y) of `level` and `layer`.
  static u32 Texel(u32 texture, u32 x, u32 y, u32 level = 0, u32 layer = 0) {
    graphics::ResourceInfo info{};
    graphics::LevelLayout layout{};
    if (!graphics::DescribeResource(texture, &info) || !graphics::TextureLevel(texture, layer, level, &layout)) return 0;
    return guest::Load32(info.storage + layout.offset + y * layout.pitch + x * 4);
  }
};

bool Near(u32 a, u32 b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

TEST_F(TextureLoaderTest, TwoByTwoImagesOfEveryKindGiveTheirTexels) {
  struct Case {
    const char* name;
    std::vector<u8> file;
    int tolerance;
    bool alpha;
  };
  const std::vector<Case> cases = {
      {"png", testdata::MakePng(2, 2, kTexels), 0, true},
      {"jpeg", testdata::MakeJpeg(2, 2, kTexels), 4, false},
      {"bmp24", testdata::MakeBmp(2, 2, kTexels, 24), 0, false},
      {"bmp32", testdata::MakeBmp(2, 2, kTexels, 32), 0, true},
      {"bmp32 top-down", testdata::MakeBmp(2, 2, kTexels, 32, true), 0, true},
      {"dds", testdata::MakeDds(2, 2, testdata::DdsKind::kArgb32, testdata::DdsArgbPayload(kTexels)), 0, true},
  };
  for (const Case& c : cases) {
    const Result r = Load2D(c.file);
    ASSERT_EQ(r.status, 0u) << c.name;
    ASSERT_NE(r.texture, 0u) << c.name;
    EXPECT_EQ(r.info0, 2u) << c.name;
    EXPECT_EQ(r.info1, 2u) << c.name;
    graphics::ResourceInfo info{};
    ASSERT_TRUE(graphics::DescribeResource(r.texture, &info));
    EXPECT_EQ(info.format, graphics::kFormatArgb8);
    for (u32 i = 0; i < 4; ++i) {
      const u32 want = c.alpha ? kTexels[i] : (kTexels[i] | 0xFF000000);
      EXPECT_TRUE(Near(Texel(r.texture, i % 2, i / 2), want, c.tolerance))
          << c.name << " texel " << i << ": " << std::hex << Texel(r.texture, i % 2, i / 2);
    }
  }
}

TEST_F(TextureLoaderTest, BlockCompressedDdsIsDecoded) {
  // One block: colour0 pure red (0xF800), colour1 pure blue (0x001F); indices 0,1,2,3 per row.
  const std::vector<u8> colour = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
  {
    const Result r = Load2D(testdata::MakeDds(4, 4, testdata::DdsKind::kDxt1, colour));
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(Texel(r.texture, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Texel(r.texture, 1, 0), 0xFF0000FFu);
    EXPECT_EQ(Texel(r.texture, 2, 3), 0xFFAA0055u);  // two thirds red
  }
  {
    std::vector<u8> block = {0xF0, 0xFF, 0, 0, 0, 0, 0, 0};  // alpha 0, 15 for the first two texels
    block.insert(block.end(), colour.begin(), colour.end());
    const Result r = Load2D(testdata::MakeDds(4, 4, testdata::DdsKind::kDxt3, block));
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(Texel(r.texture, 0, 0), 0x00FF0000u);
    EXPECT_EQ(Texel(r.texture, 1, 0), 0xFF0000FFu);
  }
  {
    std::vector<u8> block = {255, 0, 0x08, 0, 0, 0, 0, 0};  // texel 0 index 0 (255), texel 1 index 1 (0)
    block.insert(block.end(), colour.begin(), colour.end());
    const Result r = Load2D(testdata::MakeDds(4, 4, testdata::DdsKind::kDxt5, block));
    ASSERT_EQ(r.status, 0u);
    EXPECT_EQ(Texel(r.texture, 0, 0) >> 24, 255u);
    EXPECT_EQ(Texel(r.texture, 1, 0) >> 24, 0u);
  }
}

TEST_F(TextureLoaderTest, BadImagesGiveANegativeStatusNoTextureAndUntouchedInformation) {
  const std::vector<u8> png = testdata::MakePng(2, 2, kTexels);
  const std::vector<u8> jpeg = testdata::MakeJpeg(2, 2, kTexels);
  const std::vector<u8> bmp = testdata::MakeBmp(2, 2, kTexels, 24);
  const std::vector<u8> dds = testdata::MakeDds(2, 2, testdata::DdsKind::kArgb32, testdata::DdsArgbPayload(kTexels));
  auto cut = [](std::vector<u8> v, size_t n) {
    v.resize(n);
    return v;
  };
  auto poke = [](std::vector<u8> v, size_t at, u8 value) {
    v[at] = value;
    return v;
  };
  auto poke32 = [](std::vector<u8> v, size_t at, u32 value) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<u8>(value >> (8 * i));
    return v;
  };
  std::vector<u8> wide_png = png;  // IHDR width at 16 (big-endian), CRC follows; libpng checks both
  wide_png[16] = 0;
  wide_png[17] = 1;
  wide_png[18] = 0;
  wide_png[19] = 0;
  struct Case {
    const char* name;
    std::vector<u8> file;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"unknown kind", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"png truncated", cut(png, png.size() / 2)},
      {"png header only", cut(png, 8)},
      {"png corrupt", poke(png, png.size() - 20, 0x55)},
      {"png 65536 wide", wide_png},
      {"jpeg truncated", cut(jpeg, jpeg.size() / 2)},
      {"jpeg corrupt", poke(poke(jpeg, 2, 0x00), 3, 0x00)},
      {"bmp truncated", cut(bmp, bmp.size() - 1)},
      {"bmp 65536 wide", poke32(bmp, 18, 65536)},
      {"bmp overflowing", poke32(poke32(bmp, 18, 0x40000000), 22, 0x40000000)},
      {"bmp negative width", poke32(bmp, 18, 0xFFFFFFFE)},
      {"bmp pixel offset past end", poke32(bmp, 10, 0xFFFFFFF0)},
      {"bmp 16-bit", poke(bmp, 28, 16)},
      {"dds truncated", cut(dds, dds.size() - 1)},
      {"dds header cut", cut(dds, 64)},
      {"dds 65536 wide", poke32(dds, 16, 65536)},
      {"dds overflowing", poke32(poke32(dds, 16, 8192), 12, 8192)},
      {"dds unknown compression",
       testdata::MakeDds(4, 4, testdata::DdsKind::kDxt1, std::vector<u8>(8)).size()
           ? poke(testdata::MakeDds(4, 4, testdata::DdsKind::kDxt1, std::vector<u8>(8)), 87, '9')
           : std::vector<u8>{}},
      {"dds volume for a 2-D texture",
       testdata::MakeDds(2, 2, testdata::DdsKind::kArgb32, testdata::DdsArgbPayload(kTexels), 1, false, 1)},
  };
  testing_support::LogCapture log;
  for (const Case& c : cases) {
    const Result r = Load2D(c.file);
    EXPECT_GE(r.status, 0x80000000u) << c.name;
    EXPECT_EQ(r.texture, 0u) << c.name;
    EXPECT_EQ(r.info0, kUntouched) << c.name;
    EXPECT_EQ(r.info1, kUntouched) << c.name;
  }
  // The request itself can be refused too.
  EXPECT_GE(Load2D(png, 9000, 2).status, 0x80000000u);
  const u32 data = PutBytes(png);
  EXPECT_GE(CreateTextureFromFileInMemory(0, data, static_cast<u32>(png.size()), kDefaultValue, kDefaultValue, 1, 0,
                                          graphics::kFormatBlock8, 0, 0, 0, 0, 0, 0, Put({0})),
            0x80000000u);
  EXPECT_GE(CreateTextureFromFileInMemory(0, 0xFFFFFF00, 0x200, kDefaultValue, kDefaultValue, 1, 0, kDefaultValue, 0,
                                          0, 0, 0, 0, 0, Put({0})),
            0x80000000u)
      << "data running past the address space";
}

TEST_F(TextureLoaderTest, RequestedSizeLevelsAndColourKey) {
  const Result r = Load2D(testdata::MakeBmp(2, 2, kTexels, 32), 4, 4, kDefaultValue, 0xFF00FF00);
  ASSERT_EQ(r.status, 0u);
  EXPECT_EQ(r.info0, 2u) << "the source size, not the texture's";
  graphics::ResourceInfo info{};
  ASSERT_TRUE(graphics::DescribeResource(r.texture, &info));
  EXPECT_EQ(info.width, 4u);
  EXPECT_EQ(info.levels, 3u);
  EXPECT_EQ(Texel(r.texture, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Texel(r.texture, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(Texel(r.texture, 2, 0), 0u) << "the colour key became transparent black";
  EXPECT_NE(Texel(r.texture, 0, 0, 2), 0u) << "the last level is filled";
}

TEST_F(TextureLoaderTest, CubeAndVolumeTexturesComeFromDds) {
  std::vector<u32> faces;
  for (u32 f = 0; f < 6; ++f) faces.insert(faces.end(), 4, 0xFF000000 | f);
  const std::vector<u8> cube =
      testdata::MakeDds(2, 2, testdata::DdsKind::kArgb32, testdata::DdsArgbPayload(faces), 1, true);
  const u32 info = Put({kUntouched, kUntouched});
  const u32 out = Put({0});
  ASSERT_EQ(CreateCubeTextureFromFileInMemory(0, PutBytes(cube), static_cast<u32>(cube.size()), kDefaultValue, 1, 0,
                                              kDefaultValue, 0, 0, 0, 0, info, 0, out),
            0u);
  EXPECT_TRUE(graphics::IsLiveResource(guest::Load32(out), graphics::ResourceKind::kCubeTexture));
  EXPECT_EQ(Texel(guest::Load32(out), 1, 1, 0, 5), 0xFF000005u);

  std::vector<u32> slices;
  for (u32 s = 0; s < 3; ++s) slices.insert(slices.end(), 4, 0xFF000010 | s);
  const std::vector<u8> volume =
      testdata::MakeDds(2, 2, testdata::DdsKind::kArgb32, testdata::DdsArgbPayload(slices), 1, false, 3);
  ASSERT_EQ(CreateVolumeTextureFromFileInMemory(0, PutBytes(volume), static_cast<u32>(volume.size()), kDefaultValue,
                                                kDefaultValue, kDefaultValue, 1, 0, kDefaultValue, 0, 0, 0, 0, info, 0,
                                                out),
            0u);
  EXPECT_EQ(Texel(guest::Load32(out), 0, 0, 0, 2), 0xFF000012u);

  testing_support::LogCapture log;
  const std::vector<u8> png = testdata::MakePng(2, 2, kTexels);
  EXPECT_GE(CreateCubeTextureFromFileInMemory(0, PutBytes(png), static_cast<u32>(png.size()), kDefaultValue, 1, 0,
                                              kDefaultValue, 0, 0, 0, 0, info, 0, out),
            0x80000000u);
  EXPECT_EQ(guest::Load32(out), 0u);
  std::vector<u8> five_faces = cube;
  five_faces[4 + 108 + 1] = 0x7E;  // one face flag missing
  EXPECT_GE(CreateCubeTextureFromFileInMemory(0, PutBytes(five_faces), static_cast<u32>(five_faces.size()),
                                              kDefaultValue, 1, 0, kDefaultValue, 0, 0, 0, 0, info, 0, out),
            0x80000000u);
  std::vector<u8> short_cube(cube.begin(), cube.end() - 4);
  EXPECT_GE(CreateCubeTextureFromFileInMemory(0, PutBytes(short_cube), static_cast<u32>(short_cube.size()),
                                              kDefaultValue, 1, 0, kDefaultValue, 0, 0, 0, 0, info, 0, out),
            0x80000000u);
  EXPECT_EQ(guest::Load32(info), 2u) << "left from the successful loads";
}

}  // namespace
}  // namespace console::gfxutil
