// The body the scene screenshot programs share: `<program> <out.png>`, a scene painted through the
// shell's presentation, the window written as a PNG file, then the pixels the picture is known by
// printed beside what they should be.
#pragma once

#include <functional>
#include <string>

#include "tools/render_quads_picture.h"

namespace screenshot {

using PaintPicture = std::function<render_quads::PaintResult(render_quads::Picture* picture, std::string* error)>;
using ReportPicture = std::function<void(const render_quads::Picture& picture)>;

// The exit code: 0 written, 1 not painted or not written (said on stderr), 2 a usage error.
int RunPictureTool(int argc, char** argv, const char* program, const PaintPicture& paint,
                   const ReportPicture& report);

}  // namespace screenshot
