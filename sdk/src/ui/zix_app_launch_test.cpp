#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/render/render_thread.h"
#include "runtime/kernel/title_exit.h"
#include "runtime/system/graphics_system.h"
#include "runtime/system/kernel_state.h"
#include "runtime/system/xthread.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "testing/console_memory_fixture.h"
#include "testing/headless_app.h"
#include "testing/kernel_fixture.h"
#include "testing/log_capture.h"
#include "testing/own_process.h"
#include "testing/temp_folder.h"
#include "tools/sample_game_data.h"
#include "tools/xex_images.h"

namespace {

namespace fs = std::filesystem;

struct RecordingGraphics : zix::system::GraphicsSystem {
  uint32_t SetupPresentation(zix::ui::WindowedAppContext&) override { return 0; }
  zix::ui::Presenter* presenter() override { return nullptr; }
  zix::system::GraphicsProvider* provider() override { return nullptr; }
  void InitializeShaderStorage(const fs::path& cache, uint32_t title_id, bool blocking) override {
    calls.push_back(fmt::format("{} {:08X} {}", cache.string(), title_id, blocking));
  }
  std::vector<std::string> calls;
};

struct RecordingToast : zix::ui::AchievementNotificationDialog {
  void ShowAchievement(const zix::system::AchievementEvent& event) override {
    std::lock_guard lock(mutex);
    shown.push_back(event.name);
  }
  std::mutex mutex;
  std::vector<std::string> shown;
};

// The headless application with the real presentation: its window opens (no plug-in, so no
// overlays), as when the program runs.
class WindowedLaunchApp : public testing_support::HeadlessApp {
 public:
  using HeadlessApp::HeadlessApp;
  bool OpenWindow() { return SetupPresentation(); }

 protected:
  bool SetupPresentation() override { return ZixApp::SetupPresentation(); }
};

class LaunchTest : public testing_support::ConsoleMemoryTest {
 protected:
  void SetUp() override {
    ConsoleMemoryTest::SetUp();
    ASSERT_TRUE(context.Initialize());
    std::string error;
    ASSERT_TRUE(sample_data::WriteSampleGameData(folder.path() / "game", &error)) << error;
    app = std::make_unique<testing_support::HeadlessApp>(context);
    // The title is asked to exit before it starts: it ends right after its start-up.
    zix::kernel::RequestTitleExit();
  }
  void TearDown() override { zix::kernel::ClearTitleExitRequest(); }
  zix::PathConfig Paths() const {
    zix::PathConfig paths;
    paths.game_data_root = folder.path() / "game";
    paths.user_data_root = folder.path() / "user";
    paths.cache_root = folder.path() / "cache";
    return paths;
  }

  // Runs the game in a window until it is in its frame loop, then has `then` happen on another
  // thread; the message loop's exit code once the title has ended and the window is torn down.
  int RunFramesThen(const std::function<void(WindowedLaunchApp&)>& then) {
    zix::kernel::ClearTitleExitRequest();
    game::SetRenderFramePacing(false);
    WindowedLaunchApp windowed(context);
    EXPECT_TRUE(windowed.OpenWindow());
    EXPECT_TRUE(windowed.ConstructRuntime(Paths()));
    windowed.LaunchModule();
    std::thread other([&] {
      const bool entered = testing_support::Eventually(
          [this] { return log.Has(spdlog::level::info, "app", "Main game thread: entering the frame loop"); },
          std::chrono::milliseconds(20000));
      then(windowed);
      EXPECT_TRUE(entered);
    });
    const int exit_code = context.RunMainMessageLoop();
    other.join();
    windowed.OnDestroy();  // joins the watcher once the title has ended
    game::SetRenderFramePacing(true);
    return exit_code;
  }

  testing_support::TempFolder folder;
  zix::ui::SDLWindowedAppContext context;
  testing_support::LogCapture log;
  std::unique_ptr<testing_support::HeadlessApp> app;  // made once the function table is built
};

// A title is launched once per process: each launch test has a process of its own.
using LaunchInOwnProcessTest = LaunchTest;

TEST_F(LaunchInOwnProcessTest, TheConsoleCodeRunsFromTheLoopAndItsEndEndsTheLoop) {
  testing_support::RunInOwnProcess([&] {
    auto toast = std::make_shared<RecordingToast>();
    app->achievement_toast_ = toast;
    ASSERT_TRUE(app->ConstructRuntime(Paths()));
    app->LaunchModule();
    EXPECT_EQ(app->hooks().back(), "OnPostSetup");  // the launch waits for the loop

    EXPECT_EQ(context.RunMainMessageLoop(), 0);
    const std::vector<std::string> core = log.Messages("core");
    EXPECT_NE(std::find(core.begin(), core.end(), "Execution complete"), core.end());
    // The game's main ran its start-up, found the exit request at its first quit test and returned.
    EXPECT_TRUE(log.Has(spdlog::level::info, "app", "Frame loop ended after 0 frames (the title was asked to exit)"));
    // No graphics system: no shader storage.
    for (const std::string& line : core) EXPECT_EQ(line.find("Initializing shader storage"), std::string::npos);

    app->OnDestroy();  // joins the watcher
    const auto hooks = app->hooks();
    EXPECT_EQ((std::vector<std::string>(hooks.end() - 3, hooks.end())),
              (std::vector<std::string>{"OnPreLaunchModule", "OnPostLaunchModule(thread)",
                                        "OnGuestThreadExit(thread)"}));
  });
}

TEST_F(LaunchInOwnProcessTest, AchievementsReachTheToastWhileItExists) {
  testing_support::RunInOwnProcess([&] {
    auto toast = std::make_shared<RecordingToast>();
    app->achievement_toast_ = toast;
    ASSERT_TRUE(app->ConstructRuntime(Paths()));
    app->LaunchModule();
    EXPECT_EQ(context.RunMainMessageLoop(), 0);
    EXPECT_NE(app->achievement_callback_id_, 0u);

    zix::system::AchievementManager* achievements = app->runtime_->kernel_state()->achievement_manager();
    achievements->Notify({1, "First", "One"});
    EXPECT_EQ(toast->shown, std::vector<std::string>{"First"});
    app->achievement_toast_.reset();
    toast.reset();
    achievements->Notify({2, "Second", "Two"});  // the toast is gone: nothing happens
    app->OnDestroy();
    EXPECT_EQ(app->achievement_callback_id_, 0u);
  });
}

TEST_F(LaunchInOwnProcessTest, AFailedPreparationLogsAndQuitsTheLoop) {
  testing_support::RunInOwnProcess([&] {
    ASSERT_TRUE(app->ConstructRuntime(Paths()));
    app->before_launch = [&] {
      // Another launch has taken this process's one console main thread.
      zix::system::XThread* taken = app->runtime_->PrepareModuleLaunch();
      ASSERT_NE(taken, nullptr);
      taken->Release();
    };
    app->LaunchModule();
    EXPECT_EQ(context.RunMainMessageLoop(), 1);
    EXPECT_TRUE(log.Has(spdlog::level::err, "core", "Failed to launch module"));
    const auto hooks = app->hooks();
    EXPECT_EQ(hooks.back(), "OnPreLaunchModule");
    app->OnDestroy();
  });
}


TEST_F(LaunchInOwnProcessTest, QuittingWhileTheGameRunsFramesAsksTheTitleToExitAndEndsInOrder) {
  testing_support::RunInOwnProcess([&] {
    // The user quits once the game is in its frame loop.
    EXPECT_EQ(RunFramesThen([](WindowedLaunchApp&) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
              }),
              0);
    EXPECT_TRUE(log.Has(spdlog::level::info, "core", "Asked the title to exit"));
    bool ended = false;
    for (const std::string& line : log.Messages("app")) {
      ended = ended || (line.rfind("Frame loop ended after ", 0) == 0 &&
                        line.find("(the title was asked to exit)") != std::string::npos);
    }
    EXPECT_TRUE(ended);
    const std::vector<std::string> core = log.Messages("core");
    EXPECT_NE(std::find(core.begin(), core.end(), "Execution complete"), core.end());
  });
}

TEST_F(LaunchInOwnProcessTest, ALostDisplayWhileTheGameRunsFramesEndsInOrderWithOne) {
  testing_support::RunInOwnProcess([&] {
    EXPECT_EQ(RunFramesThen([this](WindowedLaunchApp& windowed) {
                context.CallInUIThread([&windowed] { windowed.OnDisplayLost("Lost the connection to the X display"); });
              }),
              1);
    const std::vector<std::string> core = log.Messages("core");
    EXPECT_EQ(std::count(core.begin(), core.end(), "Lost the connection to the X display; shutting down"), 1);
    EXPECT_TRUE(log.Has(spdlog::level::err, "core", "Lost the connection to the X display; shutting down"));
    EXPECT_TRUE(log.Has(spdlog::level::info, "core", "Asked the title to exit"));
    EXPECT_NE(std::find(core.begin(), core.end(), "Execution complete"), core.end());
  });
}

// A quit before the console code is launched: start-up ends there and the loop with 0.
struct EarlyQuitCase {
  const char* name;
  std::function<void(testing_support::HeadlessApp&)> quit;
  const char* line;
};

void PrintTo(const EarlyQuitCase& c, std::ostream* os) { *os << c.name; }

class EarlyQuitTest : public LaunchTest, public ::testing::WithParamInterface<EarlyQuitCase> {};

TEST_P(EarlyQuitTest, EndsStartUpWithoutLaunchingAndTheLoopWithZero) {
  zix::kernel::ClearTitleExitRequest();  // nothing else would end the title
  ASSERT_TRUE(app->ConstructRuntime(Paths()));
  app->LaunchModule();
  // As a signal or the window's close button would, before the loop's first pass.
  context.CallInUIThread([this] { GetParam().quit(*app); });
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  app->OnDestroy();
  const auto hooks = app->hooks();
  EXPECT_EQ(std::find(hooks.begin(), hooks.end(), "OnPreLaunchModule"), hooks.end());
  // Nothing after the quit: no title to ask, and nothing taken for another kind of quit.
  const std::vector<std::string> core = log.Messages("core");
  ASSERT_FALSE(core.empty());
  EXPECT_EQ(core.back(), GetParam().line);
  EXPECT_EQ(std::count_if(core.begin(), core.end(),
                          [](const std::string& line) {
                            return line.starts_with("Interrupted") || line.starts_with("Window closing");
                          }),
            1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyQuitTest,
    ::testing::Values(EarlyQuitCase{"sigint", [](auto& a) { a.OnInterrupted(SIGINT); }, "Interrupted (SIGINT)"},
                      EarlyQuitCase{"sigterm", [](auto& a) { a.OnInterrupted(SIGTERM); }, "Interrupted (SIGTERM)"},
                      EarlyQuitCase{"window_closing",
                                    [](auto& a) {
                                      zix::ui::UIEvent closing;
                                      a.OnClosing(closing);
                                    },
                                    "Window closing, shutting down..."}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShaderStorageCase {
  const char* name;
  bool graphics;
  bool cache;
  uint32_t title_id;
  bool initialised;
};

void PrintTo(const ShaderStorageCase& c, std::ostream* os) { *os << c.name; }

class ShaderStorageInOwnProcessTest : public LaunchTest, public ::testing::WithParamInterface<ShaderStorageCase> {};

TEST_P(ShaderStorageInOwnProcessTest, IsInitialisedOnlyWithGraphicsACacheFolderAndATitle) {
  testing_support::RunInOwnProcess([&] {
    const ShaderStorageCase& c = GetParam();
    const std::vector<uint8_t> exe = sample_data::ExecutableHeader(0x5, c.title_id);
    folder.Write("game/default.xex", std::string(exe.begin(), exe.end()));
    RecordingGraphics* graphics = nullptr;
    if (c.graphics) {
      auto system = std::make_unique<RecordingGraphics>();
      graphics = system.get();
      app->runtime_config_.graphics_system = std::move(system);
    }
    zix::PathConfig paths = Paths();
    if (!c.cache) paths.cache_root.clear();
    ASSERT_TRUE(app->ConstructRuntime(paths));
    app->LaunchModule();
    EXPECT_EQ(context.RunMainMessageLoop(), 0);

    const std::string line = fmt::format("Initializing shader storage for title {:08X}...", c.title_id);
    EXPECT_EQ(log.Has(spdlog::level::info, "core", line), c.initialised);
    if (graphics != nullptr) {
      const std::vector<std::string> expected =
          c.initialised ? std::vector<std::string>{fmt::format("{} {:08X} true", paths.cache_root.string(), c.title_id)}
                        : std::vector<std::string>{};
      EXPECT_EQ(graphics->calls, expected);
    }
    app->OnDestroy();
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, ShaderStorageInOwnProcessTest,
                         ::testing::Values(ShaderStorageCase{"all", true, true, 0x5A4B0C01, true},
                                           ShaderStorageCase{"no_graphics", false, true, 0x5A4B0C01, false},
                                           ShaderStorageCase{"no_cache", true, false, 0x5A4B0C01, false},
                                           ShaderStorageCase{"no_title", true, true, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
