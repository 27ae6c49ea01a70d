// ZixApp's presentation: the runtime configuration's graphics system, the main window, the overlays
// and their key binds, the full-screen flag and the rule that decides whether the game gets input.
#include <imgui.h>

#include "runtime/audio/sdl_audio_system.h"
#include "runtime/cvar/flag.h"
#include "runtime/input/default_input_system.h"
#include "runtime/kernel/kernel_init.h"
#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/system/gpu_plugin.h"
#include "runtime/system/graphics_system.h"
#include "runtime/system/kernel_state.h"
#include "runtime/ui/achievement_toast_dialog.h"
#include "runtime/ui/achievements_overlay_dialog.h"
#include "runtime/ui/console_dialog.h"
#include "runtime/ui/debug_overlay_dialog.h"
#include "runtime/ui/display_flags.h"
#include "runtime/ui/key_binds.h"
#include "runtime/ui/message_box.h"
#include "runtime/ui/presenter.h"
#include "runtime/ui/settings_dialog.h"
#include "sdk/src/ui/gpu_plugin_flag.h"
#include "sdk/src/ui/zix_app.h"
#include "runtime/kernel/notification.h"

namespace zix {

namespace {

constexpr uint32_t kWindowWidth = 1280;
constexpr uint32_t kWindowHeight = 720;
constexpr const char* kTitleSuffix = "[zixkit-v0.10.0-Release]";
// The ImGui drawer's place among input listeners and overlays: after the application (order 0),
// so the key binds see keys first.
constexpr int kImGuiDrawerOrder = 64;

}  // namespace

bool ZixApp::SetupPresentation() {
  runtime_config_.gpu_plugin_name = GpuPluginFlag();
  runtime_config_.audio_factory = [](runtime::FunctionDispatcher* dispatcher) {
    return audio::sdl::SDLAudioSystem::Create(dispatcher);
  };
  runtime_config_.input_factory = [](bool tool_mode) { return input::CreateDefaultInputSystem(tool_mode); };
  runtime_config_.kernel_initializer = kernel::InitializeKernel;

  OnPreSetup(runtime_config_);

  if (!runtime_config_.graphics_system && !runtime_config_.gpu_plugin_name.empty()) {
    runtime_config_.graphics_system = system::LoadGpuPlugin(runtime_config_.gpu_plugin_name, "any");
    if (!runtime_config_.graphics_system) {
      const std::string message =
          fmt::format("Failed to load GPU plugin '{}'. See log for details.", runtime_config_.gpu_plugin_name);
      CoreLog().error("{}", message);
      ui::ShowSimpleMessageBox(ui::MessageBoxType::kError, message);
      return false;
    }
  }

  system::GraphicsSystem* graphics = runtime_config_.graphics_system.get();
  if (graphics != nullptr) {
    const uint32_t status = graphics->SetupPresentation(app_context());
    if (kernel::IsFailure(status)) {
      CoreLog().error("Graphics presentation setup failed: {:08X}", status);
      return false;
    }
  }

  window_ = ui::Window::Create(app_context(), name(), kWindowWidth, kWindowHeight);
  if (!window_) {
    CoreLog().error("Failed to create window");
    return false;
  }
  window_->SetTitle(name() + " " + kTitleSuffix);
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  if (cvars::fullscreen) window_->SetFullscreen(true);
  fullscreen_callback_id_ = cvar::RegisterChangeCallback(
      "fullscreen", [this](std::string_view, std::string_view value) { OnFullscreenFlagChanged(value); });
  window_->Open();

  if (graphics != nullptr) {
    ui::Presenter* presenter = graphics->presenter();
    if (presenter == nullptr) return true;  // a window without overlays
    if (system::GraphicsProvider* provider = graphics->provider()) {
      immediate_drawer_ = provider->CreateImmediateDrawer();
      if (immediate_drawer_) {
        immediate_drawer_->SetPresenter(presenter);
        SetupOverlays(presenter, immediate_drawer_.get());
      }
    }
    window_->SetPresenter(presenter);
  } else {
    immediate_drawer_ = OnCreateImmediateDrawer();
    if (immediate_drawer_) SetupOverlays(nullptr, immediate_drawer_.get());
  }
  return true;
}

void ZixApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* drawer) {
  {
    std::lock_guard lock(overlay_mutex_);
    imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
        window_.get(), kImGuiDrawerOrder, [this](ImFontAtlas* atlas) { OnConfigureFonts(atlas); },
        [this](ImGuiStyle& style, ui::Style& ui_style) { OnConfigureStyle(style, ui_style); });
  }
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(drawer);

  ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay", [this] {
    ToggleOverlay(debug_overlay_, [this] {
      return std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), frame_stats_provider_);
    });
  });
  ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay", [this] {
    ToggleOverlay(console_dialog_, [this] { return std::make_unique<ui::ConsoleDialog>(imgui_drawer_.get(), log_sink_); });
  });
  ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] {
    ToggleOverlay(settings_dialog_,
                  [this] { return std::make_unique<ui::SettingsDialog>(imgui_drawer_.get(), config_path_); });
  });
  ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay",
                   [this] { ToggleOverlay(achievements_overlay_, [this] { return CreateAchievementsOverlay(); }); });

  OnCreateDialogs(imgui_drawer_.get());
}

void ZixApp::ToggleOverlay(std::unique_ptr<ui::ImGuiDialog>& slot,
                           const std::function<std::unique_ptr<ui::ImGuiDialog>()>& create) {
  std::unique_ptr<ui::ImGuiDialog> made = slot ? nullptr : create();
  std::unique_ptr<ui::ImGuiDialog> closed;
  bool openBefore = false;
  bool openAfter = false;
  {
    std::lock_guard lock(overlay_mutex_);
    const auto anyOpen = [this] {
      return debug_overlay_ || console_dialog_ || settings_dialog_ || achievements_overlay_;
    };
    openBefore = anyOpen();
    closed = std::move(slot);
    slot = std::move(made);
    openAfter = anyOpen();
  }
  // The title hears of the system interface as the console tells it: shown while any overlay is.
  if (openBefore != openAfter) kernel::PostNotification(kernel::kNotifySystemUi, openAfter ? 1 : 0);
  // `closed` goes here, outside the lock.
}

std::unique_ptr<ui::ImGuiDialog> ZixApp::CreateAchievementsOverlay() {
  if (!runtime_ || runtime_->kernel_state() == nullptr || !imgui_drawer_ || !immediate_drawer_) return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get(),
                                                         runtime_->kernel_state()->achievement_manager());
}

std::unique_ptr<ui::AchievementNotificationDialog> ZixApp::CreateAchievementNotificationDialog() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get());
}

void ZixApp::SetGuestFrameStats(std::function<ui::FrameStats()> provider) {
  frame_stats_provider_ = std::move(provider);
  if (auto* overlay = dynamic_cast<ui::DebugOverlayDialog*>(debug_overlay_.get())) {
    overlay->SetProvider(frame_stats_provider_);
  }
}

void ZixApp::OnFullscreenFlagChanged(std::string_view value) {
  // Exactly these texts switch full screen on; any other text, "True" included, switches it off.
  const bool on = value == "true" || value == "yes" || value == "1";
  auto apply = [this, on] {
    if (window_) window_->SetFullscreen(on);
  };
  // The window belongs to the UI thread; a change reported from elsewhere is handed to it.
  if (app_context().IsInUIThread()) {
    apply();
  } else {
    app_context().CallInUIThread(apply);
  }
}

bool ZixApp::IsGameInputActive() const {
  std::lock_guard lock(overlay_mutex_);
  const bool overlay_open = debug_overlay_ || console_dialog_ || settings_dialog_ || achievements_overlay_;
  if (!overlay_open) return true;
  return !(imgui_drawer_ && imgui_drawer_->WantsCaptureMouse());
}

}  // namespace zix
