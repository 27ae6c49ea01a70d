#include "runtime/filesystem/folders.h"

#include <gtest/gtest.h>

#include "testing/process_state.h"

namespace {

TEST(FoldersTest, ExecutableFolderHoldsTheRunningProgram) {
  const std::filesystem::path folder = zix::filesystem::GetExecutableFolder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder / "runtime_tests"));
}

TEST(FoldersTest, UserFolderIsTheUsersDataFolder) {
  using testing_support::ScopedEnvironmentVariable;
  const ScopedEnvironmentVariable home("HOME", "/home/someone");
  {
    const ScopedEnvironmentVariable data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(zix::filesystem::GetUserFolder(), std::filesystem::path("/home/someone/.local/share"));
  }
  {
    const ScopedEnvironmentVariable data("XDG_DATA_HOME", "/data/someone");
    EXPECT_EQ(zix::filesystem::GetUserFolder(), std::filesystem::path("/data/someone"));
  }
  {
    const ScopedEnvironmentVariable data("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(zix::filesystem::GetUserFolder(), std::filesystem::path("/home/someone/.local/share"));
  }
}

}  // namespace
