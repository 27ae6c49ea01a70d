#include "tools/sample_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sample_data {
namespace {

uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The alpha of texel (x, y) of a 32-bit bitmap as tools/layout_builder writes them: a 54-byte
// header, then the rows from the bottom up, blue, green, red, alpha.
uint8_t Alpha(const std::vector<uint8_t>& bmp, uint32_t x, uint32_t y) {
  const uint32_t width = Little32(bmp, 18), height = Little32(bmp, 22);
  return bmp[54 + (size_t{height - 1 - y} * width + x) * 4 + 3];
}

const FontGlyphSpec* Glyph(const FontPageSpec& page, uint16_t code) {
  for (const FontGlyphSpec& g : page.glyphs) {
    if (g.code == code) return &g;
  }
  return nullptr;
}

TEST(SampleFontTest, AMissingTypefaceNamesThePackageToInstall) {
  std::string error;
  EXPECT_FALSE(SampleTypefaceAvailable(&error, "/nonexistent/typeface.ttf"));
  EXPECT_NE(error.find("/nonexistent/typeface.ttf"), std::string::npos) << error;
  EXPECT_NE(error.find("install the Debian package fonts-dejavu-core"), std::string::npos) << error;
  error.clear();
  EXPECT_TRUE(SampleTypefaceAvailable(&error)) << error;
}

TEST(SampleFontTest, CellsAreALineHighInsideTheirPageAndApartWithTheInkInsideThem) {
  const SampleFont& font = RenderedSampleFont();
  ASSERT_EQ(font.pages.size(), 2u);
  ASSERT_EQ(font.pageImages.size(), 2u);
  EXPECT_EQ(font.lineHeight, 24u) << "the sample screen's texts are drawn a line to a cell, unscaled";
  for (size_t k = 0; k < font.pages.size(); ++k) {
    SCOPED_TRACE(k);
    const FontPageSpec& page = font.pages[k];
    const std::vector<uint8_t>& image = font.pageImages[k];
    ASSERT_EQ(Little32(image, 18), page.textureWidth);
    ASSERT_EQ(Little32(image, 22), page.textureHeight);
    std::vector<int> owner(size_t{page.textureWidth} * page.textureHeight, -1);
    for (size_t i = 0; i < page.glyphs.size(); ++i) {
      const FontGlyphSpec& g = page.glyphs[i];
      if (i > 0) {
        EXPECT_LT(page.glyphs[i - 1].code, g.code) << "codes ascend";
      }
      ASSERT_GE(g.x, 1);
      ASSERT_GE(g.y, 1);
      ASSERT_LT(g.x + g.width, page.textureWidth);
      ASSERT_LT(g.y + g.height, page.textureHeight);
      for (int32_t y = g.y; y < g.y + g.height; ++y) {
        for (int32_t x = g.x; x < g.x + g.width; ++x) {
          int& cell = owner[static_cast<size_t>(y) * page.textureWidth + static_cast<size_t>(x)];
          // The action icons share the button icons' cells; text cells are apart.
          if (k == 0) {
            ASSERT_EQ(cell, -1) << "code " << g.code << " overlaps code " << page.glyphs[cell].code;
          }
          cell = static_cast<int>(i);
        }
      }
    }
    for (uint32_t y = 0; y < page.textureHeight; ++y) {
      for (uint32_t x = 0; x < page.textureWidth; ++x) {
        if (owner[size_t{y} * page.textureWidth + x] < 0) {
          ASSERT_EQ(Alpha(image, x, y), 0u) << x << "," << y;
        }
      }
    }
  }

  const FontPageSpec& text = font.pages[0];
  ASSERT_EQ(text.glyphs.size(), 0x7Fu - 0x20u);
  for (const FontGlyphSpec& g : text.glyphs) EXPECT_EQ(g.height, static_cast<int16_t>(font.lineHeight)) << g.code;
  // Ink where a letter is, none where the space is.
  const auto ink = [&](uint16_t code) {
    const FontGlyphSpec* g = Glyph(text, code);
    uint32_t n = 0;
    for (int32_t y = g->y; y < g->y + g->height; ++y) {
      for (int32_t x = g->x; x < g->x + g->width; ++x) n += Alpha(font.pageImages[0], x, y) > 128 ? 1 : 0;
    }
    return n;
  };
  EXPECT_GT(ink('W'), 30u);
  EXPECT_GT(ink('.'), 0u);
  EXPECT_EQ(ink(' '), 0u);
  const FontPageSpec& icons = font.pages[1];
  ASSERT_EQ(icons.glyphs.size(), 8u);
  EXPECT_EQ(icons.glyphs.front().code, 0xE007);
  EXPECT_EQ(icons.glyphs.back().code, 0xE016);
  EXPECT_TRUE(icons.kerning.empty());
}

TEST(SampleFontTest, KerningPairsTightenTextPairsInTheLookUpsOrder) {
  const FontPageSpec& text = RenderedSampleFont().pages[0];
  ASSERT_GT(text.kerning.size(), 20u);
  for (size_t i = 0; i < text.kerning.size(); ++i) {
    const FontKerningSpec& p = text.kerning[i];
    EXPECT_NE(Glyph(text, p.first), nullptr);
    EXPECT_NE(Glyph(text, p.second), nullptr);
    // Amounts come off the pen: a pair moved apart has none.
    EXPECT_GT(p.amount, 0u);
    EXPECT_LT(p.amount, 8u);
    if (i > 0) {
      const FontKerningSpec& q = text.kerning[i - 1];
      EXPECT_TRUE(q.first < p.first || (q.first == p.first && q.second < p.second)) << i;
    }
  }
  bool av = false;
  for (const FontKerningSpec& p : text.kerning) av = av || (p.first == 'A' && p.second == 'V');
  EXPECT_TRUE(av);
}

}  // namespace
}  // namespace sample_data
