#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/ui/message_box.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "testing/process_state.h"

#include <SDL2/SDL.h>

namespace {

class WindowedAppContextTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(context.Initialize()); }
  zix::ui::SDLWindowedAppContext context;
};

TEST_F(WindowedAppContextTest, AnotherThreadPostsWithoutWaitingAndTheUIThreadRunsIt) {
  std::thread::id ran_on;
  std::atomic<bool> ran{false};
  std::thread poster([&] {
    context.CallInUIThread([&] {
      ran_on = std::this_thread::get_id();
      ran = true;
      context.QuitFromUIThread();
    });
    EXPECT_FALSE(context.IsInUIThread());
  });
  // The UI thread has not looked at its functions yet: the poster cannot have waited for it.
  poster.join();
  EXPECT_FALSE(ran);

  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
  EXPECT_TRUE(context.IsInUIThread());
}

TEST_F(WindowedAppContextTest, DeferredFunctionsRunInALaterPassNeverInline) {
  std::vector<std::string> order;
  context.CallInUIThreadDeferred([&] {
    order.push_back("deferred 1");
    context.CallInUIThreadDeferred([&] {
      order.push_back("deferred 2");
      context.QuitFromUIThread();
    });
    context.CallInUIThread([&] { order.push_back("posted by deferred 1"); });
  });
  context.CallInUIThread([&] { order.push_back("immediate"); });
  EXPECT_TRUE(order.empty());

  context.ExecutePendingFunctionsFromUIThread(true);
  EXPECT_EQ(order, (std::vector<std::string>{"immediate", "deferred 1"}));
  context.ExecutePendingFunctionsFromUIThread(true);
  EXPECT_EQ(order, (std::vector<std::string>{"immediate", "deferred 1", "posted by deferred 1", "deferred 2"}));
  EXPECT_TRUE(context.HasQuitFromUIThread());
}

TEST_F(WindowedAppContextTest, TheLoopRunsPassesUntilQuitAndLeavesLaterDeferredWork) {
  int passes = 0;
  std::function<void()> again = [&] {
    if (++passes < 5) {
      context.CallInUIThreadDeferred(again);
    } else {
      context.QuitFromUIThread();
    }
  };
  context.CallInUIThreadDeferred(again);
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_EQ(passes, 5);

  // After the loop: what was posted runs, a deferred launch does not start.
  bool launched = false;
  bool posted = false;
  context.CallInUIThreadDeferred([&] { launched = true; });
  context.CallInUIThread([&] { posted = true; });
  context.ExecutePendingFunctionsFromUIThread(false);
  EXPECT_TRUE(posted);
  EXPECT_FALSE(launched);
}

TEST_F(WindowedAppContextTest, SDLsQuitEventEndsTheLoop) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
}

TEST_F(WindowedAppContextTest, NoMessageBoxWithoutADisplay) {
  // ctest runs this with SDL's dummy driver: nothing may wait for a user.
  EXPECT_FALSE(zix::ui::ShowSimpleMessageBox(zix::ui::MessageBoxType::kError, "text"));
}

TEST(SDLWindowedAppContextTest, InitializeFailsWithoutAUsableVideoDriver) {
  const testing_support::ScopedEnvironmentVariable driver("SDL_VIDEODRIVER", "no_such_driver");
  zix::ui::SDLWindowedAppContext context;
  EXPECT_FALSE(context.Initialize());
  EXPECT_EQ(context.RunMainMessageLoop(), 1);
}

}  // namespace
