// Takes a picture of the first start-up splash screen drawn through OpenGL: starts the shell's
// presentation with the built-in "gpu" plug-in, brings the renderer up on a main game thread, draws
// the skippable splash with the sample's picture at full fade for a few frames, and writes the
// painted window as a PNG file.
//
//   splash_screenshot <out.png>
//
// scripts/screenshot runs it under a virtual X server.
#include <cstdio>
#include <string>

#include "runtime/logging/logging.h"
#include "tools/render_quads_picture.h"
#include "tools/screenshot_app.h"
#include "tools/splash_scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  zix::InitLoggingEarly();
  render_quads::Picture picture;
  std::string error;
  if (render_quads::PaintScene(5, splash_picture::SkippableSplashScene(), &picture, &error) !=
      render_quads::PaintResult::kPainted) {
    std::fprintf(stderr, "splash_screenshot: %s\n", error.c_str());
    return 1;
  }
  if (!screenshot::WritePng(out, picture.window)) {
    std::fprintf(stderr, "splash_screenshot: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%ux%u)\n", out.c_str(), picture.window.width, picture.window.height);
  const auto background = picture.AtBackBufferPoint(splash_picture::kBackgroundX, splash_picture::kBackgroundY);
  const auto centre = picture.AtBackBufferPoint(splash_picture::kPictureX, splash_picture::kPictureY);
  const uint32_t rgb = splash_picture::PictureRgb();
  std::printf("  background at (%d, %d): %u %u %u (expected 0 0 0)\n", splash_picture::kBackgroundX,
              splash_picture::kBackgroundY, background[0], background[1], background[2]);
  std::printf("  picture at (%d, %d): %u %u %u (expected %u %u %u)\n", splash_picture::kPictureX,
              splash_picture::kPictureY, centre[0], centre[1], centre[2], (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF,
              rgb & 0xFF);
  return 0;
}
