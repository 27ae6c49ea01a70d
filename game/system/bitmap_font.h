// Bitmap fonts: pages of glyph rectangles on textures, addressed by 16-bit character codes, with
// kerning pairs. A font file (little-endian, version 100) is converted in place, then built into
// a BitmapFont embedded in its owner; the font keeps nothing of the file.
//
//   ConvertFontFileByteOrder(file, size);
//   BitmapFont::Build(font, file, size, 0, 0);   // 0 when the file is refused (logged)
//   ...
//   BitmapFont::ReleasePages(font);
//
// Every count and offset of the file is checked against its size before anything is built.
#pragma once

#include "runtime/base/types.h"
#include "runtime/memory/be.h"

namespace game {

inline constexpr u32 kFontFileVersion = 100;
inline constexpr u32 kFontDirectCodes = 256;
// Button icons 0xE007 to 0xE00A; the action icons 0xE013 to 0xE016 show the ones bound to actions
// 0 to 3.
inline constexpr u32 kFontButtonIconFirst = 0xE007;
inline constexpr u32 kFontActionIconFirst = 0xE013;
// Characters from here on are icons: they end a word and are measured apart.
inline constexpr u32 kFontIconCodeFirst = 0xE000;

struct FontGlyph {
  /*0x00*/ be<f32> uLeft;
  /*0x04*/ be<f32> vTop;
  /*0x08*/ be<f32> uRight;
  /*0x0C*/ be<f32> vBottom;
  /*0x10*/ be<u16> width;
  /*0x12*/ be<u16> height;
  /*0x14*/ be<u32> code;
};
GUEST_SIZE(FontGlyph, 24);

struct FontKerningPair {
  /*0x00*/ be<u32> first;
  /*0x04*/ be<u32> second;
  /*0x08*/ be<u16> amount;
  /*0x0A*/ u8 pad_0A[2];
};
GUEST_SIZE(FontKerningPair, 12);

struct FontPage {
  /*0x00*/ be<u32> textureWidth;
  /*0x04*/ be<u32> textureHeight;
  /*0x08*/ be<s32> glyphCount;
  /*0x0C*/ be<s32> kerningCount;
  /*0x10*/ be<u32> glyphs;   // array block (kind 2) sorted by code, or 0
  /*0x14*/ be<u32> kerning;  // array block (kind 2) sorted by first code, or 0 when the page has none

  // Frees the page's glyph and kerning arrays and clears both pointers.
  static void Release(u32 page);
  // Flags bit 1: `page` is a page array (after its count word); every page is released, last
  // first, and with bit 0 the block is freed; the result is the block. Else one page is released
  // and, with bit 0, freed as an object.
  static u32 DeleteArray(u32 page, u32 flags);
};
GUEST_SIZE(FontPage, 24);

// Measured widths of a text, in pixels.
struct FontTextMetrics {
  /*0x00*/ be<u32> wordStartWidth;  // the first letters of words
  /*0x04*/ be<u32> otherWidth;      // the other letters and the spaces
  /*0x08*/ be<u32> iconWidth;
  /*0x0C*/ be<u32> tallestHeight;
};
GUEST_SIZE(FontTextMetrics, 16);

struct BitmapFont {
  /*0x000*/ be<u32> pageCount;
  /*0x004*/ be<u32> pages;        // the first page of the page array, 0 when none
  /*0x008*/ be<u32> defaultCode;  // drawn for characters without a glyph; set by the owner
  /*0x00C*/ be<u32> direct[kFontDirectCodes];  // glyphs of codes 0 to 255; the owner zeroes it

  // Builds pages, glyphs, kerning, the action icons and the direct table from a converted file of
  // `size` bytes. 1 when built; 0 when the file is refused (version, a count or an offset outside
  // the file; logged) or the heap has no room, and then the font is as it was.
  static u32 Build(u32 font, u32 file, u32 size, s32 xOffset, s32 yOffset);
  static void ReleasePages(u32 font);
  // The last page whose code range encloses `code`, -1 when none; pages without glyphs enclose
  // nothing.
  static s32 FindPage(u32 font, u32 code);
  static u32 FindGlyph(u32 font, u32 code);
  static u32 GetKerning(u32 font, u32 first, u32 second);
  // Measures the first `maxCount` characters of the big-endian UTF-16 text.
  static void MeasureText(u32 font, u32 text, u32 maxCount, u32 metrics);
  // Converts `length` bytes of UTF-8 (at most 1024 characters), then measures.
  static void MeasureMultiByteText(u32 font, u32 text, u32 length, u32 metrics);
};
GUEST_OFFSET(BitmapFont, direct, 0x0C);
GUEST_SIZE(BitmapFont, 0x40C);

// Converts a little-endian font file of `size` bytes to console order in place. Converting stops
// at the first page whose header or arrays would leave the file (logged).
void ConvertFontFileByteOrder(u32 data, u32 size);

// Byte-reverse 4, or 14, consecutive 32-bit words.
void ByteSwapWords4(u32 words);
void ByteSwapWords14(u32 words);
void ByteSwapFontFileHeader(u32 file);
void ByteSwapFontPageHeader(u32 page);
void ByteSwapGlyphRect(u32 rect);

}  // namespace game
