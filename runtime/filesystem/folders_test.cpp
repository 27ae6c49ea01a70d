#include "runtime/filesystem/folders.h"

#include <gtest/gtest.h>

#include <stdlib.h>

namespace {

TEST(FoldersTest, ExecutableFolderHoldsTheRunningProgram) {
  const std::filesystem::path folder = zix::filesystem::GetExecutableFolder();
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder / "runtime_tests"));
}

TEST(FoldersTest, UserFolderIsTheUsersDataFolder) {
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(zix::filesystem::GetUserFolder(), std::filesystem::path("/home/someone/.local/share"));
  setenv("XDG_DATA_HOME", "/data/someone", 1);
  EXPECT_EQ(zix::filesystem::GetUserFolder(), std::filesystem::path("/data/someone"));
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(zix::filesystem::GetUserFolder(), std::filesystem::path("/home/someone/.local/share"));
}

}  // namespace
