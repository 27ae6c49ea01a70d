#include "runtime/input/default_input_system.h"

#include <algorithm>

#include "runtime/logging/log_categories.h"
#include "runtime/ui/sdl_input_source.h"

namespace zix::input {

namespace {

// Every control a port's controller reports, at its full value.
constexpr system::PadControls kFullControls = {0xF3FF, 255, 255, 32767, 32767, 32767, 32767};

s16 AddAxis(s16 a, s16 b) { return static_cast<s16>(std::clamp(s32{a} + s32{b}, -32768, 32767)); }

system::PadControls Merge(const system::PadControls& a, const system::PadControls& b) {
  system::PadControls c;
  c.buttons = a.buttons | b.buttons;
  c.left_trigger = std::max(a.left_trigger, b.left_trigger);
  c.right_trigger = std::max(a.right_trigger, b.right_trigger);
  c.left_x = AddAxis(a.left_x, b.left_x);
  c.left_y = AddAxis(a.left_y, b.left_y);
  c.right_x = AddAxis(a.right_x, b.right_x);
  c.right_y = AddAxis(a.right_y, b.right_y);
  return c;
}

// UTF-8 to code points; malformed bytes are skipped.
std::vector<char32_t> CodePoints(const std::string& text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      ++i;
      continue;
    }
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    bool ok = true;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (ok) out.push_back(cp);
    i += ok ? length : 1;
  }
  return out;
}

}  // namespace

DefaultInputSystem::DefaultInputSystem(KeyboardMap keyboard, Clock clock)
    : keyboard_(keyboard), clock_(std::move(clock)) {}

DefaultInputSystem::~DefaultInputSystem() {
  // The source reports into this object until it goes.
  std::shared_ptr<void> source;
  {
    std::lock_guard lock(mutex_);
    source = std::move(source_);
  }
  source.reset();
}

std::chrono::steady_clock::time_point DefaultInputSystem::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void DefaultInputSystem::AttachWindow(ui::Window* window) {
  SourceFactory factory;
  std::shared_ptr<void> old;
  {
    std::lock_guard lock(mutex_);
    window_ = window;
    factory = source_factory_;
    old = std::move(source_);
  }
  old.reset();  // the old source detaches its controllers before the new one attaches any
  std::shared_ptr<void> source = window != nullptr && factory ? factory(window, *this) : nullptr;
  if (source && keyboard_.AnyMapped()) InputLog().info("Keyboard on port 0");
  std::lock_guard lock(mutex_);
  source_ = std::move(source);
}

void DefaultInputSystem::SetActiveCallback(std::function<bool()> is_active) {
  std::lock_guard lock(mutex_);
  is_active_ = std::move(is_active);
}

void DefaultInputSystem::SetSourceFactory(SourceFactory factory) {
  std::lock_guard lock(mutex_);
  source_factory_ = std::move(factory);
}

ui::Window* DefaultInputSystem::window() const {
  std::lock_guard lock(mutex_);
  return window_;
}

bool DefaultInputSystem::IsActive() const {
  std::function<bool()> is_active;
  {
    std::lock_guard lock(mutex_);
    is_active = is_active_;
  }
  return !is_active || is_active();
}

DefaultInputSystem::Controller* DefaultInputSystem::FindLocked(u64 id) {
  auto it = std::find_if(controllers_.begin(), controllers_.end(), [id](const Controller& c) { return c.id == id; });
  return it != controllers_.end() ? &*it : nullptr;
}

const DefaultInputSystem::Controller* DefaultInputSystem::AtPortLocked(u32 port) const {
  auto it = std::find_if(controllers_.begin(), controllers_.end(),
                         [port](const Controller& c) { return c.port == static_cast<int>(port); });
  return it != controllers_.end() ? &*it : nullptr;
}

int DefaultInputSystem::AttachController(u64 id, const std::string& name, Rumble rumble) {
  std::lock_guard lock(mutex_);
  if (const Controller* known = FindLocked(id)) return known->port;
  int port = -1;
  for (u32 p = 0; p < kPorts && port < 0; ++p) {
    if (AtPortLocked(p) == nullptr) port = static_cast<int>(p);
  }
  controllers_.push_back({id, name, std::move(rumble), {}, port});
  if (port >= 0) {
    InputLog().info("Controller \"{}\" on port {}", name, port);
  } else {
    InputLog().info("Controller \"{}\" waits for a free port: ports 0 to {} are taken", name, kPorts - 1);
  }
  return port;
}

void DefaultInputSystem::DetachController(u64 id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(controllers_.begin(), controllers_.end(), [id](const Controller& c) { return c.id == id; });
  if (it == controllers_.end()) return;
  const int port = it->port;
  InputLog().info("Controller \"{}\" left{}", it->name, port >= 0 ? fmt::format(" port {}", port) : std::string());
  controllers_.erase(it);
  if (port < 0) return;
  for (Controller& c : controllers_) {
    if (c.port < 0) {
      c.port = port;
      InputLog().info("Controller \"{}\" on port {}", c.name, port);
      break;
    }
  }
}

void DefaultInputSystem::SetControllerControls(u64 id, const system::PadControls& controls) {
  std::lock_guard lock(mutex_);
  if (Controller* c = FindLocked(id)) c->controls = controls;
}

int DefaultInputSystem::PortOf(u64 id) const {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(controllers_.begin(), controllers_.end(), [id](const Controller& c) { return c.id == id; });
  return it != controllers_.end() ? it->port : -1;
}

bool DefaultInputSystem::KeysTypingLocked() const {
  return keystrokes_read_ && Now() - last_keystroke_read_ < kTypingHold;
}

void DefaultInputSystem::QueueLocked(const system::Keystroke& keystroke) {
  if (keystrokes_.size() >= kKeystrokeCapacity) keystrokes_.pop_front();
  keystrokes_.push_back(keystroke);
}

void DefaultInputSystem::KeyDown(int scancode, bool repeat) {
  const bool active = IsActive();
  std::lock_guard lock(mutex_);
  if (scancode > 0 && static_cast<size_t>(scancode) < keys_held_.size()) keys_held_[scancode] = true;
  const u16 vk = VirtualKeyForScancode(scancode);
  if (!active || vk == 0) return;
  QueueLocked({vk, 0, repeat ? system::kKeystrokeRepeat : system::kKeystrokeDown, 0, static_cast<u8>(scancode)});
}

void DefaultInputSystem::KeyUp(int scancode) {
  const bool active = IsActive();
  std::lock_guard lock(mutex_);
  if (scancode > 0 && static_cast<size_t>(scancode) < keys_held_.size()) keys_held_[scancode] = false;
  const u16 vk = VirtualKeyForScancode(scancode);
  if (!active || vk == 0) return;
  QueueLocked({vk, 0, system::kKeystrokeUp, 0, static_cast<u8>(scancode)});
}

void DefaultInputSystem::KeyText(const std::string& utf8) {
  if (!IsActive()) return;
  std::lock_guard lock(mutex_);
  for (char32_t cp : CodePoints(utf8)) {
    if (cp > 0xFFFF) continue;  // one 16-bit unit per keystroke: characters beyond it are not typed
    const u16 unit = static_cast<u16>(cp);
    // The key that typed it came just before, without a character yet.
    if (!keystrokes_.empty()) {
      system::Keystroke& last = keystrokes_.back();
      if (last.unicode == 0 && (last.flags & (system::kKeystrokeDown | system::kKeystrokeRepeat)) != 0) {
        last.unicode = unit;
        continue;
      }
    }
    QueueLocked({0, unit, system::kKeystrokeDown, 0, 0});
  }
}

void DefaultInputSystem::ReleaseAllKeys() {
  std::lock_guard lock(mutex_);
  keys_held_.fill(false);
}

u32 DefaultInputSystem::GetState(u32 user, u32, system::PadState* state) {
  if (user >= kPorts) return system::kInputNotConnected;
  const bool active = IsActive();
  std::lock_guard lock(mutex_);
  const Controller* controller = AtPortLocked(user);
  const bool keyboard = user == 0 && keyboard_.AnyMapped();
  if (controller == nullptr && !keyboard) return system::kInputNotConnected;
  system::PadControls controls;
  if (active) {
    if (controller != nullptr) controls = controller->controls;
    if (keyboard && !KeysTypingLocked()) controls = Merge(controls, keyboard_.Controls(keys_held_.data()));
  }
  if (!(controls == last_read_[user])) {
    last_read_[user] = controls;
    ++packets_[user];
  }
  state->packet_number = packets_[user];
  state->controls = controls;
  return system::kInputSuccess;
}

u32 DefaultInputSystem::GetCapabilities(u32 user, u32 flags, system::InputCapabilities* capabilities) {
  if (user >= kPorts) return system::kInputNotConnected;
  std::lock_guard lock(mutex_);
  *capabilities = {};
  if ((flags & system::kInputFlagKeyboard) != 0) {
    if (user != 0) return system::kInputNotConnected;
    capabilities->type = system::kInputDeviceKeyboard;
    return system::kInputSuccess;
  }
  const Controller* controller = AtPortLocked(user);
  if (controller == nullptr && !(user == 0 && keyboard_.AnyMapped())) return system::kInputNotConnected;
  capabilities->type = system::kInputDevicePad;
  capabilities->sub_type = 1;  // a gamepad
  capabilities->controls = kFullControls;
  if (controller != nullptr && controller->rumble) {
    capabilities->left_motor = 0xFFFF;
    capabilities->right_motor = 0xFFFF;
  }
  return system::kInputSuccess;
}

u32 DefaultInputSystem::GetKeystroke(u32 user, u32, system::Keystroke* keystroke) {
  if (user != 0) return system::kInputNotConnected;
  std::lock_guard lock(mutex_);
  keystrokes_read_ = true;
  last_keystroke_read_ = Now();
  if (keystrokes_.empty()) return system::kInputEmpty;
  *keystroke = keystrokes_.front();
  keystrokes_.pop_front();
  return system::kInputSuccess;
}

bool DefaultInputSystem::SetVibration(u32 user, u16 left, u16 right) {
  if (user >= kPorts) return false;
  // Under the lock: a source detaches its controller (and closes it) only after this returns.
  std::lock_guard lock(mutex_);
  const Controller* controller = AtPortLocked(user);
  if (controller == nullptr) return false;
  if (controller->rumble) controller->rumble(left, right);
  return true;
}

std::unique_ptr<system::IInputSystem> CreateDefaultInputSystem(bool) {
  auto input = std::make_unique<DefaultInputSystem>(KeyboardMapFromFlags());
  input->SetSourceFactory(ui::SDLInputSourceFactory());
  return input;
}

}  // namespace zix::input
