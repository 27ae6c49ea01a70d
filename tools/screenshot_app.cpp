#include "tools/screenshot_app.h"

#include <png.h>

#include <cstdio>

#include "runtime/logging/logging.h"

namespace screenshot {

ScreenshotApp::ScreenshotApp(zix::ui::WindowedAppContext& context)
    : ZixApp(context, "quorlan", zix::PPCImageInfo{}, "") {}

bool ScreenshotApp::Start() {
  log_sink_ = std::make_shared<zix::LogCaptureSink>();
  zix::AddSink(log_sink_);
  return SetupPresentation();
}

zix::ui::SDLWindow* ScreenshotApp::window() { return dynamic_cast<zix::ui::SDLWindow*>(window_.get()); }

zix::ui::SDLPresenter* ScreenshotApp::presenter() {
  zix::ui::SDLWindow* w = window();
  return w != nullptr ? dynamic_cast<zix::ui::SDLPresenter*>(w->presenter()) : nullptr;
}

bool WritePng(const std::string& path, const zix::ui::CapturedFrame& frame) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool ok = png != nullptr && info != nullptr;
  if (ok && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < frame.height; ++y) {
      png_write_row(png, frame.rgba.data() + size_t{y} * frame.width * 4);
    }
    png_write_end(png, nullptr);
  } else {
    ok = false;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && ok;
}

}  // namespace screenshot
