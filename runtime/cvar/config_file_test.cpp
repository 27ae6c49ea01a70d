#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/cvar/typed_flag.h"
#include "testing/log_capture.h"
#include "testing/process_state.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ConfigFileTest : ::testing::Test {
  std::string text;
  bool on = false;
  double ratio = 0;
  s64 big = 0;
  zix::cvar::FlagRegistrar text_flag{zix::cvar::MakeFlagEntry("cf_text", &text, "Test", "")};
  zix::cvar::FlagRegistrar bool_flag{zix::cvar::MakeFlagEntry("cf_on", &on, "Test", "")};
  zix::cvar::FlagRegistrar ratio_flag{zix::cvar::MakeFlagEntry("cf_ratio", &ratio, "Other", "")};
  zix::cvar::FlagRegistrar big_flag{zix::cvar::MakeFlagEntry("cf_big", &big, "Other", "")};
  testing_support::TempFolder folder;
  fs::path dir = folder.path();
  testing_support::LogCapture log;

  fs::path Write(const std::string& contents) { return folder.Write("app.toml", contents); }
};

TEST_F(ConfigFileTest, SetsFlagsOfEveryTableAndValueTypeAndReportsTheRest) {
  const fs::path path = Write(
      "[Test]\ncf_text = \"from file\"\ncf_on = true\n"
      "[Other]\ncf_ratio = 0.5\ncf_big = 9000000000\nunknown_one = 1\ncf_text_list = [1, 2]\n"
      "[log_levels]\ncore = \"debug\"\n");
  zix::cvar::LoadConfig(path);
  EXPECT_EQ(text, "from file");
  EXPECT_TRUE(on);
  EXPECT_EQ(ratio, 0.5);
  EXPECT_EQ(big, 9000000000);
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core", "Config " + path.string() + ": unknown flag 'unknown_one'; ignored"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core",
                      "Config " + path.string() + ": 'cf_text_list' is not a single value; ignored"));
  // The log-level table holds no flags: nothing is reported for it.
  EXPECT_FALSE(log.Has(spdlog::level::warn, "core", "Config " + path.string() + ": unknown flag 'core'; ignored"));
}

TEST_F(ConfigFileTest, KeepsWhatTheCommandLineAndEnvironmentSet) {
  ASSERT_EQ(zix::cvar::SetFlag("cf_text", "from line", zix::cvar::FlagSource::kCommandLine), zix::cvar::SetResult::kSet);
  const testing_support::ScopedEnvironmentVariable on_from_environment("QUORLAN_CF_ON", "false");
  const testing_support::ScopedEnvironmentVariable big_from_environment("QUORLAN_CF_BIG", "12");
  EXPECT_TRUE(zix::cvar::ApplyEnvironmentValues().empty());
  EXPECT_EQ(text, "from line");  // the command line wins over the environment
  EXPECT_EQ(big, 12);

  zix::cvar::LoadConfig(Write("[Test]\ncf_text = \"from file\"\ncf_on = true\n[Other]\ncf_ratio = 2\n"));
  EXPECT_EQ(text, "from line");
  EXPECT_FALSE(on);
  EXPECT_EQ(ratio, 2.0);
}

TEST_F(ConfigFileTest, ABadEnvironmentValueIsAnErrorReportedAsOnTheCommandLine) {
  const testing_support::ScopedEnvironmentVariable on_from_environment("QUORLAN_CF_ON", "perhaps");
  EXPECT_EQ(zix::cvar::ApplyEnvironmentValues(),
            std::vector<std::string>{"invalid value 'perhaps' in the environment variable QUORLAN_CF_ON (flag --cf_on)"});
  char program[] = "/usr/bin/prog";
  char* argv[] = {program, nullptr};
  auto start = [&] {
    zix::cvar::Init(1, argv);
    zix::cvar::ApplyEnvironment();
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(1),
              "^prog: invalid value 'perhaps' in the environment variable QUORLAN_CF_ON \\(flag --cf_on\\)\n"
              "Run 'prog --help' to list the flags\\.\n$");
}

TEST_F(ConfigFileTest, TheFolderFlagsAreNotSetByTheFile) {
  std::string folder_value = "from line";
  zix::cvar::FlagRegistrar folder_flag{
      zix::cvar::NotFromConfigFile(zix::cvar::MakeFlagEntry("cf_folder", &folder_value, "Paths", ""))};
  std::string other_value;
  zix::cvar::FlagRegistrar other_flag{
      zix::cvar::NotFromConfigFile(zix::cvar::MakeFlagEntry("cf_other_folder", &other_value, "Paths", ""))};
  const fs::path path = Write("[Paths]\ncf_folder = \"/from/file\"\ncf_other_folder = \"/x\"\n[Test]\ncf_text = \"t\"\n");
  EXPECT_TRUE(zix::cvar::LoadConfig(path));
  EXPECT_EQ(folder_value, "from line");
  EXPECT_EQ(other_value, "");
  EXPECT_EQ(text, "t");
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core",
                      "Config " + path.string() +
                          ": 'cf_folder' is read before this file, so it is given on the command line or in the "
                          "environment; ignored"));
  // The command line and the environment still set it.
  EXPECT_EQ(zix::cvar::SetFlag("cf_folder", "/env", zix::cvar::FlagSource::kEnvironment), zix::cvar::SetResult::kSet);
  EXPECT_EQ(folder_value, "/env");
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadIsLoggedAndChangesNothing) {
  const fs::path broken = Write("[Test]\ncf_text = \"unterminated\n");
  EXPECT_FALSE(zix::cvar::LoadConfig(broken));
  EXPECT_EQ(text, "");
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, spdlog::level::err);
  EXPECT_TRUE(log.Entries()[0].message.starts_with("Cannot read config " + broken.string() + " (line 2"))
      << log.Entries()[0].message;

  EXPECT_FALSE(zix::cvar::LoadConfig(dir));
  EXPECT_TRUE(log.Has(spdlog::level::err, "core", "Cannot read config " + dir.string() + ": it is a folder"));
  EXPECT_FALSE(zix::cvar::LoadConfig(dir / "missing.toml"));
  EXPECT_EQ(log.Entries().size(), 3u);
  EXPECT_EQ(text, "");
}

TEST_F(ConfigFileTest, WhatTheFileHoldsIsLoggedOnOneLine) {
  // The parser quotes the line break it stopped at.
  const fs::path broken = Write("[Other]\ncf_ratio = 1.\n");
  EXPECT_FALSE(zix::cvar::LoadConfig(broken));
  ASSERT_EQ(log.Entries().size(), 1u);
  const std::string error = log.Entries()[0].message;
  EXPECT_TRUE(error.starts_with("Cannot read config " + broken.string() + " (line 2")) << error;
  EXPECT_NE(error.find("saw '\\n'"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;

  // Keys and texts of the file, quoted in warnings.
  zix::cvar::LoadConfig(Write("\"two\\nlines\" = 1\n[Test]\ncf_on = \"yes\\n\"\n"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core", "Config " + broken.string() + ": unknown flag 'two\\nlines'; ignored"));
  EXPECT_TRUE(log.Has(spdlog::level::warn, "core",
                      "Config " + broken.string() + ": invalid value 'yes\\n' for flag 'cf_on'; ignored"));
}

}  // namespace
