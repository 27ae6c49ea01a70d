#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/cvar/typed_flag.h"
#include "testing/temp_folder.h"

namespace {

struct CommandLineTest : ::testing::Test {
  std::string text;
  bool on = false;
  s32 number = 0;
  zix::cvar::FlagRegistrar text_flag{zix::cvar::MakeFlagEntry("cl_text", &text, "Test", "A text")};
  zix::cvar::FlagRegistrar bool_flag{zix::cvar::MakeFlagEntry("cl_on", &on, "Test", "A switch")};
  zix::cvar::FlagRegistrar number_flag{zix::cvar::MakeFlagEntry("cl_number", &number, "Other", "A number")};
};

TEST_F(CommandLineTest, TakesFlagsInEveryFormAndKeepsPositionalArguments) {
  zix::cvar::CommandLine parsed =
      zix::cvar::ParseCommandLine({"first", "--cl_text", "a b", "--cl_on", "--cl_number=-12", "second", "--", "--cl_on=false"});
  EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  EXPECT_FALSE(parsed.help);
  EXPECT_EQ(parsed.positional, (std::vector<std::string>{"first", "second", "--cl_on=false"}));
  EXPECT_EQ(text, "a b");
  EXPECT_TRUE(on);
  EXPECT_EQ(number, -12);

  parsed = zix::cvar::ParseCommandLine({"--cl_on=no", "--cl_text=", "-h"});
  EXPECT_TRUE(parsed.help);
  EXPECT_FALSE(on);
  EXPECT_EQ(text, "");
}

TEST_F(CommandLineTest, ABooleanTakesAFollowingTrueOrFalseWordAsItsValue) {
  struct Case {
    std::vector<std::string> args;
    bool on;
    std::vector<std::string> positional;
  };
  const Case cases[] = {
      {{"--cl_on", "false"}, false, {}},
      {{"--cl_on", "FALSE"}, false, {}},
      {{"--cl_on", "0"}, false, {}},
      {{"--cl_on", "true"}, true, {}},
      {{"--cl_on", "1"}, true, {}},
      {{"--cl_on"}, true, {}},
      {{"--cl_on", "game"}, true, {"game"}},       // not a boolean word: a positional argument
      {{"--cl_on", "no"}, true, {"no"}},           // only true, false, 1 and 0 are taken so
      {{"--cl_on", "--cl_number=2"}, true, {}},    // the next flag stays a flag
      {{"--cl_on=false", "true"}, false, {"true"}},  // with '=', the value is given already
  };
  for (const Case& c : cases) {
    on = !c.on;
    zix::cvar::CommandLine parsed = zix::cvar::ParseCommandLine(c.args);
    EXPECT_TRUE(parsed.errors.empty()) << c.args[0];
    EXPECT_EQ(on, c.on) << fmt::format("{}", fmt::join(c.args, " "));
    EXPECT_EQ(parsed.positional, c.positional) << fmt::format("{}", fmt::join(c.args, " "));
  }
}

TEST_F(CommandLineTest, ReportsEveryProblemForTheUser) {
  zix::cvar::CommandLine parsed =
      zix::cvar::ParseCommandLine({"--nope=1", "--cl_number=ten", "-x", "--=3", "--cl_text"});
  EXPECT_EQ(parsed.errors, (std::vector<std::string>{
                               "unknown flag --nope",
                               "invalid value 'ten' for --cl_number (expected: integer)",
                               "unknown option '-x' (flags are written --name=value)",
                               "'--=3' names no flag",
                               "--cl_text needs a value",
                           }));
}

TEST_F(CommandLineTest, HelpListsEveryFlagByCategoryWithItsHelp) {
  const std::string help = zix::cvar::HelpText("prog");
  EXPECT_NE(help.find("Usage: prog [--flag=value ...]"), std::string::npos);
  EXPECT_NE(help.find("QUORLAN_<NAME>"), std::string::npos);
  EXPECT_NE(help.find("prog.toml"), std::string::npos);
  const size_t other = help.find("\nOther:\n");
  const size_t test = help.find("\nTest:\n");
  ASSERT_NE(other, std::string::npos);
  ASSERT_NE(test, std::string::npos);
  EXPECT_LT(other, test);
  EXPECT_LT(test, help.find("--cl_on=<boolean>  (now: false)\n      A switch\n"));
  EXPECT_NE(help.find("--cl_text=<text>  (now: \"\")\n      A text\n"), std::string::npos);
  EXPECT_NE(help.find("--log_level=<text>"), std::string::npos);  // the runtime's own flags too
}

TEST_F(CommandLineTest, HelpShowsTheValuesAfterTheEnvironmentAndTheConfigurationFile) {
  std::string folder;
  zix::cvar::FlagRegistrar folder_flag{
      zix::cvar::NotFromConfigFile(zix::cvar::MakeFlagEntry("cl_folder", &folder, "Test", "A folder"))};
  testing_support::TempFolder files;
  const std::filesystem::path config =
      files.Write("prog.toml", "[Test]\ncl_text = \"from file\"\ncl_folder = \"/file\"\n[Other]\ncl_number = 7\n");
  ASSERT_EQ(zix::cvar::SetFlag("cl_number", "3", zix::cvar::FlagSource::kCommandLine), zix::cvar::SetResult::kSet);
  setenv("QUORLAN_CL_ON", "true", 1);
  std::vector<std::string> errors;
  const std::string help = zix::cvar::HelpTextFromAllSources("prog", config, &errors);
  unsetenv("QUORLAN_CL_ON");
  EXPECT_TRUE(errors.empty());
  // Each value says where it came from, unless it is the default.
  EXPECT_NE(help.find("--cl_on=<boolean>  (now: true, from QUORLAN_CL_ON)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("--cl_text=<text>  (now: \"from file\", from prog.toml)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("--cl_number=<integer>  (now: 3, from the command line)\n"), std::string::npos) << help;
  EXPECT_NE(help.find("--cl_folder=<text>  (now: \"\")\n"), std::string::npos) << help;  // not from the file

  setenv("QUORLAN_CL_ON", "perhaps", 1);
  EXPECT_EQ(zix::cvar::HelpTextFromAllSources("prog", config, &errors), "");
  unsetenv("QUORLAN_CL_ON");
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CommandLineTest, InitExitsWithZeroForHelpAndOneForAnUnknownFlag) {
  char program[] = "/some/where/prog";
  char help[] = "--help";
  char* help_argv[] = {program, help, nullptr};
  EXPECT_EXIT(zix::cvar::Init(2, help_argv), ::testing::ExitedWithCode(0), "");

  char bad[] = "--no_such_flag";
  char* bad_argv[] = {program, bad, nullptr};
  EXPECT_EXIT(zix::cvar::Init(2, bad_argv), ::testing::ExitedWithCode(1),
              "prog: unknown flag --no_such_flag\nRun 'prog --help' to list the flags.");

  char positional[] = "file.txt";
  char* good_argv[] = {program, positional, nullptr};
  EXPECT_EQ(zix::cvar::Init(2, good_argv), std::vector<std::string>{"file.txt"});
}

}  // namespace
