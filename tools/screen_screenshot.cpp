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

#include "tools/picture_tool.h"
#include "tools/sample_screen_layout.h"
#include "tools/screen_layout_scene.h"

int main(int argc, char** argv) {
  return screenshot::RunPictureTool(
      argc, argv, "screen_screenshot",
      [](render_quads::Picture* picture, std::string* error) {
        return render_quads::PaintScene(5, screen_layout::SampleScreenScene(), picture, error);
      },
      [](const render_quads::Picture& picture) {
        for (const sample_data::ScreenLayoutMark& mark : sample_data::SampleScreenMarks()) {
          const auto p = picture.AtBackBufferPoint(mark.x, mark.y);
          std::printf("  %-14s at (%4d, %3d): %3u %3u %3u (expected %3u %3u %3u)\n", mark.name, mark.x, mark.y, p[0],
                      p[1], p[2], (mark.rgb >> 16) & 0xFF, (mark.rgb >> 8) & 0xFF, mark.rgb & 0xFF);
        }
      });
}
