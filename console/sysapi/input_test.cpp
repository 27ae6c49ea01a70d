#include "console/sysapi/input.h"

#include <gtest/gtest.h>

#include <cstring>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/recording_input_system.h"

namespace console::sysapi {
namespace {

using testing_support::RecordingInputSystem;

using InputTest = testing_support::ConsoleMemoryTest;

constexpr u32 kStateRecord = 0x00100000;

void Speeds(u16 left, u16 right) {
  guest::View<InputVibration>(kStateRecord)->leftMotorSpeed = left;
  guest::View<InputVibration>(kStateRecord)->rightMotorSpeed = right;
}

TEST_F(InputTest, SpeedsReachTheInputSystemThatIsActive) {
  RecordingInputSystem input;
  Speeds(0xC000, 0x7F80);
  EXPECT_EQ(XInputSetState(2, kStateRecord), kErrorSuccess);
  EXPECT_EQ(guest::Load8(kStateRecord), 0xC0) << "the record is big-endian";
  EXPECT_EQ(input.Take(), (std::vector<RecordingInputSystem::Vibration>{{2, 0xC000, 0x7F80}}));
  EXPECT_EQ(XInputSetState(2, 0), kErrorDeviceNotConnected) << "a null record";
  EXPECT_TRUE(input.Take().empty());
}

TEST_F(InputTest, WithoutAControllerTheCallAnswersNotConnected) {
  Speeds(1, 2);
  {
    RecordingInputSystem disconnected(false);
    EXPECT_EQ(XInputSetState(0, kStateRecord), kErrorDeviceNotConnected);
    EXPECT_EQ(disconnected.Take().size(), 1u);
  }
  // An input system without controller support, and none at all.
  struct Plain final : zix::system::IInputSystem {
    void AttachWindow(zix::ui::Window*) override {}
    void SetActiveCallback(std::function<bool()>) override {}
  } plain;
  zix::system::IInputSystem* previous = zix::system::ActiveInputSystem();
  zix::system::SetActiveInputSystem(&plain);
  EXPECT_EQ(XInputSetState(0, kStateRecord), kErrorDeviceNotConnected);
  zix::system::SetActiveInputSystem(nullptr);
  EXPECT_EQ(XInputSetState(0, kStateRecord), kErrorDeviceNotConnected);
  zix::system::SetActiveInputSystem(previous);
}

// An input system with one controller on port 1 and a keyboard on port 0 holding one keystroke.
class TwoDevices final : public zix::system::IInputSystem {
 public:
  TwoDevices() : previous_(zix::system::ActiveInputSystem()) { zix::system::SetActiveInputSystem(this); }
  ~TwoDevices() override { zix::system::SetActiveInputSystem(previous_); }
  void AttachWindow(zix::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  u32 GetState(u32 user, u32, zix::system::PadState* state) override {
    if (user != 1) return zix::system::kInputNotConnected;
    state->packet_number = 0x01020304;
    state->controls = {0x1001, 0xFE, 0x7F, -32768, 32767, -2, 3};
    return zix::system::kInputSuccess;
  }
  u32 GetCapabilities(u32 user, u32 flags, zix::system::InputCapabilities* c) override {
    if ((flags & zix::system::kInputFlagKeyboard) != 0) {
      if (user != 0) return zix::system::kInputNotConnected;
      c->type = zix::system::kInputDeviceKeyboard;
      return zix::system::kInputSuccess;
    }
    if (user != 1) return zix::system::kInputNotConnected;
    c->type = zix::system::kInputDevicePad;
    c->sub_type = 1;
    c->controls.buttons = 0xF3FF;
    c->left_motor = 0xFFFF;
    return zix::system::kInputSuccess;
  }
  u32 GetKeystroke(u32 user, u32, zix::system::Keystroke* k) override {
    if (user != 0) return zix::system::kInputNotConnected;
    if (taken_) return zix::system::kInputEmpty;
    taken_ = true;
    *k = {0x41, 'a', zix::system::kKeystrokeDown, 0, 4};
    return zix::system::kInputSuccess;
  }

 private:
  bool taken_ = false;
  zix::system::IInputSystem* previous_;
};

TEST_F(InputTest, StateCapabilitiesAndKeystrokesAreWrittenBigEndian) {
  TwoDevices input;
  std::memset(guest::HostAddress(kStateRecord), 0xAA, 32);
  EXPECT_EQ(XamInputGetState(0, 1, kStateRecord), kErrorDeviceNotConnected);
  EXPECT_EQ(guest::Load8(kStateRecord), 0xAA) << "left as it was";
  ASSERT_EQ(XamInputGetState(1, 1, kStateRecord), kErrorSuccess);
  const u8 state[16] = {1, 2, 3, 4, 0x10, 0x01, 0xFE, 0x7F, 0x80, 0x00, 0x7F, 0xFF, 0xFF, 0xFE, 0x00, 0x03};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(guest::Load8(kStateRecord + i), state[i]) << i;
  EXPECT_EQ(guest::Load8(kStateRecord + 16), 0xAA) << "16 bytes only";

  ASSERT_EQ(XamInputGetCapabilities(1, 1, kStateRecord), kErrorSuccess);
  const InputCapabilities* caps = guest::View<InputCapabilities>(kStateRecord);
  EXPECT_EQ(caps->type, 1);
  EXPECT_EQ(caps->gamepad.buttons, 0xF3FF);
  EXPECT_EQ(caps->vibration.leftMotorSpeed, 0xFFFF);
  EXPECT_EQ(XamInputGetCapabilities(1, 2, kStateRecord), kErrorDeviceNotConnected);
  ASSERT_EQ(XamInputGetCapabilities(0, 2, kStateRecord), kErrorSuccess);
  EXPECT_EQ(guest::Load8(kStateRecord), 2);

  ASSERT_EQ(XamInputGetKeystrokeEx(0, 2, kStateRecord), kErrorSuccess);
  const u8 key[8] = {0x00, 0x41, 0x00, 0x61, 0x00, 0x01, 0x00, 0x04};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(guest::Load8(kStateRecord + i), key[i]) << i;
  EXPECT_EQ(XamInputGetKeystrokeEx(0, 2, kStateRecord), kErrorEmpty);
  EXPECT_EQ(XamInputGetKeystrokeEx(2, 2, kStateRecord), kErrorDeviceNotConnected);
  EXPECT_EQ(XamInputGetState(1, 1, 0), kErrorDeviceNotConnected) << "a null record";
}

TEST_F(InputTest, WithoutAnInputSystemNothingIsConnected) {
  zix::system::IInputSystem* previous = zix::system::ActiveInputSystem();
  zix::system::SetActiveInputSystem(nullptr);
  EXPECT_EQ(XamInputGetState(0, 1, kStateRecord), kErrorDeviceNotConnected);
  EXPECT_EQ(XamInputGetCapabilities(0, 1, kStateRecord), kErrorDeviceNotConnected);
  EXPECT_EQ(XamInputGetKeystrokeEx(0, 2, kStateRecord), kErrorDeviceNotConnected);
  zix::system::SetActiveInputSystem(previous);
}

}  // namespace
}  // namespace console::sysapi
