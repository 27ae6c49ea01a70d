// The render-node picture of tools/render_screenshot, taken the same way: the colour at the centre
// of each node against what its colours and textures give. Skipped without a display; ctest runs
// it under Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "testing/gl_library_pin.h"
#include "testing/process_state.h"
#include "tools/render_quads_picture.h"
#include "tools/render_quads_scene.h"

namespace render_quads {
namespace {

TEST(RenderQuadsPictureTest, EachNodeShowsItsColourAtItsCentre) {
  // Painting selects the gpu plug-in; the tests after this one find the flag as it was.
  const testing_support::ScopedFlags flags;
  Picture picture;
  std::string error;
  // The OpenGL driver stays loaded until the process ends, so that the leak checker can name it.
  const PaintResult result = PaintRenderQuads(3, &picture, &error, testing_support::PinLoadedLibraries);
  if (result == PaintResult::kNoPresentation) GTEST_SKIP() << error;
  ASSERT_EQ(result, PaintResult::kPainted) << error;
  EXPECT_EQ(picture.frame_width, static_cast<uint32_t>(kBackBufferWidth));
  EXPECT_EQ(picture.frame_height, static_cast<uint32_t>(kBackBufferHeight));
  // A node of every leaf class is in the picture.
  std::set<QuadKind> kinds;
  for (const QuadCell& cell : QuadCells()) kinds.insert(cell.kind);
  EXPECT_EQ(kinds.size(), 6u);
  for (const QuadCell& cell : QuadCells()) {
    const auto p = picture.AtBackBufferPoint(cell.CentreX(), cell.CentreY());
    EXPECT_NEAR(p[0], cell.red, 3) << cell.name;
    EXPECT_NEAR(p[1], cell.green, 3) << cell.name;
    EXPECT_NEAR(p[2], cell.blue, 3) << cell.name;
    // Just inside the node's far corner it still draws; just outside its left edge is the clear
    // colour: the node has its size and place.
    const auto inside = picture.AtBackBufferPoint(cell.left + cell.width - 3, cell.top + cell.height - 3);
    const int from_clear =
        std::abs(inside[0] - kClearRed) + std::abs(inside[1] - kClearGreen) + std::abs(inside[2] - kClearBlue);
    EXPECT_GT(from_clear, 24) << cell.name;
    const auto outside = picture.AtBackBufferPoint(cell.left - 4, cell.CentreY());
    EXPECT_NEAR(outside[0], kClearRed, 2) << cell.name;
    EXPECT_NEAR(outside[1], kClearGreen, 2) << cell.name;
    EXPECT_NEAR(outside[2], kClearBlue, 2) << cell.name;
  }
}

}  // namespace
}  // namespace render_quads
