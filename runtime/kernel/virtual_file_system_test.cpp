#include "runtime/kernel/virtual_file_system.h"

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace zix::kernel;

class VirtualFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    folder_.Write("game/dir/file.arc", "archive");
    folder_.Write("game/dir/Sub/Deep.bin", "deep");
    folder_.Write("game/top.txt", "top");
    folder_.Write("outside/secret.txt", "secret");
    fs::create_directory_symlink("../outside", game() / "escape_dir");
    fs::create_symlink("../outside/secret.txt", game() / "escape_link");
    fs::create_symlink("dir/file.arc", game() / "inside_link");
    FileSystem().UnmountAll();
    SetContentRoots(game(), folder_.path() / "user");
  }
  void TearDown() override { FileSystem().UnmountAll(); }

  fs::path game() const { return folder_.path() / "game"; }

  testing_support::TempFolder folder_;
};

TEST_F(VirtualFileSystemTest, NamesResolveComponentByComponentIgnoringCase) {
  struct Case {
    const char* name;
    const char* expected;  // relative to the temporary folder
  };
  const Case cases[] = {
      {"game:\\DIR\\FILE.ARC", "game/dir/file.arc"},
      {"GAME:\\dir\\file.arc", "game/dir/file.arc"},
      {"d:\\Dir\\sub\\DEEP.BIN", "game/dir/Sub/Deep.bin"},
      {"game:/dir//.\\file.arc", "game/dir/file.arc"},
      {"game:\\inside_link", "game/dir/file.arc"},
      {"game:\\", "game"},
  };
  for (const Case& c : cases) {
    const auto found = FileSystem().Resolve(c.name, false);
    EXPECT_EQ(found.status, 0u) << c.name;
    EXPECT_EQ(found.host_path, fs::canonical(folder_.path() / c.expected)) << c.name;
    EXPECT_TRUE(found.exists) << c.name;
    EXPECT_FALSE(found.writable) << c.name;
  }
}

TEST_F(VirtualFileSystemTest, EscapesAndMissingNamesAreRefused) {
  struct Case {
    const char* name;
    u32 status;
  };
  const Case cases[] = {
      {"game:\\..\\outside\\secret.txt", kStatusObjectNameInvalid},
      {"game:\\dir\\..\\top.txt", kStatusObjectNameInvalid},
      {"/etc/passwd", kStatusObjectNameInvalid},
      {"dir\\file.arc", kStatusObjectNameInvalid},
      {"\\game:\\top.txt", kStatusObjectNameInvalid},
      {"game:\\escape_link", kStatusAccessDenied},
      {"game:\\ESCAPE_DIR\\secret.txt", kStatusAccessDenied},
      {"game:\\missing.bin", kStatusObjectNameNotFound},
      {"game:\\nodir\\file.arc", kStatusObjectPathNotFound},
      {"game:\\top.txt\\file.arc", kStatusObjectPathNotFound},
      {"save:\\file.arc", kStatusObjectPathNotFound},
  };
  for (const Case& c : cases) {
    const auto found = FileSystem().Resolve(c.name, false);
    EXPECT_EQ(found.status, c.status) << c.name;
    EXPECT_TRUE(found.host_path.empty()) << c.name;
  }
}

TEST_F(VirtualFileSystemTest, TheCacheDeviceIsTheCacheFolderWhenOneIsGiven) {
  SetContentRoots(game(), folder_.path() / "user", folder_.path() / "elsewhere");
  const auto fresh = FileSystem().Resolve("cache:\\New.bin", true);
  ASSERT_EQ(fresh.status, 0u);
  EXPECT_EQ(fresh.host_path, fs::canonical(folder_.path() / "elsewhere") / "New.bin");
}

TEST_F(VirtualFileSystemTest, NewNamesAreGivenOnlyToTheLastComponent) {
  const auto fresh = FileSystem().Resolve("CACHE:\\New.bin", true);
  ASSERT_EQ(fresh.status, 0u);
  EXPECT_FALSE(fresh.exists);
  EXPECT_TRUE(fresh.writable);
  EXPECT_EQ(fresh.host_path, fs::canonical(folder_.path() / "user" / "cache") / "New.bin")
      << "the new name keeps its case";

  EXPECT_EQ(FileSystem().Resolve("cache:\\New.bin", false).status, kStatusObjectNameNotFound);
  EXPECT_EQ(FileSystem().Resolve("cache:\\a\\b.bin", true).status, kStatusObjectPathNotFound);
  EXPECT_EQ(FileSystem().Resolve("cache:\\..\\x.bin", true).status, kStatusObjectNameInvalid);

  const auto read_only = FileSystem().Resolve("game:\\new.bin", true);
  EXPECT_EQ(read_only.status, 0u);
  EXPECT_FALSE(read_only.writable) << "the caller refuses to create it";
}

TEST_F(VirtualFileSystemTest, CaseInsensitiveMatchesPreferTheExactName) {
  folder_.Write("game/dir/FILE.ARC", "upper");
  EXPECT_EQ(FileSystem().Resolve("game:\\dir\\FILE.ARC", false).host_path.filename(), "FILE.ARC");
  EXPECT_EQ(FileSystem().Resolve("game:\\dir\\file.arc", false).host_path.filename(), "file.arc");
  EXPECT_EQ(FileSystem().Resolve("game:\\dir\\File.Arc", false).host_path.filename(), "FILE.ARC")
      << "otherwise the first in name order";
}

}  // namespace
