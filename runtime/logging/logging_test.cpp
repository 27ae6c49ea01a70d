#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/logging/log_capture_sink.h"
#include "runtime/logging/logging.h"
#include "testing/log_capture.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using spdlog::level::level_enum;

TEST(LogLevelTest, LevelTextsInAnyCapitalsAndTheVerboseSwitch) {
  struct Case {
    const char* text;
    std::optional<level_enum> level;
  };
  const Case cases[] = {
      {"trace", spdlog::level::trace}, {"DEBUG", spdlog::level::debug},  {"Info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"Warning", spdlog::level::warn}, {"ERROR", spdlog::level::err},
      {"critical", spdlog::level::critical}, {"off", spdlog::level::off}, {"loud", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(zix::ParseLogLevel(c.text), c.level) << c.text;

  EXPECT_EQ(zix::ApplyVerbose("info", true), "trace");
  EXPECT_EQ(zix::ApplyVerbose("debug", true), "debug");
  EXPECT_EQ(zix::ApplyVerbose("INFO", true), "INFO");
  EXPECT_EQ(zix::ApplyVerbose("info", false), "info");
}

struct LoggingTest : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("logging_test_" + std::to_string(getpid()));
  testing_support::ScopedFlags flags;
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override {
    // Back to a test program's logging: every category at "info", no file.
    zix::InitLogging(zix::LogConfig{});
    fs::remove_all(dir);
  }
};

TEST_F(LoggingTest, AnUnknownLevelFallsBackToInfoWithAWarningAndNeverTurnsLoggingOff) {
  testing_support::LogCapture log;
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_level", "loud"));
  zix::InitLoggingEarly();
  // Start-up reads the same level again for the full set-up: it is reported once.
  zix::InitLogging(zix::BuildLogConfig(nullptr, "loud", {{"cpu", "nonsense"}, {"audio", "ERROR"}}));
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_level", "info"));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::info);
  EXPECT_EQ(zix::Logger("cpu").level(), spdlog::level::info);
  EXPECT_EQ(zix::Logger("audio").level(), spdlog::level::err);
  EXPECT_EQ(zix::Logger("registered_later").level(), spdlog::level::info);
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core", "Unknown log level 'loud' for all categories; using 'info'"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core", "Unknown log level 'nonsense' for category 'cpu'; using 'info'"));
  EXPECT_EQ(log.Messages("core").size(), 2u);

  zix::InitLogging(zix::BuildLogConfig(nullptr, "Debug", {}));
  EXPECT_EQ(zix::Logger("audio").level(), spdlog::level::debug);
  EXPECT_EQ(zix::Logger("registered_later").level(), spdlog::level::debug);
}

TEST_F(LoggingTest, CategoryLevelsComeFromTheLogLevelsTable) {
  std::ofstream(dir / "app.toml") << "[Logging]\nlog_level = \"warn\"\n[log_levels]\ncore = \"debug\"\ncpu = \"TRACE\"\n"
                                     "bad = 3\n";
  const auto levels = zix::ParseCategoryLevelsFromConfig(dir / "app.toml");
  EXPECT_EQ(levels, (std::map<std::string, std::string>{{"core", "debug"}, {"cpu", "TRACE"}}));
  EXPECT_TRUE(zix::ParseCategoryLevelsFromConfig(dir / "missing.toml").empty());
  EXPECT_TRUE(zix::ParseCategoryLevelsFromConfig(dir).empty());

  zix::InitLogging(zix::BuildLogConfig(nullptr, "warn", levels));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::debug);
  EXPECT_EQ(zix::Logger("cpu").level(), spdlog::level::trace);
  EXPECT_EQ(zix::Logger("render").level(), spdlog::level::warn);
}

TEST_F(LoggingTest, EachRunGetsItsOwnFileInTheLogFolderUnlessAFileIsGiven) {
  std::tm moment{};
  moment.tm_year = 2024 - 1900;
  moment.tm_mon = 2;
  moment.tm_mday = 5;
  moment.tm_hour = 7;
  moment.tm_min = 8;
  moment.tm_sec = 9;
  moment.tm_isdst = -1;
  const auto start = std::chrono::system_clock::from_time_t(std::mktime(&moment));
  EXPECT_EQ(zix::LogFileInFolder("/x/logs", "app", start), fs::path("/x/logs/app-2024-03-05_07-08-09.log"));

  zix::LogConfig config = zix::BuildLogConfig(nullptr, "info", {});
  config.app_name = "app";
  config.log_dir = (dir / "logs").string();
  zix::InitLogging(config);
  const fs::path made = zix::CurrentLogFile();
  EXPECT_EQ(made.parent_path(), dir / "logs");
  EXPECT_TRUE(made.filename().string().starts_with("app-"));
  zix::Logger("core").info("into the folder");

  const fs::path given = dir / "given" / "run.log";
  fs::create_directory(dir / "given");
  zix::InitLogging(zix::BuildLogConfig(given.c_str(), "info", {}));
  EXPECT_EQ(zix::CurrentLogFile(), given);
  zix::Logger("core").info("into the given file");
  zix::FlushLogging();

  auto read = [](const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_NE(read(made).find("[core] [info] into the folder"), std::string::npos);
  EXPECT_EQ(read(made).find("into the given file"), std::string::npos);
  EXPECT_NE(read(given).find("[core] [info] into the given file"), std::string::npos);
}

TEST_F(LoggingTest, TheLogFileMadeInTheFolderIsNewForEveryRun) {
  const auto start = std::chrono::system_clock::now();
  const fs::path logs = dir / "logs";
  const fs::path first = zix::LogFileInFolder(logs, "app", start);
  const std::string stem = first.stem().string();
  std::string error;
  // A file a user left under the name of a later run is kept as it is.
  fs::create_directories(logs);
  std::ofstream(logs / (stem + "-3.log")) << "kept";

  const fs::path expected[] = {first, logs / (stem + "-2.log"), logs / (stem + "-4.log")};
  for (const fs::path& name : expected) {
    EXPECT_EQ(zix::CreateLogFileInFolder(logs, "app", start, &error), name) << error;
    EXPECT_TRUE(fs::is_regular_file(name));
  }
  std::ifstream kept(logs / (stem + "-3.log"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

  // Runs that start at the same moment each get a file of their own.
  const auto later = start + std::chrono::hours(1);
  std::vector<fs::path> made(8);
  {
    std::vector<std::jthread> runs;
    for (fs::path& path : made) {
      runs.emplace_back([&] { path = zix::CreateLogFileInFolder(logs, "race", later, nullptr); });
    }
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(std::unique(made.begin(), made.end()), made.end());
  EXPECT_FALSE(made.front().empty());

  // A folder that cannot hold files gives no name and says why.
  std::ofstream(dir / "plain") << "";
  EXPECT_EQ(zix::CreateLogFileInFolder(dir / "plain", "app", start, &error), fs::path());
  EXPECT_FALSE(error.empty());
}

TEST_F(LoggingTest, AFileThatCannotBeOpenedLeavesConsoleLogging) {
  const fs::path missing = dir / "missing" / "run.log";
  struct Case {
    fs::path file;
    std::string reason;  // a part of the warning
  };
  const Case cases[] = {
      {dir, ""},  // a folder is no file
      {missing, ": the folder " + missing.parent_path().string() + " does not exist: create it, or give a log file "
                "in an existing folder; logging to the console only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    testing_support::LogCapture log;
    zix::InitLogging(zix::BuildLogConfig(c.file.c_str(), "info", {}));
    EXPECT_TRUE(zix::CurrentLogFile().empty());
    ASSERT_FALSE(log.Messages("core").empty());
    const std::string warning = log.Messages("core").front();
    EXPECT_TRUE(warning.starts_with("Cannot open log file " + c.file.string())) << warning;
    EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
  }
  EXPECT_FALSE(fs::exists(missing.parent_path()));  // the folder of a given file is never made
}

TEST_F(LoggingTest, TheLevelFollowsTheFlagsWhileRunning) {
  zix::RegisterLogLevelCallback();
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_level", "error"));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::err);
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_level", "info"));
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_verbose", "true"));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::trace);
}

// What is logged before the log file and the capture open reaches both, in order. Run in a fresh
// process: the keeping ends once for the process.
TEST(EarlyLogRecordsDeathTest, ReachTheLogFileAndTheCaptureInOrder) {
  testing_support::TempFolder folder;
  const fs::path file = folder.path() / "run.log";
  auto scenario = [&] {
    zix::Logger("core").error("Cannot read config: before the file");
    zix::Logger("shell_test").warn("a second early record");
    zix::InitLogging(zix::BuildLogConfig(file.c_str(), "info", {}));
    zix::Logger("core").info("after the file opened");
    auto capture = std::make_shared<zix::LogCaptureSink>();
    capture->set_pattern("%n: %v");
    zix::AddSinkWithEarlyRecords(capture);
    zix::Logger("core").info("after the capture opened");
    zix::FlushLogging();

    std::ifstream in(file);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const std::vector<std::string> in_file = {"[core] [error] Cannot read config: before the file",
                                              "[shell_test] [warning] a second early record",
                                              "[core] [info] after the file opened", "after the capture opened"};
    size_t at = 0;
    for (const std::string& line : in_file) {
      at = text.find(line, at);
      if (at == std::string::npos) std::fprintf(stderr, "not in the file in order: %s\n", line.c_str()), std::exit(2);
    }
    std::vector<std::string> captured;
    for (const zix::LogEntry& entry : capture->Snapshot()) captured.push_back(entry.message);
    const std::vector<std::string> tail = {"core: Cannot read config: before the file",
                                           "shell_test: a second early record", "core: after the file opened",
                                           "core: after the capture opened"};
    if (captured.size() < tail.size() || !std::equal(tail.begin(), tail.end(), captured.end() - 4)) {
      for (const std::string& line : captured) std::fprintf(stderr, "captured: %s\n", line.c_str());
      std::exit(3);
    }
    // From now on nothing is kept: a later sink sees only what comes after it.
    auto later = std::make_shared<zix::LogCaptureSink>();
    zix::AddSinkWithEarlyRecords(later);
    if (later->Snapshot().size() != 0) std::exit(4);
    std::exit(0);
  };
  EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), "");
}

TEST(EarlyLogRecordsDeathTest, KeepTheLast2048AndSayHowManyWereNotKept) {
  auto scenario = [] {
    zix::Logger("core").set_level(spdlog::level::info);
    for (int i = 0; i < 2100 + 10; ++i) zix::Logger("core").info("early {}", i);
    auto capture = std::make_shared<zix::LogCaptureSink>();
    capture->set_pattern("%v");
    zix::AddSinkWithEarlyRecords(capture);
    const std::vector<zix::LogEntry> captured = capture->Snapshot();
    // The ring holds 2,048: the notice and the last 2,047 of the kept records.
    const std::string last = captured.back().message;
    if (last != "early 2109") std::fprintf(stderr, "last: %s\n", last.c_str()), std::exit(2);
    std::exit(0);
  };
  EXPECT_EXIT(scenario(), ::testing::ExitedWithCode(0), "");

  auto with_file = [] {
    testing_support::TempFolder folder;
    for (int i = 0; i < 3000; ++i) zix::Logger("core").info("early {}", i);
    const fs::path file = folder.path() / "run.log";
    zix::InitLogging(zix::BuildLogConfig(file.c_str(), "info", {}));
    zix::FlushLogging();
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Whatever came before these records at start-up is also among the dropped ones.
    const bool ok = lines.size() == 2049 && lines[0].find("[core] [warning] ") != std::string::npos &&
                    lines[0].find(" earlier records were logged before this log opened") != std::string::npos &&
                    lines[1].ends_with("early 952") && lines[2048].ends_with("early 2999");
    if (!ok) std::fprintf(stderr, "%zu lines, first %s\n", lines.size(), lines.empty() ? "" : lines[0].c_str());
    std::exit(ok ? 0 : 2);
  };
  EXPECT_EXIT(with_file(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
