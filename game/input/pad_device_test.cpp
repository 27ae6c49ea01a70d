#include "game/input/pad_device.h"

#include <gtest/gtest.h>

#include "game/input/input_test_support.h"

namespace game {
namespace {

using input_testing::ControllerTest;
using zix::system::PadControls;

using PadDeviceTest = ControllerTest;

f32 Stick() { return *StickScale; }

TEST_F(PadDeviceTest, StickAxesFillTheirTwoChannels) {
  MakeList();
  input_.controls[0].left_x = -32768;
  input_.controls[0].left_y = 0;
  input_.controls[0].right_x = 1000;
  input_.controls[0].right_y = -32767;
  Update();
  EXPECT_EQ(Analog(0, kLeftStickLeft), 32767.0f * Stick());
  EXPECT_EQ(Raw(0, kLeftStickLeft), 65534u) << "-32768 reads as -32767";
  EXPECT_EQ(Analog(0, kLeftStickRight), 0.0f);
  EXPECT_EQ(Raw(0, kLeftStickRight), 0u);
  // 0 takes the positive channel, with the value 0.
  EXPECT_EQ(Analog(0, kLeftStickUp), 0.0f);
  EXPECT_EQ(Raw(0, kLeftStickUp), 0u);
  EXPECT_EQ(Analog(0, kLeftStickDown), 0.0f);
  EXPECT_EQ(Analog(0, kRightStickRight), 1000.0f * Stick());
  EXPECT_EQ(Raw(0, kRightStickRight), 2000u);
  EXPECT_EQ(Raw(0, kRightStickDown), 65534u);
  EXPECT_EQ(Held(0), (1u << kLeftStickLeft) | (1u << kRightStickDown)) << "1000 is below the threshold";
}

TEST_F(PadDeviceTest, ADirectionNeedsMoreThanTheThreshold) {
  MakeList();
  const f32 saved = *DirectionThreshold;
  // The threshold set to exactly what magnitude 20000 reads as.
  *DirectionThreshold = 20000.0f * Stick();
  struct Case {
    s16 value;
    u32 bits;
  };
  for (const Case c : {Case{20000, 0}, Case{-20000, 0}, Case{20001, 1u << kLeftStickRight},
                       Case{-20001, 1u << kLeftStickLeft}}) {
    input_.controls[0].left_x = c.value;
    Update();
    EXPECT_EQ(Held(0), c.bits) << c.value;
  }
  *DirectionThreshold = saved;
  input_.controls[0].left_x = 16384;  // just past half
  Update();
  EXPECT_EQ(Held(0), 1u << kLeftStickRight);
  input_.controls[0].left_x = 16383;
  Update();
  EXPECT_EQ(Held(0), 0u);
}

TEST_F(PadDeviceTest, TriggersSetTheirBitsPastThirty) {
  MakeList();
  struct Case {
    u8 left, right;
    u32 bits;
  };
  for (const Case c : {Case{30, 0, 0}, Case{31, 30, 1u << kTriggerLeft}, Case{0, 31, 1u << kTriggerRight},
                       Case{255, 255, (1u << kTriggerLeft) | (1u << kTriggerRight)}}) {
    input_.controls[0].left_trigger = c.left;
    input_.controls[0].right_trigger = c.right;
    Update();
    EXPECT_EQ(Held(0), c.bits) << int{c.left} << " " << int{c.right};
    EXPECT_EQ(Raw(0, kTriggerLeft), c.left);
    EXPECT_EQ(Raw(0, kTriggerRight), c.right);
    EXPECT_EQ(Analog(0, kTriggerLeft), static_cast<f32>(c.left) * static_cast<f32>(*TriggerScale));
  }
  EXPECT_EQ(Analog(0, kTriggerLeft), 1.0f) << "a full pull reads 1.0";
}

TEST_F(PadDeviceTest, ConsoleButtonsBecomeChannelBits) {
  MakeList();
  struct Case {
    u16 buttons;
    u32 word;
  };
  const Case cases[] = {
      {0x0400, 0},
      {0x0800, 0},
      {0x0C00, 0},
      {0x0001 | 0x0010, 0x101},
      {0x0008, 1u << kDpadRight},
      {0x0002, 1u << kDpadDown},
      {0x0004, 1u << kDpadLeft},
      {0x8000, 1u << kButtonY},
      {0x2000, 1u << kButtonB},
      {0x1000, 1u << kButtonA},
      {0x4000, 1u << kButtonX},
      {0x0020, 1u << kBack},
      {0x0100 | 0x0200, (1u << kShoulderLeft) | (1u << kShoulderRight)},
      {0x0040 | 0x0080, (1u << kThumbLeft) | (1u << kThumbRight)},
      {0xFFFF, 0xCFFF},
  };
  for (const Case& c : cases) {
    input_.controls[0].buttons = c.buttons;
    Update();
    EXPECT_EQ(Held(0), c.word) << std::hex << c.buttons;
  }
  // D-pad and START carry no analog or raw value; the buttons do.
  input_.controls[0].buttons = 0x0001 | 0x0010 | 0x1000 | 0x0100;
  Update();
  EXPECT_EQ(Analog(0, kDpadUp), 0.0f);
  EXPECT_EQ(Analog(0, kStart), 0.0f);
  EXPECT_EQ(Raw(0, kStart), 0u);
  EXPECT_EQ(Analog(0, kButtonA), 1.0f);
  EXPECT_EQ(Raw(0, kButtonA), 1u);
  EXPECT_EQ(Analog(0, kShoulderLeft), 1.0f);
  EXPECT_EQ(Analog(0, kButtonB), 0.0f);
  for (u32 channel = kInputChannelCount; channel < kInputChannelCapacity; ++channel) {
    EXPECT_EQ(Analog(0, channel), 0.0f) << channel;
  }
}

TEST_F(PadDeviceTest, OnlyThePortsOfExistingPlayersAreRead) {
  MakeList(2);
  EXPECT_EQ(input_.capabilityReads, (std::vector<u32>{0, 1})) << "Init";
  input_.reads.clear();
  Update();
  EXPECT_EQ(input_.reads, (std::vector<u32>{0, 1}));

  Configure(8);
  input_.reads.clear();
  for (u32 port = 0; port < 4; ++port) input_.controls[port].buttons = 0x1000;
  Update();
  EXPECT_EQ(input_.reads, (std::vector<u32>{0, 1, 2, 3}));
  for (u32 player = 0; player < 8; ++player) {
    EXPECT_EQ(State(player)->connected, player < 4 ? 1u : 0u) << player;
    EXPECT_EQ(Held(player), player < 4 ? 1u << kButtonA : 0u) << player;
  }
  // Players 4 to 7 stay all zero past the class table and the owner.
  for (u32 player = 4; player < 8; ++player) {
    const u8* bytes = reinterpret_cast<const u8*>(State(player));
    for (u32 i = 4; i < offsetof(PlayerInput, owner); ++i) ASSERT_EQ(bytes[i], 0) << player << " byte " << i;
  }
}

TEST_F(PadDeviceTest, AnUnpluggedPortDisconnectsItsPlayerAndItsRecordIsStillConverted) {
  MakeList();
  input_.controls[2].buttons = 0x1000;
  Update();
  EXPECT_EQ(State(2)->connected, 1u);
  input_.status[2] = zix::system::kInputNotConnected;
  input_.controls[2].buttons = 0;  // not read: the record keeps the last state
  Update();
  EXPECT_EQ(State(2)->connected, 0u);
  EXPECT_EQ(Held(2), 1u << kButtonA);
  EXPECT_EQ(State(2)->pressed, 0u) << "converted again: the button is no longer new";
  // Any other failure counts as connected.
  input_.status[3] = 5;
  Update();
  EXPECT_EQ(State(3)->connected, 1u);
}

TEST_F(PadDeviceTest, InitReadsConnectionsAndEveryConfigurationReplacesTheRecords) {
  input_.status[1] = zix::system::kInputNotConnected;
  MakeList(8);
  EXPECT_EQ(State(0)->connected, 1u);
  EXPECT_EQ(State(1)->connected, 0u);
  const u32 device = guest::View<ControllerList>(list_)->padDevice;
  for (u32 count : {2u, 8u, 1u, 8u}) {
    Configure(count);
    ASSERT_NE(guest::View<PadDevice>(device)->records, 0u);
  }
  Destroy();
  EXPECT_TRUE(ListFreed()) << "the records of every configuration were freed";
}

TEST_F(PadDeviceTest, WithoutRecordsNothingIsRead) {
  MakeList(2);
  const u32 device = guest::View<ControllerList>(list_)->padDevice;
  FreeHeapBlock(guest::View<PadDevice>(device)->records, kHeapBlockArray);
  guest::View<PadDevice>(device)->records = 0;
  input_.reads.clear();
  input_.controls[0].buttons = 0x1000;
  Update();
  EXPECT_TRUE(input_.reads.empty());
  EXPECT_EQ(Held(0), 0u);
}

}  // namespace
}  // namespace game
