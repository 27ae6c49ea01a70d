#include "runtime/ui/key_names.h"

#include <SDL2/SDL.h>

namespace zix::ui {

std::string KeyNameForScancode(int scancode) {
  const auto code = static_cast<SDL_Scancode>(scancode);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return "F" + std::to_string(code - SDL_SCANCODE_F1 + 1);
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return std::string(1, static_cast<char>('A' + (code - SDL_SCANCODE_A)));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return std::string(1, static_cast<char>('1' + (code - SDL_SCANCODE_1)));
  switch (code) {
    case SDL_SCANCODE_0: return "0";
    case SDL_SCANCODE_GRAVE: return "Backtick";
    case SDL_SCANCODE_ESCAPE: return "Escape";
    case SDL_SCANCODE_RETURN: return "Enter";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    default: break;
  }
  const char* name = SDL_GetScancodeName(code);
  return name != nullptr ? std::string(name) : std::string();
}

}  // namespace zix::ui
