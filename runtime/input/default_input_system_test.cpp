#include "runtime/input/default_input_system.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultInputSystemTest, InputIsActiveUntilTheCallbackSaysOtherwise) {
  std::unique_ptr<zix::system::IInputSystem> input = zix::input::CreateDefaultInputSystem(false);
  auto* system = static_cast<zix::input::DefaultInputSystem*>(input.get());
  EXPECT_TRUE(system->IsActive());
  bool active = false;
  input->SetActiveCallback([&] { return active; });
  EXPECT_FALSE(system->IsActive());
  active = true;
  EXPECT_TRUE(system->IsActive());
  // Without a source factory the window is only kept, never used.
  system->SetSourceFactory({});
  auto* window = reinterpret_cast<zix::ui::Window*>(0x1000);
  input->AttachWindow(window);
  EXPECT_EQ(system->window(), window);
  input->AttachWindow(nullptr);
}

}  // namespace

#include <SDL2/SDL.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"
#include "testing/log_capture.h"
#include "testing/temp_folder.h"

namespace zix::input {
namespace {

using namespace std::chrono_literals;

KeyboardMap DefaultKeys() {
  KeyboardMap map;
  auto set = [&](PadControl c, SDL_Scancode code) { map.scancodes[static_cast<int>(c)] = code; };
  set(PadControl::kLeftStickUp, SDL_SCANCODE_W);
  set(PadControl::kLeftStickDown, SDL_SCANCODE_S);
  set(PadControl::kLeftStickLeft, SDL_SCANCODE_A);
  set(PadControl::kLeftStickRight, SDL_SCANCODE_D);
  set(PadControl::kA, SDL_SCANCODE_RETURN);
  set(PadControl::kB, SDL_SCANCODE_ESCAPE);
  set(PadControl::kDpadUp, SDL_SCANCODE_UP);
  set(PadControl::kLeftTrigger, SDL_SCANCODE_Z);
  return map;
}

class InputHubTest : public ::testing::Test {
 protected:
  InputHubTest() : input_(DefaultKeys(), [this] { return now_; }) {}

  system::PadControls Read(u32 port, u32* status = nullptr) {
    system::PadState state;
    const u32 s = input_.GetState(port, system::kInputFlagPad, &state);
    if (status != nullptr) *status = s;
    return state.controls;
  }
  u32 StatusOf(u32 port) {
    u32 status = 0;
    Read(port, &status);
    return status;
  }
  std::vector<system::Keystroke> Keystrokes() {
    std::vector<system::Keystroke> out;
    system::Keystroke k;
    while (input_.GetKeystroke(0, system::kInputFlagKeyboard, &k) == system::kInputSuccess) out.push_back(k);
    return out;
  }

  std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point{} + 1h;
  DefaultInputSystem input_;
  testing_support::LogCapture log_;
};

TEST_F(InputHubTest, ControllersTakeTheLowestFreePortAndAFifthWaits) {
  for (u64 id = 10; id < 15; ++id) input_.AttachController(id, "pad " + std::to_string(id), nullptr);
  for (u64 id = 10; id < 14; ++id) EXPECT_EQ(input_.PortOf(id), static_cast<int>(id - 10));
  EXPECT_EQ(input_.PortOf(14), -1);
  EXPECT_TRUE(log_.Has(spdlog::level::info, "input", "Controller \"pad 12\" on port 2"));
  EXPECT_TRUE(log_.Has(spdlog::level::info, "input", "Controller \"pad 14\" waits for a free port: ports 0 to 3 are taken"));
  input_.SetControllerControls(14, {system::kPadA});
  input_.DetachController(11);
  EXPECT_EQ(input_.PortOf(14), 1);
  EXPECT_EQ(Read(1).buttons, system::kPadA) << "the waiting controller's state came along";
  input_.DetachController(10);
  EXPECT_EQ(StatusOf(0), system::kInputSuccess) << "the keys hold port 0";
  input_.AttachController(20, "late", nullptr);
  EXPECT_EQ(input_.PortOf(20), 0);
  EXPECT_EQ(StatusOf(4), system::kInputNotConnected);
}

TEST_F(InputHubTest, KeysWorkPortZerosControlsAndMergeWithItsController) {
  input_.KeyDown(SDL_SCANCODE_W, false);
  EXPECT_EQ(Read(0).left_y, 32767);
  input_.KeyDown(SDL_SCANCODE_S, false);
  EXPECT_EQ(Read(0).left_y, 0) << "opposite keys cancel";
  input_.KeyUp(SDL_SCANCODE_W);
  EXPECT_EQ(Read(0).left_y, -32767);
  input_.KeyUp(SDL_SCANCODE_S);
  input_.KeyDown(SDL_SCANCODE_Z, false);
  EXPECT_EQ(Read(0).left_trigger, 255);
  input_.KeyUp(SDL_SCANCODE_Z);

  input_.AttachController(1, "pad", nullptr);
  input_.SetControllerControls(1, {system::kPadB, 0, 0, 0, 100});
  input_.KeyDown(SDL_SCANCODE_RETURN, false);
  input_.KeyDown(SDL_SCANCODE_D, false);
  const system::PadControls merged = Read(0);
  EXPECT_EQ(merged.buttons, 0x3000);
  EXPECT_EQ(merged.left_x, 32767) << "clamped";
  EXPECT_EQ(merged.left_y, 100);
  EXPECT_EQ(Read(1, nullptr).buttons, 0) << "keys are port 0's only";
  EXPECT_EQ(StatusOf(1), system::kInputNotConnected);

  // Focus loss releases every key.
  input_.ReleaseAllKeys();
  EXPECT_EQ(Read(0).buttons, system::kPadB);
  input_.DetachController(1);
  EXPECT_EQ(StatusOf(0), system::kInputSuccess);
  EXPECT_EQ(Read(0), system::PadControls{}) << "connected and neutral";
}

TEST_F(InputHubTest, WithoutKeysPortZeroNeedsAController) {
  DefaultInputSystem bare(KeyboardMap{});
  system::PadState state;
  EXPECT_EQ(bare.GetState(0, system::kInputFlagPad, &state), system::kInputNotConnected);
  system::InputCapabilities caps;
  EXPECT_EQ(bare.GetCapabilities(0, system::kInputFlagPad, &caps), system::kInputNotConnected);
  bare.AttachController(5, "pad", [](u16, u16) {});
  EXPECT_EQ(bare.GetState(0, system::kInputFlagPad, &state), system::kInputSuccess);
  ASSERT_EQ(bare.GetCapabilities(0, system::kInputFlagPad, &caps), system::kInputSuccess);
  EXPECT_EQ(caps.type, system::kInputDevicePad);
  EXPECT_EQ(caps.left_motor, 0xFFFF);
}

TEST_F(InputHubTest, ThePacketNumberChangesWithTheControls) {
  input_.AttachController(1, "pad", nullptr);
  system::PadState a, b, c;
  input_.GetState(0, 1, &a);
  input_.GetState(0, 1, &b);
  EXPECT_EQ(a.packet_number, b.packet_number);
  input_.SetControllerControls(1, {system::kPadA});
  input_.GetState(0, 1, &c);
  EXPECT_NE(c.packet_number, b.packet_number);
}

TEST_F(InputHubTest, KeysBecomeKeystrokesWithTheirCharacters) {
  input_.KeyDown(SDL_SCANCODE_A, false);
  input_.KeyText("a");
  input_.KeyUp(SDL_SCANCODE_A);
  input_.KeyDown(SDL_SCANCODE_A, true);
  input_.KeyText("a");
  input_.KeyDown(SDL_SCANCODE_RETURN, false);
  input_.KeyDown(SDL_SCANCODE_F5, false);  // no virtual key: not queued
  input_.KeyDown(SDL_SCANCODE_7, false);
  input_.KeyText("\xC3\xA9");  // the text of the key before
  input_.KeyText("x");         // text without a key of its own
  const std::vector<system::Keystroke> expected = {
      {0x41, 'a', system::kKeystrokeDown, 0, SDL_SCANCODE_A},
      {0x41, 0, system::kKeystrokeUp, 0, SDL_SCANCODE_A},
      {0x41, 'a', system::kKeystrokeRepeat, 0, SDL_SCANCODE_A},
      {0x0D, 0, system::kKeystrokeDown, 0, SDL_SCANCODE_RETURN},
      {'7', 0xE9, system::kKeystrokeDown, 0, SDL_SCANCODE_7},
      {0, 'x', system::kKeystrokeDown, 0, 0},
  };
  EXPECT_EQ(Keystrokes(), expected);
  system::Keystroke k;
  EXPECT_EQ(input_.GetKeystroke(0, system::kInputFlagKeyboard, &k), system::kInputEmpty);
  EXPECT_EQ(input_.GetKeystroke(1, system::kInputFlagKeyboard, &k), system::kInputNotConnected);

  struct VirtualKey {
    SDL_Scancode code;
    u16 vk;
  };
  for (const VirtualKey v : {VirtualKey{SDL_SCANCODE_BACKSPACE, 0x08}, VirtualKey{SDL_SCANCODE_ESCAPE, 0x1B},
                             VirtualKey{SDL_SCANCODE_SPACE, 0x20}, VirtualKey{SDL_SCANCODE_LEFT, 0x25},
                             VirtualKey{SDL_SCANCODE_UP, 0x26}, VirtualKey{SDL_SCANCODE_RIGHT, 0x27},
                             VirtualKey{SDL_SCANCODE_DOWN, 0x28}, VirtualKey{SDL_SCANCODE_Z, 'Z'},
                             VirtualKey{SDL_SCANCODE_0, '0'}, VirtualKey{SDL_SCANCODE_F1, 0}}) {
    EXPECT_EQ(VirtualKeyForScancode(v.code), v.vk) << v.code;
  }
}

TEST_F(InputHubTest, TheQueueKeepsTheNewestSixtyFourKeystrokes) {
  const SDL_Scancode letters[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C};
  for (int i = 0; i < 65; ++i) input_.KeyDown(letters[i % 3], false);
  const std::vector<system::Keystroke> got = Keystrokes();
  ASSERT_EQ(got.size(), 64u);
  EXPECT_EQ(got.front().virtual_key, 'B') << "the first one gave way";
  EXPECT_EQ(got.back().virtual_key, static_cast<u16>('A' + 64 % 3));
}

TEST_F(InputHubTest, TheKeyboardCapabilitiesAreOnPortZeroOnly) {
  system::InputCapabilities caps;
  ASSERT_EQ(input_.GetCapabilities(0, system::kInputFlagKeyboard, &caps), system::kInputSuccess);
  EXPECT_EQ(caps.type, system::kInputDeviceKeyboard);
  for (u32 port : {1u, 2u, 3u, 4u})
    EXPECT_EQ(input_.GetCapabilities(port, system::kInputFlagKeyboard, &caps), system::kInputNotConnected);
  ASSERT_EQ(input_.GetCapabilities(0, system::kInputFlagPad, &caps), system::kInputSuccess) << "the keys are a pad too";
  EXPECT_EQ(caps.type, system::kInputDevicePad);
  EXPECT_EQ(caps.left_motor, 0) << "keys do not vibrate";
}

TEST_F(InputHubTest, WhileTheTitleReadsKeystrokesKeysPressNoControl) {
  input_.KeyDown(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(Read(0).buttons, system::kPadA);
  system::Keystroke k;
  input_.GetKeystroke(0, system::kInputFlagKeyboard, &k);
  EXPECT_EQ(Read(0).buttons, 0);
  now_ += 99ms;
  EXPECT_EQ(Read(0).buttons, 0);
  input_.GetKeystroke(0, system::kInputFlagKeyboard, &k);  // an empty read counts too
  now_ += 99ms;
  EXPECT_EQ(Read(0).buttons, 0);
  now_ += 101ms;
  EXPECT_EQ(Read(0).buttons, system::kPadA) << "200 ms after the last read";
}

TEST_F(InputHubTest, WhileInputGoesElsewhereEveryPortIsNeutralAndNothingIsQueued) {
  bool active = false;
  input_.SetActiveCallback([&] { return active; });
  input_.AttachController(1, "pad", nullptr);
  input_.AttachController(2, "pad", nullptr);
  input_.SetControllerControls(2, {system::kPadX, 255});
  input_.KeyDown(SDL_SCANCODE_RETURN, false);
  input_.KeyText("\r");
  EXPECT_EQ(StatusOf(0), system::kInputSuccess);
  EXPECT_EQ(StatusOf(1), system::kInputSuccess);
  EXPECT_EQ(Read(0), system::PadControls{});
  EXPECT_EQ(Read(1), system::PadControls{});
  EXPECT_TRUE(Keystrokes().empty());
  active = true;
  now_ += 200ms;  // past the keystroke reads
  EXPECT_EQ(Read(0).buttons, system::kPadA) << "the key is still down";
  EXPECT_EQ(Read(1).buttons, system::kPadX);
}

TEST_F(InputHubTest, VibrationReachesTheControllerOnThePort) {
  std::vector<std::pair<u16, u16>> got;
  input_.AttachController(1, "pad", [&](u16 l, u16 r) { got.emplace_back(l, r); });
  EXPECT_TRUE(input_.SetVibration(0, 100, 200));
  EXPECT_FALSE(input_.SetVibration(1, 1, 1));
  EXPECT_FALSE(input_.SetVibration(9, 1, 1));
  EXPECT_EQ(got, (std::vector<std::pair<u16, u16>>{{100, 200}}));
}

// Puts a flag back to what it was when the test ends.
struct FlagGuard {
  explicit FlagGuard(std::string name)
      : name_(std::move(name)), value_(*zix::cvar::GetFlagByName(name_)), source_(*zix::cvar::GetFlagSource(name_)) {}
  ~FlagGuard() { zix::cvar::RestoreFlag(name_, value_, source_); }
  std::string name_;
  std::string value_;
  zix::cvar::FlagSource source_;
};

TEST(KeyboardFlagsTest, EachControlHasAFlagOfAKeyName) {
  FlagGuard a("input_key_a");
  FlagGuard b("input_key_b");
  auto code = [](const KeyboardMap& m, PadControl c) { return m.scancodes[static_cast<int>(c)]; };
  KeyboardMap defaults = KeyboardMapFromFlags();
  EXPECT_EQ(code(defaults, PadControl::kA), SDL_SCANCODE_RETURN);
  EXPECT_EQ(code(defaults, PadControl::kLeftStickUp), SDL_SCANCODE_W);
  EXPECT_EQ(code(defaults, PadControl::kRightStickLeft), SDL_SCANCODE_J);
  EXPECT_EQ(code(defaults, PadControl::kLeftShoulder), SDL_SCANCODE_1);
  EXPECT_EQ(code(defaults, PadControl::kDpadUp), SDL_SCANCODE_UP);
  EXPECT_EQ(code(defaults, PadControl::kStart), SDL_SCANCODE_TAB);
  EXPECT_EQ(code(defaults, PadControl::kBack), SDL_SCANCODE_BACKSPACE);

  EXPECT_EQ(zix::cvar::SetFlag("input_key_a", "Space", zix::cvar::FlagSource::kCommandLine), zix::cvar::SetResult::kSet);
  EXPECT_EQ(zix::cvar::SetFlag("input_key_b", "", zix::cvar::FlagSource::kCommandLine), zix::cvar::SetResult::kSet);
  const KeyboardMap moved = KeyboardMapFromFlags();
  EXPECT_EQ(code(moved, PadControl::kA), SDL_SCANCODE_SPACE);
  EXPECT_EQ(code(moved, PadControl::kB), 0) << "empty unmaps";
  EXPECT_EQ(zix::cvar::SetFlag("input_key_a", "NoSuchKey", zix::cvar::FlagSource::kRunTime),
            zix::cvar::SetResult::kInvalidValue);
  EXPECT_EQ(ScancodeForKeyName("space"), SDL_SCANCODE_SPACE) << "any case";
  const auto entry = zix::cvar::GetFlagEntry("input_key_right_thumb");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->category, "Input");
  EXPECT_EQ(entry->lifecycle, zix::cvar::kLifecycleStartup) << "read when the input system starts";
}

TEST(KeyboardFlagsTest, ABadNameInTheConfigurationFileIsLoggedAndTheDefaultKept) {
  FlagGuard a("input_key_a");
  FlagGuard x("input_key_x");
  testing_support::TempFolder folder;
  testing_support::LogCapture log;
  const auto file = folder.Write("quorlan.toml", "[Input]\ninput_key_a = \"Nope\"\ninput_key_x = \"R\"\n");
  zix::cvar::LoadConfig(file);
  bool logged = false;
  for (const std::string& m : log.Messages("core")) logged |= m.find("invalid value 'Nope' for flag 'input_key_a'") != std::string::npos;
  EXPECT_TRUE(logged);
  const KeyboardMap map = KeyboardMapFromFlags();
  EXPECT_EQ(map.scancodes[static_cast<int>(PadControl::kA)], SDL_SCANCODE_RETURN);
  EXPECT_EQ(map.scancodes[static_cast<int>(PadControl::kX)], SDL_SCANCODE_R);
}

// The UI thread reports while a title thread reads: every read is a whole state.
TEST(InputHubThreadsTest, ReportsAndReadsOnTwoThreads) {
  DefaultInputSystem input(DefaultKeys());
  std::atomic<bool> done{false};
  std::thread ui([&] {
    for (int i = 0; i < 2000; ++i) {
      input.AttachController(1, "pad", [](u16, u16) {});
      input.SetControllerControls(1, {system::kPadA, 0, 0, 0, 0, 0, 0});
      input.KeyDown(SDL_SCANCODE_RETURN, false);
      input.KeyText("\r");
      input.KeyUp(SDL_SCANCODE_RETURN);
      input.DetachController(1);
      if (i % 100 == 0) input.ReleaseAllKeys();
    }
    done = true;
  });
  u32 reads = 0;
  while (!done) {
    system::PadState state;
    system::Keystroke k;
    ASSERT_EQ(input.GetState(0, system::kInputFlagPad, &state), system::kInputSuccess);
    ASSERT_TRUE(state.controls.buttons == 0 || state.controls.buttons == system::kPadA);
    input.GetKeystroke(0, system::kInputFlagKeyboard, &k);
    input.SetVibration(0, 1, 1);
    ++reads;
  }
  ui.join();
  EXPECT_GT(reads, 0u);
}

}  // namespace
}  // namespace zix::input
