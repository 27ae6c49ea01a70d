// The runtime's logging: spdlog loggers, one per category ("core", "cpu", and one per game area),
// all writing to one shared set of sinks (the console, the log file, and any added sink).
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include "runtime/logging/fmt_instantiations.h"

namespace zix {

// Registers a category (or finds it) and gives its id. Ids start at 0 and never change.
int RegisterLogCategory(std::string_view name);

// The logger of a category id, or null for an id that was never handed out.
spdlog::logger* GetLoggerRaw(int id);

// The logger of a category, registering the category on first use.
spdlog::logger& Logger(std::string_view category);

// Adds a sink that every category's logger writes to, from now on.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);

// Records logged before the sinks stand are kept (the most recent 2,048): the first log file that
// InitLogging opens receives them, and so does a sink added here, in order, before any newer record.
// Adding a sink this way ends the keeping: the sinks stand from then on.
void AddSinkWithEarlyRecords(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);

void FlushLogging();

// A level's text, in any mix of capitals: "trace", "debug", "info", "warn" (or "warning"),
// "error" (or "err"), "critical" and "off". Nothing for any other text.
std::optional<spdlog::level::level_enum> ParseLogLevel(std::string_view text);

// The verbose switch turns the level "info" (exactly so written) into "trace" and leaves others.
std::string ApplyVerbose(std::string level, bool verbose);

// What InitLogging sets up.
struct LogConfig {
  std::string file;                                      // the log file; empty: one in log_dir
  std::string level = "info";                            // every category's level
  std::map<std::string, std::string> category_levels;  // by category, over `level`
  std::string app_name;                                  // names the file made in log_dir
  std::string log_dir;                                   // empty with an empty file: no log file
};

LogConfig BuildLogConfig(const char* file, std::string_view level, std::map<std::string, std::string> levels);

// The category levels of a configuration file's [log_levels] table; empty when the file does not
// exist or cannot be read (LoadConfig reports that).
std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path);

// The log file made in a log folder for a run that started at `start`: one per run, named by the
// application and the start time, "<app>-YYYY-MM-DD_HH-MM-SS.log" in local time.
std::filesystem::path LogFileInFolder(const std::filesystem::path& dir, std::string_view app_name,
                                      std::chrono::system_clock::time_point start);

// Creates the run's log file in `dir` (and `dir` itself when missing), exclusively: when the name is
// taken, by another run that started in the same second say, "-2", "-3", ... is added before
// ".log". The path of the new, empty file; an empty path with the reason in `*error` when none
// could be made.
inline constexpr int kMaxLogFileAttempts = 1000;
std::filesystem::path CreateLogFileInFolder(const std::filesystem::path& dir, std::string_view app_name,
                                            std::chrono::system_clock::time_point start, std::string* error);

// What is wrong with the folder of a given log file, for the user: it does not exist, or is no
// folder. Nothing when the file can go there. The folder of a given log file is never made: a
// mistyped path would leave folders behind (only the default log folder is made).
std::optional<std::string> LogFileFolderProblem(const std::filesystem::path& file);

// Console logging from the flags as they stand (command line and environment applied).
void InitLoggingEarly();

// Sets the levels and opens the log file (a missing log folder is created, a given file's missing
// folder is not). An unknown level text falls back to "info" with a warning (once for the same
// text); a file that cannot be opened is reported and logging goes on without it. A given file is
// appended to; one made in the log folder is new.
void InitLogging(const LogConfig& config);

// The log file in use, or an empty path.
std::filesystem::path CurrentLogFile();

// Re-applies the level when the flags log_level or log_verbose change while the program runs.
void RegisterLogLevelCallback();

}  // namespace zix
