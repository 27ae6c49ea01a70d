#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/flag_sources.h"
#include "runtime/cvar/typed_flag.h"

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
