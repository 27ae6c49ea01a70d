#include "runtime/logging/logging.h"

#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <spdlog/common.h>
#include <spdlog/details/log_msg_buffer.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "runtime/cvar/flag.h"
#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/logging_flags.h"

namespace zix {

namespace {

constexpr const char* kLinePattern = "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %v";

// Every logger writes here; it hands each record to the sinks. Until the sinks stand (the log file
// and the log console's capture open during start-up) it also keeps the most recent records, so
// that a sink opened late still receives what came before it, in order. Replaying and adding a
// sink happen under the same lock as logging, so no record is lost or doubled in between.
class FanOutSink : public spdlog::sinks::dist_sink<std::mutex> {
 public:
  static constexpr size_t kKeptRecords = LogCaptureSink::kCapacity;

  // Adds `sink`; with `replay`, it first receives the kept records (and a line saying how many
  // older ones were not kept). With `stop_keeping`, no more records are kept from then on.
  void AddSink(std::shared_ptr<spdlog::sinks::sink> sink, bool replay, bool stop_keeping) {
    std::lock_guard lock(mutex_);
    if (replay) Replay(*sink);
    sinks_.push_back(std::move(sink));
    if (stop_keeping) {
      keeping_ = false;
      kept_.clear();
      kept_.shrink_to_fit();
      dropped_ = 0;
    }
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    dist_sink::sink_it_(msg);
    if (!keeping_) return;
    if (kept_.size() == kKeptRecords) {
      kept_.pop_front();
      ++dropped_;
    }
    kept_.emplace_back(msg);
  }

 private:
  void Replay(spdlog::sinks::sink& sink) {
    if (dropped_ > 0 && !kept_.empty()) {
      const std::string note = fmt::format("{} earlier records were logged before this log opened and are not in it",
                                           dropped_);
      spdlog::details::log_msg notice(kept_.front().time, spdlog::source_loc{}, "core", spdlog::level::warn, note);
      if (sink.should_log(notice.level)) sink.log(notice);
    }
    for (const spdlog::details::log_msg_buffer& msg : kept_) {
      if (sink.should_log(msg.level)) sink.log(msg);
    }
  }

  bool keeping_ = true;
  std::deque<spdlog::details::log_msg_buffer> kept_;
  uint64_t dropped_ = 0;
};

struct LogState {
  std::mutex mutex;
  std::shared_ptr<FanOutSink> sinks;
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<spdlog::sinks::sink> file;
  std::filesystem::path file_path;
  bool had_file = false;
  std::string unknown_level_reported;  // the last unknown level text that was reported
  std::vector<std::shared_ptr<spdlog::logger>> loggers;
  std::vector<std::string> names;
  spdlog::level::level_enum level = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels;

  LogState()
      : sinks(std::make_shared<FanOutSink>()),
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

// The level of every category, with `s.mutex` held. The same unknown text is reported once, though
// start-up reads it twice (early console logging, then the full set-up).
spdlog::level::level_enum GlobalLevel(LogState& s, std::string_view text, std::vector<std::string>* warnings) {
  if (auto level = ParseLogLevel(text)) {
    s.unknown_level_reported.clear();
    return *level;
  }
  if (s.unknown_level_reported != text) {
    warnings->push_back(fmt::format("Unknown log level '{}' for all categories; using 'info'", text));
    s.unknown_level_reported = text;
  }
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

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
  State().sinks->AddSink(std::move(sink), /*replay=*/false, /*stop_keeping=*/false);
}

void AddSinkWithEarlyRecords(std::shared_ptr<spdlog::sinks::sink> sink) {
  State().sinks->AddSink(std::move(sink), /*replay=*/true, /*stop_keeping=*/true);
}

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
    s.level = GlobalLevel(s, EffectiveLevelFromFlags(), &warnings);
    s.ApplyLevels();
  }
  for (const std::string& warning : warnings) Logger("core").warn("{}", warning);
}

void InitLogging(const LogConfig& config) {
  LogState& s = State();
  std::vector<std::string> warnings;
  std::filesystem::path path = config.file;
  if (path.empty() && !config.log_dir.empty()) {
    std::string error;
    path = CreateLogFileInFolder(config.log_dir, config.app_name, std::chrono::system_clock::now(), &error);
    if (path.empty()) {
      warnings.push_back(fmt::format("Cannot make a log file in {}: {}; logging to the console only",
                                     config.log_dir, error));
    }
  }

  std::shared_ptr<spdlog::sinks::sink> file;
  if (!path.empty() && !config.file.empty()) {
    // The file library would make the missing folders of a given path.
    if (std::optional<std::string> problem = LogFileFolderProblem(path)) {
      warnings.push_back(fmt::format("Cannot open log file {}: {}; logging to the console only", path.string(),
                                     *problem));
      path.clear();
    }
  }
  if (!path.empty()) {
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
    s.level = GlobalLevel(s, config.level, &warnings);
    s.category_levels.clear();
    for (const auto& [category, text] : config.category_levels) {
      s.category_levels[category] = LevelOrInfo(text, fmt::format("category '{}'", category), &warnings);
    }
    s.ApplyLevels();
    // The first log file also receives what was logged before it opened.
    const bool first_file = !s.had_file;
    if (s.file) s.sinks->remove_sink(s.file);
    s.file = file;
    s.file_path = path;
    if (file) {
      s.sinks->AddSink(file, /*replay=*/first_file, /*stop_keeping=*/false);
      s.had_file = true;
    }
  }
  for (const std::string& warning : warnings) Logger("core").warn("{}", warning);
}

std::filesystem::path CurrentLogFile() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.file_path;
}

void RegisterLogLevelCallback() {
  // The callbacks stay registered for the process; a second set-up (tests, a relaunch) must not
  // stack a second pair that re-applies the level twice per change.
  static std::once_flag registered;
  std::call_once(registered, [] {
    auto reapply = [](std::string_view, std::string_view) {
      LogState& s = State();
      std::vector<std::string> warnings;
      {
        std::lock_guard lock(s.mutex);
        s.level = GlobalLevel(s, EffectiveLevelFromFlags(), &warnings);
        s.ApplyLevels();
      }
      for (const std::string& warning : warnings) Logger("core").warn("{}", warning);
    };
    cvar::RegisterChangeCallback("log_level", reapply);
    cvar::RegisterChangeCallback("log_verbose", reapply);
  });
}

}  // namespace zix
