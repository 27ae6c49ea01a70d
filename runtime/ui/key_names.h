// The names key binds use for keys: "F3", "Backtick", "A", "1", "Escape", ...
#pragma once

#include <string>

namespace zix::ui {

// The bind name of a key given by its SDL scancode. Keys are named by position, so that "Backtick"
// is the key left of "1" whatever the keyboard layout. Empty for an unknown scancode.
std::string KeyNameForScancode(int scancode);

}  // namespace zix::ui
