// Takes a picture of render nodes drawn through OpenGL: starts the shell's presentation with the
// built-in "gpu" plug-in, brings the renderer up on a main game thread, records one node of each
// render node leaf class there for a few frames, and writes the painted window as a PNG file.
//
//   render_screenshot <out.png>
//
// scripts/screenshot runs it under a virtual X server.
#include <cstdio>
#include <string>

#include "tools/picture_tool.h"
#include "tools/render_quads_scene.h"

int main(int argc, char** argv) {
  return screenshot::RunPictureTool(
      argc, argv, "render_screenshot",
      [](render_quads::Picture* picture, std::string* error) {
        return render_quads::PaintRenderQuads(5, picture, error);
      },
      [](const render_quads::Picture& picture) {
        for (const render_quads::QuadCell& cell : render_quads::QuadCells()) {
          const auto p = picture.AtBackBufferPoint(cell.CentreX(), cell.CentreY());
          std::printf("  %-17s at (%4d, %3d): %3u %3u %3u (expected %3u %3u %3u)\n", cell.name, cell.CentreX(),
                      cell.CentreY(), p[0], p[1], p[2], cell.red, cell.green, cell.blue);
        }
      });
}
