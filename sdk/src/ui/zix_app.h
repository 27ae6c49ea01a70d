// The application base of a title carried over the runtime: start-up (environment, presentation,
// runtime, launch), the window and input handlers, the hard exit when the window closes and the
// orderly teardown after the message loop. A title derives from it and overrides the hooks.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "runtime/cpu/image_info.h"
#include "runtime/system/achievement_manager.h"
#include "runtime/logging/log_capture_sink.h"
#include "runtime/runtime.h"
#include "runtime/ui/drawers.h"
#include "runtime/ui/frame_stats.h"
#include "runtime/ui/imgui_dialog.h"
#include "runtime/ui/ui_event.h"
#include "runtime/runtime_config.h"
#include "runtime/ui/window.h"
#include "sdk/src/ui/path_config.h"
#include "sdk/src/ui/windowed_app.h"

struct ImFontAtlas;
struct ImGuiStyle;

namespace zix {

namespace system {
class XThread;
}
namespace ui {
class Presenter;
class Style;
}  // namespace ui

class ZixApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  // The ids of the overlay key binds, unregistered at teardown.
  static constexpr const char* kBindIds[] = {"bind_debug_overlay", "bind_console", "bind_settings",
                                             "bind_achievements"};

  ~ZixApp() override;

  bool OnInitialize() override;
  void OnDestroy() override;

  // The callback that resumes a deferred start-up with the final paths (OnFinalizePaths).
  std::function<void(PathConfig)> MakeResumeCallback();

  // The achievement manager of the current runtime; the runtime must exist.
  system::AchievementManager* achievements();

  const PPCImageInfo& image_info() const { return image_info_; }

  // The source of the debug overlay's statistics, for a host application that has them; an open
  // debug overlay switches to it at once.
  void SetGuestFrameStats(std::function<ui::FrameStats()> provider);

  // Whether the game receives input: always while no overlay is open; with one open, only while the
  // pointer is not over an overlay. Safe on any thread (the input system asks from its own).
  bool IsGameInputActive() const;

  // A quit signal or a lost display: the title is asked to exit, as when the window closes (a lost
  // display then ends the program with exit code 1).
  void OnInterrupted(int signal) override;
  void OnDisplayLost(const std::string& reason) override;

  // Window listener and input listener handlers, on the UI thread.
  void OnClosing(ui::UIEvent& e) override;
  void OnCloseRequested(ui::UIEvent& e) override;
  void OnResize(ui::UISetupEvent& e) override;
  void OnDpiChanged(ui::UISetupEvent& e) override;
  void OnGotFocus(ui::UISetupEvent& e) override;
  void OnLostFocus(ui::UISetupEvent& e) override;
  void OnMinimized(ui::UIEvent& e) override;
  void OnRestored(ui::UIEvent& e) override;
  void OnKeyDown(ui::KeyEvent& e) override;

 protected:
  ZixApp(ui::WindowedAppContext& app_context, std::string name, PPCImageInfo image_info,
         std::string positional_options_usage);

  // Hooks for the title, in the order a successful start-up reaches them.
  virtual void OnPreSetup(RuntimeConfig&) {}
  virtual void OnLoadXexImage(std::string& /*name*/) {}
  virtual void OnPostSetup() {}
  virtual void OnCreateDialogs(ui::ImGuiDrawer*) {}
  virtual void OnShutdown() {}
  virtual void OnConfigurePaths(PathConfig&) {}
  // The final paths, or nothing to defer start-up until the title calls `resume` with them.
  virtual std::optional<PathConfig> OnFinalizePaths(const PathConfig& paths, std::function<void(PathConfig)> resume);
  virtual void OnConfigureFonts(ImFontAtlas*) {}
  virtual void OnConfigureStyle(ImGuiStyle&, ui::Style&) {}
  virtual void OnPostInitLogging() {}
  virtual void OnPostLoadXexImage() {}
  virtual void OnPreLaunchModule() {}
  virtual void OnPostLaunchModule(system::XThread*) {}
  virtual void OnGuestThreadExit(system::XThread*) {}
  virtual std::unique_ptr<ui::ImmediateDrawer> OnCreateImmediateDrawer();
  virtual void OnWindowResized(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual void OnWindowPixelSizeChanged(uint32_t /*width*/, uint32_t /*height*/) {}
  virtual bool OnWindowCloseRequested() { return true; }
  virtual void OnWindowFocusChanged(bool /*focused*/) {}
  virtual void OnDpiScaleChanged(float /*scale*/) {}
  virtual void OnWindowMinimized() {}
  virtual void OnWindowRestored() {}
  // The achievements overlay for the F7 bind; null before the runtime (or without overlays).
  virtual std::unique_ptr<ui::ImGuiDialog> CreateAchievementsOverlay();
  // The achievement notification dialog made at launch; null without overlays or runtime.
  virtual std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementNotificationDialog();

  // The console name of the executable loaded unless OnLoadXexImage changes it.
  static constexpr const char* kDefaultExecutableName = "game:\\default.xex";

  // The start-up steps.
  // Folders, configuration file and logging; false, reported as a bad flag, when the log file the
  // user named cannot be made because its folder is missing.
  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime(const PathConfig& paths);
  // The game data checks of ConstructRuntime, made before anything is built: the game data folder
  // is given and exists, and the executable `executable_name` is a file there whose header is
  // sound. Reports the first problem as ConstructRuntime would (a damaged header by its file).
  // A title calls it to name these problems before checks of its own.
  bool CheckGameData(const PathConfig& paths, const std::string& executable_name);
  virtual bool SetupPresentation();
  virtual void LaunchModule();

  // The ImGui drawer over `presenter` and `drawer`, the overlay key binds and the title's dialogs.
  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* drawer);

  PPCImageInfo image_info_;
  PathConfig path_config_;
  RuntimeConfig runtime_config_;
  std::filesystem::path game_data_root_;
  std::filesystem::path user_data_root_;
  std::filesystem::path update_data_root_;
  std::filesystem::path cache_root_;
  std::filesystem::path metadata_root_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<ui::Window> window_;
  std::thread watcher_thread_;
  std::atomic<bool> shutting_down_{false};
  // Closing asks the title to exit; when it has not ended within closing_grace_, the closing
  // timer ends the process as a last resort.
  std::thread closing_timer_;
  std::mutex closing_mutex_;
  std::condition_variable closing_cv_;
  bool title_ended_ = false;  // under closing_mutex_
  std::chrono::milliseconds closing_grace_{10000};
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::shared_ptr<LogCaptureSink> log_sink_;
  std::unique_ptr<ui::ImGuiDialog> debug_overlay_;
  std::unique_ptr<ui::ImGuiDialog> console_dialog_;
  std::unique_ptr<ui::ImGuiDialog> settings_dialog_;
  std::unique_ptr<ui::ImGuiDialog> achievements_overlay_;
  std::shared_ptr<ui::AchievementNotificationDialog> achievement_toast_;
  uint64_t achievement_callback_id_ = 0;
  std::function<ui::FrameStats()> frame_stats_provider_;
  std::filesystem::path config_path_;

 private:
  // Creates the dialog of `slot` when it is empty, destroys it when it exists.
  void ToggleOverlay(std::unique_ptr<ui::ImGuiDialog>& slot,
                     const std::function<std::unique_ptr<ui::ImGuiDialog>()>& create);
  void OnFullscreenFlagChanged(std::string_view value);
  // Watcher thread: the console main thread has ended.
  void NoteTitleEnded();
  // UI thread: asks a running title to exit (the message loop ends once it has), or ends the message
  // loop when none runs; a launch not yet started then never starts.
  void BeginShutdown();

  // The exit code once the program ends in order: 1 after a lost display.
  std::atomic<int> quit_exit_code_{0};

  uint64_t fullscreen_callback_id_ = 0;
  // Guards the four overlay slots and the ImGui drawer against IsGameInputActive on other threads.
  mutable std::mutex overlay_mutex_;
  // The launch itself, run by the message loop.
  void RunLaunch();
};

}  // namespace zix
