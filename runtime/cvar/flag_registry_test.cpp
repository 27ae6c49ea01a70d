#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/cvar/flag.h"
#include "runtime/cvar/typed_flag.h"
#include "testing/process_state.h"

namespace {

using zix::cvar::FlagSource;
using zix::cvar::SetResult;

TEST(FlagRegistryTest, SourcesOverrideOnlyWeakerOnesAndTheRunningProgramAlways) {
  std::string value = "default";
  zix::cvar::FlagRegistrar registrar(zix::cvar::MakeFlagEntry("test_text", &value, "Test", "help"));
  ASSERT_EQ(registrar.name(), "test_text");

  EXPECT_EQ(zix::cvar::SetFlag("test_text", "file", FlagSource::kConfigFile), SetResult::kSet);
  EXPECT_EQ(value, "file");
  EXPECT_EQ(zix::cvar::SetFlag("test_text", "line", FlagSource::kCommandLine), SetResult::kSet);
  EXPECT_EQ(zix::cvar::SetFlag("test_text", "env", FlagSource::kEnvironment), SetResult::kOverridden);
  EXPECT_EQ(zix::cvar::SetFlag("test_text", "file again", FlagSource::kConfigFile), SetResult::kOverridden);
  EXPECT_EQ(value, "line");
  EXPECT_EQ(zix::cvar::SetFlag("test_text", "line again", FlagSource::kCommandLine), SetResult::kSet);
  EXPECT_TRUE(zix::cvar::SetFlagByName("test_text", "run time"));
  EXPECT_EQ(value, "run time");
  EXPECT_EQ(zix::cvar::GetFlagByName("test_text"), "run time");
  EXPECT_EQ(zix::cvar::SetFlag("missing", "x", FlagSource::kCommandLine), SetResult::kUnknownFlag);
  EXPECT_FALSE(zix::cvar::GetFlagByName("missing").has_value());
}

TEST(FlagRegistryTest, TypedFlagsParseWholeValuesOnly) {
  bool flag = false;
  u32 count = 7;
  zix::cvar::FlagRegistrar b(zix::cvar::MakeFlagEntry("test_bool", &flag, "Test", ""));
  zix::cvar::FlagRegistrar n(zix::cvar::MakeFlagEntry("test_count", &count, "Test", ""));
  EXPECT_EQ(zix::cvar::GetFlagEntry("test_bool")->type, zix::cvar::FlagType::kBool);
  EXPECT_EQ(zix::cvar::GetFlagEntry("test_count")->type, zix::cvar::FlagType::kUint32);

  struct Case {
    const char* name;
    const char* text;
    bool accepted;
    const char* shown;
  };
  const Case cases[] = {
      {"test_bool", "YES", true, "true"},     {"test_bool", "off", true, "false"},
      {"test_bool", "1", true, "true"},       {"test_bool", "maybe", false, "true"},
      {"test_count", "42", true, "42"},       {"test_count", "+5", true, "5"},
      {"test_count", "-1", false, "5"},       {"test_count", "12abc", false, "5"},
      {"test_count", "4294967296", false, "5"}, {"test_count", "", false, "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zix::cvar::SetFlagByName(c.name, c.text), c.accepted) << c.name << "=" << c.text;
    EXPECT_EQ(zix::cvar::GetFlagByName(c.name), c.shown) << c.name << "=" << c.text;
  }
}

TEST(FlagRegistryTest, ChangeCallbacksGetTheTextAsGiven) {
  bool flag = false;
  zix::cvar::FlagRegistrar registrar(zix::cvar::MakeFlagEntry("test_switch", &flag, "Test", ""));
  std::vector<std::string> seen;
  const uint64_t id = zix::cvar::RegisterChangeCallback("test_switch", [&](std::string_view name, std::string_view value) {
    seen.push_back(std::string(name) + "=" + std::string(value));
  });
  EXPECT_NE(id, 0u);
  zix::cvar::SetFlagByName("test_switch", "True");
  zix::cvar::SetFlagByName("test_switch", "nonsense");  // rejected: no callback
  zix::cvar::UnregisterChangeCallback("test_switch", id);
  zix::cvar::SetFlagByName("test_switch", "false");  // unregistered: no callback
  EXPECT_EQ(seen, std::vector<std::string>{"test_switch=True"});
  EXPECT_EQ(zix::cvar::RegisterChangeCallback("no_such_flag", [](std::string_view, std::string_view) {}), 0u);
}

// A test that set a flag from the command line or the running program leaves it as it found it:
// the value and also the source, so that the next test's command line is not refused as weaker.
TEST(FlagRegistryTest, SavedFlagsComeBackWithTheirSourcesAndCallbacksSeeOnlyChanges) {
  std::string text = "default";
  u32 count = 3;
  zix::cvar::FlagRegistrar t(zix::cvar::MakeFlagEntry("test_saved_text", &text, "Test", ""));
  zix::cvar::FlagRegistrar c(zix::cvar::MakeFlagEntry("test_saved_count", &count, "Test", ""));
  ASSERT_EQ(zix::cvar::SetFlag("test_saved_count", "4", FlagSource::kEnvironment), SetResult::kSet);
  std::vector<std::string> seen;
  for (const char* name : {"test_saved_text", "test_saved_count"}) {
    zix::cvar::RegisterChangeCallback(name, [&](std::string_view flag, std::string_view value) {
      seen.push_back(std::string(flag) + "=" + std::string(value));
    });
  }
  {
    const testing_support::ScopedFlags saved;
    EXPECT_TRUE(zix::cvar::SetFlagByName("test_saved_text", "run time"));
    EXPECT_EQ(zix::cvar::SetFlag("test_saved_count", "4", FlagSource::kCommandLine), SetResult::kSet);
    seen.clear();
  }
  EXPECT_EQ(text, "default");
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(zix::cvar::GetFlagSource("test_saved_text"), FlagSource::kDefault);
  EXPECT_EQ(zix::cvar::GetFlagSource("test_saved_count"), FlagSource::kEnvironment);
  EXPECT_EQ(seen, std::vector<std::string>{"test_saved_text=default"});  // the count's value did not change
  EXPECT_EQ(zix::cvar::SetFlag("test_saved_text", "file", FlagSource::kConfigFile), SetResult::kSet);
  EXPECT_EQ(zix::cvar::SetFlag("test_saved_count", "5", FlagSource::kConfigFile), SetResult::kOverridden);

  EXPECT_EQ(zix::cvar::RestoreFlag("test_saved_count", "many", FlagSource::kDefault), SetResult::kInvalidValue);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(zix::cvar::RestoreFlag("no_such_flag", "1", FlagSource::kDefault), SetResult::kUnknownFlag);
  EXPECT_FALSE(zix::cvar::GetFlagSource("no_such_flag").has_value());
}

TEST(FlagRegistryTest, RegistrarKeepsANameOnlyForItsOwnRegistrationAndUnregisters) {
  std::string a;
  std::string b;
  {
    zix::cvar::FlagRegistrar first =
        zix::cvar::FlagRegistrar(zix::cvar::MakeFlagEntry("test_twice", &a, "Test", "")).lifecycle(0);
    EXPECT_EQ(first.name(), "test_twice");
    EXPECT_EQ(zix::cvar::GetFlagEntry("test_twice")->lifecycle, 0);

    {
      zix::cvar::FlagRegistrar second(zix::cvar::MakeFlagEntry("test_twice", &b, "Test", ""));
      EXPECT_TRUE(second.name().empty());
    }
    ASSERT_TRUE(zix::cvar::SetFlagByName("test_twice", "still the first"));
    EXPECT_EQ(a, "still the first");
  }
  EXPECT_FALSE(zix::cvar::GetFlagEntry("test_twice").has_value());

  zix::cvar::FlagRegistrar again(zix::cvar::MakeFlagEntry("test_twice", &b, "Test", ""));
  EXPECT_EQ(zix::cvar::GetFlagEntry("test_twice")->lifecycle, zix::cvar::kLifecycleLive);
}

}  // namespace
