// ZixApp::LaunchModule: the console main thread started from the message loop, and the watcher
// that ends the loop when the console code ends.
#include <memory>

#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/system/graphics_system.h"
#include "runtime/system/kernel_state.h"
#include "runtime/system/xthread.h"
#include "sdk/src/ui/zix_app.h"

namespace zix {

void ZixApp::LaunchModule() {
  app_context().CallInUIThreadDeferred([this] { RunLaunch(); });
}

void ZixApp::RunLaunch() {
  // Asked to quit before the launch (a signal, the window closed): start-up ends here.
  if (shutting_down_.load()) return;
  if (!achievement_toast_) achievement_toast_ = CreateAchievementNotificationDialog();
  system::KernelState* kernel = runtime_ ? runtime_->kernel_state() : nullptr;
  if (achievement_toast_ && achievement_callback_id_ == 0 && kernel != nullptr) {
    std::weak_ptr<ui::AchievementNotificationDialog> toast = achievement_toast_;
    achievement_callback_id_ = kernel->achievement_manager()->RegisterNotificationCallback(
        [toast](const system::AchievementEvent& event) {
          if (auto shown = toast.lock()) shown->ShowAchievement(event);
        });
  }

  OnPreLaunchModule();

  system::XThread* thread = runtime_ ? runtime_->PrepareModuleLaunch() : nullptr;
  if (thread == nullptr) {
    CoreLog().error("Failed to launch module");
    app_context().QuitFromUIThread(1);  // a failed start-up ends the program with 1
    return;
  }

  system::GraphicsSystem* graphics = runtime_->graphics_system();
  if (graphics != nullptr && !runtime_->cache_root().empty()) {
    const uint32_t title_id = kernel->title_id();
    if (title_id != 0) {
      CoreLog().info("Initializing shader storage for title {:08X}...", title_id);
      graphics->InitializeShaderStorage(runtime_->cache_root(), title_id, true);
    }
  }

  OnPostLaunchModule(thread);
  thread->Resume(nullptr);

  // The watcher owns the thread's reference from here on.
  watcher_thread_ = std::thread([this, thread] {
    thread->Wait(0, 0, 0, nullptr);
    NoteTitleEnded();
    OnGuestThreadExit(thread);
    CoreLog().info("Execution complete");
    // Also after closing: the title was asked to exit, and its end ends the message loop.
    app_context().CallInUIThread([this] { app_context().QuitFromUIThread(quit_exit_code_.load()); });
    thread->Release();
  });
}

}  // namespace zix
