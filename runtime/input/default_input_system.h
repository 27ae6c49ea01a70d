// The runtime's input: controller ports 0 to 3 filled by a controller source (SDL's game
// controllers on the UI thread), the keyboard as port 0's controller merged with the controller
// there, the keyboard's keystroke queue, and the shell's rule for when the game receives input.
// Sources report from the UI thread; the title reads from its own threads: one lock guards all.
#pragma once

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/input/keyboard_pad.h"
#include "runtime/system/input_system.h"

namespace zix::input {

class DefaultInputSystem final : public system::IInputSystem {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Sets a controller's two motor speeds.
  using Rumble = std::function<void(u16 left, u16 right)>;
  // Makes the platform's controller and keyboard source for a window; null for none.
  using SourceFactory = std::function<std::shared_ptr<void>(ui::Window* window, DefaultInputSystem& input)>;

  static constexpr u32 kPorts = 4;
  // Keystrokes kept for the title; older ones give way to newer.
  static constexpr size_t kKeystrokeCapacity = 64;
  // For this long after the title read keystrokes, keys work no pad control: they are text.
  static constexpr std::chrono::milliseconds kTypingHold{100};

  // `keyboard` is the keyboard's map (KeyboardMapFromFlags in the program).
  explicit DefaultInputSystem(KeyboardMap keyboard, Clock clock = {});
  ~DefaultInputSystem() override;

  // Replaces the source with the one the source factory makes for `window` (none for null).
  void AttachWindow(ui::Window* window) override;
  void SetActiveCallback(std::function<bool()> is_active) override;
  void SetSourceFactory(SourceFactory factory);

  ui::Window* window() const;
  // Whether input goes to the game now: true until a callback is set, then the callback's answer.
  // Any thread.
  bool IsActive() const;

  // ---- Controllers (the source) ----
  // A controller arrives: it takes the lowest port no controller holds, or waits for one to free
  // (-1). `id` is the source's own; `name` is for the log.
  int AttachController(u64 id, const std::string& name, Rumble rumble);
  // A controller goes: its port passes to the controller that has waited longest.
  void DetachController(u64 id);
  void SetControllerControls(u64 id, const system::PadControls& controls);
  // The port a controller holds, -1 for none.
  int PortOf(u64 id) const;

  // ---- Keyboard (the source) ----
  void KeyDown(int scancode, bool repeat);
  void KeyUp(int scancode);
  // The text a key typed (UTF-8): the character of the keystroke it came with.
  void KeyText(const std::string& utf8);
  // Focus went elsewhere: every key counts as released.
  void ReleaseAllKeys();

  // ---- Reads (the title) ----
  u32 GetState(u32 user, u32 flags, system::PadState* state) override;
  u32 GetCapabilities(u32 user, u32 flags, system::InputCapabilities* capabilities) override;
  u32 GetKeystroke(u32 user, u32 flags, system::Keystroke* keystroke) override;
  bool SetVibration(u32 user, u16 left, u16 right) override;

 private:
  struct Controller {
    u64 id;
    std::string name;
    Rumble rumble;
    system::PadControls controls;
    int port;  // -1 while waiting
  };

  Controller* FindLocked(u64 id);
  const Controller* AtPortLocked(u32 port) const;
  bool KeysTypingLocked() const;
  void QueueLocked(const system::Keystroke& keystroke);
  std::chrono::steady_clock::time_point Now() const;

  const KeyboardMap keyboard_;
  const Clock clock_;

  mutable std::mutex mutex_;
  ui::Window* window_ = nullptr;
  std::function<bool()> is_active_;
  SourceFactory source_factory_;
  std::shared_ptr<void> source_;

  std::vector<Controller> controllers_;  // in order of arrival
  std::array<u32, kPorts> packets_{};
  std::array<system::PadControls, kPorts> last_read_{};
  std::array<bool, 512> keys_held_{};
  std::deque<system::Keystroke> keystrokes_;
  bool keystrokes_read_ = false;
  std::chrono::steady_clock::time_point last_keystroke_read_{};
};

// The input factory of the runtime configuration. `tool_mode` is the runtime configuration's final
// flag, passed on by the runtime's set-up; the default input system does not depend on it.
std::unique_ptr<system::IInputSystem> CreateDefaultInputSystem(bool tool_mode);

}  // namespace zix::input
