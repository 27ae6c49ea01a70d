// The text label harness shared by the libFuzzer target and the mutation test. An input is a
// settings block, a font description and a text: the font (one to three pages of glyphs with any
// codes, sizes and kerning pairs) is written as a font file, converted and built; the label gets
// the text (UTF-8 of any bytes, or 16-bit units with any length word), random spacing, pitch,
// scales, placement and display switches, and is rebuilt, measured, fitted, turned into quad
// lists and drawn. Everything must stay inside its blocks (the sanitizers watch), the label's
// bounds must come back after each build, and every byte must go back to the heap.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/allocation.h"
#include "game/core/allocation_context.h"
#include "game/core/heap.h"
#include "game/core/heap_creation.h"
#include "game/core/heap_test_support.h"
#include "game/render/handle_table.h"
#include "game/render/render_node.h"
#include "game/render/render_object96.h"
#include "game/render/text_label.h"
#include "game/system/bitmap_font.h"
#include "runtime/cpu/call.h"
#include "tools/system_data_images.h"

namespace game::text_label_fuzzing {

inline constexpr u32 kStatisticsAddress = 0x4200'0000;
inline constexpr size_t kSettingsBytes = 24;
inline constexpr size_t kMaxInput = 1u << 16;

// Page textures, made once.
inline u32 pageHandles = 0;

// Reads bytes in order, zeros past the end.
class ByteReader {
 public:
  ByteReader(const u8* data, size_t size) : data_(data), size_(size) {}
  u8 U8() { return at_ < size_ ? data_[at_++] : 0; }
  u16 U16() { return static_cast<u16>(U8() | (U8() << 8)); }
  s32 S8() { return static_cast<s8>(U8()); }
  size_t Left() const { return size_ - std::min(at_, size_); }
  const u8* Here() const { return data_ + std::min(at_, size_); }
  void Skip(size_t n) { at_ += n; }

 private:
  const u8* data_;
  size_t size_;
  size_t at_ = 0;
};

// Settings, then the font description: page count (1-3), per page a glyph count (0-40), glyphs as
// {code, width, height}, a kerning count (0-8), pairs as {first, second, amount}; then the text.
inline std::vector<u8> SeedInput(const std::string& text, bool wide, u8 half, u8 pitch, u8 spacing) {
  std::vector<u8> out(kSettingsBytes, 0);
  out[0] = wide ? 1 : 0;
  out[1] = half;
  out[2] = pitch;
  out[3] = spacing;
  out[4] = 3;  // pages in the font object
  out[5] = 0;  // placement
  out[6] = 64; // scale x / 64
  out[7] = 64;
  out[8] = 0xFF;  // length words: the default
  out.push_back(1);  // two pages
  const auto glyph = [&out](u16 code, u8 w, u8 h) {
    out.push_back(static_cast<u8>(code));
    out.push_back(static_cast<u8>(code >> 8));
    out.push_back(w);
    out.push_back(h);
  };
  out.push_back(5);
  glyph(' ', 4, 10);
  glyph('*', 6, 9);
  glyph('a', 7, 12);
  glyph('b', 8, 13);
  glyph(0xE007, 20, 20);
  out.push_back(0);
  out.push_back(3);
  glyph('A', 9, 16);
  glyph('V', 9, 16);
  glyph(0x4E00, 16, 16);
  out.push_back(1);
  out.insert(out.end(), {'A', 0, 'V', 0, 3, 0});
  if (wide) {
    for (char c : text) {
      out.push_back(static_cast<u8>(c));
      out.push_back(0);
    }
  } else {
    out.insert(out.end(), text.begin(), text.end());
  }
  return out;
}

inline std::vector<std::vector<u8>> SeedInputs() {
  std::vector<std::vector<u8>> seeds;
  seeds.push_back(SeedInput("ab AV*", false, 0, 0, 0));
  seeds.push_back(SeedInput("a\xEE\x80\x87" "b\xE4\xB8\x80~\x01", false, 1, 0, 2));
  seeds.push_back(SeedInput("\xF0\x9F\x98\x80" "a\xED\xA0\x80" "b\xC3", false, 0, 12, 0));
  seeds.push_back(SeedInput(std::string(1100, 'a'), false, 0, 0, 1));
  seeds.push_back(SeedInput("abAV", true, 1, 5, 3));
  return seeds;
}

inline void Prepare() {
  heap_testing::CreateHeapsInRegion({4096}, 8);
  SetThreadHeapIndex(0);
  SetThreadAllocationDirection(kAllocateBottomUp);
  CreateRenderObjectTable(OperatorNew(sizeof(HandleTable)), 0, kRenderObjectTableCount, 0);
  CreateSecondRenderTable(OperatorNew(sizeof(HandleTable)), 0, kSecondRenderTableCount, 0);
  pageHandles = OperatorNewArray(3 * sizeof(Handle));
  std::memset(guest::HostAddress(pageHandles), 0, 3 * sizeof(Handle));
  for (u32 i = 0; i < 3; ++i) {
    const u32 texture = CreateRenderObject96();
    guest::Store32(texture + kTextureSizeWordsOffset, 64);
    guest::Store32(texture + kTextureSizeWordsOffset + 4, 64);
    guest::Store32(texture + kTextureSizeWordsOffset + 8, 64);
    guest::Store32(texture + kTextureSizeWordsOffset + 12, 64);
    Handle::BindObject(pageHandles + i * sizeof(Handle), texture);
  }
}

inline u32 NotAllocatedBytes() {
  GetHeapStatistics(0, kStatisticsAddress);
  return guest::View<HeapStatistics>(kStatisticsAddress)->notAllocatedBytes;
}

inline bool SameBounds(u32 label, const u8 (&saved)[32]) {
  return std::memcmp(guest::HostAddress(label + offsetof(RenderItemBase, boundsMin)), saved, 32) == 0;
}

// Per input. Answers a fault description, or "" when the input behaved.
inline std::string RunInput(const u8* data, size_t size) {
  if (size < kSettingsBytes || size > kMaxInput) return "";
  SetThreadHeapIndex(0);
  const u32 freeBefore = NotAllocatedBytes();
  ByteReader in(data, size);
  const u8 kind = in.U8();
  const u8 half = in.U8();
  const s32 pitch = in.S8();
  const s32 spacing = in.S8();
  const u32 objectPages = in.U8() % 4;
  const u8 placement = in.U8();
  const f32 scaleX = static_cast<f32>(in.U8()) / 64.0f;
  const f32 scaleY = static_cast<f32>(in.U8()) / 64.0f;
  const u8 lengthWord = in.U8();
  const u8 displayFlags = in.U8();
  const f32 offsetX = static_cast<f32>(in.S8());
  const f32 offsetY = static_cast<f32>(in.S8());
  const u8 defaultLow = in.U8();
  const u8 tint = in.U8();
  const f32 fitTo = static_cast<f32>(in.U16());
  in.Skip(kSettingsBytes - 16);

  // The font.
  std::vector<sample_data::FontPageSpec> pages(1 + in.U8() % 3);
  for (auto& page : pages) {
    const u32 glyphs = in.U8() % 41;
    s16 x = 0;
    for (u32 i = 0; i < glyphs; ++i) {
      const u16 code = in.U16();
      const s16 w = static_cast<s16>(in.U8());
      const s16 h = static_cast<s16>(in.U8());
      page.glyphs.push_back({code, x, 0, w, h});
      x = static_cast<s16>(x + w);
    }
    std::sort(page.glyphs.begin(), page.glyphs.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    const u32 pairs = in.U8() % 9;
    for (u32 i = 0; i < pairs; ++i) {
      const u16 first = in.U16(), second = in.U16(), amount = in.U16();
      page.kerning.push_back({first, second, amount});
    }
    std::sort(page.kerning.begin(), page.kerning.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  const std::vector<u8> file = sample_data::FontFile(pages);
  const u32 fileBlock = OperatorNewArray(static_cast<u32>(file.size()));
  const u32 font = OperatorNew(sizeof(BitmapFont));
  if (fileBlock == 0 || font == 0) {
    OperatorDelete(fileBlock);
    OperatorDelete(font);
    return "";
  }
  std::memcpy(guest::HostAddress(fileBlock), file.data(), file.size());
  ConvertFontFileByteOrder(fileBlock, static_cast<u32>(file.size()));
  std::memset(guest::HostAddress(font), 0, sizeof(BitmapFont));
  const u32 built = BitmapFont::Build(font, fileBlock, static_cast<u32>(file.size()), 0, 0);
  OperatorDelete(fileBlock);
  guest::View<BitmapFont>(font)->defaultCode = defaultLow < 128 ? defaultLow : 0x4E00;

  // The font object and its handle in the font table.
  const u32 object = OperatorNew(16);
  const u32 fontHandle = OperatorNew(sizeof(Handle));
  guest::Store32(object, 0);
  guest::Store32(object + 4, objectPages == 0 ? 0 : pageHandles);
  guest::Store32(object + 8, objectPages);
  std::memset(guest::HostAddress(fontHandle), 0, sizeof(Handle));
  Handle::BindFont(fontHandle, object);

  // The text, with its terminator.
  const size_t textBytes = in.Left();
  const u32 text = OperatorNewArray(static_cast<u32>(textBytes) + 2);
  std::memcpy(guest::HostAddress(text), in.Here(), textBytes);
  guest::Store16(text + static_cast<u32>(textBytes), 0);
  if (kind & 1) guest::Store16(text + static_cast<u32>(textBytes & ~size_t{1}), 0);

  const u32 display = OperatorNew(sizeof(ScreenTransform));
  ScreenTransform::Construct(display);
  ScreenTransform* t = guest::View<ScreenTransform>(display);
  t->halvingFlag = half & 1;
  t->offsetFlag = displayFlags & 1;
  t->scaleFlag = (displayFlags >> 1) & 1;
  t->offsetX = offsetX;
  t->offsetY = offsetY;
  t->scaleX = 1.0f + static_cast<f32>(displayFlags >> 4) / 8.0f;

  std::string fault;
  const u32 label = OperatorNew(sizeof(TextLabel));
  TextLabel::Construct(label, 0);
  TextLabel::SetFont(label, fontHandle, built != 0 ? font : 0);
  TextLabel* l = guest::View<TextLabel>(label);
  if (kind & 1) {
    l->wideText = text;
    l->wideLength = lengthWord == 0xFF ? kTextDefaultLength : static_cast<s32>(lengthWord) * 8 - 16;
  } else {
    l->narrowText = text;
    l->narrowLength = lengthWord == 0xFF ? kTextDefaultLength : static_cast<s32>(lengthWord) * 8 - 16;
  }
  l->spacing = spacing;
  TextLabel::SetFixedPitch(label, pitch);
  TextLabel::SetScale(label, scaleX, scaleY, 1.0f);
  l->iconTint = tint & 1;
  for (u32 k = 0; k < 4; ++k) guest::View<RenderStateBase>(label)->colour[k] = static_cast<s32>(60 * k);
  l->dirtyFlags = kTextDirtyRebuild;
  TextMeasureCache::Invalidate(label + offsetof(TextLabel, measureCache));

  const u32 anchor = OperatorNew(16);
  guest::StoreF32(anchor, 320.0f);
  guest::StoreF32(anchor + 4, 240.0f);
  guest::StoreF32(anchor + 8, 5.0f);
  guest::StoreF32(anchor + 12, 1.0f);
  guest::CallVirtual<void>(label, kNodeSlotPlaceCentred + placement % 3, anchor);

  u8 saved[32];
  std::memcpy(saved, guest::HostAddress(label + offsetof(RenderItemBase, boundsMin)), 32);
  TextLabel::ApplyDirtyFlags(label);
  if (!SameBounds(label, saved)) fault = "the rebuild moved the bounds";
  for (s32 i = 0; fault.empty() && i < l->glyphCount; ++i) {
    const u32 record = guest::Load32(l->glyphRecords + 4 * static_cast<u32>(i));
    const s32 code = record != 0 ? static_cast<s32>(guest::View<GlyphRecord>(record)->code) : 0;
    if (code != 0 && (code < 32 || code == 127)) fault = "a record holds an unprintable character";
  }
  TextLabel::GetTextWidth(label);
  TextLabel::GetTextHeight(label);
  const u32 measured = OperatorNew(4);
  if (measured != 0) TextLabel::Measure(label, measured, 0, 0, 0);
  const f32 width = measured != 0 ? guest::LoadF32(measured) : 0.0f;
  OperatorDelete(measured);
  TextLabel::FitToWidth(label, fitTo);
  if (!(width > fitTo) && guest::View<RenderStateBase>(label)->scale[0] != scaleX) {
    fault = "fitting a label that already fits changed its scale";
  }

  // Quad lists: a fresh one, then a smaller one made elsewhere.
  const u32 list = OperatorNew(sizeof(GlyphQuadList));
  std::memset(guest::HostAddress(list), 0, sizeof(GlyphQuadList));
  TextLabel::BuildGlyphQuads(label, list);
  if (fault.empty() && !SameBounds(label, saved)) fault = "the quads moved the bounds";
  const u32 quads = OperatorNewArray(2 * sizeof(GlyphQuad));
  const u32 small = OperatorNew(sizeof(GlyphQuadList));
  if (quads != 0 && small != 0) {
    guest::Store32(small, 1);
    guest::Store32(small + 4, quads);
    std::memset(guest::HostAddress(quads + sizeof(GlyphQuad)), 0x5A, sizeof(GlyphQuad));
    TextLabel::BuildGlyphQuads(label, small);
    if (fault.empty() && guest::Load32(quads + sizeof(GlyphQuad)) != 0x5A5A5A5Au) fault = "a quad list overflowed";
  }
  DrawRecordList(label, list);
  TextLabel::ReleaseGlyphQuads(label, list);
  OperatorDelete(list);
  OperatorDelete(small);
  OperatorDelete(quads);

  // Drawing: the records, then single glyphs (icon, page-less and negative codes among them).
  l->dirtyFlags = kTextDirtyPlacement | kTextDirtyColour | kTextDirtyUpdate2;
  guest::CallVirtual<void>(label, kNodeSlotDraw);
  const u32 rect = anchor;
  for (u32 code : {u32{'a'}, u32{0xE007}, u32{0x4E00}, 0xFFFFFFFFu}) {
    TextLabel::DrawGlyphQuad(label, code, rect, (code & 1) ? anchor : 0, 0, 0);
  }

  guest::CallVirtual<void>(label, kNodeSlotDeletingDestructor, u32{1});
  ScreenTransform::Destruct(display);
  OperatorDelete(display);
  OperatorDelete(anchor);
  OperatorDelete(text);
  // The font object is the harness's own: the entry goes, the object is freed below.
  HandleTable::Remove(*SecondRenderHandles, fontHandle);
  OperatorDelete(fontHandle);
  OperatorDelete(object);
  BitmapFont::ReleasePages(font);
  OperatorDelete(font);
  if (fault.empty() && NotAllocatedBytes() != freeBefore) fault = "heap bytes were not given back";
  return fault;
}

}  // namespace game::text_label_fuzzing
