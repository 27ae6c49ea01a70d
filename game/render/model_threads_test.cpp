// A large model set up on one thread while another waits for the device to present: set-up's
// yields hand the device over, so presents go on during the set-up.
#include <gtest/gtest.h>

#include <atomic>

#include "console/sysapi/sync.h"
#include "console/sysapi/threads.h"
#include "game/render/model_test_support.h"
#include "runtime/cpu/function_registry.h"
#include "testing/kernel_fixture.h"

namespace game {

namespace {
struct PresentScript {
  u32 renderer = 0;
  std::atomic<bool> stop{false};
  std::atomic<u32> presents{0};
};
PresentScript* presentScript = nullptr;
}  // namespace

u32 ModelTestPresentingThread(u32) {
  while (true) {
    Renderer::Lock(presentScript->renderer);
    if (presentScript->stop.load()) {
      Renderer::Unlock(presentScript->renderer);
      return 0;
    }
    Renderer::BeginFrame(presentScript->renderer);
    Renderer::Present(presentScript->renderer);
    presentScript->presents.fetch_add(1);
    Renderer::Unlock(presentScript->renderer);
  }
}
GUEST_FUNCTION_AUTO(ModelTestPresentingThread);

namespace {

using model_testing::ModelDesc;
using model_testing::ModelTest;
using model_testing::SimplePart;

using ModelThreadsTest = ModelTest;

TEST_F(ModelThreadsTest, ARenderThreadKeepsPresentingWhileALargeModelIsSetUp) {
  ModelDesc model;
  for (u32 p = 0; p < 40; ++p) model.parts.push_back(SimplePart(300));
  const u32 resource = Resource(model);
  Renderer::SetTimeSlice(renderer_, 0.0f);
  PresentScript script;
  script.renderer = renderer_;
  presentScript = &script;
  const u32 thread = console::sysapi::CreateThread(0, 0, guest::FunctionAddress(&ModelTestPresentingThread), 0, 0, 0);
  ASSERT_NE(thread, 0u);
  ASSERT_TRUE(testing_support::Eventually([] { return RendererLockWaiters() == 1; }));

  const u32 object = Instance(resource);
  const u32 during = script.presents.load();
  EXPECT_EQ(guest::View<ModelInstance>(object)->partCount, 40u);
  // The thread was waiting when set-up began, so the first yield handed it the device at least;
  // how many more it gets depends on how soon it is back in the lock after each present.
  EXPECT_GE(during, 1u);

  script.stop = true;
  Renderer::Unlock(renderer_);
  EXPECT_EQ(console::sysapi::WaitForSingleObject(thread, 5000), console::sysapi::kWaitObject0);
  console::sysapi::CloseHandle(thread);
  presentScript = nullptr;
  Renderer::Lock(renderer_);
  guest::CallVirtual<void>(object, 0, 1u);
}

}  // namespace
}  // namespace game
