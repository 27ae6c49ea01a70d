#include "tools/sample_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "tools/layout_builder.h"

namespace sample_data {

namespace {

constexpr uint16_t kFirstTextCode = 0x20;
constexpr uint16_t kLastTextCode = 0x7E;
constexpr uint16_t kButtonIconFirst = 0xE007;
constexpr uint16_t kActionIconFirst = 0xE013;
constexpr uint32_t kIconCount = 4;
// The letters cut out of the button icons and the icons' colours (0xRRGGBB).
constexpr std::array<char, kIconCount> kIconLetters = {'A', 'B', 'X', 'Y'};
constexpr std::array<uint32_t, kIconCount> kIconColours = {0x3CB043, 0xD03030, 0x3070E0, 0xE8C020};
// The letters are set smaller than the text, so a ring of the disc stays round them.
constexpr uint32_t kIconLetterPixelSize = 14;

// Glyph pages are this wide; cells keep a clear texel between them (and from the edges) so that
// filtering never reaches into a neighbour.
constexpr uint32_t kPageWidth = 256;
constexpr uint32_t kCellGap = 1;

// White: with an alpha of 0 a clear texel, with the coverage as alpha the text's ink.
constexpr uint32_t kWhite = 0xFFFFFF;

std::string MissingTypeface(const std::string& file) {
  return "cannot render the sample fonts: the typeface " + file +
         " is missing or unreadable; install the Debian package " + kSampleTypefacePackage +
         " (scripts/setup installs it)";
}

// A FreeType library with the sample typeface open.
class Typeface {
 public:
  explicit Typeface(const std::string& file) {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~Typeface() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Typeface(const Typeface&) = delete;
  Typeface& operator=(const Typeface&) = delete;

  bool open() const { return face_ != nullptr; }
  FT_Face face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// A glyph as FreeType renders it: its coverage bitmap, placed against the pen on the baseline.
struct RenderedGlyph {
  uint16_t code = 0;
  int32_t advance = 0;
  int32_t left = 0;  // of the bitmap, from the pen
  int32_t top = 0;   // of the bitmap, above the baseline
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;  // rows x width

  uint8_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
    return coverage[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

RenderedGlyph Render(FT_Face face, uint16_t code) {
  if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
    throw std::runtime_error("cannot render character " + std::to_string(code) + " of " + kSampleTypefaceFile);
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.rows != 0 && bitmap.width != 0) {
    throw std::runtime_error("character " + std::to_string(code) + " of " + kSampleTypefaceFile +
                             " did not render as grey levels");
  }
  RenderedGlyph g;
  g.code = code;
  g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int32_t>(bitmap.width);
  g.rows = static_cast<int32_t>(bitmap.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
  for (int32_t y = 0; y < g.rows; ++y) {
    const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    std::copy(row, row + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
  }
  return g;
}

uint16_t PowerOfTwoAtLeast(uint32_t n) {
  uint32_t p = 1;
  while (p < n) p *= 2;
  return static_cast<uint16_t>(p);
}

// A page image from a function giving each glyph texel's colour (0xAARRGGBB); clear elsewhere.
std::vector<uint8_t> PageImage(const FontPageSpec& page, const std::function<uint32_t(size_t, int32_t, int32_t)>& texel) {
  return BuildArgbBmp(page.textureWidth, page.textureHeight, [&](uint32_t x, uint32_t y) -> uint32_t {
    for (size_t i = 0; i < page.glyphs.size(); ++i) {
      const FontGlyphSpec& g = page.glyphs[i];
      const int32_t gx = static_cast<int32_t>(x) - g.x, gy = static_cast<int32_t>(y) - g.y;
      if (gx >= 0 && gy >= 0 && gx < g.width && gy < g.height) return texel(i, gx, gy);
    }
    return kWhite;
  });
}

// Page 0: the printable ASCII characters in cells of one line's height, their bitmaps on a common
// baseline; a bitmap that reaches past its advance widens its cell (and so its advance) rather than
// being cut.
void RenderTextPage(FT_Face face, SampleFont* font) {
  if (FT_Set_Pixel_Sizes(face, 0, kSampleFontPixelSize) != 0) {
    throw std::runtime_error(std::string("cannot set the size of ") + kSampleTypefaceFile);
  }
  std::vector<RenderedGlyph> glyphs;
  int32_t ascent = static_cast<int32_t>((face->size->metrics.ascender + 63) >> 6);
  int32_t descent = static_cast<int32_t>((-face->size->metrics.descender + 63) >> 6);
  for (uint16_t code = kFirstTextCode; code <= kLastTextCode; ++code) {
    glyphs.push_back(Render(face, code));
    ascent = std::max(ascent, glyphs.back().top);
    descent = std::max(descent, glyphs.back().rows - glyphs.back().top);
  }
  const int32_t lineHeight = ascent + descent;
  font->lineHeight = static_cast<uint32_t>(lineHeight);

  FontPageSpec page;
  page.textureWidth = kPageWidth;
  struct Cell {
    int32_t originX;  // of the pen inside the cell
  };
  std::vector<Cell> cells;
  uint32_t x = kCellGap, y = kCellGap;
  for (const RenderedGlyph& g : glyphs) {
    const int32_t start = std::min(0, g.left);
    const int32_t width = std::max(g.advance, g.left + g.width) - start;
    if (x + static_cast<uint32_t>(width) + kCellGap > kPageWidth) {
      x = kCellGap;
      y += static_cast<uint32_t>(lineHeight) + kCellGap;
    }
    page.glyphs.push_back({g.code, static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(width),
                           static_cast<int16_t>(lineHeight)});
    cells.push_back({-start});
    x += static_cast<uint32_t>(width) + kCellGap;
  }
  page.textureHeight = PowerOfTwoAtLeast(y + static_cast<uint32_t>(lineHeight) + kCellGap);

  // The pairs the typeface brings closer, as the amounts the labels take off the pen; pairs that
  // it moves apart cannot be written (the amount is unsigned).
  for (const RenderedGlyph& first : glyphs) {
    const FT_UInt left = FT_Get_Char_Index(face, first.code);
    for (const RenderedGlyph& second : glyphs) {
      FT_Vector kerning{};
      if (FT_Get_Kerning(face, left, FT_Get_Char_Index(face, second.code), FT_KERNING_DEFAULT, &kerning) != 0) continue;
      const long amount = (-kerning.x + 32) >> 6;
      if (amount > 0) page.kerning.push_back({first.code, second.code, static_cast<uint16_t>(amount)});
    }
  }

  font->pageImages.push_back(PageImage(page, [&](size_t i, int32_t gx, int32_t gy) -> uint32_t {
    const RenderedGlyph& g = glyphs[i];
    const uint8_t alpha = g.At(gx - cells[i].originX - g.left, gy - (ascent - g.top));
    return static_cast<uint32_t>(alpha) << 24 | kWhite;
  }));
  font->pages.push_back(std::move(page));
}

// The share (0 to 255) of texel (x, y) of a square cell of `size` that a disc filling it covers, from
// 4 x 4 samples.
uint32_t DiscCoverage(int32_t size, int32_t x, int32_t y) {
  const int32_t diameter = 8 * size;  // in eighths of a texel
  const int64_t r2 = int64_t{diameter / 2 - 4} * (diameter / 2 - 4);
  uint32_t inside = 0;
  for (int32_t sy = 0; sy < 4; ++sy) {
    for (int32_t sx = 0; sx < 4; ++sx) {
      const int64_t dx = 8 * x + 2 * sx + 1 - diameter / 2, dy = 8 * y + 2 * sy + 1 - diameter / 2;
      if (dx * dx + dy * dy <= r2) ++inside;
    }
  }
  return inside * 255 / 16;
}

// Page 1: the button icons, discs of one line's height with their letter cut out, and the action
// icons in the same cells (the font's build shows the button bound to each action there).
void RenderIconPage(FT_Face face, SampleFont* font) {
  const int32_t size = static_cast<int32_t>(font->lineHeight);
  if (FT_Set_Pixel_Sizes(face, 0, kIconLetterPixelSize) != 0) {
    throw std::runtime_error(std::string("cannot set the size of ") + kSampleTypefaceFile);
  }
  std::vector<RenderedGlyph> letters;
  for (char letter : kIconLetters) letters.push_back(Render(face, static_cast<uint16_t>(letter)));
  const int32_t capHeight = letters.front().top;

  FontPageSpec page;
  page.textureWidth = PowerOfTwoAtLeast(kCellGap + kIconCount * (static_cast<uint32_t>(size) + kCellGap));
  page.textureHeight = PowerOfTwoAtLeast(2 * kCellGap + static_cast<uint32_t>(size));
  for (uint16_t first : {kButtonIconFirst, kActionIconFirst}) {
    for (uint32_t i = 0; i < kIconCount; ++i) {
      page.glyphs.push_back({static_cast<uint16_t>(first + i), static_cast<int16_t>(kCellGap + i * (size + kCellGap)),
                             static_cast<int16_t>(kCellGap), static_cast<int16_t>(size), static_cast<int16_t>(size)});
    }
  }
  font->pageImages.push_back(PageImage(page, [&](size_t i, int32_t gx, int32_t gy) -> uint32_t {
    const size_t icon = i % kIconCount;
    const RenderedGlyph& letter = letters[icon];
    // The letter's box centred on the disc, its capitals' height centred vertically.
    const int32_t left = (size - letter.width) / 2, top = (size - capHeight) / 2;
    const uint32_t cut = letter.At(gx - left, gy - top);
    const uint32_t alpha = DiscCoverage(size, gx, gy) * (255 - cut) / 255;
    return alpha << 24 | kIconColours[icon];
  }));
  font->pages.push_back(std::move(page));
}

SampleFont RenderSampleFont() {
  const Typeface typeface(kSampleTypefaceFile);
  if (!typeface.open()) throw std::runtime_error(MissingTypeface(kSampleTypefaceFile));
  SampleFont font;
  RenderTextPage(typeface.face(), &font);
  RenderIconPage(typeface.face(), &font);
  return font;
}

}  // namespace

bool SampleTypefaceAvailable(std::string* error, const std::string& file) {
  const Typeface typeface(file);
  if (typeface.open()) return true;
  *error = MissingTypeface(file);
  return false;
}

const SampleFont& RenderedSampleFont() {
  static const SampleFont font = RenderSampleFont();
  return font;
}

}  // namespace sample_data
