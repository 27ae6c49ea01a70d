#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <imgui.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/kernel/notification.h"
#include "runtime/system/kernel_state.h"
#include "runtime/ui/achievement_toast_dialog.h"
#include "runtime/ui/achievements_overlay_dialog.h"
#include "runtime/ui/console_dialog.h"
#include "runtime/ui/debug_overlay_dialog.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/message_box.h"
#include "runtime/ui/sdl_window.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "runtime/ui/settings_dialog.h"
#include "sdk/src/ui/gpu_plugin_flag.h"
#include "sdk/src/ui/zix_app.h"
#include "testing/fake_graphics_system.h"
#include "testing/log_capture.h"
#include "testing/message_box_capture.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

namespace {

using zix::ui::ImGuiDialog;

class PresentationApp : public zix::ZixApp {
 public:
  explicit PresentationApp(zix::ui::WindowedAppContext& context) : ZixApp(context, "quorlan", zix::PPCImageInfo{}, "") {}

  std::function<void(zix::RuntimeConfig&)> pre_setup;
  std::function<std::unique_ptr<zix::ui::ImmediateDrawer>()> make_drawer;

  void OnPreSetup(zix::RuntimeConfig& config) override {
    if (pre_setup) pre_setup(config);
  }
  std::unique_ptr<zix::ui::ImmediateDrawer> OnCreateImmediateDrawer() override {
    return make_drawer ? make_drawer() : nullptr;
  }

  using ZixApp::achievements_overlay_;
  using ZixApp::config_path_;
  using ZixApp::console_dialog_;
  using ZixApp::CreateAchievementNotificationDialog;
  using ZixApp::debug_overlay_;
  using ZixApp::imgui_drawer_;
  using ZixApp::immediate_drawer_;
  using ZixApp::log_sink_;
  using ZixApp::runtime_;
  using ZixApp::settings_dialog_;
  using ZixApp::SetupPresentation;
  using ZixApp::window_;
};

struct PlainImmediateDrawer : zix::ui::ImmediateDrawer {};

struct TestKernelState : zix::system::KernelState {
  TestKernelState() : KernelState(&manager) {}
  void TerminateTitle() override {}
  zix::system::AchievementManager manager;
};

struct TestRuntime : zix::Runtime {
  TestRuntime() : Runtime({}, {}, {}, {}, {}) {}
  zix::system::KernelState* kernel_state() override { return &kernel; }
  TestKernelState kernel;
};

class PresentationTest : public ::testing::Test {
 protected:
  // Put back after the application is gone, so that no callback of it runs.
  const testing_support::ScopedFlags flags_;
  void SetUp() override { ASSERT_TRUE(context.Initialize()); }
  void TearDown() override { app.OnDestroy(); }

  // Starts with the built-in null plug-in: a presenter, a provider and so the overlays.
  void SetUpWithNullPlugin() {
    zix::GpuPluginFlag() = "null";
    app.log_sink_ = std::make_shared<zix::LogCaptureSink>();
    app.config_path_ = folder.path() / "quorlan.toml";
    ASSERT_TRUE(app.SetupPresentation());
    ASSERT_NE(app.imgui_drawer_, nullptr);
  }

  zix::ui::SDLWindow& window() { return dynamic_cast<zix::ui::SDLWindow&>(*app.window_); }

  // A key pressed and released on the window, as SDL reports it; `repeats` more key-down events
  // while it is held.
  void Press(SDL_Scancode code, int repeats = 0) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window().sdl_window());
    event.key.keysym.scancode = code;
    context.DispatchEvent(event);
    event.key.repeat = 1;
    for (int i = 0; i < repeats; ++i) context.DispatchEvent(event);
    event.type = SDL_KEYUP;
    event.key.repeat = 0;
    context.DispatchEvent(event);
  }

  void MoveMouse(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window().sdl_window());
    event.motion.x = x;
    event.motion.y = y;
    context.DispatchEvent(event);
  }

  zix::ui::SDLWindowedAppContext context;
  testing_support::LogCapture log;
  testing_support::TempFolder folder;
  testing_support::MessageBoxCapture message_boxes;
  PresentationApp app{context};
};

size_t OverlayBindCount() {
  size_t count = 0;
  for (const auto& bind : zix::ui::ListBinds()) {
    for (const char* id : zix::ZixApp::kBindIds) count += bind.id == id;
  }
  return count;
}

TEST_F(PresentationTest, WithoutAPluginTheWindowOpensWithItsTitleButWithoutPresenterOrOverlays) {
  ASSERT_TRUE(app.SetupPresentation());
  ASSERT_NE(app.window_, nullptr);
  EXPECT_EQ(app.window_->title(), "quorlan [zixkit-v0.10.0-Release]");
  EXPECT_STREQ(SDL_GetWindowTitle(window().sdl_window()), "quorlan [zixkit-v0.10.0-Release]");
  EXPECT_TRUE(app.window_->IsOpen());
  EXPECT_EQ(app.window_->physical_width(), 1280u);
  EXPECT_EQ(app.window_->physical_height(), 720u);
  EXPECT_FALSE(app.window_->IsFullscreen());
  EXPECT_EQ(app.window_->presenter(), nullptr);
  EXPECT_EQ(app.imgui_drawer_, nullptr);
  EXPECT_EQ(OverlayBindCount(), 0u);
  Press(SDL_SCANCODE_F3);
  EXPECT_EQ(app.debug_overlay_, nullptr);
  EXPECT_TRUE(app.IsGameInputActive());
  EXPECT_TRUE(message_boxes.Messages().empty());
}

TEST_F(PresentationTest, AnImmediateDrawerFromTheHookGivesOverlaysWithoutAPresenter) {
  app.make_drawer = [] { return std::make_unique<PlainImmediateDrawer>(); };
  ASSERT_TRUE(app.SetupPresentation());
  ASSERT_NE(app.imgui_drawer_, nullptr);
  EXPECT_EQ(app.imgui_drawer_->presenter(), nullptr);
  EXPECT_EQ(app.imgui_drawer_->immediate_drawer(), app.immediate_drawer_.get());
  EXPECT_EQ(app.window_->presenter(), nullptr);

  std::vector<std::string> binds;
  for (const auto& bind : zix::ui::ListBinds()) binds.push_back(bind.id + " " + bind.key + " " + bind.description);
  EXPECT_EQ(binds, (std::vector<std::string>{"bind_debug_overlay F3 Toggle debug overlay",
                                             "bind_console Backtick Toggle console overlay",
                                             "bind_settings F4 Toggle settings overlay",
                                             "bind_achievements F7 Toggle achievements overlay"}));
}

TEST_F(PresentationTest, TheNullPluginPresentsAndTheOverlayKeysToggleTheirDialogs) {
  SetUpWithNullPlugin();
  EXPECT_NE(app.window_->presenter(), nullptr);
  EXPECT_EQ(app.imgui_drawer_->presenter(), app.window_->presenter());
  EXPECT_EQ(app.immediate_drawer_->presenter(), app.window_->presenter());

  struct Case {
    SDL_Scancode key;
    std::unique_ptr<ImGuiDialog>& slot;
    std::function<bool(ImGuiDialog*)> is_right_kind;
  };
  const Case cases[] = {
      {SDL_SCANCODE_F3, app.debug_overlay_, [](ImGuiDialog* d) { return dynamic_cast<zix::ui::DebugOverlayDialog*>(d); }},
      {SDL_SCANCODE_GRAVE, app.console_dialog_, [](ImGuiDialog* d) { return dynamic_cast<zix::ui::ConsoleDialog*>(d); }},
      {SDL_SCANCODE_F4, app.settings_dialog_, [](ImGuiDialog* d) { return dynamic_cast<zix::ui::SettingsDialog*>(d); }},
  };
  // The title hears of every first overlay opening and last one closing (parameter 1 and 0).
  const auto listener = zix::kernel::CreateNotificationListener(zix::kernel::kNotifyAreaSystem);
  const auto next = [&] {
    u32 id = 0, parameter = 0;
    return listener->TakeNext(zix::kernel::kNotifySystemUi, &id, &parameter) ? static_cast<int>(parameter) : -1;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    Press(c.key, /*repeats=*/3);  // held down: one toggle
    ASSERT_NE(c.slot, nullptr);
    EXPECT_TRUE(c.is_right_kind(c.slot.get()));
    EXPECT_EQ(c.slot->drawer(), app.imgui_drawer_.get());
    EXPECT_EQ(next(), 1);
    Press(c.key);
    EXPECT_EQ(c.slot, nullptr);
    EXPECT_EQ(next(), 0);
  }
  Press(SDL_SCANCODE_F3);
  Press(SDL_SCANCODE_F4);
  Press(SDL_SCANCODE_F3);
  EXPECT_EQ(next(), 1);
  EXPECT_EQ(next(), -1);  // the second overlay and the first one's closing change nothing
  Press(SDL_SCANCODE_F4);
  EXPECT_EQ(next(), 0);
  EXPECT_EQ(listener->pending(), 0u);

  // Before the runtime exists there are no achievements to show.
  Press(SDL_SCANCODE_F7);
  EXPECT_EQ(app.achievements_overlay_, nullptr);
  EXPECT_EQ(app.CreateAchievementNotificationDialog(), nullptr);

  app.runtime_ = std::make_unique<TestRuntime>();
  Press(SDL_SCANCODE_F7);
  EXPECT_NE(dynamic_cast<zix::ui::AchievementsOverlayDialog*>(app.achievements_overlay_.get()), nullptr);
  Press(SDL_SCANCODE_F7);
  EXPECT_EQ(app.achievements_overlay_, nullptr);
  EXPECT_NE(dynamic_cast<zix::ui::AchievementToastDialog*>(app.CreateAchievementNotificationDialog().get()), nullptr);
}

TEST_F(PresentationTest, FullScreenFromTheFlagBeforeOpeningAndFromItsExactTextsWhileRunning) {
  ASSERT_TRUE(zix::cvar::SetFlagByName("fullscreen", "true"));
  ASSERT_TRUE(app.SetupPresentation());
  EXPECT_TRUE(app.window_->IsFullscreen());
  EXPECT_NE(SDL_GetWindowFlags(window().sdl_window()) & SDL_WINDOW_FULLSCREEN, 0u);

  struct Case {
    const char* text;
    bool fullscreen;
  };
  const Case cases[] = {{"false", false}, {"yes", true}, {"0", false}, {"1", true},
                        {"True", false}, {"true", true}, {"on", false}, {"YES", false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(zix::cvar::SetFlagByName("fullscreen", c.text)) << c.text;
    EXPECT_EQ(app.window_->IsFullscreen(), c.fullscreen) << c.text;
  }
}

TEST_F(PresentationTest, TheFullScreenCallbackGoesWithTheApplication) {
  {
    PresentationApp short_lived(context);
    ASSERT_TRUE(short_lived.SetupPresentation());
    short_lived.OnDestroy();
  }
  // Would reach the destroyed application if its callback were still registered.
  EXPECT_TRUE(zix::cvar::SetFlagByName("fullscreen", "true"));
}

TEST_F(PresentationTest, GameInputStopsOnlyWhileThePointerIsOverAnOpenOverlay) {
  SetUpWithNullPlugin();
  auto paint = [&] {
    // ImGui learns what the pointer is over in the frame after the one that drew the windows.
    ASSERT_TRUE(window().Paint());
    ASSERT_TRUE(window().Paint());
  };
  MoveMouse(100, 100);  // where the console shows
  paint();
  EXPECT_TRUE(app.IsGameInputActive());  // no overlay: always

  Press(SDL_SCANCODE_GRAVE);
  ASSERT_NE(app.console_dialog_, nullptr);
  paint();
  EXPECT_TRUE(app.imgui_drawer_->GetIO().WantCaptureMouse);
  EXPECT_FALSE(app.IsGameInputActive());

  MoveMouse(100, 700);  // below the console
  paint();
  EXPECT_TRUE(app.IsGameInputActive());

  MoveMouse(100, 100);
  paint();
  EXPECT_FALSE(app.IsGameInputActive());
  Press(SDL_SCANCODE_GRAVE);
  EXPECT_TRUE(app.IsGameInputActive());
}

TEST_F(PresentationTest, AnUnknownPluginIsReportedAndEndsStartUp) {
  zix::GpuPluginFlag() = "../../tmp/libevil.so";
  EXPECT_FALSE(app.SetupPresentation());
  const std::string text = "Failed to load GPU plugin '../../tmp/libevil.so'. See log for details.";
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", text));
  const auto messages = message_boxes.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].type, zix::ui::MessageBoxType::kError);
  EXPECT_EQ(messages[0].text, text);
  EXPECT_EQ(app.window_, nullptr);
}

TEST_F(PresentationTest, AFailedPresentationSetUpIsLoggedWithoutAMessageBox) {
  testing_support::FakeGraphicsSystem* fake = nullptr;
  app.pre_setup = [&](zix::RuntimeConfig& config) {
    auto system = std::make_unique<testing_support::FakeGraphicsSystem>(0xC0000001);
    fake = system.get();
    config.graphics_system = std::move(system);
  };
  zix::GpuPluginFlag() = "null";  // a system set by the hook is kept; the plug-in is not loaded
  EXPECT_FALSE(app.SetupPresentation());
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(fake->setup_calls, 1);
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", "Graphics presentation setup failed: C0000001"));
  EXPECT_TRUE(message_boxes.Messages().empty());
  EXPECT_EQ(app.window_, nullptr);
}

TEST_F(PresentationTest, AGraphicsSystemWithoutPresenterOpensTheWindowWithoutOverlays) {
  bool drawer_asked = false;
  app.pre_setup = [](zix::RuntimeConfig& config) {
    config.graphics_system = std::make_unique<testing_support::FakeGraphicsSystem>(0);
  };
  app.make_drawer = [&] {
    drawer_asked = true;
    return std::make_unique<PlainImmediateDrawer>();
  };
  ASSERT_TRUE(app.SetupPresentation());
  EXPECT_TRUE(app.window_->IsOpen());
  EXPECT_EQ(app.window_->presenter(), nullptr);
  EXPECT_EQ(app.imgui_drawer_, nullptr);
  EXPECT_FALSE(drawer_asked);  // the hook is only for a program without a graphics system
}

TEST_F(PresentationTest, TheDebugOverlayTakesTheFrameStatisticsProvider) {
  SetUpWithNullPlugin();
  Press(SDL_SCANCODE_F3);
  auto* overlay = dynamic_cast<zix::ui::DebugOverlayDialog*>(app.debug_overlay_.get());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Lines(), std::vector<std::string>{"No frame statistics available"});

  app.SetGuestFrameStats([] { return zix::ui::FrameStats{120, 16.5, 16.25, 60.0}; });
  const std::vector<std::string> expected = {"Frames: 120", "Frame time: 16.50 ms (average 16.25 ms)", "FPS: 60.0"};
  EXPECT_EQ(overlay->Lines(), expected);
  Press(SDL_SCANCODE_F3);
  Press(SDL_SCANCODE_F3);
  overlay = dynamic_cast<zix::ui::DebugOverlayDialog*>(app.debug_overlay_.get());
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Lines(), expected);
}

}  // namespace
