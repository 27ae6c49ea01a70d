// Takes a picture of the sample's screen layout drawn through OpenGL: starts the shell's
// presentation with the built-in "gpu" plug-in, brings the renderer up on a main game thread, draws
// the layout there through its element draw list for a few frames (quads, an image, a nine-part
// frame, a scissored group and texts in the sample font), and writes the painted window as a PNG
// file.
//
//   screen_screenshot <out.png>
//
// scripts/screenshot runs it under a virtual X server.
#include <cstdio>
#include <string>

#include "runtime/logging/logging.h"
#include "tools/render_quads_picture.h"
#include "tools/sample_screen_layout.h"
#include "tools/screen_layout_scene.h"
#include "tools/screenshot_app.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  zix::InitLoggingEarly();
  render_quads::Picture picture;
  std::string error;
  if (render_quads::PaintScene(5, screen_layout::SampleScreenScene(), &picture, &error) !=
      render_quads::PaintResult::kPainted) {
    std::fprintf(stderr, "screen_screenshot: %s\n", error.c_str());
    return 1;
  }
  if (!screenshot::WritePng(out, picture.window)) {
    std::fprintf(stderr, "screen_screenshot: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%ux%u)\n", out.c_str(), picture.window.width, picture.window.height);
  for (const sample_data::ScreenLayoutMark& mark : sample_data::SampleScreenMarks()) {
    const auto p = picture.AtBackBufferPoint(mark.x, mark.y);
    std::printf("  %-14s at (%4d, %3d): %3u %3u %3u (expected %3u %3u %3u)\n", mark.name, mark.x, mark.y, p[0], p[1],
                p[2], (mark.rgb >> 16) & 0xFF, (mark.rgb >> 8) & 0xFF, mark.rgb & 0xFF);
  }
  return 0;
}
