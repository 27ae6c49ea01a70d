#include "runtime/logging/logging.h"

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/common.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "runtime/cvar/flag.h"
#include "runtime/logging/logging_flags.h"

namespace zix {

namespace {

constexpr const char* kLinePattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v";

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::filesystem::path file_path;
  std::vector<std::shared_ptr<spdlog::logger>> loggers;
  std::vector<std::string> names;
  spdlog::level::level_enum level = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels;

  LogState()
      : sinks(std::make_shared<spdlog::sinks::dist_sink_mt>()),
        console(std::make_shared<spdlog::sinks::stderr_color_sink_mt>()) {
    sinks->add_sink(console);
  }

  // With `mutex` held.
  spdlog::level::level_enum LevelOf(std::string_view name) const {
    auto it = category_levels.find(name);
    return it != category_levels.end() ? it->second : level;
  }
  void ApplyLevels() {
    for (size_t i = 0; i < loggers.size(); ++i) loggers[i]->set_level(LevelOf(names[i]));
  }
};

// Never destroyed: threads and static destructors may still log during process exit.
LogState& State() {
  static auto* state = new LogState();
  return *state;
}

// The level of a text, or "info" with the warning to log once the sinks stand.
spdlog::level::level_enum LevelOrInfo(std::string_view text, std::string_view what,
                                      std::vector<std::string>* warnings) {
  if (auto level = ParseLogLevel(text)) return *level;
  warnings->push_back(fmt::format("Unknown log level '{}' for {}; using 'info'", text, what));
  return spdlog::level::info;
}

std::string EffectiveLevelFromFlags() { return ApplyVerbose(cvars::log_level, cvars::log_verbose); }

}  // namespace

int RegisterLogCategory(std::string_view name) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (size_t i = 0; i < s.names.size(); ++i) {
    if (s.names[i] == name) return static_cast<int>(i);
  }
  auto logger = std::make_shared<spdlog::logger>(std::string(name), s.sinks);
  logger->set_level(s.LevelOf(name));
  logger->flush_on(spdlog::level::warn);
  s.loggers.push_back(std::move(logger));
  s.names.emplace_back(name);
  return static_cast<int>(s.names.size() - 1);
}

spdlog::logger* GetLoggerRaw(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (id < 0 || static_cast<size_t>(id) >= s.loggers.size()) return nullptr;
  return s.loggers[static_cast<size_t>(id)].get();
}

spdlog::logger& Logger(std::string_view category) { return *GetLoggerRaw(RegisterLogCategory(category)); }

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) { State().sinks->add_sink(std::move(sink)); }

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) { State().sinks->remove_sink(sink); }

void FlushLogging() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  for (auto& logger : s.loggers) logger->flush();
}

void InitLoggingEarly() {
  LogState& s = State();
  std::vector<std::string> warnings;
  {
    std::lock_guard lock(s.mutex);
    s.console->set_pattern(kLinePattern);
    s.level = LevelOrInfo(EffectiveLevelFromFlags(), "--log_level", &warnings);
    s.ApplyLevels();
  }
  for (const std::string& warning : warnings) Logger("core").warn("{}", warning);
}

void InitLogging(const LogConfig& config) {
  LogState& s = State();
  std::vector<std::string> warnings;
  std::filesystem::path path = config.file;
  if (path.empty() && !config.log_dir.empty()) {
    path = LogFileInFolder(config.log_dir, config.app_name, std::chrono::system_clock::now());
  }

  std::shared_ptr<spdlog::sinks::sink> file;
  if (!path.empty()) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    try {
      file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path.string(), /*truncate=*/false);
      file->set_pattern(kLinePattern);
    } catch (const spdlog::spdlog_ex& error) {
      warnings.push_back(fmt::format("Cannot open log file {}: {}; logging to the console only", path.string(),
                                     error.what()));
      path.clear();
    }
  }

  {
    std::lock_guard lock(s.mutex);
    s.level = LevelOrInfo(config.level, "all categories", &warnings);
    s.category_levels.clear();
    for (const auto& [category, text] : config.category_levels) {
      s.category_levels[category] = LevelOrInfo(text, fmt::format("category '{}'", category), &warnings);
    }
    s.ApplyLevels();
    if (s.file) s.sinks->remove_sink(s.file);
    s.file = file;
    s.file_path = path;
    if (file) s.sinks->add_sink(file);
  }
  for (const std::string& warning : warnings) Logger("core").warn("{}", warning);
}

std::filesystem::path CurrentLogFile() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.file_path;
}

void RegisterLogLevelCallback() {
  auto reapply = [](std::string_view, std::string_view) {
    LogState& s = State();
    std::vector<std::string> warnings;
    {
      std::lock_guard lock(s.mutex);
      s.level = LevelOrInfo(EffectiveLevelFromFlags(), "--log_level", &warnings);
      s.ApplyLevels();
    }
    for (const std::string& warning : warnings) Logger("core").warn("{}", warning);
  };
  cvar::RegisterChangeCallback("log_level", reapply);
  cvar::RegisterChangeCallback("log_verbose", reapply);
}

}  // namespace zix
