#include "game/system/bitmap_font.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "game/core/allocation.h"
#include "game/core/heap.h"
#include "game/system/input_binding.h"
#include "game/system/utf8.h"
#include "runtime/cpu/function_registry.h"
#include "runtime/cpu/stack_frame.h"
#include "runtime/logging/log_categories.h"
#include "runtime/memory/guest_memory.h"

namespace game {

namespace {

// File header.
constexpr u32 kFileVersion = 0;
constexpr u32 kFileHalfWords = 80;  // three u16
constexpr u32 kFilePageCount = 88;
constexpr u32 kFilePageOffsets = 92;
// Page header.
constexpr u32 kPageHeaderSize = 100;
constexpr u32 kPageHalfWords = 28;  // four u16
constexpr u32 kPageTextureWidth = 40;
constexpr u32 kPageTextureHeight = 42;
constexpr u32 kPageWords14 = 44;
constexpr u32 kPageCodes = 64;
constexpr u32 kPageKerningCount = 76;
constexpr u32 kPageKerning = 80;
constexpr u32 kPageGlyphCount = 92;
constexpr u32 kPageRects = 96;
// Arrays.
constexpr u32 kFileRectSize = 16;
constexpr u32 kFileCodeSize = 2;
constexpr u32 kFileKerningSize = 8;

// The array request sizes that cannot be met: larger counts ask for an impossible block.
constexpr u32 kMaxPages = 0x0AAAAAAA;
constexpr u32 kMaxGlyphs = 0x0AAAAAAA;
constexpr u32 kMaxKerningPairs = 0x15555555;
constexpr u32 kImpossibleSize = 0xFFFFFFFF;

// Bytes of the Unicode text that MeasureMultiByteText converts, in units.
constexpr u32 kMeasureBufferUnits = 1024;

void Swap16(u32 at) {
  u8* p = guest::HostAddress(at);
  std::swap(p[0], p[1]);
}
void Swap32(u32 at) {
  u8* p = guest::HostAddress(at);
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}

u32 AllocateArray(u32 count, u32 elementSize, u32 maxCount, u32 extra = 0) {
  return OperatorNewArray(count > maxCount ? kImpossibleSize : extra + count * elementSize);
}

bool Inside(u64 offset, u64 bytes, u32 size) { return offset + bytes <= size; }

// The page record of page k, and whether it and its arrays lie inside the file. Reads the header
// in console order.
struct FilePage {
  u32 at = 0;
  u32 glyphCount = 0;
  u32 rects = 0;
  u32 codes = 0;
  u32 kerningCount = 0;
  u32 kerning = 0;
};

const char* CheckFilePage(u32 file, u32 size, u32 offset, FilePage* page) {
  if (!Inside(offset, kPageHeaderSize, size)) return "its header leaves the file";
  page->at = file + offset;
  page->glyphCount = guest::Load32(page->at + kPageGlyphCount);
  page->kerningCount = guest::Load32(page->at + kPageKerningCount);
  const u64 rects = u64{offset} + guest::Load32(page->at + kPageRects);
  const u64 codes = u64{offset} + guest::Load32(page->at + kPageCodes);
  const u64 kerning = u64{offset} + guest::Load32(page->at + kPageKerning);
  if (!Inside(rects, u64{page->glyphCount} * kFileRectSize, size)) return "its glyph rectangles leave the file";
  if (!Inside(codes, u64{page->glyphCount} * kFileCodeSize, size)) return "its codes leave the file";
  if (page->kerningCount != 0 && !Inside(kerning, u64{page->kerningCount} * kFileKerningSize, size)) {
    return "its kerning pairs leave the file";
  }
  page->rects = file + static_cast<u32>(rects);
  page->codes = file + static_cast<u32>(codes);
  page->kerning = file + static_cast<u32>(kerning);
  return nullptr;
}

FontPage* PageAt(u32 font, u32 index) {
  return guest::View<FontPage>(guest::View<BitmapFont>(font)->pages + index * sizeof(FontPage));
}

// Index of the first of `count` records of `stride` bytes at `array` whose key word (at `field`) is
// not below `key`; `count` when none.
u32 LowerBound(u32 array, u32 count, u32 stride, u32 field, u32 key) {
  u32 lo = 0;
  u32 hi = count;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (guest::Load32(array + mid * stride + field) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The glyph of `code` on the pages (the direct table not consulted), or 0.
u32 SearchPages(u32 font, u32 code) {
  const s32 index = BitmapFont::FindPage(font, code);
  if (index < 0) return 0;
  const FontPage* page = PageAt(font, static_cast<u32>(index));
  const s32 count = page->glyphCount;
  if (count <= 0) return 0;
  const u32 glyphs = page->glyphs;
  const u32 at = LowerBound(glyphs, static_cast<u32>(count), sizeof(FontGlyph), offsetof(FontGlyph, code), code);
  if (at < static_cast<u32>(count) && guest::View<FontGlyph>(glyphs + at * sizeof(FontGlyph))->code == code) {
    return glyphs + at * sizeof(FontGlyph);
  }
  return 0;
}

// Makes the action icons show the button icons bound to actions 0 to 3 of the current player.
void AliasActionIcons(u32 font) {
  guest::StackFrame frame;
  const u32 table = frame.Alloc(sizeof(InputBinding));
  FillButtonMaskTable(table);
  GetPlayerBindings(GetBindingPlayer(), table);
  const InputBinding* binding = guest::View<InputBinding>(table);
  for (u32 i = 0; i < kCustomButtonIds; ++i) {
    u32 icon = 0;
    switch (static_cast<u32>(binding->masks[i])) {
      case 0x10: icon = 0; break;
      case 0x20: icon = 1; break;
      case 0x40: icon = 2; break;
      case 0x80: icon = 3; break;
      default: icon = 0; break;
    }
    const u32 targetCode = kFontActionIconFirst + i;
    const u32 target = BitmapFont::FindGlyph(font, targetCode);
    const u32 source = BitmapFont::FindGlyph(font, kFontButtonIconFirst + icon);
    if (target == 0 || source == 0 || target == source) continue;
    std::memmove(guest::HostAddress(target), guest::HostAddress(source), sizeof(FontGlyph));
    guest::View<FontGlyph>(target)->code = targetCode;
  }
}

}  // namespace

void ByteSwapWords4(u32 words) {
  for (u32 i = 0; i < 4; ++i) Swap32(words + 4 * i);
}

void ByteSwapWords14(u32 words) {
  for (u32 i = 0; i < 14; ++i) Swap32(words + 4 * i);
}

void ByteSwapFontFileHeader(u32 file) {
  ByteSwapWords4(file + kFileVersion);
  for (u32 i = 0; i < 3; ++i) Swap16(file + kFileHalfWords + 2 * i);
  Swap32(file + kFilePageCount);
}

void ByteSwapFontPageHeader(u32 page) {
  for (u32 i = 0; i < 7; ++i) Swap32(page + 4 * i);
  for (u32 i = 0; i < 4; ++i) Swap16(page + kPageHalfWords + 2 * i);
  Swap16(page + kPageTextureWidth);
  Swap16(page + kPageTextureHeight);
  ByteSwapWords14(page + kPageWords14);
}

void ByteSwapGlyphRect(u32 rect) {
  for (u32 i = 0; i < 6; ++i) Swap16(rect + 2 * i);
}

void ConvertFontFileByteOrder(u32 data, u32 size) {
  if (data == 0) return;
  if (size < kFilePageOffsets) {
    zix::SystemLog().error("Font file at {:08X}: {} bytes cannot hold its header; not converted", data, size);
    return;
  }
  ByteSwapFontFileHeader(data);
  const u32 pageCount = guest::Load32(data + kFilePageCount);
  if (!Inside(kFilePageOffsets, u64{pageCount} * 4, size)) {
    zix::SystemLog().error("Font file at {:08X}: {} page offsets leave its {} bytes; pages not converted", data,
                           pageCount, size);
    return;
  }
  for (u32 k = 0; k < pageCount; ++k) Swap32(data + kFilePageOffsets + 4 * k);
  for (u32 k = 0; k < pageCount; ++k) {
    const u32 offset = guest::Load32(data + kFilePageOffsets + 4 * k);
    if (!Inside(offset, kPageHeaderSize, size)) {
      zix::SystemLog().error("Font file at {:08X}: page {} at {} leaves its {} bytes; conversion ends", data, k, offset,
                             size);
      return;
    }
    ByteSwapFontPageHeader(data + offset);
    FilePage page;
    if (const char* problem = CheckFilePage(data, size, offset, &page)) {
      zix::SystemLog().error("Font file at {:08X}: page {}: {}; conversion ends", data, k, problem);
      return;
    }
    for (u32 i = 0; i < page.glyphCount; ++i) {
      ByteSwapGlyphRect(page.rects + i * kFileRectSize);
      Swap16(page.codes + i * kFileCodeSize);
    }
    for (u32 i = 0; i < page.kerningCount; ++i) {
      for (u32 h = 0; h < 4; ++h) Swap16(page.kerning + i * kFileKerningSize + 2 * h);
    }
  }
}

void FontPage::Release(u32 page) {
  FontPage* p = guest::View<FontPage>(page);
  if (const u32 glyphs = p->glyphs) FreeHeapBlock(glyphs, kHeapBlockArray);
  if (const u32 kerning = p->kerning) FreeHeapBlock(kerning, kHeapBlockArray);
  p->glyphs = 0;
  p->kerning = 0;
}

u32 FontPage::DeleteArray(u32 page, u32 flags) {
  if ((flags & 2) != 0) {
    const u32 block = page - 4;
    const u32 count = guest::Load32(block);
    for (u32 i = count; i > 0; --i) Release(page + (i - 1) * sizeof(FontPage));
    if ((flags & 1) != 0) FreeHeapBlock(block, kHeapBlockArray);
    return block;
  }
  Release(page);
  if ((flags & 1) != 0) FreeHeapBlock(page, kHeapBlockObject);
  return page;
}

u32 BitmapFont::Build(u32 font, u32 file, u32 size, s32 xOffset, s32 yOffset) {
  if (file == 0 || size < kFilePageOffsets) {
    zix::SystemLog().error("Font file at {:08X}: {} bytes cannot hold its header; no font built", file, size);
    return 0;
  }
  const u32 version = guest::Load32(file + kFileVersion);
  if (version != kFontFileVersion) {
    zix::SystemLog().error("Font file at {:08X}: version {}, not {}; no font built", file, version, kFontFileVersion);
    return 0;
  }
  const u32 pageCount = guest::Load32(file + kFilePageCount);
  if (!Inside(kFilePageOffsets, u64{pageCount} * 4, size)) {
    zix::SystemLog().error("Font file at {:08X}: {} page offsets leave its {} bytes; no font built", file, pageCount,
                           size);
    return 0;
  }
  for (u32 k = 0; k < pageCount; ++k) {
    FilePage page;
    if (const char* problem = CheckFilePage(file, size, guest::Load32(file + kFilePageOffsets + 4 * k), &page)) {
      zix::SystemLog().error("Font file at {:08X}: page {}: {}; no font built", file, k, problem);
      return 0;
    }
  }

  const u32 block = AllocateArray(pageCount, sizeof(FontPage), kMaxPages, 4);
  if (block == 0) {
    zix::SystemLog().error("Font file at {:08X}: no room for {} pages; no font built", file, pageCount);
    return 0;
  }
  guest::Store32(block, pageCount);
  const u32 pages = block + 4;
  std::memset(guest::HostAddress(pages), 0, u64{pageCount} * sizeof(FontPage));

  for (u32 k = 0; k < pageCount; ++k) {
    FilePage source;
    CheckFilePage(file, size, guest::Load32(file + kFilePageOffsets + 4 * k), &source);
    FontPage* page = guest::View<FontPage>(pages + k * sizeof(FontPage));
    const u32 width = guest::Load16(source.at + kPageTextureWidth);
    const u32 height = guest::Load16(source.at + kPageTextureHeight);
    page->textureWidth = width;
    page->textureHeight = height;
    page->glyphCount = 0;
    page->kerningCount = 0;
    const float invW = 1.0f / static_cast<float>(width);
    const float invH = 1.0f / static_cast<float>(height);

    const u32 glyphs = AllocateArray(source.glyphCount, sizeof(FontGlyph), kMaxGlyphs);
    u32 kerning = 0;
    if (source.kerningCount != 0) kerning = AllocateArray(source.kerningCount, sizeof(FontKerningPair), kMaxKerningPairs);
    page->glyphs = glyphs;
    page->kerning = kerning;
    if ((source.glyphCount != 0 && glyphs == 0) || (source.kerningCount != 0 && kerning == 0)) {
      zix::SystemLog().error("Font file at {:08X}: no room for page {}'s {} glyphs and {} kerning pairs; no font built",
                             file, k, source.glyphCount, source.kerningCount);
      FontPage::DeleteArray(pages, 3);
      return 0;
    }
    page->glyphCount = static_cast<s32>(source.glyphCount);
    for (u32 i = 0; i < source.glyphCount; ++i) {
      const u32 rect = source.rects + i * kFileRectSize;
      const s64 x = static_cast<s16>(guest::Load16(rect + 0));
      const s64 y = static_cast<s16>(guest::Load16(rect + 2));
      const s64 w = static_cast<s16>(guest::Load16(rect + 4));
      const s64 h = static_cast<s16>(guest::Load16(rect + 6));
      FontGlyph* glyph = guest::View<FontGlyph>(glyphs + i * sizeof(FontGlyph));
      glyph->uLeft = static_cast<float>(static_cast<s32>(x + xOffset)) * invW;
      glyph->vTop = static_cast<float>(static_cast<s32>(y + yOffset)) * invH;
      glyph->uRight = static_cast<float>(static_cast<s32>(x + w + xOffset)) * invW;
      glyph->vBottom = static_cast<float>(static_cast<s32>(y + h + yOffset)) * invH;
      glyph->width = static_cast<u16>(w);
      glyph->height = static_cast<u16>(h);
      glyph->code = guest::Load16(source.codes + i * kFileCodeSize);
    }
    if (source.kerningCount != 0) {
      page->kerningCount = static_cast<s32>(source.kerningCount);
      for (u32 i = 0; i < source.kerningCount; ++i) {
        const u32 pair = source.kerning + i * kFileKerningSize;
        FontKerningPair* out = guest::View<FontKerningPair>(kerning + i * sizeof(FontKerningPair));
        out->first = guest::Load16(pair + 0);
        out->second = guest::Load16(pair + 2);
        out->amount = guest::Load16(pair + 4);
        out->pad_0A[0] = 0;
        out->pad_0A[1] = 0;
      }
    }
  }

  BitmapFont* f = guest::View<BitmapFont>(font);
  f->pageCount = pageCount;
  f->pages = pages;
  AliasActionIcons(font);
  if (pageCount != 0) {
    for (u32 code = 0; code < kFontDirectCodes; ++code) f->direct[code] = FindGlyph(font, code);
  }
  return 1;
}

void BitmapFont::ReleasePages(u32 font) {
  BitmapFont* f = guest::View<BitmapFont>(font);
  if (const u32 pages = f->pages) {
    FontPage::DeleteArray(pages, 3);
    f->pages = 0;
  }
}

s32 BitmapFont::FindPage(u32 font, u32 code) {
  const BitmapFont* f = guest::View<BitmapFont>(font);
  if (f->pages == 0) return -1;
  for (u32 i = f->pageCount; i > 0; --i) {
    const FontPage* page = PageAt(font, i - 1);
    const s32 count = page->glyphCount;
    if (count <= 0) continue;
    const FontGlyph* glyphs = guest::View<FontGlyph>(page->glyphs);
    const s32 first = static_cast<s32>(static_cast<u32>(glyphs[0].code));
    const s32 last = static_cast<s32>(static_cast<u32>(glyphs[count - 1].code));
    const s32 wanted = static_cast<s32>(code);
    if (wanted < first || wanted > last) continue;
    return static_cast<s32>(i - 1);
  }
  return -1;
}

u32 BitmapFont::FindGlyph(u32 font, u32 code) {
  if (code < kFontDirectCodes) {
    if (const u32 direct = guest::View<BitmapFont>(font)->direct[code]) return direct;
  }
  return SearchPages(font, code);
}

u32 BitmapFont::GetKerning(u32 font, u32 first, u32 second) {
  const BitmapFont* f = guest::View<BitmapFont>(font);
  if (f->pages == 0) return 0;
  for (u32 i = 0; i < f->pageCount; ++i) {
    const FontPage* page = PageAt(font, i);
    const u32 pairs = page->kerning;
    // The pages with pairs come first: the first page without any ends the search.
    if (pairs == 0) return 0;
    const s32 count = page->kerningCount;
    if (count <= 0) continue;
    const u32 n = static_cast<u32>(count);
    u32 at = LowerBound(pairs, n, sizeof(FontKerningPair), offsetof(FontKerningPair, first), first);
    if (at >= n) continue;
    const FontKerningPair* pair = guest::View<FontKerningPair>(pairs + at * sizeof(FontKerningPair));
    if (pair->first != first) continue;
    if (pair->second == second) return pair->amount;
    if (pair->second > second) continue;
    for (++at; at < n; ++at) {
      pair = guest::View<FontKerningPair>(pairs + at * sizeof(FontKerningPair));
      if (pair->first != first) break;
      if (pair->second == second) return pair->amount;
    }
  }
  return 0;
}

void BitmapFont::MeasureText(u32 font, u32 text, u32 maxCount, u32 metrics) {
  const u32 length = std::min(WideStringLength(text), maxCount);
  u32 wordStart = 0;
  u32 other = 0;
  u32 icons = 0;
  u32 tallest = 0;
  bool atWordStart = true;
  const u32 defaultCode = guest::View<BitmapFont>(font)->defaultCode;
  for (u32 i = 0; i < length; ++i) {
    const u32 c = guest::Load16(text + 2 * i);
    u32 glyph = FindGlyph(font, c);
    if (glyph == 0) glyph = FindGlyph(font, defaultCode);
    // A character with neither its own glyph nor the default one takes no room.
    const u32 width = glyph != 0 ? static_cast<u32>(guest::View<FontGlyph>(glyph)->width) : 0;
    const u32 height = glyph != 0 ? static_cast<u32>(guest::View<FontGlyph>(glyph)->height) : 0;
    if (c >= kFontIconCodeFirst) {
      icons += width;
      atWordStart = true;
    } else if (c == 0x20) {
      atWordStart = true;
      other += width;
    } else if (atWordStart) {
      atWordStart = false;
      wordStart += width;
    } else {
      other += width;
    }
    tallest = std::max(tallest, height);
  }
  FontTextMetrics* m = guest::View<FontTextMetrics>(metrics);
  m->wordStartWidth = wordStart;
  m->otherWidth = other;
  m->iconWidth = icons;
  m->tallestHeight = tallest;
}

void BitmapFont::MeasureMultiByteText(u32 font, u32 text, u32 length, u32 metrics) {
  guest::StackFrame frame;
  const u32 buffer = frame.Alloc(2 * (kMeasureBufferUnits + 1));
  if (Utf8ToWide(text, length, buffer, kMeasureBufferUnits) != 0) {
    std::memset(guest::HostAddress(metrics), 0, sizeof(FontTextMetrics));
    return;
  }
  guest::Store16(buffer + 2 * kMeasureBufferUnits, 0);
  MeasureText(font, buffer, kMeasureBufferUnits, metrics);
}

}  // namespace game
