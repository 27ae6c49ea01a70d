// Takes a picture of render nodes drawn through OpenGL: starts the shell's presentation with the
// built-in "gpu" plug-in, brings the renderer up on a main game thread, records one node of each
// render node leaf class there for a few frames, and writes the painted window as a PNG file.
//
//   render_screenshot <out.png>
//
// scripts/screenshot runs it under a virtual X server.
#include <cstdio>
#include <string>

#include "runtime/logging/logging.h"
#include "tools/render_quads_picture.h"
#include "tools/render_quads_scene.h"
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
  if (render_quads::PaintRenderQuads(5, &picture, &error) != render_quads::PaintResult::kPainted) {
    std::fprintf(stderr, "render_screenshot: %s\n", error.c_str());
    return 1;
  }
  if (!screenshot::WritePng(out, picture.window)) {
    std::fprintf(stderr, "render_screenshot: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("wrote %s (%ux%u)\n", out.c_str(), picture.window.width, picture.window.height);
  for (const render_quads::QuadCell& cell : render_quads::QuadCells()) {
    const auto p = picture.AtBackBufferPoint(cell.CentreX(), cell.CentreY());
    std::printf("  %-17s at (%4d, %3d): %3u %3u %3u (expected %3u %3u %3u)\n", cell.name, cell.CentreX(),
                cell.CentreY(), p[0], p[1], p[2], cell.red, cell.green, cell.blue);
  }
  return 0;
}
