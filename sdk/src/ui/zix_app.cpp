#include "sdk/src/ui/zix_app.h"

#include <cstdlib>

#include "runtime/cvar/flag.h"
#include "runtime/system/input_system.h"
#include "runtime/system/kernel_state.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/key_binds.h"
#include "sdk/src/ui/quit_signals.h"

namespace zix {

namespace {

// A physical size in the window's current DPI measured in the reference DPI, rounded up.
uint32_t LogicalSize(uint32_t physical, uint32_t reference_dpi, uint32_t current_dpi) {
  const uint64_t current = current_dpi != 0 ? current_dpi : reference_dpi;
  return static_cast<uint32_t>((uint64_t{physical} * reference_dpi + current - 1) / current);
}

}  // namespace

ZixApp::ZixApp(ui::WindowedAppContext& app_context, std::string name, PPCImageInfo image_info,
               std::string positional_options_usage)
    : WindowedApp(app_context, std::move(name), std::move(positional_options_usage)),
      image_info_(std::move(image_info)) {}

// OnDestroy has joined the watcher thread; the members go in reverse order of declaration.
ZixApp::~ZixApp() = default;

bool ZixApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!SetupPresentation()) return false;
  std::optional<PathConfig> paths = OnFinalizePaths(path_config_, MakeResumeCallback());
  if (!paths) return true;  // the title resumes start-up later, from the message loop
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

std::function<void(PathConfig)> ZixApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (shutting_down_.load()) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      // A failed start-up ends the program with 1, whichever path it took.
      app_context().QuitFromUIThread(1);
    }
  };
}

std::optional<PathConfig> ZixApp::OnFinalizePaths(const PathConfig& paths, std::function<void(PathConfig)>) {
  return paths;
}

std::unique_ptr<ui::ImmediateDrawer> ZixApp::OnCreateImmediateDrawer() { return nullptr; }

system::AchievementManager* ZixApp::achievements() { return runtime_->kernel_state()->achievement_manager(); }

void ZixApp::OnKeyDown(ui::KeyEvent& e) { ui::ProcessKeyEvent(e); }

void ZixApp::OnCloseRequested(ui::UIEvent&) { OnWindowCloseRequested(); }

void ZixApp::OnResize(ui::UISetupEvent&) {
  if (!window_) return;
  uint32_t width = 0;
  uint32_t height = 0;
  if (window_->IsOpen()) {
    width = window_->physical_width();
    height = window_->physical_height();
  }
  OnWindowPixelSizeChanged(width, height);
  const uint32_t reference = window_->reference_dpi();
  OnWindowResized(LogicalSize(width, reference, window_->dpi()), LogicalSize(height, reference, window_->dpi()));
}

void ZixApp::OnDpiChanged(ui::UISetupEvent&) {
  if (!window_) return;
  const uint32_t reference = window_->reference_dpi();
  const uint32_t current = window_->dpi() != 0 ? window_->dpi() : reference;
  OnDpiScaleChanged(static_cast<float>(current) / static_cast<float>(reference));
}

void ZixApp::OnGotFocus(ui::UISetupEvent&) { OnWindowFocusChanged(true); }
void ZixApp::OnLostFocus(ui::UISetupEvent&) { OnWindowFocusChanged(false); }
void ZixApp::OnMinimized(ui::UIEvent&) { OnWindowMinimized(); }
void ZixApp::OnRestored(ui::UIEvent&) { OnWindowRestored(); }

void ZixApp::OnClosing(ui::UIEvent&) {
  CoreLog().info("Window closing, shutting down...");
  BeginShutdown();
}

void ZixApp::OnInterrupted(int signal) {
  CoreLog().info("Interrupted ({})", ui::QuitSignals::Name(signal));
  BeginShutdown();
}

void ZixApp::OnDisplayLost(const std::string& reason) {
  CoreLog().error("{}; shutting down", reason);
  quit_exit_code_.store(1);
  BeginShutdown();
}

void ZixApp::BeginShutdown() {
  shutting_down_.store(true);
  system::KernelState* kernel = runtime_ ? runtime_->kernel_state() : nullptr;
  bool running = false;
  {
    std::lock_guard lock(closing_mutex_);
    running = watcher_thread_.joinable() && !title_ended_;
  }
  if (kernel == nullptr || !running) {
    // No title runs: the message loop ends and the orderly teardown follows.
    app_context().QuitFromUIThread(quit_exit_code_.load());
    return;
  }
  // The title ends its frame loop and joins its threads; the watcher then ends the message loop.
  kernel->RequestTitleExit();
  CoreLog().info("Asked the title to exit");
  if (closing_timer_.joinable()) return;
  closing_timer_ = std::thread([this, kernel] {
    std::unique_lock lock(closing_mutex_);
    if (closing_cv_.wait_for(lock, closing_grace_, [this] { return title_ended_; })) return;
    lock.unlock();
    CoreLog().warn("The title did not exit within {} ms of the request", closing_grace_.count());
    kernel->TerminateTitle();
    CoreLog().info("Title terminated; hard-exiting process.");
    FlushLogging();
    // Last resort: the title's threads could not be joined, so nothing may be torn down under them.
    std::_Exit(quit_exit_code_.load());
  });
}

void ZixApp::NoteTitleEnded() {
  {
    std::lock_guard lock(closing_mutex_);
    title_ended_ = true;
  }
  closing_cv_.notify_all();
}

void ZixApp::OnDestroy() {
  OnShutdown();

  for (const char* id : kBindIds) ui::UnregisterBind(id);
  if (fullscreen_callback_id_ != 0) {
    cvar::UnregisterChangeCallback("fullscreen", fullscreen_callback_id_);
    fullscreen_callback_id_ = 0;
  }

  if (achievement_callback_id_ != 0) {
    if (runtime_ && runtime_->kernel_state()) {
      runtime_->kernel_state()->achievement_manager()->UnregisterCallback(achievement_callback_id_);
    }
    achievement_callback_id_ = 0;
  }

  {
    // The input thread may be asking IsGameInputActive until the runtime goes.
    std::lock_guard lock(overlay_mutex_);
    achievement_toast_.reset();
    achievements_overlay_.reset();
    settings_dialog_.reset();
    console_dialog_.reset();
    debug_overlay_.reset();

    if (imgui_drawer_) {
      imgui_drawer_->SetPresenter(nullptr);
      imgui_drawer_->SetImmediateDrawer(nullptr);
      imgui_drawer_.reset();
    }
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }
  if (runtime_) {
    runtime_->set_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
  }
  if (window_) window_->SetPresenter(nullptr);

  if (watcher_thread_.joinable()) watcher_thread_.join();
  if (closing_timer_.joinable()) {
    NoteTitleEnded();
    closing_timer_.join();
  }

  if (window_) {
    // The input system's keyboard and controller source listens to the window: it goes first.
    if (runtime_ && runtime_->input_system() != nullptr) runtime_->input_system()->AttachWindow(nullptr);
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
    window_.reset();
  }
  runtime_.reset();
}

}  // namespace zix
