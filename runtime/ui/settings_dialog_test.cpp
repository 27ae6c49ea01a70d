#include "runtime/ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "runtime/cvar/typed_flag.h"
#include "runtime/filesystem/atomic_file.h"
#include "runtime/ui/settings_file.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  // Flags of every kind the file holds, registered for the test.
  bool switch_value = false;
  s32 count_value = 3;
  u64 big_value = 0;
  std::string name_value = "plain";
  zix::cvar::FlagRegistrar switch_flag{zix::cvar::MakeFlagEntry("test_switch", &switch_value, "Test", "")};
  zix::cvar::FlagRegistrar count_flag{zix::cvar::MakeFlagEntry("test_count", &count_value, "Test", "")};
  zix::cvar::FlagRegistrar big_flag{zix::cvar::MakeFlagEntry("test_big", &big_value, "Other", "")};
  zix::cvar::FlagRegistrar name_flag{zix::cvar::MakeFlagEntry("test_name", &name_value, "Test", "")};
  testing_support::TempFolder folder;
  fs::path file = folder.path() / "quorlan.toml";

  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SettingsTest, SavingKeepsTheRestOfTheFileAndTypesTheValues) {
  folder.Write("quorlan.toml", "test_count = 5\n\n[log_levels]\ncore = \"debug\"\n\n[Mine]\nkept = [1, 2]\n");
  zix::ui::SettingsDialog dialog(nullptr, file);
  EXPECT_EQ(dialog.Text("test_count"), "5");  // from the file
  EXPECT_EQ(dialog.Text("test_name"), "plain");  // the flag's own value
  dialog.SetText("test_count", "7");
  dialog.SetText("test_switch", "yes");
  dialog.SetText("test_big", "18446744073709551615");
  dialog.SetText("test_name", "with \"quotes\"");
  ASSERT_TRUE(dialog.Save()) << dialog.status();

  const toml::table saved = toml::parse_file(file.string());
  EXPECT_EQ(saved["test_count"].value<int64_t>(), 7);  // replaced where it was
  EXPECT_EQ(saved["Test"]["test_switch"].value<bool>(), true);
  EXPECT_EQ(saved["Other"]["test_big"].value<std::string>(), "18446744073709551615");
  EXPECT_EQ(saved["Test"]["test_name"].value<std::string>(), "with \"quotes\"");
  EXPECT_EQ(saved["log_levels"]["core"].value<std::string>(), "debug");
  EXPECT_EQ(saved["Mine"]["kept"].as_array()->size(), 2u);
  EXPECT_FALSE(saved["Test"]["test_count"]);  // unchanged flags are not written
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"quorlan.toml"});  // no temporary file left
}

TEST_F(SettingsTest, SavingChangesOnlyTheLinesOfTheChangedSettings) {
  struct Case {
    const char* name;
    std::string before;
    std::vector<std::pair<std::string, std::string>> changes;  // flag, text
    std::string after;
  };
  const Case cases[] = {
      {"comments, order, spacing and quotes stay",
       "# My settings.\n"
       "[Other]   # the other one\n"
       "test_big   =  1  # big\n"
       "\n"
       "# The test flags.\n"
       "[Test]\n"
       "test_name = 'literal'   # my name\n"
       "test_switch = false\n"
       "\n"
       "# Levels.\n"
       "[log_levels]\n"
       "core = 'debug'\n",
       {{"test_switch", "true"}, {"test_count", "7"}, {"test_big", "2"}},
       "# My settings.\n"
       "[Other]   # the other one\n"
       "test_big   =  2  # big\n"
       "\n"
       "# The test flags.\n"
       "[Test]\n"
       "test_name = 'literal'   # my name\n"
       "test_switch = true\n"
       "test_count = 7\n"
       "\n"
       "# Levels.\n"
       "[log_levels]\n"
       "core = 'debug'\n"},
      {"a new table goes at the end", "# only a comment\n", {{"test_big", "5"}},
       "# only a comment\n\n[Other]\ntest_big = 5\n"},
      {"a missing file", "", {{"test_count", "4"}}, "[Test]\ntest_count = 4\n"},
      {"no line end at the end", "[Test]\ntest_switch = true", {{"test_count", "1"}},
       "[Test]\ntest_switch = true\ntest_count = 1\n"},
      {"Windows line ends", "[Test]\r\ntest_switch = true\r\n", {{"test_count", "1"}},
       "[Test]\r\ntest_switch = true\r\ntest_count = 1\r\n"},
      {"after wide characters, at the top level and in an inline table",
       "test_count = 5 # é\nTest = { test_name = \"ü\", test_switch = false }\n",
       {{"test_count", "6"}, {"test_name", "ä \"quoted\"\\"}},
       "test_count = 6 # é\nTest = { test_name = \"ä \\\"quoted\\\"\\\\\", test_switch = false }\n"},
      {"a value over several lines", "[Test]\ntest_name = \"\"\"\nfirst\nsecond\"\"\" # text\n[Other]\n",
       {{"test_name", "one"}, {"test_count", "8"}},
       "[Test]\ntest_name = \"one\" # text\ntest_count = 8\n[Other]\n"},
      {"a table with only a comment before its sub-table", "[Test]\n# nothing yet\n\n[Test.more]\nx = 1\n",
       {{"test_count", "2"}}, "[Test]\ntest_count = 2\n# nothing yet\n\n[Test.more]\nx = 1\n"},
      {"a table that only its sub-table made", "[Test.more]\nx = 1\n", {{"test_count", "2"}},
       "[Test.more]\nx = 1\n\n[Test]\ntest_count = 2\n"},
      {"an inline table or a plain value of the category's name: the top level",
       "# first\nOther = 3\nTest = { x = 1 }\n[Mine]\ny = 2\n", {{"test_big", "1"}, {"test_count", "2"}},
       "# first\nOther = 3\nTest = { x = 1 }\ntest_big = 1\ntest_count = 2\n[Mine]\ny = 2\n"},
      {"an array of tables of the category's name: the top of the file", "[[Other]]\nz = 1\n", {{"test_big", "1"}},
       "test_big = 1\n[[Other]]\nz = 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (std::string_view(c.name) != "a missing file") folder.Write("quorlan.toml", c.before);
    zix::ui::SettingsDialog dialog(nullptr, file);
    for (const auto& [flag, text] : c.changes) dialog.SetText(flag, text);
    ASSERT_TRUE(dialog.Save()) << dialog.status();
    EXPECT_EQ(folder.Read("quorlan.toml"), c.after);
    // Read back, each setting has its new value.
    zix::ui::SettingsDialog reread(nullptr, file);
    for (const auto& [flag, text] : c.changes) EXPECT_EQ(reread.Text(flag), text) << flag;
  }
}

TEST_F(SettingsTest, ASettingTheFileHoldsAsATableIsRefusedAndNothingIsWritten) {
  const std::string mine = "[Test.test_count]  # not a number here\nx = 1\n";
  folder.Write("quorlan.toml", mine);
  zix::ui::SettingsDialog dialog(nullptr, file);
  dialog.SetText("test_count", "7");
  EXPECT_FALSE(dialog.Save());
  EXPECT_EQ(dialog.status(), "Cannot set test_count in " + file.string() + " without rewriting the file");
  EXPECT_EQ(folder.Read("quorlan.toml"), mine);
}

TEST_F(SettingsTest, AValueOfTheWrongTypeIsRefusedAndNothingIsWritten) {
  zix::ui::SettingsDialog dialog(nullptr, file);
  dialog.SetText("test_count", "many");
  EXPECT_FALSE(dialog.Save());
  EXPECT_EQ(dialog.status(), "'many' is not a valid value for test_count");
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(SettingsTest, AFileThatCannotBeParsedIsNeverOverwritten) {
  const std::string broken = "test_count = = 5\n# the user's own notes\n";
  folder.Write("quorlan.toml", broken);
  zix::ui::SettingsDialog dialog(nullptr, file);
  EXPECT_NE(dialog.status().find("Cannot parse"), std::string::npos);
  EXPECT_NE(dialog.status().find("it will not be overwritten"), std::string::npos);
  dialog.SetText("test_count", "7");
  EXPECT_FALSE(dialog.Save());
  EXPECT_NE(dialog.status().find("it will not be overwritten"), std::string::npos);
  EXPECT_EQ(folder.Read("quorlan.toml"), broken);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"quorlan.toml"});
}

TEST_F(SettingsTest, AtomicWriteReplacesWholeOrLeavesTheOldFileAndNoTemporary) {
  folder.Write("a.toml", "old");
  std::string error;
  ASSERT_TRUE(zix::filesystem::WriteFileAtomically(folder.path() / "a.toml", "new contents", &error)) << error;
  EXPECT_EQ(folder.Read("a.toml"), "new contents");

  // A folder in the way: the rename fails, the folder stays, the temporary file goes.
  fs::create_directories(folder.path() / "in_the_way" / "child");
  EXPECT_FALSE(zix::filesystem::WriteFileAtomically(folder.path() / "in_the_way", "x", &error));
  EXPECT_NE(error.find("cannot replace the file"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder.path() / "in_the_way" / "child"));
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"a.toml", "in_the_way"}));

  EXPECT_FALSE(zix::filesystem::WriteFileAtomically(folder.path() / "missing" / "b.toml", "x", &error));
  EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
}

TEST_F(SettingsTest, SavingThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    const char* target;  // the file that receives the contents, relative to the folder
  };
  const Case cases[] = {
      {"relative link beside its target", {{"a/quorlan.toml", "real.toml"}}, "a/real.toml"},
      {"link into another folder", {{"b/quorlan.toml", "../elsewhere/real.toml"}}, "elsewhere/real.toml"},
      {"chain of two links", {{"c/quorlan.toml", "middle.toml"}, {"c/middle.toml", "../deep/real.toml"}},
       "deep/real.toml"},
      {"link to a file not made yet", {{"d/quorlan.toml", "new.toml"}}, "d/new.toml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = folder.path() / c.target;
    fs::create_directories(target.parent_path());
    if (std::string(c.name) != "link to a file not made yet") folder.Write(c.target, "old = 1\n");
    for (const auto& [link, to] : c.links) {
      fs::create_directories((folder.path() / link).parent_path());
      fs::create_symlink(to, folder.path() / link);
    }
    const fs::path link = folder.path() / c.links.front().first;

    zix::ui::SettingsDialog dialog(nullptr, link);
    dialog.SetText("test_count", "11");
    ASSERT_TRUE(dialog.Save()) << dialog.status();
    for (const auto& [each, to] : c.links) {
      EXPECT_TRUE(fs::is_symlink(folder.path() / each)) << each;
      EXPECT_EQ(fs::read_symlink(folder.path() / each), fs::path(to)) << each;
    }
    const toml::table saved = toml::parse(folder.Read(c.target));
    EXPECT_EQ(saved["Test"]["test_count"].value<int64_t>(), 11);
    // No temporary file is left beside the link or the target.
    for (const fs::path& dir : {link.parent_path(), target.parent_path()}) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
      }
    }
  }

  // A loop of links is refused and left as it is.
  fs::create_directories(folder.path() / "loop");
  fs::create_symlink("two.toml", folder.path() / "loop" / "one.toml");
  fs::create_symlink("one.toml", folder.path() / "loop" / "two.toml");
  std::string error;
  EXPECT_FALSE(zix::filesystem::WriteFileAtomically(folder.path() / "loop" / "one.toml", "x", &error));
  EXPECT_NE(error.find("cannot follow the symbolic link"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path() / "loop" / "one.toml")));
}

}  // namespace
