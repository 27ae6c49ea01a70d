#include "console/sysapi/input.h"

#include <gtest/gtest.h>

#include "runtime/memory/guest_memory.h"
#include "testing/console_memory_fixture.h"
#include "testing/recording_input_system.h"

namespace {

using namespace console::sysapi;
using testing_support::RecordingInputSystem;

using InputTest = testing_support::ConsoleMemoryTest;

constexpr u32 kRecord = 0x00100000;

void Speeds(u16 left, u16 right) {
  guest::View<InputVibration>(kRecord)->leftMotorSpeed = left;
  guest::View<InputVibration>(kRecord)->rightMotorSpeed = right;
}

TEST_F(InputTest, SpeedsReachTheInputSystemThatIsActive) {
  RecordingInputSystem input;
  Speeds(0xC000, 0x7F80);
  EXPECT_EQ(XInputSetState(2, kRecord), kErrorSuccess);
  EXPECT_EQ(guest::Load8(kRecord), 0xC0) << "the record is big-endian";
  EXPECT_EQ(input.Take(), (std::vector<RecordingInputSystem::Vibration>{{2, 0xC000, 0x7F80}}));
  EXPECT_EQ(XInputSetState(2, 0), kErrorDeviceNotConnected) << "a null record";
  EXPECT_TRUE(input.Take().empty());
}

TEST_F(InputTest, WithoutAControllerTheCallAnswersNotConnected) {
  Speeds(1, 2);
  {
    RecordingInputSystem disconnected(false);
    EXPECT_EQ(XInputSetState(0, kRecord), kErrorDeviceNotConnected);
    EXPECT_EQ(disconnected.Take().size(), 1u);
  }
  // An input system without controller support, and none at all.
  struct Plain final : zix::system::IInputSystem {
    void AttachWindow(zix::ui::Window*) override {}
    void SetActiveCallback(std::function<bool()>) override {}
  } plain;
  zix::system::IInputSystem* previous = zix::system::ActiveInputSystem();
  zix::system::SetActiveInputSystem(&plain);
  EXPECT_EQ(XInputSetState(0, kRecord), kErrorDeviceNotConnected);
  zix::system::SetActiveInputSystem(nullptr);
  EXPECT_EQ(XInputSetState(0, kRecord), kErrorDeviceNotConnected);
  zix::system::SetActiveInputSystem(previous);
}

}  // namespace
