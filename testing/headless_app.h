// A ZixApp for tests without a window: presentation succeeds without opening one, the image
// description carries the global function table, and the hooks are recorded. Header-only.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/cpu/function_registry.h"
#include "sdk/src/ui/zix_app.h"

namespace testing_support {

class HeadlessApp : public zix::ZixApp {
 public:
  explicit HeadlessApp(zix::ui::WindowedAppContext& context, zix::PPCImageInfo info = DefaultImageInfo())
      : ZixApp(context, "quorlan", std::move(info), "") {}

  static zix::PPCImageInfo DefaultImageInfo() {
    zix::PPCImageInfo info;
    info.code_base = 0x82080000;
    info.code_size = 0x3A8A2C;
    info.image_base = 0x82000000;
    info.image_size = 0x540000;
    info.func_mappings = guest::FunctionRegistry::Global().table();
    return info;
  }

  // The executable's name that OnLoadXexImage substitutes; empty keeps it.
  std::string xex_name;
  // Run on the UI thread before the console main thread is prepared.
  std::function<void()> before_launch;

  std::vector<std::string> hooks() {
    std::lock_guard lock(mutex_);
    return hooks_;
  }

  using ZixApp::achievement_callback_id_;
  using ZixApp::achievement_toast_;
  using ZixApp::ConstructRuntime;
  using ZixApp::LaunchModule;
  using ZixApp::runtime_;
  using ZixApp::runtime_config_;
  using ZixApp::shutting_down_;

 protected:
  bool SetupPresentation() override { return true; }
  void OnLoadXexImage(std::string& name) override {
    Add("OnLoadXexImage(" + name + ")");
    if (!xex_name.empty()) name = xex_name;
  }
  void OnPostLoadXexImage() override { Add("OnPostLoadXexImage"); }
  void OnPostSetup() override { Add("OnPostSetup"); }
  void OnPreLaunchModule() override {
    Add("OnPreLaunchModule");
    if (before_launch) before_launch();
  }
  void OnPostLaunchModule(zix::system::XThread* thread) override {
    Add(thread != nullptr ? "OnPostLaunchModule(thread)" : "OnPostLaunchModule(null)");
  }
  void OnGuestThreadExit(zix::system::XThread* thread) override {
    Add(thread != nullptr ? "OnGuestThreadExit(thread)" : "OnGuestThreadExit(null)");
  }

 private:
  void Add(std::string line) {
    std::lock_guard lock(mutex_);
    hooks_.push_back(std::move(line));
  }
  std::mutex mutex_;
  std::vector<std::string> hooks_;
};

}  // namespace testing_support
