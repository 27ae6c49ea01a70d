#include "runtime/ui/message_box.h"

#include <mutex>
#include <string>

#include <SDL2/SDL.h>

namespace zix::ui {

namespace {

bool HasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name != "dummy" && name != "offscreen";
}

std::mutex g_sink_mutex;
MessageBoxSink g_sink;

}  // namespace

void SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard lock(g_sink_mutex);
  g_sink = std::move(sink);
}

bool ShowSimpleMessageBox(MessageBoxType type, std::string_view text) {
  {
    std::lock_guard lock(g_sink_mutex);
    if (g_sink) {
      g_sink(type, text);
      return true;
    }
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
