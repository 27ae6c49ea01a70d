// Test support for the controller code: an input system whose ports answer what the test scripts,
// installed as the active one while it lives, and a fixture with game heaps, an object registry and
// the controller list. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "game/core/object_registry.h"
#include "game/input/player_input.h"
#include "game/system/controller_list.h"
#include "game/system/system_data_test_support.h"
#include "runtime/cpu/call.h"
#include "runtime/system/input_system.h"
#include "testing/log_capture.h"

namespace game::input_testing {

class ScriptedInputSystem final : public zix::system::IInputSystem {
 public:
  ScriptedInputSystem() : previous_(zix::system::ActiveInputSystem()) { zix::system::SetActiveInputSystem(this); }
  ~ScriptedInputSystem() override { zix::system::SetActiveInputSystem(previous_); }
  ScriptedInputSystem(const ScriptedInputSystem&) = delete;
  ScriptedInputSystem& operator=(const ScriptedInputSystem&) = delete;

  void AttachWindow(zix::ui::Window*) override {}
  void SetActiveCallback(std::function<bool()>) override {}
  u32 GetState(u32 user, u32, zix::system::PadState* state) override {
    reads.push_back(user);
    if (user >= 4) return zix::system::kInputNotConnected;
    if (status[user] != zix::system::kInputSuccess) return status[user];
    state->packet_number = ++packet;
    state->controls = controls[user];
    return zix::system::kInputSuccess;
  }
  u32 GetCapabilities(u32 user, u32, zix::system::InputCapabilities* capabilities) override {
    capabilityReads.push_back(user);
    if (user >= 4 || status[user] == zix::system::kInputNotConnected) return zix::system::kInputNotConnected;
    capabilities->type = zix::system::kInputDevicePad;
    return zix::system::kInputSuccess;
  }

  std::array<zix::system::PadControls, 4> controls{};
  std::array<u32, 4> status{};  // kInputSuccess: connected
  std::vector<u32> reads;
  std::vector<u32> capabilityReads;
  u32 packet = 0;

 private:
  zix::system::IInputSystem* previous_;
};

class ControllerTest : public system_data_testing::SystemDataTest {
 protected:
  void SetUp() override {
    SystemDataTest::SetUp();
    ResetPlayerInputWarnings();
    ResetControllerListWarnings();
    CreateObjectRegistry(32);
    ASSERT_NE(*ObjectRegistryInstance, 0u);
    freeWithoutList_ = system_data_testing::NotAllocated(0);
  }
  void TearDown() override {
    if (list_ != 0) guest::CallVirtual<void>(list_, 0, 1u);
    DestroyObjectRegistry();
    ResetPlayerInputWarnings();
    ResetControllerListWarnings();
    SystemDataTest::TearDown();
  }

  // The list, configured for `count` players with the start-up repeat settings.
  void MakeList(u32 count = 8) {
    list_ = CreateControllerList();
    ASSERT_NE(list_, 0u);
    Configure(count);
  }
  void Configure(u32 count) {
    guest::StackFrame frame;
    const u32 settings = frame.Alloc(sizeof(ControllerSettings));
    InitControllerSettings(settings);
    guest::View<ControllerSettings>(settings)->entryCount = count;
    ControllerList::Configure(list_, settings);
  }
  // One registry pass of the list: the pad device reads the ports.
  void Update() { guest::CallVirtual<void>(list_, ObjectRegistry::kOnUpdateBeginSlot); }
  void Destroy() {
    guest::CallVirtual<void>(list_, 0, 1u);
    list_ = 0;
  }

  static u32 Player(u32 index) { return GetEngineListEntry(index); }
  static PlayerInput* State(u32 index) { return guest::View<PlayerInput>(Player(index)); }
  static u32 Query(u32 player, u32 slot) { return guest::CallVirtual<u32>(Player(player), slot); }
  static f32 Analog(u32 player, u32 channel) { return State(player)->analog[channel]; }
  static u32 Raw(u32 player, u32 channel) { return State(player)->raw[channel]; }
  static u32 Held(u32 player) { return State(player)->held; }

  bool LoggedIn(std::string_view category, std::string_view text) const {
    for (const std::string& message : capture_.Messages(category)) {
      if (message.find(text) != std::string::npos) return true;
    }
    return false;
  }
  size_t CountIn(std::string_view category) const { return capture_.Messages(category).size(); }
  bool ListFreed() const { return system_data_testing::NotAllocated(0) == freeWithoutList_; }

  testing_support::LogCapture capture_;
  ScriptedInputSystem input_;
  u32 list_ = 0;
  u32 freeWithoutList_ = 0;
};

}  // namespace game::input_testing
