// The sample's screen layout of every kind of element the 2-D screens draw most: plain quads, an
// image, a nine-part frame, a scissored group instance and text slots, with its layout data (the
// images) and the font pack its texts are drawn with. tools/screen_screenshot draws it; the sample
// game data carries it beside the first layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/layout_builder.h"

namespace sample_data {

// Its key in the sample's layout pack ("SCRN/LAYT"); its layout data is "SCRN/SDAT" (images at
// key 7001, no animations at 7002) and its font pack "SCRN/FONT".
inline constexpr uint32_t kSampleScreenLayoutKey = 2;

LayoutDescription SampleScreenLayout();
std::vector<uint8_t> SampleScreenLayoutData();

// One font, the sample font of tools/sample_font.h: its two glyph page images at key 0 and its
// font file at key 1.
std::vector<uint8_t> SampleFontPack();

// The text slots are bound through source binding 0 to font 0 of a font set.
inline constexpr uint32_t kSampleScreenFontBinding = 0;

// The slots and elements of the game's HMCl strip, as its shared layout holds them: the message
// line's frame and text records, the help bar's frame element (drawn through an instance in the
// help bar) and the two elements the strip draws.
inline constexpr uint32_t kSampleMessageFrameRecord = 58;
inline constexpr uint32_t kSampleMessageTextRecord = 59;
inline constexpr uint32_t kSampleHelpFrameElement = 205;
inline constexpr uint32_t kSampleHelpBarElement = 365;
inline constexpr uint32_t kSampleMessageLineElement = 366;

// Where the layout shows something known, in back-buffer pixels of 1280 x 720, and the colour
// (0xRRGGBB) it has there.
struct ScreenLayoutMark {
  const char* name;
  int32_t x, y;
  uint32_t rgb;
};
std::vector<ScreenLayoutMark> SampleScreenMarks();

// The boxes of the text slots (left, top, right, bottom) with their string ids.
struct ScreenTextBox {
  uint32_t stringId;
  int32_t left, top, right, bottom;
};
std::vector<ScreenTextBox> SampleScreenTextBoxes();

}  // namespace sample_data
