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

#include "tools/picture_tool.h"
#include "tools/splash_scene.h"

int main(int argc, char** argv) {
  return screenshot::RunPictureTool(
      argc, argv, "splash_screenshot",
      [](render_quads::Picture* picture, std::string* error) {
        return render_quads::PaintScene(5, splash_picture::SkippableSplashScene(), picture, error);
      },
      [](const render_quads::Picture& picture) {
        const auto background = picture.AtBackBufferPoint(splash_picture::kBackgroundX, splash_picture::kBackgroundY);
        const auto centre = picture.AtBackBufferPoint(splash_picture::kPictureX, splash_picture::kPictureY);
        const uint32_t rgb = splash_picture::PictureRgb();
        std::printf("  background at (%d, %d): %u %u %u (expected 0 0 0)\n", splash_picture::kBackgroundX,
                    splash_picture::kBackgroundY, background[0], background[1], background[2]);
        std::printf("  picture at (%d, %d): %u %u %u (expected %u %u %u)\n", splash_picture::kPictureX,
                    splash_picture::kPictureY, centre[0], centre[1], centre[2], (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF,
                    rgb & 0xFF);
      });
}
