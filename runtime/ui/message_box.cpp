#include "runtime/ui/message_box.h"

#include <string>

#include <SDL2/SDL.h>

namespace zix::ui {

namespace {

MessageBoxCapture& Capture() {
  static MessageBoxCapture capture;
  return capture;
}

bool HasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name != "dummy" && name != "offscreen";
}

}  // namespace

void SetMessageBoxCaptureForTesting(MessageBoxCapture capture) { Capture() = std::move(capture); }

bool ShowSimpleMessageBox(MessageBoxType type, std::string_view text) {
  if (Capture()) {
    Capture()(type, text);
    return true;
  }
  if (!HasDisplay()) return false;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  const char* title = "Information";
  if (type == MessageBoxType::kWarning) {
    flags = SDL_MESSAGEBOX_WARNING;
    title = "Warning";
  } else if (type == MessageBoxType::kError) {
    flags = SDL_MESSAGEBOX_ERROR;
    title = "Error";
  }
  const std::string message(text);
  return SDL_ShowSimpleMessageBox(flags, title, message.c_str(), nullptr) == 0;
}

}  // namespace zix::ui
