#include "sdk/src/ui/zix_app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <spdlog/sinks/base_sink.h>

#include "runtime/cvar/flag.h"
#include "runtime/system/kernel_state.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "testing/log_capture.h"
#include "testing/process_state.h"

namespace {

namespace fs = std::filesystem;
using zix::PathConfig;

class Journal {
 public:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Records the start-up steps and hooks; the steps that open the window and build the runtime only
// record, and succeed unless told otherwise.
class RecordingApp : public zix::ZixApp {
 public:
  RecordingApp(zix::ui::WindowedAppContext& context, Journal& journal, fs::path config)
      : ZixApp(context, "quorlan", zix::PPCImageInfo{}, ""), journal_(journal), config_(std::move(config)) {}

  bool presentation_ok = true;
  bool runtime_ok = true;
  bool defer_paths = false;
  std::function<void(PathConfig)> resume;

  using ZixApp::game_data_root_;
  using ZixApp::shutting_down_;

 protected:
  void OnConfigurePaths(PathConfig& paths) override {
    journal_.Add("OnConfigurePaths");
    paths.config_path = config_;
  }
  void OnPostInitLogging() override { journal_.Add("OnPostInitLogging"); }
  bool SetupPresentation() override {
    journal_.Add("SetupPresentation");
    return presentation_ok;
  }
  std::optional<PathConfig> OnFinalizePaths(const PathConfig& paths, std::function<void(PathConfig)> resume_fn) override {
    journal_.Add("OnFinalizePaths");
    resume = std::move(resume_fn);
    if (defer_paths) return std::nullopt;
    PathConfig final_paths = paths;
    final_paths.game_data_root = "/final";
    return final_paths;
  }
  bool ConstructRuntime(const PathConfig& paths) override {
    journal_.Add("ConstructRuntime(" + paths.game_data_root.string() + ")");
    return runtime_ok;
  }
  void LaunchModule() override {
    journal_.Add("LaunchModule");
    app_context().QuitFromUIThread();
  }
  void OnShutdown() override { journal_.Add("OnShutdown"); }

 private:
  Journal& journal_;
  fs::path config_;
};

class ZixAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context.Initialize());
    fs::create_directories(dir);
    ASSERT_TRUE(zix::cvar::SetFlagByName("log_file", (dir / "test.log").string()));
  }
  void TearDown() override {
    zix::InitLogging(zix::LogConfig{});  // lets go of the log file: every category at "info" again
    fs::remove_all(dir);
  }

  const testing_support::ScopedFlags flags_;
  const testing_support::ScopedKeyBinds binds_;

  fs::path dir = fs::temp_directory_path() / ("zix_app_test_" + std::to_string(getpid()));
  zix::ui::SDLWindowedAppContext context;
  Journal journal;
  RecordingApp app{context, journal, dir / "absent.toml"};
};

TEST_F(ZixAppTest, ASuccessfulStartUpRunsTheStepsAndHooksInOrder) {
  EXPECT_TRUE(app.OnInitialize());
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"OnConfigurePaths", "OnPostInitLogging", "SetupPresentation",
                                                       "OnFinalizePaths", "ConstructRuntime(/final)", "LaunchModule"}));
}

TEST_F(ZixAppTest, StartUpEndsAtTheFirstFailingStep) {
  app.presentation_ok = false;
  EXPECT_FALSE(app.OnInitialize());
  EXPECT_EQ(journal.lines().back(), "SetupPresentation");

  Journal second_journal;
  RecordingApp second(context, second_journal, dir / "absent.toml");
  second.runtime_ok = false;
  EXPECT_FALSE(second.OnInitialize());
  EXPECT_EQ(second_journal.lines().back(), "ConstructRuntime(/final)");
}

TEST_F(ZixAppTest, DeferredPathsKeepTheLoopRunningUntilTheTitleResumes) {
  app.defer_paths = true;
  ASSERT_TRUE(app.OnInitialize());
  EXPECT_EQ(journal.lines().back(), "OnFinalizePaths");

  // Some passes of the loop go by idle; then the title's own thread hands over the paths.
  int idle_passes = 0;
  std::function<void()> idle = [&] {
    EXPECT_EQ(journal.lines().back(), "OnFinalizePaths");
    if (++idle_passes < 3) {
      context.CallInUIThreadDeferred(idle);
      return;
    }
    std::thread([&] {
      context.CallInUIThread([&] {
        PathConfig paths;
        paths.game_data_root = "/resumed";
        app.resume(paths);
      });
    }).detach();
  };
  context.CallInUIThreadDeferred(idle);
  EXPECT_EQ(context.RunMainMessageLoop(), 0);
  EXPECT_EQ(idle_passes, 3);
  const auto lines = journal.lines();
  EXPECT_EQ((std::vector<std::string>(lines.end() - 2, lines.end())),
            (std::vector<std::string>{"ConstructRuntime(/resumed)", "LaunchModule"}));
}

TEST_F(ZixAppTest, AResumeThatFailsQuitsTheLoop) {
  app.defer_paths = true;
  app.runtime_ok = false;
  ASSERT_TRUE(app.OnInitialize());
  context.CallInUIThread([&] { app.resume(PathConfig{}); });
  EXPECT_EQ(context.RunMainMessageLoop(), 1);
  EXPECT_EQ(journal.lines().back(), "ConstructRuntime()");
}

TEST_F(ZixAppTest, AResumeAfterShutdownBeganDoesNothing) {
  app.defer_paths = true;
  ASSERT_TRUE(app.OnInitialize());
  const size_t before = journal.lines().size();
  app.shutting_down_ = true;
  app.resume(PathConfig{});
  EXPECT_EQ(journal.lines().size(), before);
  EXPECT_FALSE(context.HasQuitFromUIThread());
}

// --- Fakes of the runtime objects that teardown releases, each writing to the journal.

struct FakeWindow : zix::ui::Window {
  FakeWindow(Journal& j, std::promise<void>* presenter_cleared = nullptr, const std::thread* watcher = nullptr)
      : journal(j), presenter_cleared(presenter_cleared), watcher(watcher) {}
  ~FakeWindow() override { journal.Add("~window"); }
  void SetPresenter(zix::ui::Presenter* p) override {
    journal.Add(p ? "window.SetPresenter" : "window.SetPresenter(null)");
    if (presenter_cleared) presenter_cleared->set_value();
  }
  void RemoveListener(zix::ui::WindowListener*) override { journal.Add("window.RemoveListener"); }
  void RemoveInputListener(zix::ui::WindowInputListener*) override {
    journal.Add(watcher && watcher->joinable() ? "window.RemoveInputListener (watcher running)"
                                               : "window.RemoveInputListener");
  }
  void Set(OpenPhase phase, uint32_t width, uint32_t height, uint32_t dpi) {
    set_phase(phase);
    set_physical_size(width, height);
    set_dpi(dpi);
  }
  Journal& journal;
  std::promise<void>* presenter_cleared;
  const std::thread* watcher;
};

struct FakeImmediateDrawer : zix::ui::ImmediateDrawer {
  explicit FakeImmediateDrawer(Journal& j) : journal(j) {}
  ~FakeImmediateDrawer() override { journal.Add("~immediate"); }
  void SetPresenter(zix::ui::Presenter* p) override { journal.Add(p ? "immediate.SetPresenter" : "immediate.SetPresenter(null)"); }
  Journal& journal;
};

struct FakeImGuiDrawer : zix::ui::ImGuiDrawer {
  explicit FakeImGuiDrawer(Journal& j) : ImGuiDrawer(nullptr, 64, {}, {}), journal(j) {}
  ~FakeImGuiDrawer() override { journal.Add("~imgui"); }
  void SetPresenter(zix::ui::Presenter* p) override { journal.Add(p ? "imgui.SetPresenter" : "imgui.SetPresenter(null)"); }
  void SetImmediateDrawer(zix::ui::ImmediateDrawer* d) override {
    journal.Add(d ? "imgui.SetImmediateDrawer" : "imgui.SetImmediateDrawer(null)");
  }
  Journal& journal;
};

struct FakeDialog : zix::ui::ImGuiDialog {
  FakeDialog(Journal& j, std::string n) : journal(j), name(std::move(n)) {}
  ~FakeDialog() override { journal.Add("~" + name); }
  Journal& journal;
  std::string name;
};

struct FakeToast : zix::ui::AchievementNotificationDialog {
  explicit FakeToast(Journal& j) : journal(j) {}
  ~FakeToast() override { journal.Add("~toast"); }
  Journal& journal;
};

size_t AppOverlayBindCount() {
  size_t count = 0;
  for (const auto& bind : zix::ui::ListBinds()) {
    for (const char* id : zix::ZixApp::kBindIds) count += bind.id == id;
  }
  return count;
}

struct FakeAchievements : zix::system::AchievementManager {
  explicit FakeAchievements(Journal& j) : journal(j) {}
  void UnregisterCallback(uint64_t id) override {
    journal.Add("achievements.UnregisterCallback(" + std::to_string(id) + ") binds=" + std::to_string(AppOverlayBindCount()));
  }
  Journal& journal;
};

struct FakeKernelState : zix::system::KernelState {
  FakeKernelState(Journal& j, zix::system::AchievementManager* achievements) : KernelState(achievements), journal(j) {}
  void TerminateTitle() override {
    journal.Add("kernel.TerminateTitle");
    std::fputs("kernel: TerminateTitle\n", stderr);
  }
  void RequestTitleExit() override { journal.Add("kernel.RequestTitleExit"); }
  Journal& journal;
};

struct FakeRuntime : zix::Runtime {
  FakeRuntime(Journal& j, zix::system::KernelState* kernel) : Runtime({}, {}, {}, {}, {}), journal(j), kernel(kernel) {}
  ~FakeRuntime() override { journal.Add("~runtime"); }
  zix::system::KernelState* kernel_state() override { return kernel; }
  void set_window(zix::ui::Window* w) override { journal.Add(w ? "runtime.set_window" : "runtime.set_window(null)"); }
  void set_imgui_drawer(zix::ui::ImGuiDrawer* d) override {
    journal.Add(d ? "runtime.set_imgui_drawer" : "runtime.set_imgui_drawer(null)");
  }
  Journal& journal;
  zix::system::KernelState* kernel;
};

// An application whose runtime, window, drawers and dialogs are the fakes above.
class TeardownApp : public zix::ZixApp {
 public:
  TeardownApp(zix::ui::WindowedAppContext& context, Journal& journal)
      : ZixApp(context, "quorlan", zix::PPCImageInfo{}, ""), journal_(journal) {}

  void OnShutdown() override { journal_.Add("OnShutdown binds=" + std::to_string(AppOverlayBindCount())); }

  void Populate(zix::system::KernelState* kernel, std::promise<void>* presenter_cleared) {
    runtime_ = std::make_unique<FakeRuntime>(journal_, kernel);
    window_ = std::make_unique<FakeWindow>(journal_, presenter_cleared, &watcher_thread_);
    immediate_drawer_ = std::make_unique<FakeImmediateDrawer>(journal_);
    imgui_drawer_ = std::make_unique<FakeImGuiDrawer>(journal_);
    debug_overlay_ = std::make_unique<FakeDialog>(journal_, "debug overlay");
    console_dialog_ = std::make_unique<FakeDialog>(journal_, "console");
    settings_dialog_ = std::make_unique<FakeDialog>(journal_, "settings");
    achievements_overlay_ = std::make_unique<FakeDialog>(journal_, "achievements overlay");
    achievement_toast_ = std::make_shared<FakeToast>(journal_);
    achievement_callback_id_ = 7;
  }
  void StartWatcher(std::shared_future<void> release) {
    watcher_thread_ = std::thread([this, release] {
      release.wait();
      journal_.Add("watcher ended");
    });
  }
  uint64_t callback_id() const { return achievement_callback_id_; }
  void set_closing_grace(std::chrono::milliseconds grace) { closing_grace_ = grace; }
  FakeWindow* window() { return static_cast<FakeWindow*>(window_.get()); }
  using ZixApp::runtime_;
  using ZixApp::window_;

 private:
  Journal& journal_;
};

TEST_F(ZixAppTest, TeardownReleasesEverythingInItsOrder) {
  FakeAchievements achievements(journal);
  FakeKernelState kernel(journal, &achievements);
  std::promise<void> presenter_cleared;
  TeardownApp teardown(context, journal);
  teardown.Populate(&kernel, &presenter_cleared);
  // The watcher ends only once the window's presenter was cleared, so its end shows the join.
  teardown.StartWatcher(presenter_cleared.get_future().share());
  for (const char* id : zix::ZixApp::kBindIds) zix::ui::RegisterBind(id, "F1", "", [] {});
  zix::ui::RegisterBind("unrelated", "F2", "", [] {});

  teardown.OnDestroy();
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{
                                 "OnShutdown binds=4",
                                 "achievements.UnregisterCallback(7) binds=0",
                                 "~toast",
                                 "~achievements overlay",
                                 "~settings",
                                 "~console",
                                 "~debug overlay",
                                 "imgui.SetPresenter(null)",
                                 "imgui.SetImmediateDrawer(null)",
                                 "~imgui",
                                 "immediate.SetPresenter(null)",
                                 "~immediate",
                                 "runtime.set_window(null)",
                                 "runtime.set_imgui_drawer(null)",
                                 "window.SetPresenter(null)",
                                 "watcher ended",
                                 "window.RemoveInputListener",
                                 "window.RemoveListener",
                                 "~window",
                                 "~runtime",
                             }));
  EXPECT_EQ(teardown.callback_id(), 0u);
  EXPECT_EQ(zix::ui::ListBinds().size(), 1u);
}

TEST_F(ZixAppTest, TeardownSkipsWhatDoesNotExist) {
  TeardownApp teardown(context, journal);
  teardown.Populate(nullptr, nullptr);
  teardown.runtime_.reset();
  teardown.window_.reset();
  const size_t before = journal.lines().size();
  teardown.OnDestroy();  // no runtime to unregister the callback with, no window, no watcher
  const auto lines = journal.lines();
  EXPECT_EQ((std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end())),
            (std::vector<std::string>{"OnShutdown binds=0", "~toast", "~achievements overlay", "~settings", "~console",
                                      "~debug overlay", "imgui.SetPresenter(null)", "imgui.SetImmediateDrawer(null)",
                                      "~imgui", "immediate.SetPresenter(null)", "~immediate"}));
  EXPECT_EQ(teardown.callback_id(), 0u);
}

// Writes what it was given only when flushed.
class FlushOnlySink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    buffer_.append(formatted.data(), formatted.size());
  }
  void flush_() override {
    std::fprintf(stderr, "flushed: %s", buffer_.c_str());
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

TEST_F(ZixAppTest, ClosingTheWindowAsksTheTitleToExitAndTearsDownInOrderOnceItHas) {
  FakeAchievements achievements(journal);
  FakeKernelState kernel(journal, &achievements);
  TeardownApp app(context, journal);
  app.Populate(&kernel, nullptr);
  std::promise<void> title_end;
  app.StartWatcher(title_end.get_future().share());
  zix::ui::UIEvent event;
  app.OnClosing(event);  // returns: nothing is ended from here
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"kernel.RequestTitleExit"}));
  title_end.set_value();
  const auto start = std::chrono::steady_clock::now();
  app.OnDestroy();  // joins the watcher, then the closing timer without waiting out its grace
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const std::vector<std::string> lines = journal.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "watcher ended"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "kernel.TerminateTitle"), lines.end());
}

TEST_F(ZixAppTest, ATitleThatDoesNotExitWithinTheGraceIsTerminatedAndTheProcessEndsWithZero) {
  auto statement = [&] {
    FakeAchievements achievements(journal);
    FakeKernelState kernel(journal, &achievements);
    struct NoTeardown : TeardownApp {
      using TeardownApp::TeardownApp;
      void OnShutdown() override { std::abort(); }  // OnDestroy must not run
    } app(context, journal);
    app.Populate(&kernel, nullptr);
    app.set_closing_grace(std::chrono::milliseconds(50));
    std::promise<void> never;
    app.StartWatcher(never.get_future().share());
    auto sink = std::make_shared<FlushOnlySink>();
    sink->set_pattern("%v");
    zix::AddSink(sink);
    zix::ui::UIEvent event;
    app.OnClosing(event);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::abort();  // the closing timer ends the process before this
  };
  EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
              "flushed: Window closing, shutting down\\.\\.\\.\nAsked the title to exit\n"
              "The title did not exit within 50 ms of the request\n.*kernel: TerminateTitle.*"
              "flushed: Title terminated; hard-exiting process\\.");
}

TEST_F(ZixAppTest, ClosingTheWindowWithoutARunningTitleEndsTheMessageLoop) {
  FakeAchievements achievements(journal);
  FakeKernelState kernel(journal, &achievements);
  TeardownApp app(context, journal);
  app.Populate(&kernel, nullptr);
  zix::ui::UIEvent event;
  app.OnClosing(event);
  EXPECT_TRUE(context.HasQuitFromUIThread());
  EXPECT_TRUE(journal.lines().empty());
}

// Window and input handlers.
class HandlerApp : public zix::ZixApp {
 public:
  HandlerApp(zix::ui::WindowedAppContext& context, Journal& journal)
      : ZixApp(context, "quorlan", zix::PPCImageInfo{}, ""), journal_(journal) {}
  void OnWindowResized(uint32_t w, uint32_t h) override { journal_.Add(fmt::format("resized {}x{}", w, h)); }
  void OnWindowPixelSizeChanged(uint32_t w, uint32_t h) override { journal_.Add(fmt::format("pixels {}x{}", w, h)); }
  bool OnWindowCloseRequested() override {
    journal_.Add("close requested");
    return false;
  }
  void OnWindowFocusChanged(bool focused) override { journal_.Add(focused ? "focus" : "no focus"); }
  void OnDpiScaleChanged(float scale) override { journal_.Add(fmt::format("scale {}", scale)); }
  void OnWindowMinimized() override { journal_.Add("minimized"); }
  void OnWindowRestored() override { journal_.Add("restored"); }
  FakeWindow* MakeWindow() {
    window_ = std::make_unique<FakeWindow>(journal_);
    return static_cast<FakeWindow*>(window_.get());
  }
  void DropWindow() { window_.reset(); }

 private:
  Journal& journal_;
};

TEST_F(ZixAppTest, HandlersReportSizesInPixelsAndInReferenceDpi) {
  HandlerApp handler(context, journal);
  zix::ui::UISetupEvent setup;
  zix::ui::UIEvent plain;
  handler.OnResize(setup);  // no window: nothing
  handler.OnDpiChanged(setup);

  FakeWindow* window = handler.MakeWindow();
  window->Set(zix::ui::Window::OpenPhase::kOpen, 1920, 1080, 144);
  handler.OnResize(setup);
  handler.OnDpiChanged(setup);
  window->Set(zix::ui::Window::OpenPhase::kOpen, 1001, 3, 192);  // logical sizes round up
  handler.OnResize(setup);
  window->Set(zix::ui::Window::OpenPhase::kOpen, 800, 600, 0);  // no DPI reported: the reference
  handler.OnResize(setup);
  handler.OnDpiChanged(setup);
  window->Set(zix::ui::Window::OpenPhase::kClosed, 800, 600, 96);  // closed: no size
  handler.OnResize(setup);
  handler.OnGotFocus(setup);
  handler.OnLostFocus(setup);
  handler.OnMinimized(plain);
  handler.OnRestored(plain);
  handler.OnCloseRequested(plain);
  handler.DropWindow();

  const auto lines = journal.lines();
  EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.end() - 1)),
            (std::vector<std::string>{"pixels 1920x1080", "resized 1280x720", "scale 1.5", "pixels 1001x3",
                                      "resized 501x2", "pixels 800x600", "resized 800x600", "scale 1", "pixels 0x0",
                                      "resized 0x0", "focus", "no focus", "minimized", "restored", "close requested"}));
}

TEST_F(ZixAppTest, KeyDownRunsTheKeyBinds) {
  int toggles = 0;
  zix::ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [&] { ++toggles; });
  HandlerApp handler(context, journal);
  zix::ui::KeyEvent f3;
  f3.key = "F3";
  handler.OnKeyDown(f3);
  EXPECT_TRUE(f3.handled);
  zix::ui::KeyEvent f4;
  f4.key = "F4";
  handler.OnKeyDown(f4);
  EXPECT_FALSE(f4.handled);
  zix::ui::KeyEvent repeat = f3;
  repeat.repeat = true;
  repeat.handled = false;
  handler.OnKeyDown(repeat);
  EXPECT_EQ(toggles, 1);
}

}  // namespace
