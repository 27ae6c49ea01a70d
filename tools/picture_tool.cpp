#include "tools/picture_tool.h"

#include <cstdio>

#include "runtime/logging/logging.h"
#include "tools/screenshot_app.h"

namespace screenshot {

int RunPictureTool(int argc, char** argv, const char* program, const PaintPicture& paint,
                   const ReportPicture& report) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  zix::InitLoggingEarly();
  render_quads::Picture picture;
  std::string error;
  if (paint(&picture, &error) != render_quads::PaintResult::kPainted) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  if (!WritePng(out, picture.window)) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, out.c_str());
    return 1;
  }
  std::printf("wrote %s (%ux%u)\n", out.c_str(), picture.window.width, picture.window.height);
  report(picture);
  return 0;
}

}  // namespace screenshot
