// Fixture of the text label tests: the render node fixture (renderer, queue, handle tables, the
// quad effects) with the font table, a two-page font built from a font file (small letters, a
// '*', icons on page 0; capitals with kerning pairs on page 1), its font object (one page texture
// handle per page) and helpers that give a label a text.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/render/render_node_test_support.h"
#include "game/render/text_label.h"
#include "game/system/bitmap_font.h"
#include "tools/system_data_images.h"

namespace game::render_testing {

class TextLabelTest : public RenderNodeTest {
 protected:
  void SetUp() override {
    RenderNodeTest::SetUp();
    LoadQuadEffects();
    CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
    font_ = BuildFont(FontPages());
    pages_[0] = Texture(256, 256, 256, 256);
    pages_[1] = Texture(128, 64, 128, 64);
    fontObject_ = FontObject({pages_[0], pages_[1]});
    fontHandle_ = OperatorNew(sizeof(Handle));
    guest::View<Handle>(fontHandle_)->id = 0;
    guest::View<Handle>(fontHandle_)->object = 0;
    Handle::BindFont(fontHandle_, fontObject_);
    label_ = NewLabel();
  }

  // The sample pages with a '*' (42) among the small letters.
  static std::vector<sample_data::FontPageSpec> FontPages() {
    std::vector<sample_data::FontPageSpec> pages = sample_data::SampleFontPages();
    pages[0].glyphs.insert(pages[0].glyphs.begin() + 1, {'*', 200, 0, 7, 9});
    // The kerning search stops at the first page without pairs: page 0 gets one so that page 1's
    // are found.
    pages[0].kerning = {{'x', 'y', 1}};
    return pages;
  }
  // A built font whose replacement character is 'z'.
  static u32 BuildFont(const std::vector<sample_data::FontPageSpec>& pages) {
    const std::vector<u8> file = sample_data::FontFile(pages);
    const u32 data = OperatorNewArray(static_cast<u32>(file.size()));
    std::memcpy(guest::HostAddress(data), file.data(), file.size());
    ConvertFontFileByteOrder(data, static_cast<u32>(file.size()));
    const u32 font = OperatorNew(sizeof(BitmapFont));
    std::memset(guest::HostAddress(font), 0, sizeof(BitmapFont));
    EXPECT_EQ(BitmapFont::Build(font, data, static_cast<u32>(file.size()), 0, 0), 1u);
    guest::View<BitmapFont>(font)->defaultCode = 'z';
    return font;
  }
  // A font object: class word, the page handle array, its count.
  static u32 FontObject(const std::vector<u32>& handles) {
    const u32 object = OperatorNew(16);
    const u32 array = OperatorNewArray(8 * static_cast<u32>(handles.size()) + 8);
    for (size_t i = 0; i < handles.size(); ++i) {
      std::memcpy(guest::HostAddress(array + 8 * static_cast<u32>(i)), guest::HostAddress(handles[i]), 8);
    }
    guest::Store32(object, 0);
    guest::Store32(object + 4, array);
    guest::Store32(object + 8, static_cast<u32>(handles.size()));
    return object;
  }
  u32 NewLabel(u32 allocator = 0) {
    const u32 label = TextLabel::Construct(OperatorNew(sizeof(TextLabel)), allocator);
    TextLabel::SetFont(label, fontHandle_, font_);
    for (u32 k = 0; k < 4; ++k) guest::View<RenderStateBase>(label)->colour[k] = static_cast<s32>(10 * (k + 1));
    return label;
  }

  static u32 Text(const std::string& text) {
    const u32 address = OperatorNewArray(static_cast<u32>(text.size()) + 1);
    std::memcpy(guest::HostAddress(address), text.c_str(), text.size() + 1);
    return address;
  }
  static u32 WideText(const std::u16string& text) {
    const u32 address = OperatorNewArray(2 * static_cast<u32>(text.size()) + 2);
    for (size_t i = 0; i <= text.size(); ++i) guest::Store16(address + 2 * static_cast<u32>(i), i < text.size() ? text[i] : 0);
    return address;
  }
  // How callers give a label a text.
  static void SetNarrow(u32 label, const std::string& text) {
    TextLabel* l = guest::View<TextLabel>(label);
    l->narrowText = Text(text);
    l->wideText = 0;
    l->narrowLength = kTextDefaultLength;
    l->dirtyFlags = l->dirtyFlags | kTextDirtyRebuild;
    TextMeasureCache::Invalidate(label + offsetof(TextLabel, measureCache));
  }
  static void SetWide(u32 label, const std::u16string& text, s32 length = kTextDefaultLength) {
    TextLabel* l = guest::View<TextLabel>(label);
    l->narrowText = 0;
    l->wideText = WideText(text);
    l->wideLength = length;
    l->dirtyFlags = l->dirtyFlags | kTextDirtyRebuild;
    TextMeasureCache::Invalidate(label + offsetof(TextLabel, measureCache));
  }

  static std::vector<GlyphRecord> Records(u32 label) {
    std::vector<GlyphRecord> out;
    const TextLabel* l = guest::View<TextLabel>(label);
    for (s32 i = 0; i < l->glyphCount; ++i) {
      const u32 record = guest::Load32(l->glyphRecords + 4 * static_cast<u32>(i));
      if (record != 0) out.push_back(*guest::View<GlyphRecord>(record));
    }
    return out;
  }
  const FontGlyph& Glyph(u32 code) const { return *guest::View<FontGlyph>(BitmapFont::FindGlyph(font_, code)); }
  // The font's entry leaves the font table: the label's font handle no longer resolves.
  void StaleFont() const { HandleTable::Remove(*SecondRenderHandles, fontHandle_); }
  u32 PageId(u32 page) const { return guest::View<Handle>(pages_[page])->id; }

  // The current display record with the given switches.
  static u32 Display(u32 halving, u32 offsetFlag = 0, u32 scaleFlag = 0, f32 ox = 0, f32 oy = 0, f32 sx = 1,
                     f32 sy = 1) {
    const u32 record = OperatorNew(sizeof(ScreenTransform));
    ScreenTransform::Construct(record);
    ScreenTransform* t = guest::View<ScreenTransform>(record);
    t->halvingFlag = halving;
    t->offsetFlag = offsetFlag;
    t->scaleFlag = scaleFlag;
    t->offsetX = ox;
    t->offsetY = oy;
    t->scaleX = sx;
    t->scaleY = sy;
    return record;
  }

  u32 font_ = 0;
  u32 pages_[2] = {};
  u32 fontObject_ = 0;
  u32 fontHandle_ = 0;
  u32 label_ = 0;
};

}  // namespace game::render_testing
