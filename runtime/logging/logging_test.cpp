#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/cvar/flag.h"
#include "runtime/logging/logging.h"
#include "testing/log_capture.h"
#include "testing/process_state.h"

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
  zix::InitLogging(zix::BuildLogConfig(nullptr, "loud", {{"cpu", "nonsense"}, {"audio", "ERROR"}}));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::info);
  EXPECT_EQ(zix::Logger("cpu").level(), spdlog::level::info);
  EXPECT_EQ(zix::Logger("audio").level(), spdlog::level::err);
  EXPECT_EQ(zix::Logger("registered_later").level(), spdlog::level::info);
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core", "Unknown log level 'loud' for all categories; using 'info'"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core", "Unknown log level 'nonsense' for category 'cpu'; using 'info'"));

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

TEST_F(LoggingTest, AFileThatCannotBeOpenedLeavesConsoleLogging) {
  testing_support::LogCapture log;
  zix::InitLogging(zix::BuildLogConfig(dir.c_str(), "info", {}));  // a folder is no file
  EXPECT_TRUE(zix::CurrentLogFile().empty());
  ASSERT_FALSE(log.Messages("core").empty());
  EXPECT_TRUE(log.Messages("core").front().starts_with("Cannot open log file " + dir.string()));
}

TEST_F(LoggingTest, TheLevelFollowsTheFlagsWhileRunning) {
  zix::RegisterLogLevelCallback();
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_level", "error"));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::err);
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_level", "info"));
  ASSERT_TRUE(zix::cvar::SetFlagByName("log_verbose", "true"));
  EXPECT_EQ(zix::Logger("core").level(), spdlog::level::trace);
}

}  // namespace
