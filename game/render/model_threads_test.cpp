// A large model set up on one thread while another waits for the device to present: set-up's
// yields hand the device over, so presents go on during the set-up.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

TEST_F(ModelThreadsTest, TheNameTablesAreFilledOnceWhenFourThreadsAskFirst) {
  std::vector<u32> names;
  for (const char* text : {SpecialTextureNameText(0), SpecialTextureNameText(2), "other", SpecialMaterialNameText(3),
                           "envmap2"}) {
    const u32 name = OperatorNew(16);
    std::memset(guest::HostAddress(name), 0, 16);
    std::strncpy(guest::View<char>(name), text, 15);
    names.push_back(name);
  }
  std::vector<std::vector<u32>> results(4);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (u32 name : names) {
        results[t].push_back(IsSpecialTextureName(0, name));
        results[t].push_back(IsSpecialMaterialName(0, name));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (u32 t = 0; t < 4; ++t) {
    EXPECT_EQ(results[t], (std::vector<u32>{1, 0, 1, 0, 0, 0, 0, 1, 0, 0})) << t;
  }
}

}  // namespace
}  // namespace game
