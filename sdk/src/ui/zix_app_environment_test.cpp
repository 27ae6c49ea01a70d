// The folder and configuration half of start-up, and the logging set up from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/filesystem/folders.h"
#include "runtime/filesystem/path_flags.h"
#include "runtime/logging/log_categories.h"
#include "runtime/logging/logging.h"
#include "runtime/ui/sdl_windowed_app_context.h"
#include "sdk/src/ui/zix_app.h"
#include "testing/log_capture.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs SetupEnvironment alone; `redirect_config` points the configuration file elsewhere.
class EnvironmentApp : public zix::ZixApp {
 public:
  EnvironmentApp(zix::ui::WindowedAppContext& context, std::string name, std::optional<fs::path> redirect_config)
      : ZixApp(context, std::move(name), zix::PPCImageInfo{}, ""), redirect_config_(std::move(redirect_config)) {}
  using ZixApp::cache_root_;
  using ZixApp::config_path_;
  using ZixApp::game_data_root_;
  using ZixApp::log_sink_;
  using ZixApp::metadata_root_;
  using ZixApp::path_config_;
  using ZixApp::SetupEnvironment;
  using ZixApp::update_data_root_;
  using ZixApp::user_data_root_;

 protected:
  void OnConfigurePaths(zix::PathConfig& paths) override {
    if (redirect_config_) paths.config_path = *redirect_config_;
  }

 private:
  std::optional<fs::path> redirect_config_;
};

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Set("log_file", (dir / "run.log").string());
  }
  void TearDown() override {
    zix::InitLogging(zix::LogConfig{});  // lets go of the log file: every category at "info" again
  }

  static void Set(const char* flag, const std::string& value) {
    ASSERT_EQ(zix::cvar::SetFlag(flag, value, zix::cvar::FlagSource::kCommandLine), zix::cvar::SetResult::kSet);
  }

  testing_support::TempFolder folder;
  fs::path dir = folder.path();
  // Whatever these tests and their configuration files set is put back.
  const testing_support::ScopedFlags flags;
  zix::ui::SDLWindowedAppContext context;
};

TEST_F(EnvironmentTest, WithoutFolderFlagsTheFoldersComeFromTheUserAndExecutableFolders) {
  EnvironmentApp app(context, "quorlan", std::nullopt);
  ASSERT_TRUE(app.SetupEnvironment());
  const fs::path user = zix::filesystem::GetUserFolder() / "quorlan";
  EXPECT_EQ(app.game_data_root_, fs::path());
  EXPECT_EQ(app.user_data_root_, user);
  EXPECT_EQ(app.update_data_root_, fs::path());
  EXPECT_EQ(app.cache_root_, user / "cache");
  EXPECT_EQ(app.metadata_root_, fs::path());
  EXPECT_EQ(app.config_path_, zix::filesystem::GetExecutableFolder() / "quorlan.toml");
  EXPECT_EQ(app.path_config_.config_path, app.config_path_);
  EXPECT_EQ(app.path_config_.cache_root, user / "cache");
  EXPECT_FALSE(fs::exists(user));  // nothing is created here
}

TEST_F(EnvironmentTest, FolderFlagsAreUsedAsGivenAndTheCacheFollowsTheUserFolder) {
  Set("game_data_root", "/games/title");
  Set("user_data_root", "relative/user");
  Set("update_data_root", "/updates");
  Set("metadata_root", "/meta");
  EnvironmentApp app(context, "quorlan", std::nullopt);
  ASSERT_TRUE(app.SetupEnvironment());
  EXPECT_EQ(app.game_data_root_, fs::path("/games/title"));
  EXPECT_EQ(app.user_data_root_, fs::path("relative/user"));
  EXPECT_EQ(app.cache_root_, fs::path("relative/user/cache"));
  EXPECT_EQ(app.update_data_root_, fs::path("/updates"));
  EXPECT_EQ(app.metadata_root_, fs::path("/meta"));

  Set("cache_root", "/fast/cache");
  EnvironmentApp again(context, "quorlan", std::nullopt);
  ASSERT_TRUE(again.SetupEnvironment());
  EXPECT_EQ(again.cache_root_, fs::path("/fast/cache"));
}

TEST_F(EnvironmentTest, TheConfigFileSetsLoggingButNotTheFoldersAndTheSummaryIsLogged) {
  const fs::path config = dir / "quorlan.toml";
  std::ofstream(config) << "[Paths]\ngame_data_root = \"/from/config\"\n[Logging]\nlog_level = \"debug\"\n";
  testing_support::LogCapture log;
  EnvironmentApp app(context, "quorlan", config);
  ASSERT_TRUE(app.SetupEnvironment());

  EXPECT_EQ(app.game_data_root_, fs::path());
  EXPECT_EQ(zix::cvars::game_data_root, "");  // the folders are fixed before the file is read
  EXPECT_EQ(zix::CoreLog().level(), spdlog::level::debug);
  const fs::path user = zix::filesystem::GetUserFolder() / "quorlan";
  EXPECT_EQ(log.Messages("core"), (std::vector<std::string>{
                                      "Config " + config.string() +
                                          ": 'game_data_root' is read before this file, so it is given on the "
                                          "command line or in the environment; ignored",
                                      "Loaded config: quorlan.toml",
                                      "quorlan starting",
                                      "  User data:      " + user.string(),
                                      "  Cache root:     " + (user / "cache").string(),
                                  }));
}

TEST_F(EnvironmentTest, TheSummaryNamesEveryFolderThatIsSet) {
  Set("log_level", "debug");
  Set("game_data_root", "/g");
  Set("user_data_root", "/u");
  Set("update_data_root", "/up");
  Set("metadata_root", "/m");
  testing_support::LogCapture log;
  EnvironmentApp app(context, "quorlan", dir / "absent.toml");
  ASSERT_TRUE(app.SetupEnvironment());
  EXPECT_EQ(log.Messages("core"), (std::vector<std::string>{
                                      "quorlan starting",
                                      "  Game directory: /g",
                                      "  User data:      /u",
                                      "  Update data:    /up",
                                      "  Cache root:     /u/cache",
                                      "  Metadata root:  /m",
                                  }));
}

TEST_F(EnvironmentTest, AConfigFileIsSaidToBeLoadedOnlyWhenItWas) {
  Set("log_level", "debug");
  struct Case {
    const char* name;
    std::optional<std::string> contents;  // nothing: a folder
    const char* error;                    // the start of the error logged; null: none
  };
  const Case cases[] = {
      {"folder.toml", std::nullopt, ": it is a folder"},
      {"broken.toml", "[Logging]\nlog_level = \"debug\n", " (line 2"},
      {"good.toml", "[Logging]\nlog_level = \"debug\"\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path config = dir / c.name;
    if (c.contents) folder.Write(c.name, *c.contents);
    else fs::create_directories(config);
    testing_support::LogCapture log;
    EnvironmentApp app(context, "quorlan", config);
    ASSERT_TRUE(app.SetupEnvironment());
    const std::vector<std::string> messages = log.Messages("core");
    const bool loaded = std::count(messages.begin(), messages.end(), std::string("Loaded config: ") + c.name) == 1;
    EXPECT_EQ(loaded, c.error == nullptr);
    if (c.error != nullptr) {
      ASSERT_FALSE(messages.empty());
      EXPECT_TRUE(messages.front().starts_with("Cannot read config " + config.string() + c.error)) << messages.front();
    }
  }
}

// A fresh process: what is logged before the log file and the capture open is kept for them once.
TEST_F(EnvironmentTest, TheConfigFilesErrorReachesTheLogFileAndTheLogConsole) {
  const fs::path config = folder.Write("quorlan.toml", "[Logging]\nlog_level = \"debug\n");
  auto start = [&] {
    EnvironmentApp app(context, "quorlan", config);
    app.SetupEnvironment();
    zix::FlushLogging();
    const std::string expected = "Cannot read config " + config.string() + " (line 2";
    std::ifstream in(dir / "run.log");
    const std::string file(std::istreambuf_iterator<char>(in), {});
    if (file.find("[core] [error] " + expected) == std::string::npos) std::exit(2);
    bool captured = false;
    for (const zix::LogEntry& entry : app.log_sink_->Snapshot()) {
      captured = captured || entry.message.find(expected) != std::string::npos;
    }
    std::exit(captured ? 0 : 3);
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(0), "");
}

TEST_F(EnvironmentTest, LogLevelsVerboseAndCategoriesAreApplied) {
  const fs::path config = dir / "quorlan.toml";
  std::ofstream(config) << "[log_levels]\ncpu = \"error\"\n";
  Set("log_verbose", "true");
  EnvironmentApp app(context, "quorlan", config);
  ASSERT_TRUE(app.SetupEnvironment());
  EXPECT_EQ(zix::CoreLog().level(), spdlog::level::trace);  // "info" made verbose
  EXPECT_EQ(zix::Logger("cpu").level(), spdlog::level::err);

  Set("log_level", "DEBUG");
  EnvironmentApp capitals(context, "quorlan", config);
  ASSERT_TRUE(capitals.SetupEnvironment());
  EXPECT_EQ(zix::CoreLog().level(), spdlog::level::debug);  // not "info": left as it is
}

TEST_F(EnvironmentTest, TheCaptureSinkReceivesEveryRecordFromThenOn) {
  EnvironmentApp app(context, "quorlan", dir / "absent.toml");
  ASSERT_TRUE(app.SetupEnvironment());
  ASSERT_NE(app.log_sink_, nullptr);
  zix::CoreLog().warn("captured\n");
  std::lock_guard lock(app.log_sink_->ring_mutex);
  ASSERT_GE(app.log_sink_->count, 1u);
  const zix::LogEntry& last = app.log_sink_->entries[(app.log_sink_->head + zix::LogCaptureSink::kCapacity - 1) %
                                                     zix::LogCaptureSink::kCapacity];
  EXPECT_EQ(last.logger, "core");
  EXPECT_EQ(last.level, spdlog::level::warn);
  EXPECT_TRUE(last.message.ends_with("captured")) << last.message;
}

TEST_F(EnvironmentTest, ALogFileWhoseFolderIsMissingOrNoFolderIsRefusedAsABadFlag) {
  folder.Write("plain", "a file, not a folder");
  struct Case {
    fs::path file;
    std::string error;  // what stderr says
  };
  const Case cases[] = {
      {dir / "missing" / "deeper" / "x.log",
       "--log_file=" + (dir / "missing" / "deeper" / "x.log").string() + ": the folder " +
           (dir / "missing" / "deeper").string() +
           " does not exist: create it, or give a log file in an existing folder\n"},
      {dir / "plain" / "x.log", "--log_file=" + (dir / "plain" / "x.log").string() + ": " + (dir / "plain").string() +
                                    " is not a folder: give a log file in an existing folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    Set("log_file", c.file.string());
    EnvironmentApp app(context, "quorlan", dir / "absent.toml");
    ::testing::internal::CaptureStderr();
    const bool set_up = app.SetupEnvironment();
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(set_up);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));  // nothing is made on the way
}

TEST_F(EnvironmentTest, WithoutALogFileEachRunWritesANewOneInLogsBesideTheExecutable) {
  Set("log_file", "");
  const std::string name = "envtest" + dir.filename().string();
  EnvironmentApp app(context, name, dir / "absent.toml");
  ASSERT_TRUE(app.SetupEnvironment());
  const fs::path file = zix::CurrentLogFile();
  EXPECT_EQ(file.parent_path(), zix::filesystem::GetExecutableFolder() / "logs");
  EXPECT_TRUE(file.filename().string().starts_with(name + "-"));
  EXPECT_TRUE(fs::exists(file));
  zix::InitLogging(zix::BuildLogConfig((dir / "other.log").c_str(), "info", {}));  // let go of it
  fs::remove(file);
}

}  // namespace
