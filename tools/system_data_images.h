// Byte images of the system layer's data files: string archive entries (table and document
// forms), font files and vibration banks. Used by the sample data and by the tests and fuzz
// targets of the parsers that read them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sample_data {

using DataBytes = std::vector<uint8_t>;

struct StringSpec {
  int32_t id = 0;
  std::string text;
  uint16_t first = 0;
  uint16_t second = 0;
};

// The table form (little-endian): kind byte, three zero bytes, count, records in the given order,
// then each text with its NUL.
DataBytes StringArchiveEntry(const std::vector<StringSpec>& strings, uint8_t kind = 1);
// The document form of the same strings.
DataBytes StringArchiveDocument(const std::vector<StringSpec>& strings);

struct FontGlyphSpec {
  uint16_t code = 0;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
};
struct FontKerningSpec {
  uint16_t first = 0;
  uint16_t second = 0;
  uint16_t amount = 0;
};
struct FontPageSpec {
  uint16_t textureWidth = 256;
  uint16_t textureHeight = 256;
  std::vector<FontGlyphSpec> glyphs;  // ascending by code
  std::vector<FontKerningSpec> kerning;  // ascending by first code
};

// Offsets inside a font file: the page count, each page's place and, within a page's header, its
// counts and array offsets; for tests that damage one field.
inline constexpr uint32_t kFontFilePageCountOffset = 88;
inline constexpr uint32_t kFontFilePageOffsets = 92;
inline constexpr uint32_t kFontPageHeaderSize = 100;
inline constexpr uint32_t kFontPageCodesOffset = 64;
inline constexpr uint32_t kFontPageKerningCountOffset = 76;
inline constexpr uint32_t kFontPageKerningOffset = 80;
inline constexpr uint32_t kFontPageGlyphCountOffset = 92;
inline constexpr uint32_t kFontPageRectsOffset = 96;

// A little-endian font file: header, the page offsets, then each page's header, glyph rectangles,
// codes and kerning pairs.
DataBytes FontFile(const std::vector<FontPageSpec>& pages, uint32_t version = 100);

// A small made-up font for the tests of the font code (the sample data carries the font rendered
// from a typeface, tools/sample_font.h). Two pages: page 0 with a space, the small letters, the
// button icons 0xE007 to 0xE00A and the action icons 0xE013 to 0xE016, without kerning pairs; page
// 1 with the capitals and kerning pairs, which the kerning look-up so never reaches.
std::vector<FontPageSpec> SampleFontPages();

struct VibrationPatternSpec {
  VibrationPatternSpec() = default;
  VibrationPatternSpec(int16_t passes_, std::vector<std::array<uint8_t, 2>> steps_,
                       std::optional<int16_t> declaredSteps_ = std::nullopt)
      : passes(passes_), steps(std::move(steps_)), declaredSteps(declaredSteps_) {}

  int16_t passes = 1;
  std::vector<std::array<uint8_t, 2>> steps;  // {left level, right level}
  // A step count other than the steps' (the bytes written stay the steps given).
  std::optional<int16_t> declaredSteps;
};

// A vibration bank: header (byte-order flag non-zero for console order), patterns, steps.
DataBytes VibrationBank(const std::vector<VibrationPatternSpec>& patterns, bool consoleOrder);
// A handful of short rumbles.
std::vector<VibrationPatternSpec> SampleVibrationPatterns();

}  // namespace sample_data
