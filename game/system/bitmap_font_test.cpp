#include "game/system/bitmap_font.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/system/input_binding.h"
#include "game/system/system_data_test_support.h"
#include "tools/system_data_images.h"

namespace game {
namespace {

using sample_data::FontFile;
using sample_data::FontGlyphSpec;
using sample_data::FontKerningSpec;
using sample_data::FontPageSpec;
using sample_data::SampleFontPages;
using system_data_testing::DataBytes;

class BitmapFontTest : public system_data_testing::SystemDataTest {
 protected:
  void SetUp() override {
    SystemDataTest::SetUp();
    font_ = Record(sizeof(BitmapFont), 0);
  }
  void TearDown() override {
    BitmapFont::ReleasePages(font_);
    EXPECT_TRUE(HeapAsAtStart()) << "every array went back";
    SystemDataTest::TearDown();
  }

  // Places, converts and builds the file; Build's answer.
  u32 BuildFrom(const DataBytes& file) {
    const u32 data = Place(file);
    ConvertFontFileByteOrder(data, static_cast<u32>(file.size()));
    const u32 built = BitmapFont::Build(font_, data, static_cast<u32>(file.size()), 0, 0);
    EXPECT_TRUE(GuardIntact(data, file.size()));
    return built;
  }
  BitmapFont& F() { return *guest::View<BitmapFont>(font_); }
  const FontGlyph* Glyph(u32 code) {
    const u32 glyph = BitmapFont::FindGlyph(font_, code);
    return glyph != 0 ? guest::View<FontGlyph>(glyph) : nullptr;
  }
  u32 Width(u32 code) { return Glyph(code)->width; }
  struct Metrics {
    u32 wordStart, other, icons, tallest;
    bool operator==(const Metrics&) const = default;
  };
  Metrics Measure(const std::u16string& text, u32 maxCount = 0xFFFFFFFF) {
    const u32 buffer = Record(2 * static_cast<u32>(text.size() + 1), 1);
    for (size_t i = 0; i < text.size(); ++i) guest::Store16(buffer + 2 * static_cast<u32>(i), text[i]);
    guest::Store16(buffer + 2 * static_cast<u32>(text.size()), 0);
    const u32 metrics = Record(sizeof(FontTextMetrics), 2);
    std::memset(guest::HostAddress(metrics), 0xAB, sizeof(FontTextMetrics));
    BitmapFont::MeasureText(font_, buffer, maxCount, metrics);
    return Read(metrics);
  }
  static Metrics Read(u32 metrics) {
    const FontTextMetrics* m = guest::View<FontTextMetrics>(metrics);
    return {m->wordStartWidth, m->otherWidth, m->iconWidth, m->tallestHeight};
  }

  u32 font_ = 0;
};

TEST_F(BitmapFontTest, BuildsPagesGlyphsAndTheDirectTableFromAConvertedFile) {
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  ASSERT_EQ(F().pageCount, 2u);
  const FontPage* pages = guest::View<FontPage>(F().pages);
  EXPECT_EQ(guest::Load32(F().pages - 4), 2u) << "the page array's count word";
  EXPECT_EQ(pages[0].textureWidth, 256u);
  EXPECT_EQ(pages[1].textureWidth, 128u);
  EXPECT_EQ(pages[1].textureHeight, 64u);
  EXPECT_EQ(pages[0].glyphCount, 1 + 26 + 8);
  EXPECT_EQ(pages[0].kerning, 0u);
  EXPECT_EQ(pages[1].kerningCount, 5);

  // 'B' on page 1: x = 8 + 9 (A and its width), y = 'B' % 7, width 8 + 'B' % 3, height 16.
  const FontGlyph* b = Glyph('B');
  ASSERT_NE(b, nullptr);
  const float x = 8 + 'A' % 3;
  EXPECT_EQ(b->code, u32{'B'});
  EXPECT_EQ(b->width, 8u + 'B' % 3);
  EXPECT_EQ(b->height, 16u);
  EXPECT_FLOAT_EQ(b->uLeft, x / 128.0f);
  EXPECT_FLOAT_EQ(b->vTop, static_cast<float>('B' % 7) / 64.0f);
  EXPECT_FLOAT_EQ(b->uRight, (x + 8 + 'B' % 3) / 128.0f);
  EXPECT_FLOAT_EQ(b->vBottom, static_cast<float>('B' % 7 + 16) / 64.0f);

  for (u32 code = 0; code < kFontDirectCodes; ++code) {
    const u32 expected = (code == ' ' || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) ? code : 0;
    const u32 glyph = F().direct[code];
    ASSERT_EQ(glyph != 0 ? static_cast<u32>(guest::View<FontGlyph>(glyph)->code) : 0u, expected) << code;
  }
  EXPECT_EQ(BitmapFont::FindPage(font_, 'q'), 0);
  EXPECT_EQ(BitmapFont::FindPage(font_, 'Q'), 1) << "the last page that encloses the code";
  EXPECT_EQ(BitmapFont::FindPage(font_, 0xE100), -1);
  EXPECT_EQ(BitmapFont::FindGlyph(font_, 0xE00B), 0u) << "inside page 0's range, not on it";
  EXPECT_EQ(BitmapFont::FindGlyph(font_, 0x10), 0u);
  EXPECT_TRUE(NothingLogged());
}

TEST_F(BitmapFontTest, OffsetsShiftTheTextureCoordinates) {
  const DataBytes file = FontFile({FontPageSpec{100, 50, {{'x', 10, 20, 5, 6}}, {}}});
  const u32 data = Place(file);
  ConvertFontFileByteOrder(data, static_cast<u32>(file.size()));
  ASSERT_EQ(BitmapFont::Build(font_, data, static_cast<u32>(file.size()), 3, -4), 1u);
  const FontGlyph* g = Glyph('x');
  EXPECT_FLOAT_EQ(g->uLeft, 13.0f / 100.0f);
  EXPECT_FLOAT_EQ(g->vTop, 16.0f / 50.0f);
  EXPECT_FLOAT_EQ(g->uRight, 18.0f / 100.0f);
  EXPECT_FLOAT_EQ(g->vBottom, 22.0f / 50.0f);
}

TEST_F(BitmapFontTest, AFileOfAnotherVersionBuildsNothing) {
  F().pageCount = 7;
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages(), 99)), 0u);
  EXPECT_EQ(F().pageCount, 7u);
  EXPECT_EQ(F().pages, 0u);
  EXPECT_TRUE(Logged("version 99, not 100"));
}

TEST_F(BitmapFontTest, ActionIconsShowTheButtonIconsBoundToTheFirstFourActions) {
  SetPlayerBindings(2, 0x40, 0x10, 0x20, 0x80);
  *BindingPlayer = 2;
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  const u32 sources[4] = {0xE009, 0xE007, 0xE008, 0xE00A};
  for (u32 i = 0; i < 4; ++i) {
    const FontGlyph* icon = Glyph(0xE013 + i);
    const FontGlyph* source = Glyph(sources[i]);
    ASSERT_NE(icon, source);
    EXPECT_EQ(icon->code, 0xE013 + i) << "the copy keeps its own code";
    EXPECT_EQ(icon->width, source->width) << i;
    EXPECT_EQ(icon->uLeft, source->uLeft) << i;
    EXPECT_EQ(icon->vBottom, source->vBottom) << i;
  }
  *BindingPlayer = 0;
}

TEST_F(BitmapFontTest, UnknownBindingsShowTheFirstButtonIcon) {
  SetPlayerBindings(0, 0x1000, 0x10, 0, 0x80);
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  EXPECT_EQ(Width(0xE013), Width(0xE007));
  EXPECT_EQ(Width(0xE014), Width(0xE007));
  EXPECT_EQ(Width(0xE015), Width(0xE007));
  EXPECT_EQ(Width(0xE016), Width(0xE00A));
}

TEST_F(BitmapFontTest, ADirectEntryIsNeverSearched) {
  const u32 own = Record(sizeof(FontGlyph), 3);
  guest::View<FontGlyph>(own)->width = 77;
  guest::View<FontGlyph>(own)->code = 0x1234;
  F().direct['a'] = own;
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  EXPECT_EQ(F().direct['a'], own) << "the build keeps an entry that is set";
  EXPECT_EQ(BitmapFont::FindGlyph(font_, 'a'), own);
  EXPECT_EQ(Measure(u"a").wordStart, 77u);
}

TEST_F(BitmapFontTest, KerningIsSearchedPageByPageUntilAPageWithoutPairs) {
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  EXPECT_EQ(BitmapFont::GetKerning(font_, 'A', 'V'), 0u) << "page 0 has no pairs: page 1 is not searched";
  BitmapFont::ReleasePages(font_);

  std::vector<FontPageSpec> pages = SampleFontPages();
  pages[0].kerning = {{'a', 'b', 9}};
  std::memset(guest::HostAddress(font_), 0, sizeof(BitmapFont));
  ASSERT_EQ(BuildFrom(FontFile(pages)), 1u);
  const struct {
    u32 first, second, amount;
  } cases[] = {{'a', 'b', 9}, {'A', 'T', 2}, {'A', 'V', 3}, {'A', 'W', 1}, {'L', 'T', 4}, {'T', 'A', 2},
               {'A', 'X', 0}, {'A', 'A', 0}, {'B', 'T', 0}, {'Z', 'Z', 0}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_EQ(BitmapFont::GetKerning(font_, c.first, c.second), c.amount) << c.first << c.second;
}

TEST_F(BitmapFontTest, MeasuresWordStartsOtherLettersAndIcons) {
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  const u32 a = Width('a'), b = Width('b'), c = Width('c'), d = Width('d'), space = Width(' ');
  const u32 tallest = std::max({Glyph('a')->height, Glyph('b')->height, Glyph('c')->height, Glyph('d')->height,
                                Glyph(' ')->height}, [](const auto& l, const auto& r) { return l.get() < r.get(); });
  EXPECT_EQ(Measure(u"ab cd"), (Metrics{a + c, b + space + d, 0, tallest}));
  const u32 icon = Width(0xE008);
  EXPECT_EQ(Measure(u"a\xE008" u"b"), (Metrics{a + b, 0, icon, 20}));
  EXPECT_EQ(Measure(u"ab cd", 0), (Metrics{0, 0, 0, 0}));
  EXPECT_EQ(Measure(u""), (Metrics{0, 0, 0, 0}));
  EXPECT_EQ(Measure(u"ab cd", 2), (Metrics{a, b, 0, std::max(Glyph('a')->height.get(), Glyph('b')->height.get())}));
  // A character without a glyph is measured with the default code's.
  F().defaultCode = 'z';
  EXPECT_EQ(Measure(u"a\x3A9"), (Metrics{a, Width('z'), 0, std::max(Glyph('a')->height.get(), Glyph('z')->height.get())}));
  F().defaultCode = 0x3A9;
  EXPECT_EQ(Measure(u"\x3A9" u"b"), (Metrics{0, b, 0, Glyph('b')->height}))
      << "neither glyph: the character takes no room but is still the word's start";
}

TEST_F(BitmapFontTest, MeasuresUtf8TextAsItsUnits) {
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  const std::string text = "ab cd \xEE\x80\x87";  // U+E007
  const u32 source = Place(DataBytes(text.begin(), text.end()), 1);
  guest::Store8(source + static_cast<u32>(text.size()), 0);
  const u32 metrics = Record(sizeof(FontTextMetrics), 2);
  BitmapFont::MeasureMultiByteText(font_, source, static_cast<u32>(text.size()), metrics);
  const Metrics wide = Measure(u"ab cd \xE007");
  EXPECT_EQ(Read(metrics), wide);
  std::memset(guest::HostAddress(metrics), 0xAB, sizeof(FontTextMetrics));
  BitmapFont::MeasureMultiByteText(font_, 0, 5, metrics);
  EXPECT_EQ(Read(metrics), (Metrics{0, 0, 0, 0})) << "a null text";
}

TEST_F(BitmapFontTest, PagesWithoutGlyphsEncloseNothing) {
  std::vector<FontPageSpec> pages = SampleFontPages();
  pages.push_back(FontPageSpec{});  // the last page, searched first
  ASSERT_EQ(BuildFrom(FontFile(pages)), 1u);
  EXPECT_EQ(BitmapFont::FindPage(font_, 'Q'), 1);
  EXPECT_EQ(BitmapFont::FindPage(font_, 0), -1);
  EXPECT_EQ(Glyph('Q')->code, u32{'Q'});
}

TEST_F(BitmapFontTest, ReleasingPagesFreesEveryArrayAndKeepsTheCount) {
  ASSERT_EQ(BuildFrom(FontFile(SampleFontPages())), 1u);
  BitmapFont::ReleasePages(font_);
  EXPECT_EQ(F().pages, 0u);
  EXPECT_EQ(F().pageCount, 2u);
  EXPECT_TRUE(HeapAsAtStart());
  BitmapFont::ReleasePages(font_);  // nothing to release
}

// Files damaged in one field each: the build refuses them whole, writes nothing outside the file
// and leaves the font and the heap as they were.
TEST_F(BitmapFontTest, MalformedFilesAreRefusedWithALogLine) {
  const DataBytes good = FontFile(SampleFontPages());
  const auto le32 = [](DataBytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
  };
  const auto pageAt = [&](u32 k) {
    const size_t at = sample_data::kFontFilePageOffsets + 4 * k;
    return static_cast<size_t>(good[at] | good[at + 1] << 8 | good[at + 2] << 16 | good[at + 3] << 24);
  };
  struct Case {
    const char* name;
    std::function<void(DataBytes&)> damage;
    const char* logged;
  };
  const Case cases[] = {
      {"truncated header", [](DataBytes& b) { b.resize(60); }, "cannot hold its header"},
      {"page count past the end", [&](DataBytes& b) { le32(b, sample_data::kFontFilePageCountOffset, 0x40000000); },
       "page offsets leave"},
      {"page offset past the end", [&](DataBytes& b) { le32(b, sample_data::kFontFilePageOffsets + 4, static_cast<u32>(b.size()) - 50); },
       "its header leaves the file"},
      {"glyph count past the end",
       [&](DataBytes& b) { le32(b, pageAt(1) + sample_data::kFontPageGlyphCountOffset, 0x0FFFFFFF); },
       "glyph rectangles leave"},
      {"codes past the end", [&](DataBytes& b) { le32(b, pageAt(0) + sample_data::kFontPageCodesOffset, 0xFFFFFFF0); },
       "its codes leave"},
      {"kerning past the end",
       [&](DataBytes& b) { le32(b, pageAt(1) + sample_data::kFontPageKerningCountOffset, 0x20000000); },
       "kerning pairs leave"},
      {"file cut inside the last page", [](DataBytes& b) { b.resize(b.size() - 7); }, "kerning pairs leave"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataBytes bad = good;
    c.damage(bad);
    ClearLog();
    F().pageCount = 0;
    F().pages = 0;
    EXPECT_EQ(BuildFrom(bad), 0u);
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(F().pages, 0u);
    EXPECT_EQ(F().pageCount, 0u);
    EXPECT_TRUE(HeapAsAtStart());
  }
}

TEST_F(BitmapFontTest, ConversionReversesEveryConvertedFieldAndStopsAtAPageOutsideTheFile) {
  DataBytes file = FontFile(SampleFontPages());
  const u32 data = Place(file);
  ConvertFontFileByteOrder(data, static_cast<u32>(file.size()));
  EXPECT_EQ(guest::Load32(data), 100u);
  EXPECT_EQ(guest::Load32(data + 4), 0x01010101u);
  EXPECT_EQ(guest::Load16(data + 80), 0x0102u);
  EXPECT_EQ(guest::Load32(data + 88), 2u);
  const u32 page0 = data + guest::Load32(data + 92);
  EXPECT_EQ(guest::Load32(page0), 0x700u);
  EXPECT_EQ(guest::Load16(page0 + 40), 256u);
  EXPECT_EQ(guest::Load32(page0 + sample_data::kFontPageGlyphCountOffset), 35u);
  const u32 rects = page0 + guest::Load32(page0 + sample_data::kFontPageRectsOffset);
  EXPECT_EQ(guest::Load16(rects + 8), 0x0A0Bu) << "the rectangle's uninterpreted half-words are converted too";
  EXPECT_EQ(guest::Load32(rects + 12), 0u);
  ConvertFontFileByteOrder(0, 100);  // nothing

  // Page 1's offset outside the file: page 0 is converted, page 1 is left alone.
  DataBytes cut = FontFile(SampleFontPages());
  const size_t page1 = cut[96] | cut[97] << 8 | cut[98] << 16 | cut[99] << 24;
  const DataBytes page1Bytes(cut.begin() + static_cast<std::ptrdiff_t>(page1), cut.end());
  cut[96] = 0xF0;
  cut[97] = 0xFF;
  cut[98] = 0xFF;
  cut[99] = 0x7F;
  const u32 at = Place(cut, 1);
  ConvertFontFileByteOrder(at, static_cast<u32>(cut.size()));
  EXPECT_TRUE(Logged("page 1 at"));
  EXPECT_EQ(guest::Load16(guest::Load32(at + 92) + at + 40), 256u);
  DataBytes after(page1Bytes.size());
  guest::ReadBytes(at + static_cast<u32>(page1), after.data(), after.size());
  EXPECT_EQ(after, page1Bytes);
  EXPECT_TRUE(GuardIntact(at, cut.size()));
}

}  // namespace
}  // namespace game
