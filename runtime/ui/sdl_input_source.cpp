#include "runtime/ui/sdl_input_source.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "runtime/logging/log_categories.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"

namespace zix::ui {

namespace {

struct ButtonBit {
  SDL_GameControllerButton button;
  u16 bit;
};
// The guide button has no console bit.
constexpr ButtonBit kButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, system::kPadA},
    {SDL_CONTROLLER_BUTTON_B, system::kPadB},
    {SDL_CONTROLLER_BUTTON_X, system::kPadX},
    {SDL_CONTROLLER_BUTTON_Y, system::kPadY},
    {SDL_CONTROLLER_BUTTON_BACK, system::kPadBack},
    {SDL_CONTROLLER_BUTTON_START, system::kPadStart},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, system::kPadLeftThumb},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, system::kPadRightThumb},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, system::kPadLeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, system::kPadRightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, system::kPadDpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, system::kPadDpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, system::kPadDpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, system::kPadDpadRight},
};

// SDL's Y axes grow downwards, the console's upwards; -32768 has no positive twin and becomes 32767.
s16 Upwards(s16 v) { return static_cast<s16>(std::clamp(-s32{v}, -32768, 32767)); }
// SDL's triggers run 0 to 32767.
u8 Trigger(s16 v) { return static_cast<u8>(std::max<s32>(v, 0) >> 7); }

// How long one vibration call lasts; the title sends its speeds again long before.
constexpr u32 kRumbleMilliseconds = 0xFFFF;

}  // namespace

SDLInputSource::SDLInputSource(SDLWindowedAppContext& context, Window& window, input::DefaultInputSystem& input)
    : context_(context), window_(window), input_(input) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    controllers_started_ = true;
  } else {
    InputLog().warn("Controllers are not available: {}; the keyboard still works", SDL_GetError());
  }
  event_handler_id_ = context_.AddEventHandler([this](const SDL_Event& event) { HandleEvent(event); });
  window_.AddInputListener(this, kInputOrder);
  window_.AddListener(this);
}

SDLInputSource::~SDLInputSource() {
  window_.RemoveListener(this);
  window_.RemoveInputListener(this);
  context_.RemoveEventHandler(event_handler_id_);
  std::vector<s32> ids;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, controller] : controllers_) ids.push_back(id);
  }
  for (s32 id : ids) Close(id);
  if (controllers_started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SDLInputSource::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_JOYDEVICEADDED:
      if (!SDL_IsGameController(event.jdevice.which)) {
        char guid[64] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(event.jdevice.which), guid, sizeof(guid));
        const char* name = SDL_JoystickNameForIndex(event.jdevice.which);
        if (unmapped_logged_.insert(guid).second) {
          InputLog().warn("Joystick \"{}\" (GUID {}) has no controller mapping; it is not used", name ? name : "",
                          guid);
        }
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      Open(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(event.cdevice.which);
      break;
    case SDL_CONTROLLERAXISMOTION:
      Report(event.caxis.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      Report(event.cbutton.which);
      break;
    default:
      break;
  }
}

void SDLInputSource::Open(int device_index) {
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) {
    InputLog().warn("Controller {} cannot be opened: {}", device_index, SDL_GetError());
    return;
  }
  const s32 id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  {
    std::lock_guard lock(mutex_);
    if (controllers_.count(id) != 0) {
      SDL_GameControllerClose(controller);  // already open: SDL counts the second open
      return;
    }
    controllers_[id] = controller;
  }
  const char* name = SDL_GameControllerName(controller);
  input_.AttachController(static_cast<u64>(id), name ? name : "controller",
                          [this, id](u16 left, u16 right) { Rumble(id, left, right); });
  Report(id);
}

void SDLInputSource::Close(s32 instance_id) {
  // Off its port first: no vibration can reach it once it is closed.
  input_.DetachController(static_cast<u64>(instance_id));
  SDL_GameController* controller = nullptr;
  {
    std::lock_guard lock(mutex_);
    auto it = controllers_.find(instance_id);
    if (it == controllers_.end()) return;
    controller = it->second;
    controllers_.erase(it);
  }
  SDL_GameControllerClose(controller);
}

system::PadControls SDLInputSource::ReadControls(SDL_GameController* controller) {
  system::PadControls c;
  for (const ButtonBit& b : kButtons) {
    if (SDL_GameControllerGetButton(controller, b.button) != 0) c.buttons |= b.bit;
  }
  c.left_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTX);
  c.left_y = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_LEFTY));
  c.right_x = SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTX);
  c.right_y = Upwards(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_RIGHTY));
  c.left_trigger = Trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  c.right_trigger = Trigger(SDL_GameControllerGetAxis(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  return c;
}

void SDLInputSource::Report(s32 instance_id) {
  system::PadControls controls;
  {
    std::lock_guard lock(mutex_);
    auto it = controllers_.find(instance_id);
    if (it == controllers_.end()) return;
    controls = ReadControls(it->second);
  }
  input_.SetControllerControls(static_cast<u64>(instance_id), controls);
}

void SDLInputSource::Rumble(s32 instance_id, u16 left, u16 right) {
  std::lock_guard lock(mutex_);
  auto it = controllers_.find(instance_id);
  if (it != controllers_.end()) SDL_GameControllerRumble(it->second, left, right, kRumbleMilliseconds);
}

void SDLInputSource::OnKeyDown(KeyEvent& event) { input_.KeyDown(event.scancode, event.repeat); }
void SDLInputSource::OnKeyUp(KeyEvent& event) { input_.KeyUp(event.scancode); }
void SDLInputSource::OnKeyChar(KeyEvent& event) { input_.KeyText(event.text); }
void SDLInputSource::OnLostFocus(UISetupEvent&) { input_.ReleaseAllKeys(); }

input::DefaultInputSystem::SourceFactory SDLInputSourceFactory() {
  return [](Window* window, input::DefaultInputSystem& input) -> std::shared_ptr<void> {
    auto* sdl = dynamic_cast<SDLWindow*>(window);
    if (sdl == nullptr) return nullptr;
    return std::make_shared<SDLInputSource>(sdl->context(), *sdl, input);
  };
}

}  // namespace zix::ui
