// The sample's bitmap font, rendered from a real typeface (DejaVu Sans, Debian's fonts-dejavu-core)
// through FreeType when the sample is built; the game only ever sees the font file and the glyph
// page images. Rendering is deterministic: the same typeface gives the same bytes on every run.
//
// Page 0 holds the printable ASCII characters, each in a cell as wide as its advance and as high as
// a line, with the typeface's kerning pairs that tighten a pair (the look-up stops at the first
// page without pairs, so they are on page 0); page 1 holds the button icons 0xE007 to 0xE00A
// (discs with A, B, X and Y cut out) and the action icons 0xE013 to 0xE016.
//
//   std::string error;
//   if (!SampleTypefaceAvailable(&error)) ...;   // says which package to install
//   const SampleFont& font = RenderedSampleFont();
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/system_data_images.h"

namespace sample_data {

inline constexpr char kSampleTypefaceFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kSampleTypefacePackage[] = "fonts-dejavu-core";
// The typeface's size in pixels per em: its lines are then 24 pixels high, the height of the
// sample screen's menu texts.
inline constexpr uint32_t kSampleFontPixelSize = 20;

struct SampleFont {
  uint32_t lineHeight = 0;  // of every text glyph's cell, in pixels
  std::vector<FontPageSpec> pages;
  // One glyph page image a page: a 32-bit bitmap with alpha, the glyphs' coverage in white ink
  // (the icons in their colours) on a clear page.
  std::vector<std::vector<uint8_t>> pageImages;
};

// Whether the typeface (the sample's, unless another file is given) can be rendered; else false
// and the reason, naming the package to install.
bool SampleTypefaceAvailable(std::string* error, const std::string& file = kSampleTypefaceFile);

// The font, rendered once. Throws std::runtime_error with SampleTypefaceAvailable's reason when the
// typeface cannot be rendered.
const SampleFont& RenderedSampleFont();

}  // namespace sample_data
