// The first start-up step: folders from the flags, the configuration file, then logging.
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "runtime/cvar/flag_sources.h"
#include "runtime/filesystem/folders.h"
#include "runtime/filesystem/path_flags.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/logging/logging_flags.h"
#include "sdk/src/ui/zix_app.h"

namespace zix {

bool ZixApp::SetupEnvironment() {
  // The folder flags are read before the configuration file is loaded, so that only the command
  // line and the environment choose the folders.
  const std::filesystem::path exe = filesystem::GetExecutableFolder();
  const std::filesystem::path game = cvars::game_data_root;
  std::filesystem::path user = cvars::user_data_root;
  if (user.empty()) user = filesystem::GetUserFolder() / name_;
  const std::filesystem::path update = cvars::update_data_root;
  std::filesystem::path cache = cvars::cache_root;
  if (cache.empty()) cache = user / "cache";
  const std::filesystem::path metadata = cvars::metadata_root;
  const std::filesystem::path config = exe / (name_ + ".toml");

  PathConfig paths{game, user, update, cache, metadata, config};
  OnConfigurePaths(paths);
  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;
  config_path_ = paths.config_path;
  path_config_ = std::move(paths);

  std::error_code ec;
  const bool config_exists = std::filesystem::exists(config_path_, ec);
  const bool config_loaded = config_exists && cvar::LoadConfig(config_path_);

  // Logging, now that the configuration file may have set its flags.
  const std::string file = cvars::log_file;
  // A log file the user named but that cannot be made is a bad flag value, reported as one.
  if (!file.empty()) {
    if (std::optional<std::string> problem = LogFileFolderProblem(file)) {
      cvar::ReportErrors({fmt::format("--log_file={}: {}", file, *problem)});
      return false;
    }
  }
  const std::string level = ApplyVerbose(cvars::log_level, cvars::log_verbose);
  LogConfig log_config = BuildLogConfig(file.empty() ? nullptr : file.c_str(), level,
                                        ParseCategoryLevelsFromConfig(config_path_));
  if (file.empty()) {
    log_config.app_name = name_;
    log_config.log_dir = (exe / "logs").string();
  }
  InitLogging(log_config);
  RegisterLogLevelCallback();
  log_sink_ = std::make_shared<LogCaptureSink>();
  // The capture also receives what was logged before it (the configuration file's problems, say).
  AddSinkWithEarlyRecords(log_sink_);
  OnPostInitLogging();

  spdlog::logger& log = *GetLoggerRaw(log::core());
  if (config_loaded) log.debug("Loaded config: {}", config_path_.filename().string());
  log.debug("{} starting", name_);
  if (!game_data_root_.empty()) log.debug("  Game directory: {}", game_data_root_.string());
  if (!user_data_root_.empty()) log.debug("  User data:      {}", user_data_root_.string());
  if (!update_data_root_.empty()) log.debug("  Update data:    {}", update_data_root_.string());
  log.debug("  Cache root:     {}", cache_root_.string());
  if (!metadata_root_.empty()) log.debug("  Metadata root:  {}", metadata_root_.string());
  return true;
}

}  // namespace zix
