// The first splash screen's picture of tools/splash_screenshot, taken the same way: the black
// background beside the picture and the sample picture's colour at its centre. Skipped without a
// display; ctest runs it under Xvfb.
#include <gtest/gtest.h>

#include <string>

#include "testing/gl_library_pin.h"
#include "testing/process_state.h"
#include "tools/render_quads_picture.h"
#include "tools/render_quads_scene.h"
#include "tools/splash_scene.h"

namespace splash_picture {
namespace {

using render_quads::PaintResult;
using render_quads::Picture;

TEST(SplashPictureTest, TheBackgroundIsBlackAndThePictureShowsItsColour) {
  // Painting selects the gpu plug-in; the tests after this one find the flag as it was.
  const testing_support::ScopedFlags flags;
  Picture picture;
  std::string error;
  const PaintResult result =
      render_quads::PaintScene(3, SkippableSplashScene(), &picture, &error, testing_support::PinLoadedLibraries);
  if (result == PaintResult::kNoPresentation) GTEST_SKIP() << error;
  ASSERT_EQ(result, PaintResult::kPainted) << error;
  EXPECT_EQ(picture.frame_width, static_cast<uint32_t>(render_quads::kBackBufferWidth));
  const auto background = picture.AtBackBufferPoint(kBackgroundX, kBackgroundY);
  EXPECT_LE(background[0], 3);
  EXPECT_LE(background[1], 3);
  EXPECT_LE(background[2], 3);
  const auto centre = picture.AtBackBufferPoint(kPictureX, kPictureY);
  const uint32_t rgb = PictureRgb();
  EXPECT_NEAR(centre[0], (rgb >> 16) & 0xFF, 3);
  EXPECT_NEAR(centre[1], (rgb >> 8) & 0xFF, 3);
  EXPECT_NEAR(centre[2], rgb & 0xFF, 3);
}

}  // namespace
}  // namespace splash_picture
