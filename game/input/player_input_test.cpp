#include "game/input/player_input.h"

#include <gtest/gtest.h>

#include <string>

#include "game/input/input_test_support.h"
#include "game/system/input_binding.h"
#include "runtime/cpu/function_registry.h"

namespace game {
namespace {

namespace slots = player_input_slots;
using input_testing::ControllerTest;

class PlayerInputTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    MakeList();
  }
  // Player 0's button word for one update, given as the console's buttons.
  void Press(u16 buttons) {
    input_.controls[0].buttons = buttons;
    Update();
  }
  static std::string SlotName(u32 slot) {
    return guest::FunctionRegistry::Global().NameOf(guest::Load32(PlayerInputTable.address() + 4 * slot));
  }
};

TEST_F(PlayerInputTest, TheTableHoldsTheGeneratedQueriesThenTheStateOperations) {
  struct Case {
    u32 slot;
    const char* name;
  };
  const Case cases[] = {
      {0, "PlayerInput::IsHeldDpadUp"},
      {slots::IsControlHeld(kButtonA), "PlayerInput::IsHeldButtonA"},
      {24 + kStart, "PlayerInput::IsNotHeldStart"},
      {slots::IsControlPressedB(kDpadUp), "PlayerInput::IsPressedDpadUp"},
      {72 + kTriggerLeft, "PlayerInput::IsReleasedTriggerLeft"},
      {slots::IsControlPressedA(kLeftStickDown), "PlayerInput::IsRepeatedLeftStickDown"},
      {143, "PlayerInput::IsLongHoldEndedRightStickLeft"},
      {slots::IsMenuControlPressed(0), "PlayerInput::IsAction0Pressed"},
      {147, "PlayerInput::IsAction3Pressed"},
      {slots::kIsAnyButtonPressed, "PlayerInput::IsAnyButtonPressed"},
      {149, "PlayerInput::IsAction0Repeated"},
      {slots::IsMenuControlHeld(0), "PlayerInput::IsAction0Held"},
      {157, "PlayerInput::IsAction0NotHeld"},
      {160, "PlayerInput::IsAction3NotHeld"},
      {slots::kGetAxisValue, "PlayerInput::GetAnalog"},
      {162, "PlayerInput::GetRaw"},
      {163, "ControllerEntry::GetHeld"},
      {165, "ControllerEntry::GetPressed"},
      {168, "PlayerInput::GetLongHoldEnded"},
      {173, "PlayerInput::IsLongHoldEnded"},
      {175, "ControllerEntry::DeletingDestructor"},
      {176, "ControllerEntry::UpdateRepeat"},
      {177, "ControllerEntry::ClearState"},
      {178, "PlayerInput::SetAnalog"},
      {182, "PlayerInput::SetOwner"},
  };
  for (const Case& c : cases) EXPECT_EQ(SlotName(c.slot), c.name) << c.slot;
  EXPECT_NE(SlotName(slots::kUnused).find("slot 174 (missing)"), std::string::npos) << SlotName(slots::kUnused);
  EXPECT_EQ(PlayerInputTable.slot_count(), slots::kSlotCount);
  EXPECT_EQ(State(0)->classTable, PlayerInputTable.address());
}

TEST_F(PlayerInputTest, ANewPlayerIsNotHeldEverywhereAndNothingElse) {
  const u32 player = CreatePlayerInput();
  ASSERT_NE(player, 0u);
  for (u32 slot = 0; slot < slots::kQueryCount; ++slot) {
    const bool notHeld = (slot >= 24 && slot < 48) || slot >= 157;
    EXPECT_EQ(guest::CallVirtual<u32>(player, slot), notHeld ? 1u : 0u) << SlotName(slot);
  }
  EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kGetNotHeld), 0xFFFFFFFFu);
  EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kIsNotHeld, 0x40u), 1u);
  EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kIsHeld, 0xFFFFFFFFu), 0u);
  EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kGetOwner), 0u);
  guest::CallVirtual<void>(player, slots::kDeletingDestructor, 1u);
}

TEST_F(PlayerInputTest, APressOfAAnswersEveryKindOfQuery) {
  SetPlayerBindings(0, 0x40, 0x20, 0x10, 0x80);
  Press(0x1000);
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(0)), 1u);
  EXPECT_EQ(Query(0, slots::IsActionRepeated(0)), 1u);
  EXPECT_EQ(Query(0, slots::IsMenuControlHeld(0)), 1u);
  EXPECT_EQ(Query(0, slots::IsActionNotHeld(0)), 0u);
  EXPECT_EQ(Query(0, slots::kIsAnyButtonPressed), 1u);
  EXPECT_EQ(Query(0, slots::IsControlPressedB(kButtonA)), 1u);
  EXPECT_EQ(Query(0, slots::IsControlHeld(kButtonA)), 1u);
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(1)), 0u);
  EXPECT_EQ(guest::CallVirtual<u32>(Player(0), slots::kIsPressed, 0x40u), 1u);
  EXPECT_EQ(guest::CallVirtual<u32>(Player(0), slots::kIsRepeated, 0x41u), 1u);
  EXPECT_EQ(guest::CallVirtual<u32>(Player(0), slots::kIsPressed, 0x20u), 0u);
  EXPECT_EQ(guest::CallVirtual<f32>(Player(0), slots::kGetAnalog, u32{kButtonA}), 1.0f);
  EXPECT_EQ(guest::CallVirtual<u32>(Player(0), slots::kGetRaw, u32{kButtonA}), 1u);
  Press(0);
  EXPECT_EQ(Query(0, 72 + kButtonA), 1u) << "released";
  EXPECT_EQ(guest::CallVirtual<u32>(Player(0), slots::kGetReleased), 0x40u);
  EXPECT_EQ(Query(0, slots::IsActionNotHeld(0)), 1u);
}

TEST_F(PlayerInputTest, TheDpadAndTheSticksAreNotAnyButton) {
  for (u16 dpad : {u16{0x0001}, u16{0x0002}, u16{0x0004}, u16{0x0008}}) {
    Press(0);
    Press(dpad);
    EXPECT_NE(State(0)->pressed, 0u);
    EXPECT_EQ(Query(0, slots::kIsAnyButtonPressed), 0u) << dpad;
  }
  Press(0);
  input_.controls[0].left_x = 32767;
  input_.controls[0].right_y = -32767;
  Update();
  EXPECT_NE(State(0)->pressed, 0u);
  EXPECT_EQ(Query(0, slots::kIsAnyButtonPressed), 0u);
  input_.controls[0] = {};
  Update();
  Press(0x0010);  // START is a button
  EXPECT_EQ(Query(0, slots::kIsAnyButtonPressed), 1u);
}

TEST_F(PlayerInputTest, ActionsFollowTheBindingsOfTheCurrentSet) {
  Press(0x8000);  // Y
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(1)), 1u) << "program start: action 1 is Y";
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(2)), 0u);
  SetPlayerBindings(0, 0x40, 0x20, 0x10, 0x80);
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(1)), 0u) << "read anew at every query";
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(2)), 1u);
  Press(0);
  Press(0x2000);  // B
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(1)), 1u);
  // An action bound to two channels counts either.
  SetPlayerBindings(0, 0x40 | 0x20, 0, 0, 0);
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(0)), 1u);
  // Another binding player's set.
  SetPlayerBindings(3, 0x1, 0x1, 0x1, 0x1);
  *BindingPlayer = 3;
  EXPECT_EQ(Query(0, slots::IsMenuControlPressed(0)), 0u);
  *BindingPlayer = 0;
}

TEST_F(PlayerInputTest, AHeldButtonRepeatsAfterTheDelayAndEveryThirdUpdate) {
  std::vector<u32> repeated, pressed, held;
  for (u32 update = 0; update <= 30; ++update) {
    Press(0x1000);
    if (Query(0, slots::IsControlPressedA(kButtonA)) != 0) repeated.push_back(update);
    if (Query(0, slots::IsControlPressedB(kButtonA)) != 0) pressed.push_back(update);
    if (Query(0, slots::IsControlHeld(kButtonA)) != 0) held.push_back(update);
  }
  EXPECT_EQ(repeated, (std::vector<u32>{0, 18, 21, 24, 27, 30}));
  EXPECT_EQ(pressed, (std::vector<u32>{0}));
  EXPECT_EQ(held.size(), 31u);
}

TEST_F(PlayerInputTest, ALongHoldEndsOnlyAfterAHoldThroughUpdateEighteen) {
  struct Case {
    u32 lastHeldUpdate;
    bool ended;
  };
  for (const Case c : {Case{17, false}, Case{18, true}, Case{25, true}, Case{0, false}}) {
    Press(0);
    Press(0);
    std::vector<u32> ended;
    for (u32 update = 0; update <= c.lastHeldUpdate + 3; ++update) {
      Press(update <= c.lastHeldUpdate ? 0x1000 : 0);
      if (Query(0, 120 + kButtonA) != 0) ended.push_back(update);
    }
    if (c.ended) {
      EXPECT_EQ(ended, (std::vector<u32>{c.lastHeldUpdate + 1})) << c.lastHeldUpdate;
    } else {
      EXPECT_TRUE(ended.empty()) << c.lastHeldUpdate;
    }
  }
}

TEST_F(PlayerInputTest, ChannelsFromThirtyTwoOnReadZeroAndWriteNothing) {
  const u32 player = Player(0);
  // The text cursor passes channels 0x10 to 0x17: ordinary stick channels.
  guest::CallVirtual<void>(player, slots::kSetAnalog, 0x17u, 0.25f);
  EXPECT_EQ(guest::CallVirtual<f32>(player, slots::kGetAnalog, 0x17u), 0.25f);
  guest::CallVirtual<void>(player, slots::kSetRaw, 31u, 0x12345u);
  EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kGetRaw, 31u), 0x2345u) << "the low 16 bits";
  EXPECT_EQ(CountIn("input"), 0u);

  const PlayerInput before = *State(0);
  for (u32 channel : {32u, 33u, 0xFFFFFFFFu}) {
    guest::CallVirtual<void>(player, slots::kSetAnalog, channel, 7.0f);
    guest::CallVirtual<void>(player, slots::kSetRaw, channel, 7u);
    EXPECT_EQ(guest::CallVirtual<f32>(player, slots::kGetAnalog, channel), 0.0f);
    EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kGetRaw, channel), 0u);
  }
  EXPECT_EQ(std::memcmp(&before, State(0), sizeof(PlayerInput)), 0) << "nothing written";
  EXPECT_EQ(CountIn("input"), 1u) << "logged once";
  EXPECT_TRUE(LoggedIn("input", "channel 32 is outside 0 to 31"));
}

TEST_F(PlayerInputTest, TheStateOperationsWriteTheirFields) {
  const u32 player = Player(0);
  guest::CallVirtual<void>(player, slots::kSetConnected, 1u);
  EXPECT_EQ(State(0)->connected, 1u);
  EXPECT_EQ(guest::CallVirtual<u32>(player, slots::kGetOwner), list_) << "SetOwner ran at configuration";
  guest::CallVirtual<void>(player, slots::kSetAnalog, 3u, 0.5f);
  guest::CallVirtual<void>(player, slots::kSetRaw, 3u, 9u);
  guest::CallVirtual<void>(player, slots::kResetAnalog);
  for (u32 c = 0; c < kInputChannelCapacity; ++c) {
    EXPECT_EQ(Analog(0, c), 0.0f);
    EXPECT_EQ(Raw(0, c), 0u);
  }
  EXPECT_EQ(State(0)->connected, 1u) << "ResetAnalog keeps the rest";
}

}  // namespace
}  // namespace game
