// Log levels and the log configuration: parsing level texts, the [log_levels] table of the
// configuration file, and the name of a run's log file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>

#include <fmt/format.h>
#include <toml++/toml.h>

#include "runtime/cvar/flag_sources.h"
#include "runtime/logging/logging.h"

namespace zix {

std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static constexpr std::pair<std::string_view, spdlog::level::level_enum> kNames[] = {
      {"trace", spdlog::level::trace},  {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},    {"warning", spdlog::level::warn}, {"error", spdlog::level::err},
      {"err", spdlog::level::err},      {"critical", spdlog::level::critical}, {"off", spdlog::level::off},
  };
  for (const auto& [name, level] : kNames) {
    if (lower == name) return level;
  }
  return std::nullopt;
}

std::string ApplyVerbose(std::string level, bool verbose) {
  if (verbose && level == "info") return "trace";
  return level;
}

LogConfig BuildLogConfig(const char* file, std::string_view level, std::map<std::string, std::string> levels) {
  LogConfig config;
  if (file != nullptr) config.file = file;
  config.level = level;
  config.category_levels = std::move(levels);
  return config;
}

std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path) {
  std::map<std::string, std::string> levels;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return levels;
  toml::table root;
  try {
    root = toml::parse_file(path.string());
  } catch (const toml::parse_error&) {
    return levels;  // LoadConfig has reported it
  }
  const toml::table* table = root[cvar::kLogLevelsTable].as_table();
  if (table == nullptr) return levels;
  for (const auto& [category, value] : *table) {
    if (const auto* text = value.as_string()) {
      levels[std::string(category.str())] = text->get();
    } else {
      Logger("core").warn("Config {}: the log level of '{}' is not a text; ignored", path.string(), category.str());
    }
  }
  return levels;
}

std::filesystem::path LogFileInFolder(const std::filesystem::path& dir, std::string_view app_name,
                                      std::chrono::system_clock::time_point start) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(start);
  std::tm local{};
  localtime_r(&seconds, &local);
  return dir / fmt::format("{}-{:04}-{:02}-{:02}_{:02}-{:02}-{:02}.log", app_name, local.tm_year + 1900,
                           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::optional<std::string> LogFileFolderProblem(const std::filesystem::path& file) {
  // A bare file name goes in the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(folder, ec);
  if (std::filesystem::is_directory(status)) return std::nullopt;
  if (std::filesystem::exists(status)) {
    return fmt::format("{} is not a folder: give a log file in an existing folder", folder.string());
  }
  return fmt::format("the folder {} does not exist: create it, or give a log file in an existing folder",
                     folder.string());
}

std::filesystem::path CreateLogFileInFolder(const std::filesystem::path& dir, std::string_view app_name,
                                            std::chrono::system_clock::time_point start, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const std::filesystem::path base = LogFileInFolder(dir, app_name, start);
  for (int attempt = 1; attempt <= kMaxLogFileAttempts; ++attempt) {
    std::filesystem::path path = base;
    if (attempt > 1) path.replace_filename(fmt::format("{}-{}.log", base.stem().string(), attempt));
    // Exclusive creation claims the name even against a run that starts at the same moment.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) {
      if (error != nullptr) *error = std::strerror(errno);
      return {};
    }
  }
  if (error != nullptr) *error = fmt::format("{} and {} more names after it are taken", base.filename().string(),
                                             kMaxLogFileAttempts - 1);
  return {};
}

}  // namespace zix
