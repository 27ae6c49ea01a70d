// The sample screen layout's picture of tools/screen_screenshot, taken the same way: known colours
// where the quads, the image, the frame and the scissored strip are (and where the scissor cuts the
// strip off), and glyph pixels in every text slot's box. Skipped without a display; ctest runs it
// under Xvfb.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "testing/gl_library_pin.h"
#include "testing/process_state.h"
#include "tools/render_quads_picture.h"
#include "tools/render_quads_scene.h"
#include "tools/sample_screen_layout.h"
#include "tools/screen_layout_scene.h"

namespace screen_layout {
namespace {

using render_quads::Picture;
using render_quads::PaintResult;

// Glyphs are drawn in white ink; nothing else on the screen comes near it.
bool IsInk(const std::array<uint8_t, 4>& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }

TEST(ScreenLayoutPictureTest, ElementsShowTheirColoursAndTextSlotsTheirGlyphs) {
  // Painting selects the gpu plug-in; the tests after this one find the flag as it was.
  const testing_support::ScopedFlags flags;
  Picture picture;
  std::string error;
  // The OpenGL driver stays loaded until the process ends, so that the leak checker can name it.
  const PaintResult result =
      render_quads::PaintScene(3, SampleScreenScene(), &picture, &error, testing_support::PinLoadedLibraries);
  if (result == PaintResult::kNoPresentation) GTEST_SKIP() << error;
  ASSERT_EQ(result, PaintResult::kPainted) << error;
  EXPECT_EQ(picture.frame_width, static_cast<uint32_t>(render_quads::kBackBufferWidth));
  EXPECT_EQ(picture.frame_height, static_cast<uint32_t>(render_quads::kBackBufferHeight));
  for (const sample_data::ScreenLayoutMark& mark : sample_data::SampleScreenMarks()) {
    const auto p = picture.AtBackBufferPoint(mark.x, mark.y);
    EXPECT_NEAR(p[0], (mark.rgb >> 16) & 0xFF, 3) << mark.name;
    EXPECT_NEAR(p[1], (mark.rgb >> 8) & 0xFF, 3) << mark.name;
    EXPECT_NEAR(p[2], mark.rgb & 0xFF, 3) << mark.name;
  }
  for (const sample_data::ScreenTextBox& box : sample_data::SampleScreenTextBoxes()) {
    int ink = 0, inkAbove = 0;
    for (int32_t y = box.top; y < box.bottom; ++y) {
      for (int32_t x = box.left; x < box.right; ++x) ink += IsInk(picture.AtBackBufferPoint(x, y));
    }
    // A band half as high as the box just above it holds no glyph: the text is where its slot is.
    for (int32_t y = box.top - (box.bottom - box.top) / 2; y < box.top - 2; ++y) {
      for (int32_t x = box.left; x < box.right; ++x) inkAbove += IsInk(picture.AtBackBufferPoint(x, y));
    }
    EXPECT_GT(ink, 50) << "text " << box.stringId;
    EXPECT_EQ(inkAbove, 0) << "text " << box.stringId;
  }
}

}  // namespace
}  // namespace screen_layout
