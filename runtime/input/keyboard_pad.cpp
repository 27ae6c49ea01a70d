#include "runtime/input/keyboard_pad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <strings.h>

#include "runtime/cvar/typed_flag.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/key_names.h"

ZIX_DEFINE_FLAG(std::string, input_key_dpad_up, "Up", "Input", "Key of the D-pad's up (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_dpad_down, "Down", "Input", "Key of the D-pad's down (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_dpad_left, "Left", "Input", "Key of the D-pad's left (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_dpad_right, "Right", "Input", "Key of the D-pad's right (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_left_stick_up, "W", "Input", "Key pushing the left stick up");
ZIX_DEFINE_FLAG(std::string, input_key_left_stick_down, "S", "Input", "Key pushing the left stick down");
ZIX_DEFINE_FLAG(std::string, input_key_left_stick_left, "A", "Input", "Key pushing the left stick left");
ZIX_DEFINE_FLAG(std::string, input_key_left_stick_right, "D", "Input", "Key pushing the left stick right");
ZIX_DEFINE_FLAG(std::string, input_key_right_stick_up, "I", "Input", "Key pushing the right stick up");
ZIX_DEFINE_FLAG(std::string, input_key_right_stick_down, "K", "Input", "Key pushing the right stick down");
ZIX_DEFINE_FLAG(std::string, input_key_right_stick_left, "J", "Input", "Key pushing the right stick left");
ZIX_DEFINE_FLAG(std::string, input_key_right_stick_right, "L", "Input", "Key pushing the right stick right");
ZIX_DEFINE_FLAG(std::string, input_key_a, "Enter", "Input", "Key of button A (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_b, "Escape", "Input", "Key of button B (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_x, "Q", "Input", "Key of button X (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_y, "E", "Input", "Key of button Y (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_left_shoulder, "1", "Input", "Key of the left shoulder button");
ZIX_DEFINE_FLAG(std::string, input_key_right_shoulder, "3", "Input", "Key of the right shoulder button");
ZIX_DEFINE_FLAG(std::string, input_key_left_trigger, "Z", "Input", "Key pulling the left trigger fully");
ZIX_DEFINE_FLAG(std::string, input_key_right_trigger, "C", "Input", "Key pulling the right trigger fully");
ZIX_DEFINE_FLAG(std::string, input_key_start, "Tab", "Input", "Key of START (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_back, "Backspace", "Input", "Key of BACK (empty: none)");
ZIX_DEFINE_FLAG(std::string, input_key_left_thumb, "F", "Input", "Key clicking the left stick");
ZIX_DEFINE_FLAG(std::string, input_key_right_thumb, "H", "Input", "Key clicking the right stick");

namespace zix::input {

namespace {

struct ControlFlag {
  const char* name;
  std::string* value;
  const char* default_key;
};

// In PadControl order.
const std::array<ControlFlag, kPadControlCount> kFlags = {{
    {"input_key_dpad_up", &cvars::input_key_dpad_up, "Up"},
    {"input_key_dpad_down", &cvars::input_key_dpad_down, "Down"},
    {"input_key_dpad_left", &cvars::input_key_dpad_left, "Left"},
    {"input_key_dpad_right", &cvars::input_key_dpad_right, "Right"},
    {"input_key_left_stick_up", &cvars::input_key_left_stick_up, "W"},
    {"input_key_left_stick_down", &cvars::input_key_left_stick_down, "S"},
    {"input_key_left_stick_left", &cvars::input_key_left_stick_left, "A"},
    {"input_key_left_stick_right", &cvars::input_key_left_stick_right, "D"},
    {"input_key_right_stick_up", &cvars::input_key_right_stick_up, "I"},
    {"input_key_right_stick_down", &cvars::input_key_right_stick_down, "K"},
    {"input_key_right_stick_left", &cvars::input_key_right_stick_left, "J"},
    {"input_key_right_stick_right", &cvars::input_key_right_stick_right, "L"},
    {"input_key_a", &cvars::input_key_a, "Enter"},
    {"input_key_b", &cvars::input_key_b, "Escape"},
    {"input_key_x", &cvars::input_key_x, "Q"},
    {"input_key_y", &cvars::input_key_y, "E"},
    {"input_key_left_shoulder", &cvars::input_key_left_shoulder, "1"},
    {"input_key_right_shoulder", &cvars::input_key_right_shoulder, "3"},
    {"input_key_left_trigger", &cvars::input_key_left_trigger, "Z"},
    {"input_key_right_trigger", &cvars::input_key_right_trigger, "C"},
    {"input_key_start", &cvars::input_key_start, "Tab"},
    {"input_key_back", &cvars::input_key_back, "Backspace"},
    {"input_key_left_thumb", &cvars::input_key_left_thumb, "F"},
    {"input_key_right_thumb", &cvars::input_key_right_thumb, "H"},
}};

// A name that is no key's is refused where it is given (the file, the command line, the settings),
// so the control keeps the key it had. The map is read when the input system starts: a change takes
// effect on the next run.
const bool g_validators_installed = [] {
  for (const ControlFlag& flag : kFlags) {
    cvar::ModifyFlag(flag.name, [](cvar::FlagEntry& entry) {
      entry.lifecycle = cvar::kLifecycleStartup;
      entry.validator = [](std::string_view text) {
        const std::string name(text);
        return name.empty() || ScancodeForKeyName(name) != 0;
      };
    });
  }
  return true;
}();

constexpr u16 kButtonOf[kPadControlCount] = {
    system::kPadDpadUp, system::kPadDpadDown, system::kPadDpadLeft, system::kPadDpadRight,
    0, 0, 0, 0, 0, 0, 0, 0,  // sticks
    system::kPadA, system::kPadB, system::kPadX, system::kPadY,
    system::kPadLeftShoulder, system::kPadRightShoulder,
    0, 0,  // triggers
    system::kPadStart, system::kPadBack, system::kPadLeftThumb, system::kPadRightThumb,
};

// Full travel of a stick key.
constexpr s16 kStickFull = 32767;

s16 Axis(bool positive, bool negative) {
  if (positive == negative) return 0;  // neither, or both cancelling
  return positive ? kStickFull : static_cast<s16>(-kStickFull);
}

}  // namespace

int ScancodeForKeyName(const std::string& name) {
  if (name.empty()) return 0;
  for (int code = 1; code < SDL_NUM_SCANCODES; ++code) {
    const std::string key = ui::KeyNameForScancode(code);
    if (!key.empty() && strcasecmp(key.c_str(), name.c_str()) == 0) return code;
  }
  return 0;
}

bool KeyboardMap::AnyMapped() const {
  return std::any_of(scancodes.begin(), scancodes.end(), [](int code) { return code != 0; });
}

system::PadControls KeyboardMap::Controls(const bool* held) const {
  auto on = [&](PadControl control) {
    const int code = scancodes[static_cast<int>(control)];
    return code != 0 && held[code];
  };
  system::PadControls c;
  for (int i = 0; i < kPadControlCount; ++i) {
    if (kButtonOf[i] != 0 && on(static_cast<PadControl>(i))) c.buttons |= kButtonOf[i];
  }
  c.left_trigger = on(PadControl::kLeftTrigger) ? 255 : 0;
  c.right_trigger = on(PadControl::kRightTrigger) ? 255 : 0;
  c.left_x = Axis(on(PadControl::kLeftStickRight), on(PadControl::kLeftStickLeft));
  c.left_y = Axis(on(PadControl::kLeftStickUp), on(PadControl::kLeftStickDown));
  c.right_x = Axis(on(PadControl::kRightStickRight), on(PadControl::kRightStickLeft));
  c.right_y = Axis(on(PadControl::kRightStickUp), on(PadControl::kRightStickDown));
  return c;
}

KeyboardMap KeyboardMapFromFlags() {
  KeyboardMap map;
  for (int i = 0; i < kPadControlCount; ++i) {
    const ControlFlag& flag = kFlags[i];
    const std::string& name = *flag.value;
    if (name.empty()) continue;
    int code = ScancodeForKeyName(name);
    if (code == 0) {
      InputLog().error("{} = \"{}\" is no key's name; keeping {}", flag.name, name, flag.default_key);
      code = ScancodeForKeyName(flag.default_key);
    }
    map.scancodes[i] = code;
  }
  return map;
}

u16 VirtualKeyForScancode(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return static_cast<u16>('A' + (scancode - SDL_SCANCODE_A));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return static_cast<u16>('1' + (scancode - SDL_SCANCODE_1));
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_RETURN: return 0x0D;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    default: return 0;
  }
}

}  // namespace zix::input
