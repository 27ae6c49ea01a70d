#include "runtime/ui/sdl_input_source.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "testing/log_capture.h"

namespace zix::ui {
namespace {

input::KeyboardMap Keys() {
  input::KeyboardMap map;
  map.scancodes[static_cast<int>(input::PadControl::kLeftStickUp)] = SDL_SCANCODE_W;
  map.scancodes[static_cast<int>(input::PadControl::kLeftStickDown)] = SDL_SCANCODE_S;
  map.scancodes[static_cast<int>(input::PadControl::kA)] = SDL_SCANCODE_RETURN;
  return map;
}

// A virtual controller's vibration calls.
struct RumbleLog {
  std::mutex mutex;
  std::vector<std::pair<u16, u16>> calls;
};

int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high) {
  auto* log = static_cast<RumbleLog*>(userdata);
  std::lock_guard lock(log->mutex);
  log->calls.emplace_back(low, high);
  return 0;
}

class SDLInputSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's window never has the focus, without which SDL drops controller input.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(context_.Initialize());
    window_ = zix::ui::SDLWindow::Create(context_, "input", 320, 200);
    ASSERT_NE(window_, nullptr);
    source_ = std::make_unique<zix::ui::SDLInputSource>(context_, *window_, input_);
    Pump();
  }
  void TearDown() override {
    source_.reset();
    for (int index : attached_) SDL_JoystickDetachVirtual(index);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  }

  // Handles every waiting SDL event as the message loop does.
  void Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) context_.DispatchEvent(event);
  }
  // A virtual controller of SDL's standard layout; its joystick, opened for the test's inputs.
  SDL_Joystick* AttachController(RumbleLog* rumble = nullptr) {
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "virtual pad";
    desc.userdata = rumble;
    desc.Rumble = rumble != nullptr ? &RecordRumble : nullptr;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    opened_.push_back(joystick);
    attached_.push_back(index);
    Pump();
    return joystick;
  }
  void Detach(SDL_Joystick* joystick) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    for (size_t i = 0; i < opened_.size(); ++i) {
      if (opened_[i] != joystick) continue;
      SDL_JoystickClose(joystick);
      // The device index of an attached virtual joystick is found again by its instance id.
      for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
      }
      opened_.erase(opened_.begin() + static_cast<long>(i));
      attached_.clear();
    }
    Pump();
  }
  system::PadState Read(u32 port, u32* status = nullptr) {
    system::PadState state;
    const u32 s = input_.GetState(port, system::kInputFlagPad, &state);
    if (status != nullptr) *status = s;
    return state;
  }
  void Key(uint32_t type, SDL_Scancode code) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
  }
  void Text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
  }

  testing_support::LogCapture log_;
  zix::ui::SDLWindowedAppContext context_;
  std::unique_ptr<zix::ui::SDLWindow> window_;
  input::DefaultInputSystem input_{Keys()};
  std::unique_ptr<zix::ui::SDLInputSource> source_;
  std::vector<SDL_Joystick*> opened_;
  std::vector<int> attached_;
};

TEST_F(SDLInputSourceTest, AVirtualControllerLandsOnPortZeroWithTheConsolesControls) {
  RumbleLog rumble;
  SDL_Joystick* pad = AttachController(&rumble);
  EXPECT_TRUE(log_.Has(spdlog::level::info, "input", "Controller \"virtual pad\" on port 0"));
  u32 status = 1;
  const system::PadState idle = Read(0, &status);
  EXPECT_EQ(status, system::kInputSuccess);
  EXPECT_EQ(idle.controls, system::PadControls{});

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  Pump();
  const system::PadState a = Read(0);
  EXPECT_EQ(a.controls.buttons, system::kPadA);
  EXPECT_NE(a.packet_number, idle.packet_number);

  struct ButtonCase {
    SDL_GameControllerButton button;
    u16 bit;
  };
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  for (const ButtonCase c :
       {ButtonCase{SDL_CONTROLLER_BUTTON_Y, system::kPadY}, ButtonCase{SDL_CONTROLLER_BUTTON_BACK, system::kPadBack},
        ButtonCase{SDL_CONTROLLER_BUTTON_GUIDE, 0},
        ButtonCase{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, system::kPadRightShoulder},
        ButtonCase{SDL_CONTROLLER_BUTTON_DPAD_LEFT, system::kPadDpadLeft},
        ButtonCase{SDL_CONTROLLER_BUTTON_LEFTSTICK, system::kPadLeftThumb}}) {
    SDL_JoystickSetVirtualButton(pad, c.button, 1);
    Pump();
    EXPECT_EQ(Read(0).controls.buttons, c.bit) << c.button;
    SDL_JoystickSetVirtualButton(pad, c.button, 0);
  }
  Pump();

  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -1000);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  // A virtual trigger axis runs -32768 to 32767: SDL maps it to 0 to 32767.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  Pump();
  const system::PadControls moved = Read(0).controls;
  EXPECT_EQ(moved.left_y, 32767) << "SDL's up is negative";
  EXPECT_EQ(moved.right_y, -32767);
  EXPECT_EQ(moved.left_x, -1000);
  EXPECT_EQ(moved.left_trigger, 255);
  EXPECT_EQ(moved.right_trigger, 127) << "half a pull: 16383 >> 7";

  EXPECT_TRUE(input_.SetVibration(0, 0x1234, 0xFEDC));
  {
    std::lock_guard lock(rumble.mutex);
    EXPECT_EQ(rumble.calls, (std::vector<std::pair<u16, u16>>{{0x1234, 0xFEDC}}));
  }

  Detach(pad);
  EXPECT_EQ(Read(0, &status).controls, system::PadControls{});
  EXPECT_EQ(status, system::kInputSuccess) << "the keys keep port 0";
  EXPECT_FALSE(input_.SetVibration(0, 1, 1));
  EXPECT_EQ(Read(1, &status).packet_number, 0u);
  EXPECT_EQ(status, system::kInputNotConnected);
}

TEST_F(SDLInputSourceTest, WithoutKeysADetachedControllersPortIsNotConnected) {
  input::DefaultInputSystem bare{input::KeyboardMap{}};
  source_ = std::make_unique<zix::ui::SDLInputSource>(context_, *window_, bare);
  SDL_Joystick* pad = AttachController();
  system::PadState state;
  EXPECT_EQ(bare.GetState(0, system::kInputFlagPad, &state), system::kInputSuccess);
  Detach(pad);
  EXPECT_EQ(bare.GetState(0, system::kInputFlagPad, &state), system::kInputNotConnected);
  source_.reset();
}

TEST_F(SDLInputSourceTest, AJoystickWithoutAMappingIsLoggedOnce) {
  const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 1, 0);
  ASSERT_GE(first, 0) << SDL_GetError();
  attached_.push_back(first);
  Pump();
  size_t count = 0;
  for (const std::string& m : log_.Messages("input")) {
    if (m.find("has no controller mapping") != std::string::npos) {
      ++count;
      EXPECT_NE(m.find("GUID "), std::string::npos) << m;
    }
  }
  EXPECT_EQ(count, 1u);
  system::PadState state;
  EXPECT_EQ(input_.GetState(1, system::kInputFlagPad, &state), system::kInputNotConnected);
}

TEST_F(SDLInputSourceTest, KeysAndTextArriveThroughTheWindow) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_W);
  Pump();
  EXPECT_EQ(Read(0).controls.left_y, 32767);
  Key(SDL_KEYDOWN, SDL_SCANCODE_S);
  Pump();
  EXPECT_EQ(Read(0).controls.left_y, 0);
  Key(SDL_KEYUP, SDL_SCANCODE_W);
  Key(SDL_KEYUP, SDL_SCANCODE_S);

  // A controller's B with the key of A.
  SDL_Joystick* pad = AttachController();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
  Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
  Pump();
  EXPECT_EQ(Read(0).controls.buttons, 0x3000);

  // Focus loss releases the key.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  focus.window.windowID = SDL_GetWindowID(window_->sdl_window());
  SDL_PushEvent(&focus);
  Pump();
  EXPECT_EQ(Read(0).controls.buttons, system::kPadB);

  system::Keystroke k;
  while (input_.GetKeystroke(0, system::kInputFlagKeyboard, &k) == system::kInputSuccess) {
  }
  Key(SDL_KEYDOWN, SDL_SCANCODE_A);
  Text("a");
  Key(SDL_KEYUP, SDL_SCANCODE_A);
  Pump();
  ASSERT_EQ(input_.GetKeystroke(0, system::kInputFlagKeyboard, &k), system::kInputSuccess);
  EXPECT_EQ(k, (system::Keystroke{0x41, 'a', system::kKeystrokeDown, 0, SDL_SCANCODE_A}));
  ASSERT_EQ(input_.GetKeystroke(0, system::kInputFlagKeyboard, &k), system::kInputSuccess);
  EXPECT_EQ(k, (system::Keystroke{0x41, 0, system::kKeystrokeUp, 0, SDL_SCANCODE_A}));
  EXPECT_EQ(input_.GetKeystroke(0, system::kInputFlagKeyboard, &k), system::kInputEmpty);
}

// The UI thread handles SDL's events while a title thread reads the ports and vibrates.
TEST_F(SDLInputSourceTest, EventsWhileAnotherThreadReads) {
  RumbleLog rumble;
  SDL_Joystick* pad = AttachController(&rumble);
  std::atomic<bool> done{false};
  std::thread title([&] {
    while (!done) {
      system::PadState state;
      input_.GetState(0, system::kInputFlagPad, &state);
      input_.SetVibration(0, 10, 20);
      system::Keystroke k;
      input_.GetKeystroke(0, system::kInputFlagKeyboard, &k);
    }
  });
  for (int i = 0; i < 200; ++i) {
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, static_cast<Uint8>(i & 1));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(i * 100));
    Key(i & 1 ? SDL_KEYUP : SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    Pump();
  }
  Detach(pad);
  done = true;
  title.join();
  system::PadState state;
  EXPECT_EQ(input_.GetState(0, system::kInputFlagPad, &state), system::kInputSuccess);
}

}  // namespace
}  // namespace zix::ui
