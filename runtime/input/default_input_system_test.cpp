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
  auto* window = reinterpret_cast<zix::ui::Window*>(0x1000);  // only kept, never used
  input->AttachWindow(window);
  EXPECT_EQ(system->window(), window);
}

}  // namespace
