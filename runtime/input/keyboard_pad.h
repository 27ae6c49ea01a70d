// The keyboard as the controller of port 0: which key works which pad control (one "Input" flag
// per control, holding a key's bind name; empty leaves the control without a key), and the
// console keystroke of a key.
#pragma once

#include <array>
#include <string>

#include "runtime/base/types.h"
#include "runtime/system/input_system.h"

namespace zix::input {

enum class PadControl : int {
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kLeftStickUp,
  kLeftStickDown,
  kLeftStickLeft,
  kLeftStickRight,
  kRightStickUp,
  kRightStickDown,
  kRightStickLeft,
  kRightStickRight,
  kA,
  kB,
  kX,
  kY,
  kLeftShoulder,
  kRightShoulder,
  kLeftTrigger,
  kRightTrigger,
  kStart,
  kBack,
  kLeftThumb,
  kRightThumb,
  kCount,
};
inline constexpr int kPadControlCount = static_cast<int>(PadControl::kCount);

// The scancode of each control's key (0: no key), read from the flags.
struct KeyboardMap {
  std::array<int, kPadControlCount> scancodes{};

  bool AnyMapped() const;
  // The controls of the keys held; opposite stick keys cancel.
  system::PadControls Controls(const bool* held_scancodes) const;
};

// The map the flags give now. A name that is no key's keeps the control's default key (logged).
KeyboardMap KeyboardMapFromFlags();

// The scancode whose bind name is `name` (case-insensitive); 0 for an empty or unknown name.
int ScancodeForKeyName(const std::string& name);

// The console's virtual-key code of a key: letters and digits as their upper-case character,
// Backspace, Enter, Escape, Space and the arrows as their codes; 0 for other keys.
u16 VirtualKeyForScancode(int scancode);

}  // namespace zix::input
