// ZixApp::ConstructRuntime: the runtime built with the final folders, set up with the image
// description and the runtime configuration, and the console executable loaded.
#include <system_error>

#include <fmt/format.h>

#include "runtime/kernel/crt_heap.h"
#include "runtime/kernel/status.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/system/input_system.h"
#include "runtime/system/xex_header.h"
#include "sdk/src/ui/startup_failure.h"
#include "sdk/src/ui/zix_app.h"

namespace zix {

namespace {

namespace fs = std::filesystem;

// The host file behind a console name: "game:\" and "d:\" name the game data folder; any other
// name is taken as a path inside it.
fs::path HostExecutablePath(const fs::path& game_data_root, const std::string& name) {
  std::string relative = name;
  if (name.starts_with("game:\\")) {
    relative = name.substr(6);
  } else if (name.starts_with("d:\\")) {
    relative = name.substr(3);
  }
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  return game_data_root / relative;
}

// Whether the game data folder is given and is a folder; otherwise reports which.
bool GameDataRootPresent(const PathConfig& paths) {
  std::error_code ec;
  if (paths.game_data_root.empty()) {
    ReportStartupFailure("--game_data_root was not provided.");
    return false;
  }
  if (!fs::is_directory(paths.game_data_root, ec)) {
    ReportStartupFailure(fmt::format("--game_data_root does not exist: {}", paths.game_data_root.string()));
    return false;
  }
  return true;
}

// Whether the executable's host file is a plain file; otherwise reports it missing.
bool ExecutableFilePresent(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    ReportStartupFailure(fmt::format("Entrypoint XEX not found: {}", file.string()));
    return false;
  }
  return true;
}

}  // namespace

bool ZixApp::CheckGameData(const PathConfig& paths, const std::string& executable_name) {
  if (!GameDataRootPresent(paths)) return false;
  const fs::path file = HostExecutablePath(paths.game_data_root, executable_name);
  if (!ExecutableFilePresent(file)) return false;
  std::string problem;
  if (!system::ReadExecutableHeader(file, &problem)) {
    ReportStartupFailure(problem);
    return false;
  }
  return true;
}

bool ZixApp::ConstructRuntime(const PathConfig& paths) {
  if (!GameDataRootPresent(paths)) return false;

  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;

  runtime_.reset();
  runtime_ = std::make_unique<Runtime>(paths.game_data_root, paths.user_data_root, paths.update_data_root,
                                       paths.cache_root, paths.metadata_root);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());

  const u32 status = runtime_->Setup(image_info_, std::move(runtime_config_));
  if (kernel::IsFailure(status)) {
    CoreLog().error("Runtime setup failed: {:08X}", status);
    return false;
  }

  system::IInputSystem* input = runtime_->input_system();
  if (window_ && input != nullptr) input->AttachWindow(window_.get());
  if (image_info_.post_setup_hook) image_info_.post_setup_hook(runtime_->kernel_state());
  if (imgui_drawer_ && input != nullptr) {
    input->SetActiveCallback([this] { return IsGameInputActive(); });
  }

  std::string name = kDefaultExecutableName;
  OnLoadXexImage(name);
  if (!ExecutableFilePresent(HostExecutablePath(paths.game_data_root, name))) return false;
  const u32 load_status = runtime_->LoadXexImage(name);
  if (kernel::IsFailure(load_status)) {
    ReportStartupFailure(fmt::format("Failed to load XEX ({}): {:08X}", name, load_status));
    return false;
  }
  OnPostLoadXexImage();

  if (image_info_.init_crt_heap && !kernel::crt::InitHeap(cvars::zixcrt_heap_size_mb, runtime_->memory())) {
    CoreLog().error("Failed to initialize zixcrt heap");
    return false;
  }

  OnPostSetup();
  return true;
}

}  // namespace zix
